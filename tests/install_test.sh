#!/usr/bin/env bash
# Installs the built suite twice, as a user would, and runs the workflow from
# each installed copy on its installed sample data:
#   - `cmake --install` into a scratch prefix, which needs no root;
#   - the Debian package built by cpack, unpacked with `dpkg -x`.
# Every file and every console text of those runs must equal what the build
# tree's programs produce on the same data.
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

build=$1
source=$2
version=$3
tools=(winnower listprep todecimal risefind gaintotal linecut pricechart)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs a command, keeps its console output in a file and its exit status in
# another, so that both are compared with the reference run.
run() {
    local out=$1
    shift
    local status=0
    "$@" >"$out" 2>&1 || status=$?
    echo "$status" >"$out.status"
    [ "$status" -eq 0 ] || fail "$(basename "$PWD"): $* exited with $status"
}

# A tool takes part once it is built: a placeholder does not answer --version.
ready() { "$1/$2" --version >/dev/null 2>&1; }

# The daily workflow in a scratch copy of the sample data.
workflow() {
    local bin=$1 samples=$2 dir=$3
    mkdir -p "$dir"
    cp -p "$samples"/* "$dir"/
    (
        cd "$dir"
        run listprep.out "$bin/listprep"
        run winnower.out "$bin/winnower" QUOTES.TXT
        cp '!PICKED' PICKED.quotes
        run winnower-csv.out "$bin/winnower" quotes.csv
        if ready "$bin" todecimal; then
            run todecimal.out "$bin/todecimal" HISTORY.TXT
            run todecimal-csv.out "$bin/todecimal" quotes.csv
        fi
        if ready "$bin" risefind && [ -e '!HISTORY.TXT' ]; then
            run risefind.out "$bin/risefind" '!HISTORY.TXT'
        fi
        if ready "$bin" pricechart; then
            run pricechart.out "$bin/pricechart" HISTORY.TXT
        fi
        if ready "$bin" gaintotal; then
            run gaintotal.out "$bin/gaintotal" HOLDINGS.TXT
        fi
        if ready "$bin" linecut; then
            cp RORORUDA NOTES.TXT
            printf 'NOTES.TXT\nmo\n' >answers
            run linecut.out "$bin/linecut" <answers
        fi
    )
}

# What an installed tree must hold: the programs answering --help and
# --version, the manual pages as written, the sample data.
check_tree() {
    local name=$1 bin=$2 man=$3 doc=$4
    for tool in "${tools[@]}"; do
        [ -x "$bin/$tool" ] || fail "$name: $bin/$tool is missing"
        cmp -s "$source/$tool/$tool.1" "$man/man1/$tool.1" ||
            fail "$name: manual page $tool.1 is missing or differs"
        if ready "$bin" "$tool"; then
            [ "$("$bin/$tool" --version | tr -d '\r')" = "$tool $version" ] ||
                fail "$name: $tool --version does not print '$tool $version'"
            "$bin/$tool" --help | head -n 1 | grep -q "^usage: $tool" ||
                fail "$name: $tool --help prints no usage line"
        fi
    done
    cmp -s "$source/doc/portfolio-files.5" "$man/man5/portfolio-files.5" ||
        fail "$name: manual page portfolio-files.5 is missing or differs"
    diff -r -x .gitattributes "$source/samples" "$doc/samples" >/dev/null ||
        fail "$name: the sample data in $doc/samples differs from samples/"
}

# Reference: the build tree's programs on the source tree's sample data.
workflow "$build/bin" "$source/samples" "$tmp/reference"
ref=$tmp/reference
[ "$(tail -n 1 "$ref/PICKED.quotes" | tr -d '\r')" = '"ZZZZ"' ] ||
    fail "reference: !PICKED does not end with the end marker"
[ "$(wc -l <"$ref/PICKED.quotes")" -gt 1 ] || fail "reference: !PICKED picked nothing"
[ -s "$ref/RORORUDA.LST" ] || fail "reference: RORORUDA.LST is empty"

# 1. A user without root: cmake --install into a prefix of their own.
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; exit 1; }
check_tree prefix "$prefix/bin" "$prefix/share/man" "$prefix/share/doc/portfolio-tools"
workflow "$prefix/bin" "$prefix/share/doc/portfolio-tools/samples" "$tmp/run-prefix"
diff -r "$ref" "$tmp/run-prefix" || fail "prefix: the installed programs' run differs"

# 2. The Debian package, unpacked into a scratch root.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$(ls "$tmp"/cpack/*.deb)
echo "package: $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = portfolio-tools ] || fail "package: wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package: wrong version"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "package: Depends does not name libc6"
root=$tmp/root
dpkg -x "$deb" "$root"
check_tree deb "$root/usr/bin" "$root/usr/share/man" "$root/usr/share/doc/portfolio-tools"
workflow "$root/usr/bin" "$root/usr/share/doc/portfolio-tools/samples" "$tmp/run-deb"
diff -r "$ref" "$tmp/run-deb" || fail "deb: the packaged programs' run differs"

echo "ran: $(cd "$ref" && ls ./*.out | sed 's|^\./||; s|\.out$||' | tr '\n' ' ')"
if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install test passed"

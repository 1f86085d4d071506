#!/usr/bin/env bash
# Installs the built suite twice, as a user would, and runs the workflow from
# each installed copy on its installed sample data:
#   - `cmake --install` into a scratch prefix, which needs no root;
#   - the Debian package built by cpack, unpacked with `dpkg -x`.
# Every file and every console text of those runs must equal what the build
# tree's programs produce on the same data. Lintian then checks the package,
# and hardening-check its programs when the build has the hardening flags
# (HARDENED is ON: a Release build, or one with TOOLS_HARDENING).
#
# usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION HARDENED
set -euo pipefail

build=$1
source=$2
version=$3
hardened=$4
tools=(winnower listprep todecimal risefind gaintotal linecut pricedb pricechart revalue)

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
        if ready "$bin" revalue; then
            run revalue-report.out "$bin/revalue" -r HOLDINGS.TXT QUOTES.TXT
            run revalue.out "$bin/revalue" HOLDINGS.TXT QUOTES.TXT
        fi
        if ready "$bin" gaintotal; then
            run gaintotal.out "$bin/gaintotal" HOLDINGS.TXT
        fi
        if ready "$bin" pricedb; then
            run pricedb.out "$bin/pricedb" -u prices.journal HISTORY.TXT ibm.us.csv
        fi
        if ready "$bin" linecut; then
            cp RORORUDA NOTES.TXT
            printf 'NOTES.TXT\nmo\n' >answers
            run linecut.out "$bin/linecut" <answers
        fi
    )
}

# The text of an installed page or changelog, which the package holds gzipped.
text_of() {
    case $1 in
    *.gz) gzip -dc -- "$1" 2>/dev/null ;;
    *) cat -- "$1" 2>/dev/null ;;
    esac
}

# The copyright file's License field with its indent and its " ." lines (the
# field's empty lines) undone; a line of the field that is neither is marked.
license_terms_of() {
    sed -n '/^License: Expat$/,$p' "$1" | tail -n +2 |
        sed 's/^ \.$//; t; s/^ \(..*\)$/\1/; t; s/^/not in the field: /'
}

# What an installed tree must hold: the programs answering --help and
# --version, the manual pages as written (with the suffix SUFFIX of their
# compression, if any), the README for the installed suite, the changelog of
# this version naming every program, the licence as the copyright file, the
# sample data.
check_tree() {
    local name=$1 bin=$2 man=$3 doc=$4 suffix=$5
    for tool in "${tools[@]}"; do
        [ -x "$bin/$tool" ] || fail "$name: $bin/$tool is missing"
        text_of "$man/man1/$tool.1$suffix" | cmp -s "$source/$tool/$tool.1" - ||
            fail "$name: manual page $tool.1$suffix is missing or differs"
        if ready "$bin" "$tool"; then
            [ "$("$bin/$tool" --version | tr -d '\r')" = "$tool $version" ] ||
                fail "$name: $tool --version does not print '$tool $version'"
            "$bin/$tool" --help | head -n 1 | grep -q "^usage: $tool" ||
                fail "$name: $tool --help prints no usage line"
        fi
    done
    text_of "$man/man5/portfolio-files.5$suffix" | cmp -s "$source/doc/portfolio-files.5" - ||
        fail "$name: manual page portfolio-files.5$suffix is missing or differs"
    cmp -s "$source/doc/README.installed.md" "$doc/README.md" ||
        fail "$name: README.md is missing or is not doc/README.installed.md"
    text_of "$doc/changelog$suffix" >"$tmp/changelog" || :
    [ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>/dev/null)" = "$version" ] ||
        fail "$name: changelog$suffix is missing or its latest entry is not version $version"
    for tool in "${tools[@]}"; do
        grep -qw -- "$tool" "$tmp/changelog" || fail "$name: the changelog does not name $tool"
    done
    grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$doc/copyright" ||
        fail "$name: the copyright file does not name the licence's holders"
    sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" |
        cmp -s - <(license_terms_of "$doc/copyright") ||
        fail "$name: the copyright file does not hold the terms of LICENSE"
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
check_tree prefix "$prefix/bin" "$prefix/share/man" "$prefix/share/doc/portfolio-tools" ""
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
check_tree deb "$root/usr/bin" "$root/usr/share/man" "$root/usr/share/doc/portfolio-tools" .gz
workflow "$root/usr/bin" "$root/usr/share/doc/portfolio-tools/samples" "$tmp/run-deb"
diff -r "$ref" "$tmp/run-deb" || fail "deb: the packaged programs' run differs"

# 3. Lintian on the package. An error (E:) or a warning (W:) fails the test
# unless the package's overrides (cmake/lintian-overrides) list it with its
# reason, and so does an override that no longer matches; in a build with the
# hardening flags, so does a hardening tag of any level. --show-overrides
# prints the comment that lintian takes as an override's reason as an N: line
# right before the override's O: line. (With --show-overrides, lintian's
# --fail-on counts the overridden tags too: the tags are read from its output.)
lintian_check() {
    local out=$tmp/lintian.out status=0
    lintian --display-info --show-overrides --fail-on none "$deb" >"$out" 2>&1 || status=$?
    local failed=$failures
    [ "$status" -eq 0 ] || fail "lintian: failed with status $status"
    ! grep -q '^[EW]: ' "$out" || fail "lintian: errors or warnings in the package"
    if [ "$hardened" = ON ]; then
        ! grep -Eq '^[A-NP-Z]: [^ ]+ hardening-' "$out" ||
            fail "lintian: hardening tags in a package built with the hardening flags"
    fi
    ! grep -q ': unused-override ' "$out" || fail "lintian: an override no longer matches"
    awk '/^O: / && previous !~ /^N: / { bad = 1 } { previous = $0 } END { exit bad }' "$out" ||
        fail "lintian: an override without its reason"
    if [ "$failures" -gt "$failed" ]; then
        grep -v '^running with root privileges' "$out" >&2
    else
        echo "lintian: no error or warning, $(grep -c '^O: ' "$out") overridden"
    fi
}
if command -v lintian >/dev/null; then
    lintian_check
else
    fail "lintian is not installed (script/bootstrap installs it)"
fi

# 4. The protections of the packaged programs, as hardening-check finds them:
# position-independent code, the stack protector, fortified functions,
# read-only relocations bound at load time. Its control-flow check is left
# out (--nocfprotection): it fails on this distribution even for a trivial
# program built with -fcf-protection.
hardening_check() {
    local out=$tmp/hardening-check.out failed=$failures
    for tool in "${tools[@]}"; do
        hardening-check --nocfprotection "$root/usr/bin/$tool" >"$out" 2>&1 || {
            fail "hardening-check: $tool lacks a protection"
            cat "$out" >&2
        }
    done
    [ "$failures" -gt "$failed" ] || echo "hardening-check: every program has every protection"
}
if [ "$hardened" != ON ]; then
    echo "hardening-check: not run, this build has no hardening flags"
elif command -v hardening-check >/dev/null; then
    hardening_check
else
    fail "hardening-check is not installed (script/bootstrap --tests installs devscripts)"
fi

echo "ran: $(cd "$ref" && ls ./*.out | sed 's|^\./||; s|\.out$||' | tr '\n' ' ')"
if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install test passed"

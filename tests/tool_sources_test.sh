#!/bin/sh
# The programs say what they do: no folder of a program (one with a
# main.cpp) or of a library above the toolkit (one with a CMakeLists.txt of
# its own, as the quote reader's) holds a compiler builtin, an intrinsics
# header, vector code, a processor tier, the toolkit's own headers or its
# word and mask helpers.  The toolkit, the tests, the benchmarks and the
# fuzz targets aside: bit-level code lives in the toolkit's kernels, and the
# others call the functions named for what they find.
#
#   tool_sources_test.sh SOURCE_DIR
set -u
root=${1:?usage: tool_sources_test.sh SOURCE_DIR}

words='byte_bits_16|digit_bits_16|letter_bits_16|same_bits_16|word_at|low_bytes|eight_digits_value'
words="$words|kernel_tier|current_tier|TOOLKIT_X86_TIERS"
pattern="__builtin_|__attribute__[[:space:]]*\(\([[:space:]]*target|#[[:space:]]*pragma[[:space:]]+GCC[[:space:]]+target"
pattern="$pattern|#[[:space:]]*include[[:space:]]*[<\"][^>\"]*(intrin|arm_neon|arm_sve|altivec)[^>\"]*\\.h"
pattern="$pattern|#[[:space:]]*include[[:space:]]*\"(internal|short_texts|names|search)\\.h\""
pattern="$pattern|\\b__m(64|128|256|512)[a-z]?\\b|\\b_mm(256|512)?_[a-z0-9_]+"
pattern="$pattern|\\b($words)\\b|\\b(portable|sse2|avx2)::"

folders=0
found=0
for folder in "$root"/*/; do
    folder=${folder%/}
    [ -f "$folder/main.cpp" ] || [ -f "$folder/CMakeLists.txt" ] || continue
    case $(basename "$folder") in
        toolkit | tests | bench | fuzz) continue ;;
    esac
    folders=$((folders + 1))
    if grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.cc' \
        --include='*.c' --include='*.inc' "$pattern" "$folder"; then
        found=1
    fi
done

if [ "$folders" -eq 0 ]; then
    echo "tool_sources_test: no folder of a program or a library under $root" >&2
    exit 1
fi
if [ "$found" -ne 0 ]; then
    echo "tool_sources_test: bit-level code outside the toolkit (above); it belongs in its kernels" >&2
    exit 1
fi
echo "tool_sources_test: $folders folders of programs and libraries hold none of it"

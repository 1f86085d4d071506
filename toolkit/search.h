// The text search shared by the processor tiers: two bytes of the needle,
// near its start and near its end, pick the places where it may stand; only
// those are compared whole.
#pragma once

#include <cstring>

#include "internal.h"

namespace search {

/// How one byte of a needle is compared.  A byte b of the text matches when
/// (b | fold) == want: fold is 0 for an exact comparison, and 0x20 for a
/// letter a to z or A to Z when the letter case does not count, so that it
/// matches the letter in either case.
struct byte_test {
    byte fold;
    byte want;
};

inline byte_test test_for(byte c, bool any_case) {
    byte lower = static_cast<byte>(c | 0x20);
    byte fold = (any_case && lower >= 'a' && lower <= 'z') ? 0x20 : 0;
    return {fold, static_cast<byte>(c | fold)};
}

inline bool passes(byte b, byte_test t) { return (b | t.fold) == t.want; }

/// The whole needle stands at p.
inline bool matches_at(const byte* p, text_view needle, bool any_case) {
    if (!any_case)
        return std::memcmp(p, needle.chars, static_cast<size_t>(needle.length)) == 0;
    for (int i = 0; i < needle.length; ++i)
        if (!passes(p[i], test_for(needle.chars[i], true)))
            return false;
    return true;
}

/// The first and the last byte serve unless they are the same (a quoted
/// name): the bytes inside the quotes tell places apart far better then.
struct needle_filter {
    int near, far;
    byte_test near_test, far_test;
};

inline needle_filter filter_for(text_view needle, bool any_case) {
    int near = 0, far = needle.length - 1;
    if (needle.length >= 3 && needle.chars[near] == needle.chars[far]) {
        near = 1;
        far = needle.length - 2;
    }
    return {near, far, test_for(needle.chars[near], any_case),
            test_for(needle.chars[far], any_case)};
}

/// The first of the places from start that bits marks (a bit for each)
/// where the whole needle stands; -1 if none.
inline int first_whole_match(text_view needle, text_view s, int start, uint32_t bits,
                             bool any_case) {
    for (; bits != 0; bits &= bits - 1) {
        int at = start + __builtin_ctz(bits);
        if (matches_at(s.chars + at, needle, any_case))
            return at;
    }
    return -1;
}

/// The places from i to last, one at a time.
inline int scan_places(text_view needle, text_view s, int i, const needle_filter& f,
                       bool any_case) {
    int last = s.length - needle.length;
    for (; i <= last; ++i)
        if (passes(s.chars[i + f.near], f.near_test) && passes(s.chars[i + f.far], f.far_test) &&
            matches_at(s.chars + i, needle, any_case))
            return i;
    return -1;
}

}  // namespace search

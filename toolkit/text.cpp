// Bounded strings and the text operations on them.
#include <cstring>

#include "internal.h"

namespace {

constexpr int concat_limit = 255;

int clamp_length(int n, int capacity) { return n < capacity ? n : capacity; }

// How one byte of a needle is compared.  A byte b of the text matches when
// (b | fold) == want: fold is 0 for an exact comparison, and 0x20 for a
// letter a to z or A to Z when the letter case does not count, so that it
// matches the letter in either case.
struct byte_test {
    byte fold;
    byte want;
};

byte_test test_for(byte c, bool any_case) {
    byte lower = static_cast<byte>(c | 0x20);
    byte fold = (any_case && lower >= 'a' && lower <= 'z') ? 0x20 : 0;
    return {fold, static_cast<byte>(c | fold)};
}

bool passes(byte b, byte_test t) { return (b | t.fold) == t.want; }

// The whole needle stands at p.
bool matches_at(const byte* p, text_view needle, bool any_case) {
    if (!any_case)
        return std::memcmp(p, needle.chars, static_cast<size_t>(needle.length)) == 0;
    for (int i = 0; i < needle.length; ++i)
        if (!passes(p[i], test_for(needle.chars[i], true)))
            return false;
    return true;
}

// Two bytes of the needle, at offsets near and far from its start, pick the
// places where it may stand; only those are compared whole.  The first and
// the last byte serve unless they are the same (a quoted name): the bytes
// inside the quotes tell places apart far better then.
struct needle_filter {
    int near, far;
    byte_test near_test, far_test;
};

template <bool any_case>
needle_filter filter_for(text_view needle) {
    int near = 0, far = needle.length - 1;
    if (needle.length >= 3 && needle.chars[near] == needle.chars[far]) {
        near = 1;
        far = needle.length - 2;
    }
    return {near, far, test_for(needle.chars[near], any_case),
            test_for(needle.chars[far], any_case)};
}

#if defined(__SSE2__)
// A bit for each of the 16 places from p at which both filter bytes match.
unsigned block_candidates(const byte* p, const needle_filter& f) {
    const __m128i near_fold = _mm_set1_epi8(static_cast<char>(f.near_test.fold));
    const __m128i near_want = _mm_set1_epi8(static_cast<char>(f.near_test.want));
    const __m128i far_fold = _mm_set1_epi8(static_cast<char>(f.far_test.fold));
    const __m128i far_want = _mm_set1_epi8(static_cast<char>(f.far_test.want));
    __m128i near_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + f.near));
    __m128i far_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + f.far));
    __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(near_bytes, near_fold), near_want),
                                 _mm_cmpeq_epi8(_mm_or_si128(far_bytes, far_fold), far_want));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first of the places from start that bits marks (a bit for each)
// where the whole needle stands; -1 if none.
__attribute__((noinline)) int first_whole_match(text_view needle, text_view s, int start,
                                                uint32_t bits, bool any_case) {
    for (; bits != 0; bits &= bits - 1) {
        int at = start + __builtin_ctz(bits);
        if (matches_at(s.chars + at, needle, any_case))
            return at;
    }
    return -1;
}

#if defined(TOOLKIT_WIDE_WAYS)
// The filter bytes of the wide search, each in every byte of a register.
struct wide_filter {
    __m256i near_fold, near_want, far_fold, far_want;
};

// A bit for each of the 32 places from at at which both filter bytes match;
// near and far are where the places' filter bytes begin.
__attribute__((target("avx2"))) inline uint32_t wide_candidates(const byte* near, const byte* far,
                                                                int at, const wide_filter& w) {
    __m256i near_bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(near + at));
    __m256i far_bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(far + at));
    __m256i hits =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(near_bytes, w.near_fold), w.near_want),
                         _mm256_cmpeq_epi8(_mm256_or_si256(far_bytes, w.far_fold), w.far_want));
    return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

// The search of a long text 32 places at a time, on a processor that has the
// wider instructions; the same blocks and the same last, overlapping block.
// Blocks without a candidate are passed over in a loop of their own, which
// keeps all it needs in registers; the rare candidates are looked at out of
// it.
__attribute__((target("avx2"))) int first_match_wide(text_view needle, text_view s,
                                                     const needle_filter& f, bool any_case) {
    const wide_filter w{_mm256_set1_epi8(static_cast<char>(f.near_test.fold)),
                        _mm256_set1_epi8(static_cast<char>(f.near_test.want)),
                        _mm256_set1_epi8(static_cast<char>(f.far_test.fold)),
                        _mm256_set1_epi8(static_cast<char>(f.far_test.want))};
    const byte* near = s.chars + f.near;
    const byte* far = s.chars + f.far;
    int last = s.length - needle.length;
    for (int i = 0;; i += 32) {
        uint32_t bits = 0;
        for (; i <= last - 31; i += 32) {
            bits = wide_candidates(near, far, i, w);
            if (bits != 0)
                break;
        }
        int start = i;
        if (i > last - 31) {
            // The last block ends at the last place; its places already
            // looked at are masked out.  i - start reaches 32 when it is
            // one place past the one before: a 64-bit shift keeps that
            // defined.
            start = last - 31;
            bits = wide_candidates(near, far, start, w) &
                   static_cast<uint32_t>(~uint64_t{0} << (i - start));
        }
        int at = first_whole_match(needle, s, start, bits, any_case);
        if (at >= 0 || start != i)
            return at;
    }
}
#endif

// Index of the first place in s where the needle (1 or more bytes) stands,
// -1 if none.  Every byte read lies inside s.  One copy for each way of
// comparing, so that the comparison is settled when the copy is built.
template <bool any_case>
int first_match(text_view needle, text_view s) {
    int last = s.length - needle.length;  // the last place it can start
    needle_filter f = filter_for<any_case>(needle);
    int i = 0;
#if defined(TOOLKIT_WIDE_WAYS)
    if (last >= 31 && wide_instructions())
        return first_match_wide(needle, s, f, any_case);
#endif
#if defined(__SSE2__)
    // Blocks of 16 places; the final block ends at the last place and
    // overlaps the one before, its places already looked at masked out.
    if (last >= 15) {
        for (;; i += 16) {
            int start = i <= last - 15 ? i : last - 15;
            unsigned bits = block_candidates(s.chars + start, f) & (~0u << (i - start));
            int at = first_whole_match(needle, s, start, bits, any_case);
            if (at >= 0 || start != i)
                return at;
        }
    }
#endif
    for (; i <= last; ++i)
        if (passes(s.chars[i + f.near], f.near_test) && passes(s.chars[i + f.far], f.far_test) &&
            matches_at(s.chars + i, needle, any_case))
            return i;
    return -1;
}

}  // namespace

void text_assign(text_target s, text_view src) {
    int n = clamp_length(src.length, s.capacity);
    std::memmove(s.at + 1, src.chars, static_cast<size_t>(n));
    s.at[0] = static_cast<byte>(n);
}

void text_append(text_target s, text_view src) {
    int have = s.at[0];
    int n = clamp_length(src.length, s.capacity - have);
    if (n <= 0)
        return;
    std::memmove(s.at + 1 + have, src.chars, static_cast<size_t>(n));
    s.at[0] = static_cast<byte>(have + n);
}

bool text_equal(text_view a, text_view b) {
    return a.length == b.length &&
           std::memcmp(a.chars, b.chars, static_cast<size_t>(a.length)) == 0;
}

line255 text_copy(text_view s, int index, int count) {
    line255 result;
    if (index < 1)
        index = 1;
    if (index > s.length || count <= 0)
        return result;
    int n = s.length - index + 1;
    if (count < n)
        n = count;
    std::memcpy(result.at + 1, s.chars + index - 1, static_cast<size_t>(n));
    result.at[0] = static_cast<byte>(n);
    return result;
}

int16_t text_pos(text_view needle, text_view s) {
    if (s.length == 0)
        return 0;
    if (needle.length == 0)
        return 1;
    return static_cast<int16_t>(first_match<false>(needle, s) + 1);
}

int text_index_any_case(text_view needle, text_view s) {
    return needle.length == 0 ? 0 : first_match<true>(needle, s);
}

int16_t text_pos_any_case(text_view needle, text_view s) {
    if (s.length == 0)
        return 0;
    if (needle.length == 0)
        return 1;
    return static_cast<int16_t>(first_match<true>(needle, s) + 1);
}

void text_delete(text_target s, int index, int count) {
    if (count <= 0)
        return;
    int length = s.at[0];
    // Positions index .. index + count - 1 that exist in s, in 64 bits so that
    // huge counts cannot wrap.
    long long first = index < 1 ? 1 : index;
    long long last = static_cast<long long>(index) + count - 1;
    if (last > length)
        last = length;
    if (first > last)
        return;
    int from = static_cast<int>(first), to = static_cast<int>(last);
    std::memmove(s.at + from, s.at + to + 1, static_cast<size_t>(length - to));
    s.at[0] = static_cast<byte>(length - (to - from + 1));
}

void text_insert(text_view source, text_target s, int index) {
    byte joined[3 * concat_limit];
    int length = s.at[0];
    int head = index - 1;
    if (head < 0)
        head = 0;
    if (head > length)
        head = length;
    int n = 0;
    std::memcpy(joined, s.at + 1, static_cast<size_t>(head));
    n += head;
    std::memcpy(joined + n, source.chars, static_cast<size_t>(source.length));
    n += source.length;
    std::memcpy(joined + n, s.at + 1 + head, static_cast<size_t>(length - head));
    n += length - head;
    text_assign(s, text_view(joined, clamp_length(n, concat_limit)));
}

byte char_upcase(byte c) { return (c >= 'a' && c <= 'z') ? static_cast<byte>(c - 32) : c; }

byte text_char(text_view s, int capacity, int i, place where) {
    if (i < 0 || i > capacity)
        stop_run(201, where);
    if (i == 0)
        return static_cast<byte>(s.length);
    // Positions past the length hold no defined value; a blank stands in.
    return i <= s.length ? s.chars[i - 1] : static_cast<byte>(' ');
}

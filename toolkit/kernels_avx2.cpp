// The byte kernels 32 bytes at a time, on processors with the wider vector
// instructions.  Only these functions are built for them (a target of their
// own), so nothing else of the toolkit needs the processor to have them.
#include "search.h"

#if defined(TOOLKIT_X86_TIERS)
#include <immintrin.h>

#define WIDE __attribute__((target("avx2")))

namespace avx2 {

namespace {

WIDE inline __m256i load(const byte* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

WIDE inline uint32_t bits_of(__m256i hits) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

// The filter bytes of the wide search, each in every byte of a register.
struct wide_filter {
    __m256i near_fold, near_want, far_fold, far_want;
};

// A bit for each of the 32 places from at at which both filter bytes match;
// near and far are where the places' filter bytes begin.
WIDE inline uint32_t candidates(const byte* near, const byte* far, int at, const wide_filter& w) {
    __m256i hits = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_or_si256(load(near + at), w.near_fold), w.near_want),
        _mm256_cmpeq_epi8(_mm256_or_si256(load(far + at), w.far_fold), w.far_want));
    return bits_of(hits);
}

}  // namespace

WIDE bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    const __m256i cr = _mm256_set1_epi8(13), lf = _mm256_set1_epi8(10), eof = _mm256_set1_epi8(26);
    int words = (n + 63) / 64;
    __m256i eofs = _mm256_setzero_si256();
    for (int w = 0; w < words; ++w) {
        uint64_t bits = 0;
        for (int k = 0; k < 2; ++k) {
            __m256i chunk = load(p + w * 64 + 32 * k);
            __m256i eof_hits = _mm256_cmpeq_epi8(chunk, eof);
            __m256i hits = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(chunk, cr), _mm256_cmpeq_epi8(chunk, lf)),
                eof_hits);
            eofs = _mm256_or_si256(eofs, eof_hits);
            bits |= static_cast<uint64_t>(bits_of(hits)) << (32 * k);
        }
        marks[w] = bits;
    }
    return bits_of(eofs) != 0;
}

// The same blocks and the same last, overlapping block as the 16-byte
// search, 32 places at a time.  Blocks without a candidate are passed over
// in a loop of their own, which keeps all it needs in registers; the rare
// candidates are looked at out of it.  Every byte read lies inside s.
WIDE int find_text(text_view needle, text_view s, bool any_case) {
    search::needle_filter f = search::filter_for(needle, any_case);
    int last = s.length - needle.length;
    if (last < 31)
        return sse2::find_text(needle, s, any_case);
    const wide_filter w{_mm256_set1_epi8(static_cast<char>(f.near_test.fold)),
                        _mm256_set1_epi8(static_cast<char>(f.near_test.want)),
                        _mm256_set1_epi8(static_cast<char>(f.far_test.fold)),
                        _mm256_set1_epi8(static_cast<char>(f.far_test.want))};
    const byte* near = s.chars + f.near;
    const byte* far = s.chars + f.far;
    for (int i = 0;; i += 32) {
        uint32_t bits = 0;
        for (; i <= last - 31; i += 32) {
            bits = candidates(near, far, i, w);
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
            bits = candidates(near, far, start, w) &
                   static_cast<uint32_t>(~uint64_t{0} << (i - start));
        }
        int at = search::first_whole_match(needle, s, start, bits, any_case);
        if (at >= 0 || start != i)
            return at;
    }
}

}  // namespace avx2

#endif

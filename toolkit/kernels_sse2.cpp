// The byte kernels 16 bytes at a time, with the instructions every x86-64
// processor has.
#include "search.h"

#if defined(TOOLKIT_X86_TIERS)
#include <emmintrin.h>

namespace sse2 {

namespace {

__m128i load(const byte* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

unsigned bits_of(__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); }

// A bit for each of the 16 places from p at which both filter bytes match.
unsigned block_candidates(const byte* p, const search::needle_filter& f) {
    const __m128i near_fold = _mm_set1_epi8(static_cast<char>(f.near_test.fold));
    const __m128i near_want = _mm_set1_epi8(static_cast<char>(f.near_test.want));
    const __m128i far_fold = _mm_set1_epi8(static_cast<char>(f.far_test.fold));
    const __m128i far_want = _mm_set1_epi8(static_cast<char>(f.far_test.want));
    __m128i hits =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(load(p + f.near), near_fold), near_want),
                      _mm_cmpeq_epi8(_mm_or_si128(load(p + f.far), far_fold), far_want));
    return bits_of(hits);
}

}  // namespace

bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10), eof = _mm_set1_epi8(26);
    int words = (n + 63) / 64;
    __m128i eofs = _mm_setzero_si128();
    for (int w = 0; w < words; ++w) {
        uint64_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i chunk = load(p + w * 64 + 16 * k);
            __m128i eof_hits = _mm_cmpeq_epi8(chunk, eof);
            __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)), eof_hits);
            eofs = _mm_or_si128(eofs, eof_hits);
            bits |= static_cast<uint64_t>(bits_of(hits)) << (16 * k);
        }
        marks[w] = bits;
    }
    return bits_of(eofs) != 0;
}

// Blocks of 16 places; the final block ends at the last place and overlaps
// the one before, its places already looked at masked out.  Every byte read
// lies inside s.
int find_text(text_view needle, text_view s, bool any_case) {
    search::needle_filter f = search::filter_for(needle, any_case);
    int last = s.length - needle.length;
    if (last < 15)
        return search::scan_places(needle, s, 0, f, any_case);
    for (int i = 0;; i += 16) {
        int start = i <= last - 15 ? i : last - 15;
        unsigned bits = block_candidates(s.chars + start, f) & (~0u << (i - start));
        int at = search::first_whole_match(needle, s, start, bits, any_case);
        if (at >= 0 || start != i)
            return at;
    }
}

unsigned byte_bits_16(const byte* p, byte c) {
    return bits_of(_mm_cmpeq_epi8(load(p), _mm_set1_epi8(static_cast<char>(c))));
}

// Each field with the two characters before it in one half of a register,
// its digits turned into numbers two, then four at a time.
bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second) {
    __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a - 2)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b - 2)));
    __m128i values = _mm_sub_epi8(both, _mm_set1_epi8('0'));
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    __m128i blank = _mm_cmpeq_epi8(both, _mm_set1_epi8(' '));
    unsigned digits = bits_of(digit), blanks = bits_of(blank);
    constexpr unsigned fields = 0xFCFC;  // the last six bytes of each half
    // Every character a blank or a digit, and the blanks of each field
    // (bits 0 to 5 of each byte of leading) all in front.
    unsigned leading = (blanks & fields) >> 2;
    if (((digits | blanks) & fields) != fields || ((leading + 0x0101) & leading) != 0)
        return false;
    const __m128i field_bytes_only =
        _mm_set_epi8(-1, -1, -1, -1, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0);
    values = _mm_and_si128(_mm_and_si128(values, digit), field_bytes_only);
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i zero = _mm_setzero_si128();
    __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(values, zero), tens),
                                    _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), tens));
    __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    alignas(16) int32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), fours);
    first = parts[0] * 10000 + parts[1];
    second = parts[2] * 10000 + parts[3];
    return true;
}

unsigned digit_bits_16(const byte* p) {
    // Bytes above 127 compare as negative: never digits.
    __m128i chars = load(p);
    return bits_of(_mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8('0' - 1)),
                                 _mm_cmplt_epi8(chars, _mm_set1_epi8('9' + 1))));
}

unsigned letter_bits_16(const byte* p) {
    // A letter of either case is a to z once 0x20 is set; bytes above 127
    // compare as negative: never letters.
    __m128i folded = _mm_or_si128(load(p), _mm_set1_epi8(0x20));
    return bits_of(_mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                 _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1))));
}

unsigned same_bits_16(const byte* a, const byte* b) {
    return bits_of(_mm_cmpeq_epi8(load(a), load(b)));
}

}  // namespace sse2

#endif

// The byte kernels in plain C++, for every processor.
#include <cstring>

#include "search.h"

namespace portable {

bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    int words = (n + 63) / 64;
    bool eof = false;
    for (int w = 0; w < words; ++w) {
        uint64_t bits = 0;
        for (int i = 0; i < 64; ++i) {
            byte c = p[w * 64 + i];
            bits |= static_cast<uint64_t>(c == 13 || c == 10 || c == 26) << i;
            eof = eof || c == 26;
        }
        marks[w] = bits;
    }
    return eof;
}

int find_text(text_view needle, text_view s, bool any_case) {
    return search::scan_places(needle, s, 0, search::filter_for(needle, any_case), any_case);
}

unsigned byte_bits_16(const byte* p, byte c) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>(p[i] == c) << i;
    return bits;
}

namespace {

constexpr uint64_t field_bytes = 0x0000FFFFFFFFFFFF;  // the six bytes of a field word

// The value of a field of blanks followed by digits, read from its word at
// once (the first character in the low byte); -1 for any other field.
int32_t padded_number(const byte* p) {
    uint64_t word = word_at(p) & field_bytes;
    // The leading blanks are the low bytes that are 0 in word ^ blanks; a
    // field of blanks alone counts 0, as six of them.
    uint64_t blanks_cleared = (word ^ (field_bytes & 0x2020202020202020)) | (uint64_t{1} << 48);
    int blank_bits = __builtin_ctzll(blanks_cleared) & ~7;
    // After them, digits only: a digit is a byte that becomes 0 to 9 when
    // 0x30 is flipped off, and 0x76 more keeps it below 0x80.
    uint64_t digits = (word ^ 0x3030303030303030) & (field_bytes << blank_bits) & field_bytes;
    if (((digits | (digits + 0x7676767676767676)) & 0x8080808080808080) != 0)
        return -1;
    // A blank's low four bits are 0, a digit's are its value: eight decimal
    // digits, two leading zeros and the six.
    return static_cast<int32_t>(eight_digits_value(word << 16));
}

}  // namespace

bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second) {
    first = padded_number(a);
    second = padded_number(b);
    return (first | second) >= 0;
}

unsigned digit_bits_16(const byte* p) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>(p[i] >= '0' && p[i] <= '9') << i;
    return bits;
}

unsigned letter_bits_16(const byte* p) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i) {
        bool letter = (p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z');
        bits |= static_cast<unsigned>(letter) << i;
    }
    return bits;
}

}  // namespace portable

// One version for every tier (see internal.h).
void copy_64_bytes(byte* to, const byte* from) {
    typedef byte piece __attribute__((vector_size(16)));
    piece a, b, c, d;
    std::memcpy(&a, from, 16);
    std::memcpy(&b, from + 16, 16);
    std::memcpy(&c, from + 32, 16);
    std::memcpy(&d, from + 48, 16);
    std::memcpy(to, &a, 16);
    std::memcpy(to + 16, &b, 16);
    std::memcpy(to + 32, &c, 16);
    std::memcpy(to + 48, &d, 16);
}

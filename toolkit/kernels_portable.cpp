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

unsigned same_bits_16(const byte* a, const byte* b) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>(a[i] == b[i]) << i;
    return bits;
}

}  // namespace portable

// ---------------------------------------------------------------------------
// One version for every tier: words of eight characters, no vectors.

namespace {

// The digits of a word with zero bytes in front of the first count of
// them (leading zeros, as blanks are too: only the low four bits of each
// byte count).
uint64_t word_value(const byte* p, int count) {
    return static_cast<uint64_t>(eight_digits_value(word_at(p) << 8 * (8 - count)));
}

// The digits in front of the last eight, then those eight: kept out of
// the callers, the usual number being shorter.
[[gnu::noinline]] uint64_t long_digits_value(text_view s) {
    return word_value(s.chars, s.length - 8) * 100000000 + word_value(s.chars + s.length - 8, 8);
}

}  // namespace

uint64_t digits_value_at_once(text_view s) {
    if (s.length > 8)
        return long_digits_value(s);
    return s.length > 0 ? word_value(s.chars, s.length) : 0;
}

namespace {

// The fractions of the common prices, each in a table of 256 entries at the
// place that the word of its characters hashes to (a multiplier under which
// no two of them meet): its characters in the low five bytes of the entry,
// their count in the sixth (a text may hold zero bytes), its 64ths in the
// eighth.
constexpr uint64_t fraction_multiplier = 0x6E020C91ED87DF9D;
constexpr int fraction_slot(uint64_t text) {
    return static_cast<int>((text * fraction_multiplier) >> 56);
}
constexpr uint64_t no_fraction = ~uint64_t{0};     // its sixth byte is no count
constexpr uint64_t entry_text = 0xFFFF'FFFF'FFFF;  // the characters and their count
struct fraction_table {
    uint64_t entries[256];
    bool distinct;  // no two fractions hash to one place
};

// Appends the characters of n (below 100) to the word text, which holds
// length of them.
constexpr void append_number(uint64_t& text, int& length, int n) {
    if (n >= 10)
        text |= static_cast<uint64_t>('0' + n / 10) << 8 * length++;
    text |= static_cast<uint64_t>('0' + n % 10) << 8 * length++;
}

constexpr fraction_table make_fraction_table() {
    fraction_table table{};
    table.distinct = true;
    for (uint64_t& entry : table.entries)
        entry = no_fraction;
    for (int denominator = 1; denominator <= 64; denominator *= 2) {
        for (int numerator = 0; numerator < denominator; ++numerator) {
            uint64_t text = 0;
            int length = 0;
            append_number(text, length, numerator);
            text |= uint64_t{'/'} << 8 * length++;
            append_number(text, length, denominator);
            uint64_t& entry = table.entries[fraction_slot(text)];
            table.distinct = table.distinct && entry == no_fraction;
            entry = text | static_cast<uint64_t>(length) << 40 |
                    static_cast<uint64_t>(numerator * (64 / denominator)) << 56;
        }
    }
    return table;
}

constexpr fraction_table fractions = make_fraction_table();
static_assert(fractions.distinct, "two fractions hash to one place");

// For each count of characters looked at (0 to 7; seven stand for every
// longer text, as no fraction is that long): the bytes of the word that
// hold them, and their count as the entries hold it.
struct fraction_reach {
    uint64_t mask;
    uint64_t length;
};
constexpr fraction_reach reach_of(unsigned count) {
    return {(uint64_t{1} << 8 * count) - 1, uint64_t{count} << 40};
}
constexpr fraction_reach fraction_reaches[8] = {reach_of(0), reach_of(1), reach_of(2), reach_of(3),
                                                reach_of(4), reach_of(5), reach_of(6), reach_of(7)};

}  // namespace

// Looked up whatever the text, without a branch on its length or on what
// it finds: the forms of the prices change from line to line.
int fraction_in_64ths_at_once(text_view s) {
    // A negative length counts as a long one: no fraction.
    const fraction_reach& reach =
        fraction_reaches[static_cast<unsigned>(s.length) < 7 ? static_cast<unsigned>(s.length) : 7];
    uint64_t text = word_at(s.chars) & reach.mask;
    uint64_t entry = fractions.entries[fraction_slot(text)];
    // -1 for no fraction, all bits set over the entry's 64ths.
    bool found = (entry & entry_text) == (text | reach.length);
    return static_cast<int>(entry >> 56) | -static_cast<int>(!found);
}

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

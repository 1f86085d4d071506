// The kernels of short texts shared by the processor tiers: each tier gives
// its 16-byte masks (a bit for each of 16 characters, the first in bit 0),
// and what the kernels make of them is said once here.
#pragma once

#include <cstring>

#include "internal.h"

namespace short_texts {

/// The masks of a tier, each over the 16 characters from its pointers: the
/// characters that are c, the digits 0 to 9, the letters, and the places
/// where a and b hold the same character.
template <unsigned (*bytes_of)(const byte*, byte), unsigned (*digits_of)(const byte*),
          unsigned (*letters_of)(const byte*), unsigned (*same_of)(const byte*, const byte*)>
struct masks_of {
    static unsigned bytes(const byte* p, byte c) { return bytes_of(p, c); }
    static unsigned digits(const byte* p) { return digits_of(p); }
    static unsigned letters(const byte* p) { return letters_of(p); }
    static unsigned same(const byte* a, const byte* b) { return same_of(a, b); }
};

/// The bits of the first n characters (n from 0), up to 16.
inline unsigned first_bits(int n) { return (1u << (n < 16 ? n : 16)) - 1; }

/// A bit for each c among the 32 characters from p.
template <class masks>
uint32_t bytes_32(const byte* p, byte c) {
    return masks::bytes(p, c) | uint32_t{masks::bytes(p + 16, c)} << 16;
}

/// How many of the first characters (within 16) the mask marks: the first
/// unmarked one among those of the text, or the text's end.
inline int leading(unsigned marked, int n) {
    unsigned inside = first_bits(n);
    return __builtin_ctz((~marked & inside) | (inside + 1));
}

template <class masks>
index_pair first_two_indexes_32(const byte* p, byte c) {
    uint32_t found = bytes_32<masks>(p, c);
    uint32_t rest = found & (found - 1);
    return {found != 0 ? __builtin_ctz(found) : -1, rest != 0 ? __builtin_ctz(rest) : -1};
}

template <class masks>
int leading_chars_16(text_view s, byte c) {
    return leading(masks::bytes(s.chars, c), s.length);
}

template <class masks>
int leading_digits_16(text_view s) {
    return leading(masks::digits(s.chars), s.length);
}

template <class masks>
bool letters_only(text_view s) {
    if (s.length > 16)
        return letters_only_plainly(s);
    unsigned inside = first_bits(s.length);
    return (masks::letters(s.chars) & inside) == inside;
}

// Without a branch on the lengths when both are short: they vary from line
// to line.
template <class masks>
bool short_texts_equal(text_view a, text_view b) {
    if ((a.length | b.length) > 16)
        return a.length == b.length &&
               std::memcmp(a.chars, b.chars, static_cast<size_t>(a.length)) == 0;
    unsigned differ = ~masks::same(a.chars, b.chars) & first_bits(a.length);
    return (differ | static_cast<unsigned>(a.length ^ b.length)) == 0;
}

// The first place where the texts differ, found at once from the mask of
// the places that hold the same character: no branch on the lengths or on
// that place, which vary from one symbol to the next.
template <class masks>
int short_texts_order(text_view a, text_view b) {
    if ((a.length | b.length) > 16)
        return short_texts_order_plainly(a, b);
    int n = a.length < b.length ? a.length : b.length;
    unsigned differ = ~masks::same(a.chars, b.chars) & first_bits(n);
    int at = __builtin_ctz(differ | 1u << 15);  // within the 16 characters read
    int by_codes = a.chars[at] - b.chars[at];
    return differ != 0 ? by_codes : a.length - b.length;
}

// ---------------------------------------------------------------------------
// The leading fields of a line

// The characters marked from a line's start: the first half at once, the
// second only when the fields asked for do not end in the first.
constexpr int half_marked = 32;
constexpr int marked = 2 * half_marked;

struct field_marks {
    uint64_t commas;
    uint64_t quotes;
};

// A bit for each comma and each double quote among the 32 characters from c.
template <class masks>
field_marks marks_of_half(const byte* c) {
    return {bytes_32<masks>(c, ','), bytes_32<masks>(c, '"')};
}

// The bits 0 to n - 1 (n from 0 to 63).
inline uint64_t bits_below(int n) { return (uint64_t{1} << n) - 1; }

// The ends of the fields among the marks, as bits: their commas, and the
// line's end when the marks reach it.
inline uint64_t field_ends(uint64_t commas, int length, int reach) {
    uint64_t inside = length < reach ? bits_below(length) : bits_below(reach - 1) * 2 + 1;
    return (commas & inside) | (length < reach ? uint64_t{1} << length : 0);
}

// The ends from that of field k on (k from 0): the lowest k cleared.
inline uint64_t ends_from(uint64_t ends, int k) {
    for (int i = 0; i < k; ++i)
        ends &= ends - 1;
    return ends;
}

// Whether the fields whose ends used_ends marks (the last at the first
// place past within) are all wholly quoted, by the quotes among them.
inline bool wholly_quoted(uint64_t quotes, uint64_t used_ends, uint64_t within) {
    uint64_t firsts = (used_ends << 1 | 1) & within, lasts = used_ends >> 1;
    // A quoted field holds its two quotes: a field of one character has
    // its first and last in one place.
    return quotes == (firsts | lasts) && (firsts & lasts) == 0;
}

// The places of the first count fields from their ends, without their
// double quotes when they are quoted.  The quoting is a constant of each
// caller, so that the places do not wait for the quotes to be looked at.
template <int quoted>
void put_places(uint64_t ends, int count, field_place* places) {
    if (count == 3) {
        // The quote listings' three fields, without a loop.
        uint64_t after_first = ends & (ends - 1), after_second = after_first & (after_first - 1);
        int first = __builtin_ctzll(ends), second = __builtin_ctzll(after_first),
            third = __builtin_ctzll(after_second);
        places[0] = {quoted, first - 2 * quoted};
        places[1] = {first + 1 + quoted, second - first - 1 - 2 * quoted};
        places[2] = {second + 1 + quoted, third - second - 1 - 2 * quoted};
        return;
    }
    int at = 0;
    for (int k = 0; k < count; ++k) {
        int field_end = __builtin_ctzll(ends);
        places[k] = {at + quoted, field_end - at - 2 * quoted};
        at = field_end + 1;
        ends &= ends - 1;
    }
}

template <class masks>
bool find_first_field_16(text_view line, field_place& field, bool& quoted) {
    unsigned commas = masks::bytes(line.chars, ',') & first_bits(line.length);
    if (commas == 0)
        return false;
    int end = __builtin_ctz(commas);
    unsigned quotes = masks::bytes(line.chars, '"') & ((1u << end) - 1);
    // Each way with its own field, which then does not wait for the quotes
    // to be looked at (see put_places).
    quoted = quotes != 0;
    if (!quoted) {
        field = {0, end};
        return true;
    }
    if (end < 2 || quotes != (1u | 1u << (end - 1)))
        return false;
    field = {1, end - 2};
    return true;
}

template <class masks>
bool find_leading_fields(text_view line, int count, field_place* places, bool& quoted) {
    if (count < 1 || count > marked)
        return false;
    const byte* c = line.chars;
    field_marks marks = marks_of_half<masks>(c);
    uint64_t ends = field_ends(marks.commas, line.length, half_marked);
    uint64_t last_end = count == 3 ? ends_from(ends, 2) : ends_from(ends, count - 1);
    if (last_end == 0) {
        // A field too few, or one that ends past the marks (the line's end
        // too, at the 33rd place).
        if (line.length < half_marked)
            return false;
        field_marks more = marks_of_half<masks>(c + half_marked);
        marks.commas |= more.commas << half_marked;
        marks.quotes |= more.quotes << half_marked;
        ends = field_ends(marks.commas, line.length, marked);
        last_end = ends_from(ends, count - 1);
        if (last_end == 0)
            return false;
    }
    int end = __builtin_ctzll(last_end);
    uint64_t within = bits_below(end);
    uint64_t quotes = marks.quotes & within;
    quoted = quotes != 0;
    if (!quoted) {
        put_places<0>(ends, count, places);
        return true;
    }
    if (!wholly_quoted(quotes, ends & (within | uint64_t{1} << end), within))
        return false;
    put_places<1>(ends, count, places);
    return true;
}

}  // namespace short_texts

// The masks of each tier.  Without another tier the portable ones serve as
// sse2's, so that the kernels are picked alike on every processor.
namespace portable {
using masks = short_texts::masks_of<byte_bits_16, digit_bits_16, letter_bits_16, same_bits_16>;
}
namespace sse2 {
#if defined(TOOLKIT_X86_TIERS)
using masks = short_texts::masks_of<byte_bits_16, digit_bits_16, letter_bits_16, same_bits_16>;
#else
using masks = portable::masks;
#endif
}  // namespace sse2

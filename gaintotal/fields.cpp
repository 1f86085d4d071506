// What gaintotal reads of a line.
#include "fields.h"

namespace {

constexpr uint64_t field_bytes = 0x0000FFFFFFFFFFFF;  // the six bytes of a field word

// The value of a field of blanks followed by digits, read from its word at
// once (the first character in the low byte); -1 for any other field.
int32_t plain_field_value(uint64_t word) {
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

bool starts_with(text_view s, int at, const char* text, int length) {
    if (at + length > s.length)
        return false;
    for (int i = 0; i < length; ++i)
        if (s.chars[at + i] != static_cast<byte>(text[i]))
            return false;
    return true;
}

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

// Past an optional "-" and digits (at least one) from at; -1 when there is
// no number there.
int after_number(text_view s, int at) {
    if (at < s.length && s.chars[at] == '-')
        ++at;
    int digits = at;
    while (at < s.length && is_digit(s.chars[at]))
        ++at;
    return at > digits ? at : -1;
}

}  // namespace

int32_t field_value(text_view line, int column) {
    int length = line.length - column + 1;
    if (length > field_width)
        length = field_width;
    if (length <= 0)
        return 0;  // the line ends before the field: parse_int reads nothing
    return parse_int(text_view(line.chars + column - 1, length)).value;
}

// Performance-critical (gaintotal's whole run takes about 1.3 times a copy
// of its input with it).
bool usual_fields(text_view line, int32_t& first, int32_t& second) {
    if (line.length < second_column + field_width - 1)
        return false;
    first = plain_field_value(word_at(line.chars + first_column - 1) & field_bytes);
    second = plain_field_value(word_at(line.chars + second_column - 1) & field_bytes);
    return (first | second) >= 0;
}

bool is_totals_line(text_view line) {
    constexpr char head[] = "Totals                      ";  // 22 blanks after the word
    if (!starts_with(line, 0, head, sizeof head - 1))
        return false;
    int at = after_number(line, sizeof head - 1);
    if (at < 0 || !starts_with(line, at, "      ", 6))
        return false;
    return after_number(line, at + 6) == line.length;
}

bool is_difference_line(text_view line) {
    constexpr char tail[] = "  total loss/gain";
    int at = after_number(line, 0);
    return at >= 0 && at + static_cast<int>(sizeof tail - 1) == line.length &&
           starts_with(line, at, tail, sizeof tail - 1);
}

bool is_percentage_line(text_view line) {
    int at = 0;
    if (at < line.length && line.chars[at] == '-')
        ++at;
    while (at < line.length && is_digit(line.chars[at]))
        ++at;
    if (!starts_with(line, at, ".", 1) || at + 1 >= line.length || !is_digit(line.chars[at + 1]))
        return false;
    at += 2;
    constexpr int tail_length = 16;  // " percentage gain" and " percentage LOST"
    return at + tail_length == line.length && (starts_with(line, at, " percentage gain", tail_length) ||
                                               starts_with(line, at, " percentage LOST", tail_length));
}

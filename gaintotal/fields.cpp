// What gaintotal reads of a line.
#include "fields.h"

namespace gaintotal {

namespace {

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

// Performance-critical (bench/run's gaintotal row): the usual line's two
// fields are read at once.
bool usual_fields(text_view line, int32_t& first, int32_t& second) {
    return line.length >= second_column + field_width - 1 &&
           padded_numbers(line.chars + first_column - 1, line.chars + second_column - 1, first,
                          second);
}

bool is_totals_line(text_view line) {
    constexpr int head_length = sizeof totals_head - 1;
    constexpr int gap_length = sizeof totals_gap - 1;
    // Most lines are told apart by their first character, the first one
    // starts_with compares.
    if (line.length <= head_length || !starts_with(line, 0, totals_head, head_length))
        return false;
    int at = after_number(line, head_length);
    if (at < 0 || !starts_with(line, at, totals_gap, gap_length))
        return false;
    return after_number(line, at + gap_length) == line.length;
}

bool is_difference_line(text_view line) {
    constexpr int tail_length = sizeof difference_tail - 1;
    int at = after_number(line, 0);
    return at >= 0 && at + tail_length == line.length &&
           starts_with(line, at, difference_tail, tail_length);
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
    constexpr int tail_length = sizeof gain_tail - 1;
    static_assert(sizeof loss_tail == sizeof gain_tail);
    return at + tail_length == line.length && (starts_with(line, at, gain_tail, tail_length) ||
                                               starts_with(line, at, loss_tail, tail_length));
}

}  // namespace gaintotal

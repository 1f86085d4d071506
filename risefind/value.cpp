// The value of a line of a decimal price listing.
#include "value.h"

namespace risefind {

int32_t line_value(text_view line) {
    int length = line.length;
    while (length >= value_column && line.chars[length - 1] == ' ')
        --length;
    if (length < value_column)
        return 0;  // as for an empty text
    return parse_count(text_view(line.chars + value_column - 1, length - value_column + 1));
}

// Performance-critical: guarded by bench/run's risefind row.
int32_t usual_line_value(text_view line) {
    text_view field(line.chars + value_column - 1, line.length - value_column + 1);
    if (field.length <= 0 || field.length > 16)
        return -1;
    int blanks = leading_chars_16(field, ' ');
    text_view digits(field.chars + blanks, field.length - blanks);
    if (digits.length == 0 || digits.length > 8 || leading_digits_16(digits) != digits.length)
        return -1;
    // The whole field: its blanks count as leading zeros.
    return static_cast<int32_t>(digits_value(field));
}

}  // namespace risefind

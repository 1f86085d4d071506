// What gaintotal reads of a line: the two value fields (the rule, and the
// fast way of the usual line, which is held to it), and the closing lines
// of an earlier run.
#pragma once

#include "toolkit.h"

inline constexpr int first_column = 28;
inline constexpr int second_column = 39;
inline constexpr int field_width = 6;

/// The rule: the number in the six characters from column (or in as many
/// as the line holds there), as parse_int reads it; 0 for a field that is
/// not a number.
int32_t field_value(text_view line, int column);

/// The fast way: both fields of a line that holds them whole, when each is
/// blanks followed by digits; false for a line of any other kind, which the
/// rule takes.  The line can be read 48 characters from its start.
bool usual_fields(text_view line, int32_t& first, int32_t& second);

/// The lines gaintotal closes a file with, as an earlier run wrote them:
/// "Totals", 22 blanks, a number, 6 blanks and a number;
bool is_totals_line(text_view line);
/// a number and "  total loss/gain";
bool is_difference_line(text_view line);
/// an optional "-", digits, ".", one digit and " percentage gain" or
/// " percentage LOST" (a number is an optional "-" and digits).
bool is_percentage_line(text_view line);

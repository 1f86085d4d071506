// What gaintotal reads of a line: the two value fields (the rule, and the
// fast way of the usual line, which is held to it), and the closing lines
// of an earlier run.
#pragma once

#include "toolkit.h"

namespace gaintotal {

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

/// The texts of the lines gaintotal closes a file with, written by it and
/// known again in the file of an earlier run.
inline constexpr char totals_head[] = "Totals                      ";  // 22 blanks after the word
inline constexpr char totals_gap[] = "      ";                         // between the two totals
inline constexpr char difference_tail[] = "  total loss/gain";
inline constexpr char gain_tail[] = " percentage gain";
inline constexpr char loss_tail[] = " percentage LOST";

/// The closing lines as an earlier run wrote them: totals_head, a number,
/// totals_gap and a number;
bool is_totals_line(text_view line);
/// a number and difference_tail;
bool is_difference_line(text_view line);
/// an optional "-", digits, ".", one digit and gain_tail or loss_tail (a
/// number is an optional "-" and digits).
bool is_percentage_line(text_view line);
/// Any one of the three: revalue and pricechart pass over them in silence.
bool is_closing_line(text_view line);

}  // namespace gaintotal

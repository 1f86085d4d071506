// The value of a line of a decimal price listing, as risefind reads it: the
// rule, and the fast way of the usual value, which is held to it.
#pragma once

#include "toolkit.h"

namespace risefind {

inline constexpr int value_column = 32;

/// The rule: the number that the line holds from column 32 to its end, its
/// trailing blanks dropped; 0 when that is not a number or is negative.
int32_t line_value(text_view line);

/// The fast way: for a line whose text from column 32 on is blanks and then
/// one to eight digits ending the line (at most 16 characters), their
/// number; -1 for any other line, which the rule takes.  The line can be
/// read 64 characters from its start.
int32_t usual_line_value(text_view line);

}  // namespace risefind

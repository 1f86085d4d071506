// Exact decimal amounts: shares times a price, their sum, and what the
// report shows of them, with no rounding but the one that is asked for.
#pragma once

#include <string>

#include "toolkit.h"

namespace revalue {

/// An amount holds this many whole digits ...
inline constexpr int amount_whole_digits = 40;
/// ... and this many decimals: a product of shares (at most 10 decimals)
/// and a price (at most 30) is exact.
inline constexpr int amount_decimals = 40;
inline constexpr int amount_digits = amount_whole_digits + amount_decimals;

/// A signed decimal: digits[0] counts 10^39, digits[39] units, digits[40]
/// tenths and so on.
struct amount {
    bool negative = false;
    byte digits[amount_digits] = {};
};

/// Reads digits with an optional point (100, 12.5, .5, 40.8125): false for
/// any other text, for no digit at all, and for more than whole_limit whole
/// digits or decimals_limit decimals.
bool read_amount(text_view text, int whole_limit, int decimals_limit, amount& a);
/// A whole number of units.
amount whole_amount(int64_t units);

amount plus(const amount& a, const amount& b);
amount minus(const amount& a, const amount& b);
/// The exact product, when the whole digits and the decimals of both fit
/// the amount's room together (read_amount's limits see to it).
amount times(const amount& a, const amount& b);
/// a divided by a divisor that is not 0, cut after amount_decimals.
amount divided(const amount& a, int64_t divisor);
/// Rounded to the given decimals, half away from zero.
amount rounded(const amount& a, int decimals);

/// The amount rounded to the given decimals as text: an optional "-" (not
/// for zero), the whole digits (at least one), and the point and the
/// decimals when there are any: 4081, 4081.25, -170.75, 0.50.
std::string amount_text(const amount& a, int decimals);
/// Near enough for a rate.
double amount_value(const amount& a);

}  // namespace revalue

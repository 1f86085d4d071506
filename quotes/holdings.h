// The lines of a holdings file, the file that gaintotal totals: which of
// them are holdings, and what a holding line gives.  revalue values the
// holdings and pricechart draws them; both read them by this one rule.
#pragma once

#include <chrono>
#include <functional>

#include "amounts.h"
#include "quotes.h"

/// The columns of the cost and of the value, as gaintotal totals them.
inline constexpr int cost_column = 28;
inline constexpr int value_column = 39;
inline constexpr int field_width = 6;
/// Shares have at most this many whole digits and decimals.
inline constexpr int shares_whole_limit = 12;
inline constexpr int shares_decimals_limit = 10;
inline constexpr int shares_text_limit = shares_whole_limit + 1 + shares_decimals_limit;

/// What a line of a holdings file is.
enum class line_kind : byte {
    holding,  // name, shares and date before column 28, a cost in 28-33
    costed,   // no holding, though columns 28-33 hold a number
    other,    // anything else: a heading, a note, an empty line
};

/// A holding as its line gives it.
struct holding_line {
    text_view name = text_view(nullptr, 0);  // within the line
    text_view shares = text_view(nullptr, 0);
    std::chrono::year_month_day bought;
    int32_t cost = 0;
};

/// The rule of a holding line: its first three blank-separated words, all
/// before column 28 and with only blanks after them up to it, are a stock
/// name (at most quote_symbol_limit characters), a number of shares (digits
/// with an optional point) and the date it was bought in a form that
/// read_quote_date takes; columns 28 to 33 hold the cost, a number as
/// gaintotal reads it.
line_kind read_holding(text_view line, holding_line& h);

/// The shares of a holding as an exact amount (read_holding has checked
/// them).
amount shares_amount(text_view shares);

/// How far the reading of a holdings file went: the lines read, and how the
/// last one ended.
struct holding_lines_read {
    int64_t lines = 0;
    line_end last_end = line_end::lf;
};

/// Reads the lines of the holdings file that f has open, up to its end, a
/// Ctrl-Z or a failure (which the caller checks): each holding goes to take
/// with the number of its line, each other line that holds a cost to
/// costed.  A line too long to be given whole is no holding.
holding_lines_read read_holding_lines(
    line_file& f, const std::function<void(int64_t line, const holding_line& h)>& take,
    const std::function<void(int64_t line, text_view text)>& costed);
/// The number of the line where a Ctrl-Z stands that ended the file before
/// more text, or 0 when none did.
int64_t ctrl_z_line(line_file& f, const holding_lines_read& read);

/// The characters of the six columns from column, as far as the line
/// reaches.
text_view column_field(text_view line, int column);
/// Whether a field holds a number as gaintotal reads one (leading blanks,
/// a sign, digits or "$" and hexadecimal digits, nothing after them), and
/// its value.
bool holds_number(text_view field, int32_t& value);

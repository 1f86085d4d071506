// What revalue reads of a holdings file's line, and how it writes a value
// into one; and the stocks that the holdings name, each with the latest
// close that the price files gave for it.
#pragma once

#include <chrono>
#include <vector>

#include "amounts.h"
#include "quotes.h"

namespace revalue {

/// The columns of the cost and of the value, as gaintotal totals them.
inline constexpr int cost_column = 28;
inline constexpr int value_column = 39;
inline constexpr int field_width = 6;
/// A value is written when it is below this: it fits its six columns.
inline constexpr int64_t value_limit = 1000000;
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

/// Whether columns 39 to 44, as far as the line reaches, may take a value:
/// they hold blanks only, or a number as gaintotal reads it.
bool value_field_free(text_view line);
/// The line with value right-aligned in columns 39 to 44: the line's other
/// characters as they stand, blanks where it ends before column 44.
std::string with_value(text_view line, int64_t value);

/// The shares of a holding as an exact amount (read_holding has checked
/// them).
amount shares_amount(text_view shares);

// ---------------------------------------------------------------------------
// The held stocks

/// A stock that a holding names, and the close it is valued at.
struct held_stock {
    bstring<quote_symbol_limit> symbol;
    bool priced = false;
    std::chrono::year_month_day date{};
    bstring<price_text_limit> price_text;
};

/// The held stocks, found by symbol.
struct stock_table {
    std::vector<held_stock> stocks;
    /// A slot: the hash of a stock's symbol and its index in stocks plus
    /// one (0: an empty slot).  A power of two of them.
    struct slot {
        uint32_t hash;
        int32_t entry;
    };
    std::vector<slot> slots;
};

/// The index of the stock of that symbol, entered when it is not there yet.
int enter_stock(stock_table& table, text_view symbol);
/// The index of the stock of that symbol, -1 when no holding names it.
int find_stock(const stock_table& table, text_view symbol);

}  // namespace revalue

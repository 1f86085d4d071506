// How revalue writes a value into a holding line (the lines are read by
// the rule of holdings.h); and the stocks that the holdings name, each with
// the latest close that the price files gave for it.
#pragma once

#include <chrono>
#include <vector>

#include "holdings.h"

namespace revalue {

/// A value is written when it is below this: it fits its six columns.
inline constexpr int64_t value_limit = 1000000;

/// Whether columns 39 to 44, as far as the line reaches, may take a value:
/// they hold blanks only, or a number as gaintotal reads it.
bool value_field_free(text_view line);
/// The line with value right-aligned in columns 39 to 44: the line's other
/// characters as they stand, blanks where it ends before column 44.
std::string with_value(text_view line, int64_t value);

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

/// Puts the stocks in the order of their symbols (byte by byte, the shorter
/// first where one begins the other), once the last is entered: the new
/// index of each stock, by the index it had.
std::vector<int> order_stocks(stock_table& table);

/// Where a run over prices stands among the ordered stocks: at the stock of
/// the symbol looked for last, or of the last symbol before it in their
/// order (-1: before the first); unknown when that was not found at once.
struct stock_cursor {
    static constexpr int unknown = -2;
    int at = unknown;
};

/// find_stock for a run over prices, once the stocks are ordered: the
/// symbol is looked for first where the cursor stands and at the stock
/// after it, as a listing of every stock in their order day after day
/// gives them; a symbol between those two is no stock's.  The cursor moves
/// to the symbol.
int next_stock(const stock_table& table, stock_cursor& cursor, text_view symbol);

}  // namespace revalue

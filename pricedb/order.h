// The order in which pricedb writes a file's prices: each symbol's in date
// order.  A file in which no symbol's date ever falls keeps its lines'
// order and streams; one whose dates never rise is written reversed; any
// other is held, and each symbol's prices are sorted by date (stable), the
// symbols one after another in the order they first appear.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "directives.h"

namespace pricedb {

/// The symbols of a file by their text: the index of each in the order of
/// first appearance.
struct symbol_table {
    std::unordered_map<std::string, int32_t> index;
    std::string last;  // the symbol looked up last, most lines have it again
    int32_t last_index = -1;
};

/// The index of the symbol, a new one for a symbol not seen yet.
int32_t symbol_index(symbol_table& table, text_view symbol);

/// True when no symbol's date falls from one of its prices to its next in
/// the named file, whose prices are read silently as the run will read
/// them (only those that the writer writes count).
bool symbols_rise(char* name, const quote_options& options, price_writer& writer);

/// The prices of a file held to be written in order: their lines one after
/// another in lines.
struct held_prices {
    struct held {
        int32_t day;
        int32_t symbol;  // by order of first appearance
        uint64_t at;     // where its line stands in lines
        uint32_t length;
    };
    std::vector<held> prices;
    std::string lines;
    symbol_table symbols;
};

/// Holds the price q and its line.
void hold_price(held_prices& held, const quote& q, text_view line);
/// Writes the held prices to out in the order that the rule gives, and
/// forgets them.
void write_held_prices(held_prices& held, line_file& out);

}  // namespace pricedb

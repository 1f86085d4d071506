// The terminal's lines: per series the symbol, its dates, a sparkline of
// eight levels and the first and last price, in its currency, with the
// change.  The fields
// are padded alike on every line, so that the sparklines stand one under
// the other.  A narrow terminal (40 columns) has no room for the dates.
#include <algorithm>

#include "chart.h"

namespace {

constexpr int fewest_cells = 8;
constexpr int levels = 8;
constexpr int flat_level = 3;
// U+2581 LOWER ONE EIGHTH BLOCK to U+2588 FULL BLOCK, and their stand-ins.
constexpr const char* block_levels[levels] = {
    "\xE2\x96\x81", "\xE2\x96\x82", "\xE2\x96\x83", "\xE2\x96\x84",
    "\xE2\x96\x85", "\xE2\x96\x86", "\xE2\x96\x87", "\xE2\x96\x88",
};
constexpr char ascii_levels[levels + 1] = "_,.-~=*#";

// What a terminal may be sent of a symbol: printable characters, each one
// cell; anything else (a control character above all) as "?".  Without
// UTF-8 only ASCII is printable.
struct cell_text {
    std::string bytes;
    int cells = 0;
};

cell_text terminal_text(std::string_view text, bool utf8) {
    cell_text result;
    for (size_t i = 0; i < text.size();) {
        size_t length = printable_char_length(text, i);
        if (length == 0 || (length > 1 && !utf8)) {
            result.bytes += '?';
            ++i;
        } else {
            result.bytes.append(text, i, length);
            i += length;
        }
        ++result.cells;
    }
    return result;
}

std::string padded_left(const cell_text& text, int width) {
    return std::string(static_cast<size_t>(std::max(0, width - text.cells)), ' ') + text.bytes;
}

// The level of each cell: the last close of the cell's share of the days.
std::string sparkline(const price_series& s, int cells, bool utf8) {
    double low = s.closes[0].price, high = low;
    for (const day_close& c : s.closes) {
        low = std::min(low, c.price);
        high = std::max(high, c.price);
    }
    size_t days = s.closes.size();
    std::string line;
    for (int cell = 0; cell < cells; ++cell) {
        // The share of cell k ends at day (k + 1) * days / cells, rounded up.
        size_t end = ((static_cast<size_t>(cell) + 1) * days + static_cast<size_t>(cells) - 1) /
                     static_cast<size_t>(cells);
        double price = s.closes[end - 1].price;
        int level = flat_level;
        if (high > low)
            level = std::min(levels - 1, static_cast<int>((price - low) / (high - low) * levels));
        if (utf8)
            line += block_levels[level];
        else
            line += ascii_levels[level];
    }
    return line;
}

struct line_fields {
    cell_text symbol, first, last, change;
    std::string dates;
};

cell_text amount_cells(const price_series& s, const day_close& c, bool utf8) {
    return terminal_text(amount_text(close_text(s, c), s.currency), utf8);
}

}  // namespace

std::string sparkline_lines(const series_set& set, int width, bool utf8) {
    std::vector<line_fields> lines;
    int symbol_cells = 0, first_width = 0, last_width = 0, change_width = 0;
    for (const price_series& s : set.charted) {
        line_fields f;
        f.symbol = terminal_text(series_name(s), utf8);
        f.dates = date_text(s.closes.front().day) + ".." + date_text(s.closes.back().day);
        f.first = amount_cells(s, s.closes.front(), utf8);
        f.last = amount_cells(s, s.closes.back(), utf8);
        f.change = terminal_text(change_text(s.closes.front().price, s.closes.back().price), utf8);
        symbol_cells = std::max(symbol_cells, f.symbol.cells);
        first_width = std::max(first_width, f.first.cells);
        last_width = std::max(last_width, f.last.cells);
        change_width = std::max(change_width, f.change.cells);
        lines.push_back(f);
    }
    // symbol, blank, [dates, blank,] sparkline, blank, first, " -> ", last, blank, change;
    // the dates are left out when they would leave the sparkline too few cells.
    constexpr int dates_width = 22 + 1;
    int rest = symbol_cells + 1 + 1 + first_width + 4 + last_width + 1 + change_width;
    bool dates = width - rest - dates_width >= fewest_cells;
    int cells = std::max(fewest_cells, width - rest - (dates ? dates_width : 0));
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const line_fields& f = lines[i];
        out += f.symbol.bytes;
        out += std::string(static_cast<size_t>(symbol_cells - f.symbol.cells + 1), ' ');
        if (dates)
            out += f.dates + " ";
        out += sparkline(set.charted[i], cells, utf8) + " ";
        out += padded_left(f.first, first_width) + " -> " + padded_left(f.last, last_width);
        out += " " + padded_left(f.change, change_width) + "\n";
    }
    return out;
}

// pricechart's drawing: the price series of the symbols read, the SVG chart
// of them and the sparkline lines of the terminal.  Nothing here reads or
// writes a file; main.cpp does both.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct quote;

// ---------------------------------------------------------------------------
// Series

/// The day of a date, counted from 1970-01-01.
inline int32_t day_number(std::chrono::year_month_day date) {
    return static_cast<int32_t>(std::chrono::sys_days{date}.time_since_epoch().count());
}

/// One day's close: the day counted from 1970-01-01, the price in dollars
/// and where its text stands in the series' texts.
struct day_close {
    int32_t day;
    uint32_t text;
    double price;
    day_close(int32_t d, double p, uint32_t t = 0) : day(d), text(t), price(p) {}
};

/// The closes of one symbol; in input order until finish_series, then in
/// date order with one close a day.
struct price_series {
    std::string symbol;
    std::vector<day_close> closes;
    /// The prices as the quote files wrote them, each after a byte of its
    /// length, so that the chart shows what pricedb writes.
    std::string texts;
};

/// The price of a close of s as it was given (40.8125, 150.00).
std::string_view close_text(const price_series& s, const day_close& c);

/// At most this many symbols are charted; further ones are only counted.
inline constexpr int max_charted_symbols = 100;

/// The series of the symbols read, in the order of their first appearance.
struct series_set {
    std::vector<price_series> charted;
    /// Open addressing over every symbol seen: the hash and the index + 1 of
    /// its name in names (0: an empty slot).
    std::vector<uint64_t> slot_hashes;
    std::vector<uint32_t> slot_names;
    std::vector<std::string> names;
    /// The index in names of the symbol added last, -1 before the first.
    int64_t last_name = -1;
    /// For each name, the index of the name that followed it last time, or
    /// -1: a listing of every stock day after day gives them in one order.
    std::vector<int32_t> next_names;
    /// How many symbols past the charted ones were seen.
    int further_symbols = 0;
};

/// Adds a close of symbol with the text of its price (at most 255
/// characters); a symbol past the first max_charted_symbols is only counted.
void add_close(series_set& set, std::string_view symbol, int32_t day, double price,
               std::string_view text);
/// The same with the price's text made by price_text.
void add_close(series_set& set, std::string_view symbol, int32_t day, double price);
/// The close of a price that the reader of quote files gave.
void add_close(series_set& set, const quote& q);
/// Puts every series in date order; of two closes of one date the later
/// added is kept.
void finish_series(series_set& set);

// ---------------------------------------------------------------------------
// Axes

/// Round price ticks: 4 to 6 of them, from first to last, step apart.
struct price_ticks {
    double first;
    double step;
    int count;
    int decimals;  // of the labels: 0, or 2 and more for cents and below
};

/// The ticks of a price axis that holds low to high (low <= high).
price_ticks choose_price_ticks(double low, double high);

/// The unit of a date axis: every n days, months or years.
enum class date_unit { days, months, years };

/// Round date ticks for a span of days.
struct date_ticks {
    date_unit unit;
    int every;  // days: 1, 2, 7 (Mondays), 14; months: 1, 3 (quarters); years: 1, 2, 5, ...
    std::vector<int32_t> days;
};

/// The round ticks from first to last (days counted from 1970-01-01).
date_ticks choose_date_ticks(int32_t first, int32_t last);
/// The label of a tick: "Dec 7", "Dec 2026", "Q4 2026" or "2026".
std::string date_tick_label(const date_ticks& ticks, int32_t day);

// ---------------------------------------------------------------------------
// Texts

/// YYYY-MM-DD.
std::string date_text(int32_t day);
/// A price as it was given: at least two decimals, and those that tell it
/// (150.25, 40.8125, 150.00, 12.666667).
std::string price_text(double price);
/// A tick's dollars: "$1,250", "$12.50", "$0.015".
std::string dollar_text(double value, int decimals);
/// The change from first to last in percent, signed, two decimals ("+3.20%",
/// "-0.41%", "0.00%"); empty when first is 0.
std::string change_text(double first, double last);
/// The length of the UTF-8 sequence of a printable character (no control
/// character, no noncharacter) at text[i], or 0 for any other.
size_t printable_char_length(std::string_view text, size_t i);
/// text made fit for XML character data and attribute values: markup
/// characters escaped; control characters and bytes that are not UTF-8 as
/// U+FFFD.
std::string xml_text(std::string_view text);

// ---------------------------------------------------------------------------
// The SVG chart

/// Where a panel draws, in SVG units; panel i starts at i * panel_pitch.
namespace layout {
inline constexpr int width = 800;  // of the chart and every panel
inline constexpr int panel_height = 270;
inline constexpr int panel_gap = 12;
inline constexpr int panel_pitch = panel_height + panel_gap;
// The plot area of a panel, relative to the panel's top left corner.
inline constexpr int plot_left = 76;
inline constexpr int plot_right = 764;
inline constexpr int plot_top = 56;
inline constexpr int plot_bottom = 236;
inline constexpr int plot_columns = plot_right - plot_left;
}  // namespace layout

/// The total height of a chart of count panels.
int chart_height(int panels);
/// The whole SVG document of the charted series (finished), with the count
/// of symbols left out noted in its description.
std::string chart_svg(const series_set& set);

// ---------------------------------------------------------------------------
// The terminal

/// One line per charted series, each width cells wide when it fits: symbol,
/// dates, sparkline of at least 8 cells, first -> last price, change; the
/// dates are left out when the sparkline would have fewer cells.  With utf8
/// false the sparkline is drawn in ASCII.
std::string sparkline_lines(const series_set& set, int width, bool utf8);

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

/// One day's close: the day counted from 1970-01-01, the price in the
/// series' currency and where its text stands in the series' texts.
struct day_close {
    int32_t day;
    uint32_t text;
    double price;
    day_close(int32_t d, double p, uint32_t t = 0) : day(d), text(t), price(p) {}
};

/// The closes of one symbol in one currency; in input order until
/// finish_series, then in date order with one close a day.
struct price_series {
    std::string symbol;
    std::string currency;  // never empty: closes read without one are in the set's
    /// Another series has the symbol in another currency: both are named
    /// with their currency.
    bool shares_symbol = false;
    std::vector<day_close> closes;
    /// The prices as the quote files wrote them, each after a byte of its
    /// length, so that the chart shows what pricedb writes.
    std::string texts;
};

/// The price of a close of s as it was given (40.8125, 150.00).
std::string_view close_text(const price_series& s, const day_close& c);
/// The symbol, and the currency when the symbol has a series in another
/// one: "IBM", "IBM (EUR)".
std::string series_name(const price_series& s);

/// At most this many symbols are charted; further ones are only counted.
inline constexpr int max_charted_symbols = 100;

/// The series of the symbols read, one a symbol and currency, in the order
/// of their first appearance.
struct series_set {
    /// The currency of the closes added without one (-c); "$" counts as USD.
    std::string currency = "USD";
    std::vector<price_series> charted;
    /// Open addressing over every symbol and currency seen: the hash and the
    /// index + 1 of its name in names (0: an empty slot).
    std::vector<uint64_t> slot_hashes;
    std::vector<uint32_t> slot_names;
    std::vector<std::string> names;
    /// The currency of each name: 0 for the set's, else 1 + its index in
    /// other_currencies.  A file rarely gives more than one or two.
    std::vector<uint16_t> name_currencies;
    std::vector<std::string> other_currencies;
    /// The index in names of the symbol added last, -1 before the first.
    int64_t last_name = -1;
    /// For each name, the index of the name that followed it last time, or
    /// -1: a listing of every stock day after day gives them in one order.
    std::vector<int32_t> next_names;
    /// How many symbols past the charted ones were seen.
    int further_symbols = 0;
};

/// Adds a close of symbol in currency (empty: the set's) with the text of
/// its price (at most 255 characters); a symbol and currency past the first
/// max_charted_symbols is only counted.
void add_close(series_set& set, std::string_view symbol, std::string_view currency, int32_t day,
               double price, std::string_view text);
/// The same in the set's currency, with the price's text made by price_text.
void add_close(series_set& set, std::string_view symbol, int32_t day, double price);
/// The close of a price that the reader of quote files gave.
void add_close(series_set& set, const quote& q);
/// Puts every series in date order; of two closes of one date the later
/// added is kept.
void finish_series(series_set& set);

/// At most this many symbols are drawn side by side (-n).
inline constexpr int max_side_by_side = 8;
/// The first max_side_by_side series of a finished set, each cut to the
/// dates that all of them have; their closes are empty when they share
/// none.  The series left out are counted in further_symbols.
series_set side_by_side(const series_set& set);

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

/// An axis of values (prices, percentages or ratios to a first close) and
/// its ticks, linear or logarithmic.
struct value_axis {
    double low, high;  // its ends, low < high
    bool log;
    std::vector<double> ticks;  // from low to high, each inside the axis
    int decimals;               // of the tick values: 0, or 2 and more
    /// Where value stands from the low end (0) to the high (1).
    double share(double value) const;
};

/// The linear axis of the round price ticks of low to high.
value_axis linear_axis(double low, double high);
/// A logarithmic axis of low to high (0 < low <= high; else the linear
/// one): ticks at 1, 2 and 5 times powers of ten, only the powers, or
/// every second one, where they would crowd, and round linear ticks where
/// the range holds fewer than three of those.
value_axis log_axis(double low, double high);

/// The unit of a date axis: every n days, months or years.
enum class date_unit { days, months, years };

/// Round date ticks for a span of days.
struct date_ticks {
    date_unit unit;
    int every;  // days: 1, 2, 7 (Mondays), 14; months: 1, 3 (quarters); years: 1, 2, 5, ...
    std::vector<int32_t> days;
};

/// The round ticks from first to last (days counted from 1970-01-01) on an
/// axis of that many units, their labels at least a gap apart.
date_ticks choose_date_ticks(int32_t first, int32_t last, double axis_units);
/// The label of a tick: "Dec 7", "Dec 2026", "Q4 2026" or "2026".
std::string date_tick_label(const date_ticks& ticks, int32_t day);

// ---------------------------------------------------------------------------
// Texts

/// YYYY-MM-DD.
std::string date_text(int32_t day);
/// A price as it was given: at least two decimals, and those that tell it
/// (150.25, 40.8125, 150.00, 12.666667).
std::string price_text(double price);
/// The number with thousands commas in its whole part ("-1,234.5").
std::string grouped(std::string_view number);
/// An amount: a number's text grouped, in a currency: "$1,234.50" for USD
/// or "$", "1,234.50 EUR" for any other.
std::string amount_text(std::string_view number, std::string_view currency);
/// A tick's amount: "$1,250", "$12.50", "0.015 EUR".
std::string tick_amount_text(double value, int decimals, std::string_view currency);
/// A tick's percentage, signed unless 0: "+100%", "0%", "-2.5%".
std::string tick_percent_text(double percent, int decimals);
/// The change from first to last in percent, signed, with two decimals and
/// as many more, up to six, as a change that is not 0 needs to read so
/// ("+3.20%", "-0.41%", "+0.0001%", "<+0.000001%", "0.00%"); empty when
/// first is 0.
std::string change_text(double first, double last);
/// The characters of a UTF-8 text (a stray byte counts as one).
int char_count(std::string_view text);
/// The length of the UTF-8 sequence of a printable character (no control
/// character, no noncharacter) at text[i], or 0 for any other.
size_t printable_char_length(std::string_view text, size_t i);
/// text made fit for XML character data and attribute values: markup
/// characters escaped; control characters and bytes that are not UTF-8 as
/// U+FFFD.
std::string xml_text(std::string_view text);

// ---------------------------------------------------------------------------
// The SVG chart

/// Where a chart's panels stand, in SVG units: panel i starts at
/// i * panel_pitch.  The plot area inside a panel is as wide as its labels
/// leave it.
namespace layout {
inline constexpr int width = 800;  // of the chart and every panel
inline constexpr int panel_height = 270;
inline constexpr int panel_gap = 12;
inline constexpr int panel_pitch = panel_height + panel_gap;
}  // namespace layout

/// How the chart draws the series: -l and -n.
struct chart_style {
    bool log_scale = false;     // a logarithmic value axis
    bool side_by_side = false;  // one panel of the change in percent of each series
};

/// The total height of a chart of count panels.
int chart_height(int panels);
/// The whole SVG document of the charted series (finished, each with a
/// close; with side_by_side, those that side_by_side gave), with the count
/// of symbols left out noted in its description.
std::string chart_svg(const series_set& set, const chart_style& style = {});

// ---------------------------------------------------------------------------
// The terminal

/// One line per charted series, each width cells wide when it fits: symbol,
/// dates, sparkline of at least 8 cells, first -> last price in the
/// series' currency, change; the
/// dates are left out when the sparkline would have fewer cells.  With utf8
/// false the sparkline is drawn in ASCII.
std::string sparkline_lines(const series_set& set, int width, bool utf8);

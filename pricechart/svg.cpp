// The SVG chart: one panel a series, stacked from the top, each with its
// header, price and date axes, the closes as one line and the rises marked.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart.h"

namespace {

using namespace layout;

constexpr const char* line_colour = "#1f5fbf";
constexpr const char* rise_colour = "#13a538";
constexpr const char* axis_colour = "#555555";
constexpr const char* grid_colour = "#e6e6e6";
constexpr const char* frame_colour = "#cccccc";
constexpr const char* text_colour = "#222222";
constexpr const char* quiet_colour = "#666666";
// A symbol longer than this is cut in the header (the description has it
// whole): a name of 20 characters still stands in full.
constexpr int header_symbol_characters = 28;
constexpr int tick_length = 5;

// Coordinates to the hundredth, without the zeros that say nothing.
std::string number(double value) {
    // The fixed form spells out every digit before the point, so a huge value such as 1e70 does
    // not fit these 64 characters; to_chars then reports an error and "0" is returned.
    char text[64];
    // Rounding comes before the test for zero: -0.004 rounds to negative zero, which compares
    // equal to 0 and is replaced by a plain one.
    double rounded = std::round(value * 100) / 100;
    if (rounded == 0)
        rounded = 0;  // no "-0"
    auto [end, error] =
        std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, 2);
    if (error != std::errc())
        return "0";
    std::string s(text, end);
    // Two decimals are written in each case, so the loop stops at the point at the latest and
    // leaves the zeros of the whole part: 100.00 becomes "100." and then "100", 12.50 becomes
    // "12.5".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string point(double x, double y) { return number(x) + " " + number(y); }

// The symbol cut after so many characters (UTF-8 sequences, or stray bytes).
std::string header_symbol(const std::string& symbol) {
    int characters = 0;
    for (size_t i = 0; i < symbol.size(); ++i) {
        // UTF-8 continuation bytes are not counted, so i is at the start of a character when the
        // cut is made and no sequence is split.
        if ((static_cast<unsigned char>(symbol[i]) & 0xC0) == 0x80)
            continue;
        // True at the 28th character, with i at its first byte. A symbol of exactly 28 has one
        // character left and is returned whole; one of 29 keeps 27 and gets the ellipsis, 28 in
        // all.
        if (++characters > header_symbol_characters - 1) {
            // Room for the ellipsis only when more than one character is left.
            size_t rest = 0;
            for (size_t k = i; k < symbol.size(); ++k)
                rest += (static_cast<unsigned char>(symbol[k]) & 0xC0) != 0x80;
            if (rest <= 1)
                return symbol;
            return symbol.substr(0, i) + "\xE2\x80\xA6";
        }
    }
    return symbol;
}

// The closes of the lowest and the highest price (the first of each).
struct series_range {
    // Both point into the series' own closes, so they hold only as long as that vector is left
    // unchanged.
    const day_close* low;
    const day_close* high;
};

// Needs at least one close; add_close gives a charted series its first one right after
// symbol_index enters it. The strict comparisons keep the earlier of two equal prices.
series_range range_of(const price_series& s) {
    series_range r{&s.closes[0], &s.closes[0]};
    for (const day_close& c : s.closes) {
        if (c.price < r.low->price)
            r.low = &c;
        if (c.price > r.high->price)
            r.high = &c;
    }
    return r;
}

// Shows the text stored with the close rather than formatting the price again, and escapes it
// because it may come straight from the input.
std::string dollars(const price_series& s, const day_close& c) {
    return "$" + xml_text(close_text(s, c));
}

// A panel's mapping of days and prices to its plot area.
struct panel_scale {
    int32_t first_day;
    int32_t span;  // days from the first to the last
    // The axis runs from the first tick to the last, not from the lowest close to the highest. The
    // two ends must differ, as y divides by their distance.
    double axis_low;
    double axis_high;

    double x(int32_t day) const {
        // A series of one date has no span to divide by; its day goes to the middle of the plot.
        if (span == 0)
            return (plot_left + plot_right) / 2.0;
        return plot_left + static_cast<double>(day - first_day) * plot_columns / span;
    }
    double y(double price) const {
        // SVG's y grows downwards, hence the subtraction from the bottom: on an axis from 100 to
        // 200, a price of 150 lies half-way up and one of 100 on plot_bottom.
        return plot_bottom - (price - axis_low) / (axis_high - axis_low) * (plot_bottom - plot_top);
    }
};

std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void draw_header(std::string& svg, const price_series& s) {
    const day_close& first = s.closes.front();
    const day_close& last = s.closes.back();
    svg += "<text x=\"14\" y=\"24\" font-size=\"16\" font-weight=\"bold\" fill=\"";
    svg += text_colour;
    svg += "\">" + xml_text(header_symbol(s.symbol)) + "</text>\n";
    svg += "<text x=\"786\" y=\"24\" font-size=\"14\" text-anchor=\"end\" fill=\"";
    svg += text_colour;
    svg += "\">last " + dollars(s, last);
    std::string change = change_text(first.price, last.price);
    // The change may be empty, and then the blanks before it are left out too.
    if (!change.empty())
        svg += "  " + change;
    svg += "</text>\n";
    svg += "<text x=\"14\" y=\"44\" font-size=\"12\" fill=\"";
    svg += quiet_colour;
    svg += "\">" + date_text(first.day);
    if (last.day != first.day)
        svg += " to " + date_text(last.day);
    svg += ", " + plural(s.closes.size(), "day", "days") + "</text>\n";
}

void draw_price_axis(std::string& svg, const price_ticks& ticks, const panel_scale& scale) {
    std::string grid, labels;
    for (int i = 0; i < ticks.count; ++i) {
        // Multiplied out from the first tick rather than added up step by step, so that rounding
        // errors do not pile up along the axis.
        double value = ticks.first + i * ticks.step;
        double y = scale.y(value);
        // The first tick is axis_low and so lies on plot_bottom, where draw_axes puts the axis
        // itself; it gets a label but no grid line.
        if (i > 0)
            grid += "M" + point(plot_left, y) + "H" + std::to_string(plot_right);
        // SVG places text by its baseline: 4 units lower brings the middle of the digits about
        // level with the grid line.
        labels += "<text x=\"" + std::to_string(plot_left - 8) + "\" y=\"" + number(y + 4) + "\">" +
                  dollar_text(value, ticks.decimals) + "</text>\n";
    }
    svg += "<path d=\"" + grid + "\" stroke=\"" + grid_colour + "\" fill=\"none\"/>\n";
    svg += "<g font-size=\"11\" text-anchor=\"end\" fill=\"";
    svg += text_colour;
    svg += "\">\n" + labels + "</g>\n";
}

void draw_date_axis(std::string& svg, const price_series& s, const panel_scale& scale) {
    date_ticks ticks = choose_date_ticks(s.closes.front().day, s.closes.back().day);
    std::string grid, marks, labels;
    for (int32_t day : ticks.days) {
        double x = scale.x(day);
        grid += "M" + point(x, plot_top) + "V" + std::to_string(plot_bottom);
        // The small v is relative, a stroke of tick_length down from the axis, whereas the capital
        // V of the grid line names the y to go to.
        marks += "M" + point(x, plot_bottom) + "v" + std::to_string(tick_length);
        labels += "<text x=\"" + number(x) + "\" y=\"" + std::to_string(plot_bottom + 20) + "\">" +
                  date_tick_label(ticks, day) + "</text>\n";
    }
    svg += "<path d=\"" + grid + "\" stroke=\"" + grid_colour + "\" fill=\"none\"/>\n";
    svg += "<path d=\"" + marks + "\" stroke=\"" + axis_colour + "\" fill=\"none\"/>\n";
    svg += "<g font-size=\"11\" text-anchor=\"middle\" fill=\"";
    svg += text_colour;
    svg += "\">\n" + labels + "</g>\n";
}

// One stroke down the left side and along the bottom. It comes after both grids, so that it covers
// the grid line where they meet.
void draw_axes(std::string& svg) {
    svg += "<path d=\"M" + point(plot_left, plot_top) + "V" + std::to_string(plot_bottom) + "H" +
           std::to_string(plot_right) + "\" stroke=\"" + axis_colour + "\" fill=\"none\"/>\n";
}

void stroke_line(std::string& svg, const std::string& path) {
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + line_colour +
           "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
}

// Each close joined to the next, and a green triangle on every close above
// the one before.
void draw_closes(std::string& svg, const price_series& s, const panel_scale& scale) {
    // A path of a single M paints nothing, so a lone close is drawn as a dot.
    if (s.closes.size() == 1) {
        const day_close& c = s.closes[0];
        svg += "<circle cx=\"" + number(scale.x(c.day)) + "\" cy=\"" + number(scale.y(c.price)) +
               "\" r=\"3\" fill=\"" + line_colour + "\"/>\n";
        return;
    }
    std::string line, marks;
    for (size_t i = 0; i < s.closes.size(); ++i) {
        double x = scale.x(s.closes[i].day), y = scale.y(s.closes[i].price);
        line += i == 0 ? "M" : "L";
        line += point(x, y);
        // From a tip 4 above the close the triangle goes 3.5 right and 6.5 down, then 7 back to
        // the left, and so surrounds the point. An equal close gets no mark.
        if (i > 0 && s.closes[i].price > s.closes[i - 1].price)
            marks += "M" + point(x, y - 4) + "l3.5 6.5h-7z";
    }
    stroke_line(svg, line);
    if (!marks.empty())
        svg += "<path d=\"" + marks + "\" fill=\"" + rise_colour + "\"/>\n";
}

// More closes than pixel columns: each column's low and high, drawn as a
// stroke from the one to the other in the order the column's days go, so
// that no peak or trough is lost however many days share a column.
void draw_columns(std::string& svg, const price_series& s, const panel_scale& scale) {
    // first and last are the column's closes in date order; they decide only the direction of the
    // stroke, while low and high are its ends.
    struct column {
        double low, high, first, last;
        bool used;
    };
    std::vector<column> columns(plot_columns, column{0, 0, 0, 0, false});
    for (const day_close& c : s.closes) {
        // The product is taken in 64 bits, as days times columns could overflow 32. The last day
        // gives exactly plot_columns, one past the end, and the min below puts it into the last
        // column. The span cannot be 0 here once finish_series has left one close a date.
        auto at = static_cast<size_t>(static_cast<int64_t>(c.day - scale.first_day) * plot_columns /
                                      scale.span);
        column& col = columns[std::min(at, columns.size() - 1)];
        if (!col.used)
            col = {c.price, c.price, c.price, c.price, true};
        col.low = std::min(col.low, c.price);
        col.high = std::max(col.high, c.price);
        col.last = c.price;
    }
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
        const column& col = columns[i];
        // A column without closes adds no point, so the line runs straight across it to the next
        // used one.
        if (!col.used)
            continue;
        double x = plot_left + static_cast<double>(i) + 0.5;
        // Closes of 10, 14, 9 and 12 in one column start at 10 and end at 12, so they are drawn
        // upwards from 9 to 14; with first and last exchanged the stroke would go from 14 down to
        // 9.
        bool rising = col.last >= col.first;
        double from = rising ? col.low : col.high, to = rising ? col.high : col.low;
        line += line.empty() ? "M" : "L";
        line += point(x, scale.y(from));
        if (col.high != col.low)
            line += "L" + point(x, scale.y(to));
    }
    stroke_line(svg, line);
}

// The range gives the ticks and the ticks give the scale: a first tick of 10, a step of 5 and 4
// ticks make an axis from 10 to 25. Later elements are painted over earlier ones, so frame, grids,
// axes and closes must keep this order.
void draw_panel(std::string& svg, const price_series& s, int index) {
    series_range r = range_of(s);
    price_ticks ticks = choose_price_ticks(r.low->price, r.high->price);
    panel_scale scale{s.closes.front().day, s.closes.back().day - s.closes.front().day, ticks.first,
                      ticks.first + ticks.step * (ticks.count - 1)};
    svg += "<g transform=\"translate(0 " + std::to_string(index * panel_pitch) + ")\">\n";
    // The half unit puts the frame's stroke of width 1 on whole pixels instead of across two
    // halves.
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(width - 1) + "\" height=\"" +
           std::to_string(panel_height - 1) + "\" fill=\"#ffffff\" stroke=\"" + frame_colour +
           "\"/>\n";
    draw_header(svg, s);
    draw_price_axis(svg, ticks, scale);
    draw_date_axis(svg, s, scale);
    draw_axes(svg);
    if (s.closes.size() > static_cast<size_t>(plot_columns))
        draw_columns(svg, s, scale);
    else
        draw_closes(svg, s, scale);
    svg += "</g>\n";
}

// Both are XML already: the symbols are escaped one by one.
std::string title_of(const series_set& set) {
    std::string title = "Closing prices of ";
    for (size_t i = 0; i < set.charted.size(); ++i) {
        title += i == 0 ? "" : ", ";
        title += xml_text(set.charted[i].symbol);
    }
    return title;
}

// The chart in words, for readers who cannot see it. Like the header it takes the front and back
// closes as first and last, so the series must be in date order.
std::string description_of(const series_set& set) {
    std::string desc;
    for (const price_series& s : set.charted) {
        series_range r = range_of(s);
        const day_close& first = s.closes.front();
        const day_close& last = s.closes.back();
        desc += xml_text(s.symbol) + ": " + plural(s.closes.size(), "day", "days");
        desc += last.day == first.day
                    ? " on " + date_text(first.day)
                    : " from " + date_text(first.day) + " to " + date_text(last.day);
        desc += ", closes from " + dollars(s, *r.low) + " to " + dollars(s, *r.high);
        desc += ", first " + dollars(s, first) + ", last " + dollars(s, last);
        std::string change = change_text(first.price, last.price);
        if (!change.empty())
            desc += " (" + change + ")";
        desc += ".\n";
    }
    // symbol_index counts a symbol here when it is new and the charted ones are full. The verb is
    // part of the two forms: "1 more symbol was", "3 more symbols were".
    if (set.further_symbols > 0)
        desc += plural(static_cast<size_t>(set.further_symbols), "more symbol was",
                       "more symbols were") +
                " read and not charted.\n";
    return desc;
}

}  // namespace

int chart_height(int panels) {
    // The gap lies between panels, so the last one's is taken off again. Without panels that sum
    // would be negative; the height of one panel is used.
    return panels <= 0 ? panel_height : panels * panel_pitch - panel_gap;
}

// finish_series must have run on the set before this: the header, the scale and the line all rely
// on closes in date order, one a day.
std::string chart_svg(const series_set& set) {
    std::string height = std::to_string(chart_height(static_cast<int>(set.charted.size())));
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           std::to_string(width) + "\" height=\"" + height + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + height +
           "\" role=\"img\" aria-labelledby=\"chart-title chart-desc\""
           " font-family=\"sans-serif\">\n";
    svg += "<title id=\"chart-title\">" + title_of(set) + "</title>\n";
    svg += "<desc id=\"chart-desc\">" + description_of(set) + "</desc>\n";
    // Painted before the panels, this white ground shows in the gaps between them, where the
    // picture would otherwise be transparent.
    svg += "<rect width=\"" + std::to_string(width) + "\" height=\"" + height +
           "\" fill=\"#ffffff\"/>\n";
    for (size_t i = 0; i < set.charted.size(); ++i)
        draw_panel(svg, set.charted[i], static_cast<int>(i));
    svg += "</svg>\n";
    return svg;
}

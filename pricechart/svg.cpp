// The SVG chart: one panel a series, stacked from the top, each with its
// header, price and date axes and the closes as one line that shows the
// rises; or, side by side, one panel of every series' change in percent.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart.h"

namespace {

using namespace layout;

// The line and its rises differ in lightness as well as in hue (CIELAB L*
// 42 and 59), for readers who do not tell red from green.
constexpr const char* line_colour = "#1f5fbf";
constexpr const char* rise_colour = "#13a538";
constexpr const char* axis_colour = "#555555";
constexpr const char* grid_colour = "#e6e6e6";
constexpr const char* frame_colour = "#cccccc";
constexpr const char* text_colour = "#222222";
constexpr const char* quiet_colour = "#666666";

// The colours of the series side by side, in order: told apart with a
// colour vision deficiency, and each stands out on white.
struct named_colour {
    const char* value;
    const char* name;
};
constexpr named_colour series_colours[max_side_by_side] = {
    {"#0072B2", "blue"},           {"#D55E00", "vermilion"}, {"#009E73", "bluish green"},
    {"#CC79A7", "reddish purple"}, {"#E69F00", "orange"},    {"#56B4E9", "sky blue"},
    {"#000000", "black"},          {"#7F7F7F", "grey"},
};

// A panel's rows, from its top edge.
constexpr int plot_top = 56;
constexpr int plot_bottom = 236;
constexpr int plot_right = 764;
// Texts are given room a character at a share of their size: the digits
// and the marks of numbers at 0.65, more than the common sans-serif fonts
// take (DejaVu Sans's digits: 0.636); "+" at 0.85 and "%" at 1; letters
// and the rest at 0.9 (its M: 0.863); in bold a fifth more.
constexpr double number_em = 0.65;
constexpr double plus_em = 0.85;
constexpr double percent_em = 1;
constexpr double letter_em = 0.9;
constexpr double bold_share = 1.2;
constexpr int label_size = 11;
constexpr int header_size = 14;
constexpr int symbol_size = 16;
constexpr int panel_margin = 14;  // of the header's texts
constexpr int label_margin = 8;   // from the panel's left edge to the widest price label
constexpr int label_gap = 8;      // from a price label to the axis
// Half the widest date label ("Dec 2026") stands left of the axis.
constexpr int fewest_left = 40;
constexpr int tick_length = 5;
// A symbol longer than this is cut in the header (the description has it
// whole): a name of 20 characters still stands in full.
constexpr int header_symbol_characters = 28;
constexpr int legend_symbol_characters = 12;
constexpr int legend_row = 16;
constexpr int legend_swatch = 16;
// A rise is marked only while the panel has this many units for each day
// of the series.
constexpr int mark_room = 6;
// The axis of series side by side that never changed: -1 % to +1 %.
constexpr double flat_percent = 1;

double text_room(std::string_view text, double size) {
    double ems = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
            continue;
        bool numeric =
            (c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ' || c == '$' || c == '-';
        ems += numeric ? number_em : c == '+' ? plus_em : c == '%' ? percent_em : letter_em;
    }
    return ems * size;
}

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

// The text in at most so many characters (UTF-8 sequences, or stray
// bytes): when longer, its first ones and an ellipsis.
std::string cut_text(const std::string& text, int characters) {
    if (char_count(text) <= characters)
        return text;
    int kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++kept == characters)
            return text.substr(0, i) + "\xE2\x80\xA6";
    return text;
}

std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string dates_text(const std::vector<day_close>& closes) {
    std::string text = date_text(closes.front().day);
    if (closes.back().day != closes.front().day)
        text += " to " + date_text(closes.back().day);
    return text;
}

// The closes of the lowest and the highest price (the first of each).
struct series_range {
    // Both point into the series' own closes, so they hold only as long as that vector is left
    // unchanged.
    const day_close* low;
    const day_close* high;
};

series_range range_of(const std::vector<day_close>& closes) {
    series_range r{&closes[0], &closes[0]};
    for (const day_close& c : closes) {
        if (c.price < r.low->price)
            r.low = &c;
        if (c.price > r.high->price)
            r.high = &c;
    }
    return r;
}

std::string amount(const price_series& s, const day_close& c) {
    return xml_text(amount_text(close_text(s, c), s.currency));
}

// ---------------------------------------------------------------------------
// What a panel draws: its values (prices, or the change from a first close)
// on an axis with its tick labels.

// How a series shows its rises.
enum class rise_look { marks, two_colours, columns, none };

struct panel_plan {
    value_axis axis;
    std::vector<std::string> labels;  // of the ticks, as text
    rise_look look = rise_look::none;
};

// The decimals that tell percent ticks apart (a step of 2.5: one).
int percent_decimals(const value_axis& axis) {
    if (axis.ticks.size() < 2)
        return 0;
    double step = axis.ticks[1] - axis.ticks[0];
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                     std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return decimals;
}

panel_plan price_plan(const price_series& s, const chart_style& style) {
    series_range r = range_of(s.closes);
    panel_plan plan;
    plan.axis = style.log_scale ? log_axis(r.low->price, r.high->price)
                                : linear_axis(r.low->price, r.high->price);
    for (double t : plan.axis.ticks)
        plan.labels.push_back(tick_amount_text(t, plan.axis.decimals, s.currency));
    return plan;
}

// Side by side each series is drawn as its change from its first close: in
// percent, or on a log axis as its ratio to the first close, labelled in
// percent too.
std::vector<day_close> changes_of(const price_series& s, bool ratio) {
    std::vector<day_close> values;
    double first = s.closes.front().price;
    for (const day_close& c : s.closes)
        values.push_back({c.day, ratio ? c.price / first : (c.price - first) / first * 100});
    return values;
}

panel_plan change_plan(const std::vector<std::vector<day_close>>& values, bool ratio) {
    double low = ratio ? 1 : 0, high = low;
    for (const auto& v : values)
        for (const day_close& c : v) {
            low = std::min(low, c.price);
            high = std::max(high, c.price);
        }
    // Series that never changed stand on the 0 % line in the middle.
    if (!ratio && low == high) {
        low = -flat_percent;
        high = flat_percent;
    }
    panel_plan plan;
    plan.axis = ratio ? log_axis(low, high) : linear_axis(low, high);
    int decimals = ratio ? std::max(0, plan.axis.decimals - 2) : percent_decimals(plan.axis);
    for (double t : plan.axis.ticks)
        plan.labels.push_back(tick_percent_text(ratio ? (t - 1) * 100 : t, decimals));
    return plan;
}

// The plot's left edge: room for the widest price label of any panel.
double plot_left_of(const std::vector<panel_plan>& plans) {
    double widest = 0;
    for (const panel_plan& p : plans)
        for (const std::string& label : p.labels)
            widest = std::max(widest, text_room(label, label_size));
    return std::max<double>(fewest_left, std::ceil(label_margin + widest + label_gap));
}

// A panel's mapping of days and values to its plot area.
struct panel_scale {
    double left, right;
    int32_t first_day;
    int32_t span;  // days from the first to the last
    const value_axis* axis;

    double x(int32_t day) const {
        if (span == 0)
            return (left + right) / 2;
        return left + static_cast<double>(day - first_day) * (right - left) / span;
    }
    double y(double value) const {
        return plot_bottom - axis->share(value) * (plot_bottom - plot_top);
    }
    int columns() const { return static_cast<int>(right - left); }
};

// ---------------------------------------------------------------------------
// Axes

void draw_frame(std::string& svg, int index) {
    svg += "<g transform=\"translate(0 " + std::to_string(index * panel_pitch) + ")\">\n";
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(width - 1) + "\" height=\"" +
           std::to_string(panel_height - 1) + "\" fill=\"#ffffff\" stroke=\"" + frame_colour +
           "\"/>\n";
}

void draw_value_axis(std::string& svg, const panel_plan& plan, const panel_scale& scale) {
    std::string grid, labels;
    for (size_t i = 0; i < plan.axis.ticks.size(); ++i) {
        double y = scale.y(plan.axis.ticks[i]);
        if (std::fabs(y - plot_bottom) > 0.5)
            grid += "M" + point(scale.left, y) + "H" + number(scale.right);
        labels += "<text x=\"" + number(scale.left - label_gap) + "\" y=\"" + number(y + 4) +
                  "\">" + xml_text(plan.labels[i]) + "</text>\n";
    }
    svg += "<path d=\"" + grid + "\" stroke=\"" + grid_colour + "\" fill=\"none\"/>\n";
    svg += "<g class=\"value-ticks\" font-size=\"" + std::to_string(label_size) +
           "\" text-anchor=\"end\" fill=\"";
    svg += text_colour;
    svg += "\">\n" + labels + "</g>\n";
}

void draw_date_axis(std::string& svg, const std::vector<day_close>& closes,
                    const panel_scale& scale) {
    date_ticks ticks =
        choose_date_ticks(closes.front().day, closes.back().day, scale.right - scale.left);
    std::string grid, marks, labels;
    for (int32_t day : ticks.days) {
        double x = scale.x(day);
        grid += "M" + point(x, plot_top) + "V" + std::to_string(plot_bottom);
        marks += "M" + point(x, plot_bottom) + "v" + std::to_string(tick_length);
        labels += "<text x=\"" + number(x) + "\" y=\"" + std::to_string(plot_bottom + 20) + "\">" +
                  date_tick_label(ticks, day) + "</text>\n";
    }
    svg += "<path d=\"" + grid + "\" stroke=\"" + grid_colour + "\" fill=\"none\"/>\n";
    svg += "<path d=\"" + marks + "\" stroke=\"" + axis_colour + "\" fill=\"none\"/>\n";
    svg += "<g class=\"date-ticks\" font-size=\"" + std::to_string(label_size) +
           "\" text-anchor=\"middle\" fill=\"";
    svg += text_colour;
    svg += "\">\n" + labels + "</g>\n";
}

void draw_axes(std::string& svg, const panel_scale& scale) {
    svg += "<path class=\"axes\" d=\"M" + point(scale.left, plot_top) + "V" +
           std::to_string(plot_bottom) + "H" + number(scale.right) + "\" stroke=\"" + axis_colour +
           "\" fill=\"none\"/>\n";
}

// ---------------------------------------------------------------------------
// Lines

// A line whose steps go to one of two paths: those that rise and the others.
struct two_colour_line {
    std::string paths[2];  // [0]: steps that do not rise, [1]: those that do
    int drawing = -1;      // the path the step before went to
    double x = 0, y = 0;

    void start(double to_x, double to_y) {
        x = to_x;
        y = to_y;
        drawing = -1;
    }
    void step(double to_x, double to_y, bool rise) {
        int k = rise ? 1 : 0;
        if (k != drawing)
            paths[k] += "M" + point(x, y);
        drawing = k;
        paths[k] += "L" + point(to_x, to_y);
        x = to_x;
        y = to_y;
    }
};

void stroke_line(std::string& svg, const char* kind, const std::string& path, const char* colour) {
    if (path.empty())
        return;
    svg += "<path class=\"" + std::string(kind) + "\" d=\"" + path + "\" fill=\"none\" stroke=\"" +
           colour +
           "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
}

void stroke_two_colours(std::string& svg, const two_colour_line& line, const char* colour) {
    stroke_line(svg, "line", line.paths[0], colour);
    stroke_line(svg, "rises", line.paths[1], rise_colour);
}

rise_look look_of(const std::vector<day_close>& closes, int columns) {
    if (closes.size() == 1)
        return rise_look::none;
    if (closes.size() > static_cast<size_t>(columns))
        return rise_look::columns;
    if (closes.size() * mark_room <= static_cast<size_t>(columns))
        return rise_look::marks;
    return rise_look::two_colours;
}

void draw_dot(std::string& svg, const day_close& c, const panel_scale& scale, const char* colour) {
    svg += "<circle class=\"line\" cx=\"" + number(scale.x(c.day)) + "\" cy=\"" +
           number(scale.y(c.price)) + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
}

// Each close joined to the next: with room, a green triangle on every close
// above the one before; else each step up in green.
void draw_closes(std::string& svg, const std::vector<day_close>& closes, const panel_scale& scale,
                 rise_look look, const char* colour) {
    two_colour_line line;
    std::string marks;
    line.start(scale.x(closes[0].day), scale.y(closes[0].price));
    for (size_t i = 1; i < closes.size(); ++i) {
        double x = scale.x(closes[i].day), y = scale.y(closes[i].price);
        bool rise = closes[i].price > closes[i - 1].price;
        line.step(x, y, rise && look == rise_look::two_colours);
        if (rise && look == rise_look::marks)
            marks += "M" + point(x, y - 4) + "l3.5 6.5h-7z";
    }
    stroke_two_colours(svg, line, colour);
    if (!marks.empty())
        svg += "<path class=\"marks\" d=\"" + marks + "\" fill=\"" + rise_colour + "\"/>\n";
}

// More closes than pixel columns: each column's low and high, drawn as a
// stroke from the one to the other in the order the column's days go, so
// that no peak or trough is lost however many days share a column.  A
// column whose last close is above the last of the column before is green,
// with the step that leads to it.
void draw_columns(std::string& svg, const std::vector<day_close>& closes, const panel_scale& scale,
                  rise_look look, const char* colour) {
    struct column {
        double low, high, first, last;
        bool used;
    };
    std::vector<column> columns(static_cast<size_t>(scale.columns()), column{0, 0, 0, 0, false});
    for (const day_close& c : closes) {
        auto at = static_cast<size_t>(static_cast<int64_t>(c.day - scale.first_day) *
                                      scale.columns() / scale.span);
        column& col = columns[std::min(at, columns.size() - 1)];
        if (!col.used)
            col = {c.price, c.price, c.price, c.price, true};
        col.low = std::min(col.low, c.price);
        col.high = std::max(col.high, c.price);
        col.last = c.price;
    }
    two_colour_line line;
    const column* before = nullptr;
    for (size_t i = 0; i < columns.size(); ++i) {
        const column& col = columns[i];
        if (!col.used)
            continue;
        double x = scale.left + static_cast<double>(i) + 0.5;
        bool rising = col.last >= col.first;
        double from = rising ? col.low : col.high, to = rising ? col.high : col.low;
        bool rise = look == rise_look::columns && before != nullptr && col.last > before->last;
        if (before == nullptr)
            line.start(x, scale.y(from));
        else
            line.step(x, scale.y(from), rise);
        if (col.high != col.low)
            line.step(x, scale.y(to), rise);
        before = &col;
    }
    stroke_two_colours(svg, line, colour);
}

// The closes of a series as its look has them, in colour.
void draw_series(std::string& svg, const std::vector<day_close>& closes, const panel_scale& scale,
                 rise_look look, const char* colour) {
    if (closes.size() == 1)
        draw_dot(svg, closes[0], scale, colour);
    else if (closes.size() > static_cast<size_t>(scale.columns()))
        draw_columns(svg, closes, scale, look, colour);
    else
        draw_closes(svg, closes, scale, look, colour);
}

const char* rise_sentence(rise_look look) {
    switch (look) {
        case rise_look::marks:
            return " A green triangle marks each close above the close of the date before.";
        case rise_look::two_colours:
            return " The line is green where a close is above the close of the date before,"
                   " blue elsewhere.";
        case rise_look::columns:
            return " Each pixel column runs from the low to the high of its days, green where"
                   " its last close is above that of the column before, blue elsewhere.";
        case rise_look::none:
            break;
    }
    return "";
}

// ---------------------------------------------------------------------------
// Panels

// The header's texts: the name in bold at the left, at the right what is
// said of it, below the name the quiet line of its dates.
void draw_header(std::string& svg, const std::string& name, int most_characters,
                 const std::string& said, const std::string& quiet) {
    // The right text shrinks to leave the name some room, and the name is
    // cut to the room the right text leaves it.
    double widest_bold = letter_em * bold_share * symbol_size;
    double said_room = width - 2 * panel_margin - 10 * widest_bold;
    double said_size = header_size;
    double said_width = text_room(said, header_size);
    if (said_width > said_room) {
        said_size = std::floor(header_size * said_room / said_width * 2) / 2;
        said_width = text_room(said, said_size);
    }
    double name_room = width - 2 * panel_margin - 16 - said_width;
    int characters = std::min(most_characters, static_cast<int>(name_room / widest_bold));
    svg += "<text x=\"" + std::to_string(panel_margin) + "\" y=\"24\" font-size=\"" +
           std::to_string(symbol_size) + "\" font-weight=\"bold\" fill=\"";
    svg += text_colour;
    svg += "\">" + xml_text(cut_text(name, std::max(characters, 4))) + "</text>\n";
    if (!said.empty()) {
        svg += "<text x=\"" + std::to_string(width - panel_margin) + "\" y=\"24\" font-size=\"" +
               number(said_size) + "\" text-anchor=\"end\" fill=\"";
        svg += text_colour;
        svg += "\">" + xml_text(said) + "</text>\n";
    }
    svg += "<text x=\"" + std::to_string(panel_margin) + "\" y=\"44\" font-size=\"12\" fill=\"";
    svg += quiet_colour;
    svg += "\">" + xml_text(quiet) + "</text>\n";
}

std::string scale_note(const value_axis& axis) { return axis.log ? ", log scale" : ""; }

// One panel a series.
void draw_price_panel(std::string& svg, const price_series& s, const panel_plan& plan, double left,
                      int index) {
    const day_close& first = s.closes.front();
    const day_close& last = s.closes.back();
    panel_scale scale{left, plot_right, first.day, last.day - first.day, &plan.axis};
    draw_frame(svg, index);
    std::string said = "last " + amount_text(close_text(s, last), s.currency);
    std::string change = change_text(first.price, last.price);
    if (!change.empty())
        said += "  " + change;
    draw_header(svg, series_name(s), header_symbol_characters, said,
                dates_text(s.closes) + ", " + plural(s.closes.size(), "day", "days") +
                    scale_note(plan.axis));
    draw_value_axis(svg, plan, scale);
    draw_date_axis(svg, s.closes, scale);
    draw_axes(svg, scale);
    draw_series(svg, s.closes, scale, plan.look, line_colour);
    svg += "</g>\n";
}

struct legend_entry {
    size_t series;
    std::string symbol, change;
};

// The legend at the plot's right: each series' colour, symbol and last
// change, from the highest change down, as the lines end.
std::vector<legend_entry> legend_of(const series_set& set) {
    std::vector<legend_entry> entries;
    for (size_t i = 0; i < set.charted.size(); ++i) {
        const price_series& s = set.charted[i];
        entries.push_back({i, cut_text(series_name(s), legend_symbol_characters),
                           change_text(s.closes.front().price, s.closes.back().price)});
    }
    std::stable_sort(entries.begin(), entries.end(), [&](auto& a, auto& b) {
        auto change = [&](const legend_entry& e) {
            const price_series& s = set.charted[e.series];
            return s.closes.back().price / s.closes.front().price;
        };
        return change(a) > change(b);
    });
    return entries;
}

struct legend_room {
    double symbols, changes;  // the widths of the two columns
    double total() const { return legend_swatch + 6 + symbols + 10 + changes; }
};

legend_room room_of(const std::vector<legend_entry>& entries) {
    legend_room room{0, 0};
    for (const legend_entry& e : entries) {
        room.symbols = std::max(room.symbols, text_room(e.symbol, label_size));
        room.changes = std::max(room.changes, text_room(e.change, label_size));
    }
    return room;
}

void draw_legend(std::string& svg, const std::vector<legend_entry>& entries,
                 const legend_room& room) {
    double x = width - panel_margin - room.total();
    std::string swatches, texts;
    for (size_t i = 0; i < entries.size(); ++i) {
        double y = plot_top + 8 + static_cast<double>(i) * legend_row;
        svg += "<path d=\"M" + point(x, y - 4) + "h" + std::to_string(legend_swatch) +
               "\" stroke=\"" + series_colours[entries[i].series].value +
               "\" stroke-width=\"3\"/>\n";
        texts += "<text x=\"" + number(x + legend_swatch + 6) + "\" y=\"" + number(y) + "\">" +
                 xml_text(entries[i].symbol) + "</text>\n";
        texts += "<text x=\"" + number(width - panel_margin) + "\" y=\"" + number(y) +
                 "\" text-anchor=\"end\">" + xml_text(entries[i].change) + "</text>\n";
    }
    svg += "<g class=\"legend\" font-size=\"" + std::to_string(label_size) + "\" fill=\"";
    svg += text_colour;
    svg += "\">\n" + texts + "</g>\n";
}

// The one panel of the series side by side, each its change from the first
// of the dates they share.
void draw_change_panel(std::string& svg, const series_set& set,
                       const std::vector<std::vector<day_close>>& values, const panel_plan& plan,
                       double left) {
    std::vector<legend_entry> entries = legend_of(set);
    legend_room room = room_of(entries);
    const std::vector<day_close>& days = values.front();
    panel_scale scale{left, width - panel_margin - room.total() - 14, days.front().day,
                      days.back().day - days.front().day, &plan.axis};
    draw_frame(svg, 0);
    std::string name = "Change from the close of " + date_text(days.front().day);
    draw_header(svg, name, char_count(name), "",
                dates_text(days) + ", " + plural(days.size(), "day", "days") +
                    " that every symbol has" + scale_note(plan.axis));
    draw_value_axis(svg, plan, scale);
    draw_date_axis(svg, days, scale);
    double none = plan.axis.log ? 1 : 0;
    svg += "<path class=\"zero\" d=\"M" + point(scale.left, scale.y(none)) + "H" +
           number(scale.right) + "\" stroke=\"" + axis_colour + "\" fill=\"none\"/>\n";
    draw_axes(svg, scale);
    for (size_t i = 0; i < values.size(); ++i)
        draw_series(svg, values[i], scale, rise_look::none, series_colours[i].value);
    draw_legend(svg, entries, room);
    svg += "</g>\n";
}

// ---------------------------------------------------------------------------
// The title and the description: both are XML already, the symbols are
// escaped one by one.

std::string symbols_of(const series_set& set) {
    std::string symbols;
    for (size_t i = 0; i < set.charted.size(); ++i)
        symbols += (i == 0 ? "" : ", ") + xml_text(series_name(set.charted[i]));
    return symbols;
}

std::string further_text(const series_set& set) {
    if (set.further_symbols == 0)
        return "";
    return plural(static_cast<size_t>(set.further_symbols), "more symbol was",
                  "more symbols were") +
           " read and not charted.\n";
}

std::string change_part(const price_series& s) {
    std::string change = change_text(s.closes.front().price, s.closes.back().price);
    return change.empty() ? "" : " (" + change + ")";
}

std::string price_description(const series_set& set, const std::vector<panel_plan>& plans,
                              bool log) {
    std::string desc;
    for (size_t i = 0; i < set.charted.size(); ++i) {
        const price_series& s = set.charted[i];
        series_range r = range_of(s.closes);
        const day_close& first = s.closes.front();
        const day_close& last = s.closes.back();
        desc += xml_text(series_name(s)) + ": " + plural(s.closes.size(), "day", "days");
        desc += last.day == first.day
                    ? " on " + date_text(first.day)
                    : " from " + date_text(first.day) + " to " + date_text(last.day);
        desc += ", closes from " + amount(s, *r.low) + " to " + amount(s, *r.high);
        desc += ", first " + amount(s, first) + ", last " + amount(s, last);
        desc += change_part(s) + "." + rise_sentence(plans[i].look) + "\n";
    }
    if (log)
        desc += "The price axes are logarithmic.\n";
    return desc + further_text(set);
}

std::string change_description(const series_set& set, bool log) {
    const std::vector<day_close>& days = set.charted.front().closes;
    std::string desc = "The change in percent from the close of " + date_text(days.front().day) +
                       ", on the " + plural(days.size(), "day", "days") +
                       (days.size() > 1 ? " from " + dates_text(days) : "") +
                       " that every symbol has" + (log ? ", on a logarithmic axis" : "") + ".\n";
    for (size_t i = 0; i < set.charted.size(); ++i) {
        const price_series& s = set.charted[i];
        desc += xml_text(series_name(s)) + ", in " + series_colours[i].name + ": " +
                amount(s, s.closes.front()) + " to " + amount(s, s.closes.back()) + change_part(s) +
                ".\n";
    }
    return desc + further_text(set);
}

std::string svg_start(int panels, const std::string& title, const std::string& desc) {
    std::string height = std::to_string(chart_height(panels));
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           std::to_string(width) + "\" height=\"" + height + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + height +
           "\" role=\"img\" aria-labelledby=\"chart-title chart-desc\""
           " font-family=\"sans-serif\">\n";
    svg += "<title id=\"chart-title\">" + title + "</title>\n";
    svg += "<desc id=\"chart-desc\">" + desc + "</desc>\n";
    svg += "<rect width=\"" + std::to_string(width) + "\" height=\"" + height +
           "\" fill=\"#ffffff\"/>\n";
    return svg;
}

std::string price_chart(const series_set& set, const chart_style& style) {
    std::vector<panel_plan> plans;
    for (const price_series& s : set.charted)
        plans.push_back(price_plan(s, style));
    double left = plot_left_of(plans);
    for (size_t i = 0; i < plans.size(); ++i)
        plans[i].look = look_of(set.charted[i].closes, static_cast<int>(plot_right - left));
    bool log = std::all_of(plans.begin(), plans.end(), [](auto& p) { return p.axis.log; });
    std::string svg =
        svg_start(static_cast<int>(set.charted.size()), "Closing prices of " + symbols_of(set),
                  price_description(set, plans, log));
    for (size_t i = 0; i < set.charted.size(); ++i)
        draw_price_panel(svg, set.charted[i], plans[i], left, static_cast<int>(i));
    svg += "</svg>\n";
    return svg;
}

std::string change_chart(const series_set& set, const chart_style& style) {
    bool ratio = style.log_scale;
    std::vector<std::vector<day_close>> values;
    for (const price_series& s : set.charted)
        values.push_back(changes_of(s, ratio));
    std::vector<panel_plan> plans{change_plan(values, ratio)};
    std::string svg = svg_start(1, "Change in percent of " + symbols_of(set),
                                change_description(set, plans[0].axis.log));
    draw_change_panel(svg, set, values, plans[0], plot_left_of(plans));
    svg += "</svg>\n";
    return svg;
}

}  // namespace

int chart_height(int panels) {
    // The gap lies between panels, so the last one's is taken off again. Without panels that sum
    // would be negative; the height of one panel is used.
    return panels <= 0 ? panel_height : panels * panel_pitch - panel_gap;
}

std::string chart_svg(const series_set& set, const chart_style& style) {
    if (style.side_by_side && !set.charted.empty() && !set.charted.front().closes.empty())
        return change_chart(set, style);
    return price_chart(set, style);
}

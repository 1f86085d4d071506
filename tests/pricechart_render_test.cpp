// pricechart's charts looked at as a person would.  Each chart is read back
// (chart_reading.h) and held to what a chart of its prices must show: the
// closes in date order from the plot's left edge to its right, each at the
// height that its axis's own labels give its price, all inside the plot;
// round ticks inside the plot; every text inside its panel and clear of the
// others; the rises as the panel has room for them.  Then each chart is
// drawn to PNG by rsvg-convert and by headless Chromium and the pixels are
// read back: the line where the SVG puts it, the rises in green, the axes,
// nothing between the panels and nothing cut at their edges.  Renderers
// differ by a pixel or two in where an edge falls: positions are checked
// within a few pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chart.h"
#include "chart_reading.h"
#include "harness.h"

namespace {

using chart_reading::point;
using layout::panel_height;
using layout::panel_pitch;
using layout::width;

// How far apart a renderer may put what the chart places.
constexpr double tolerance = 2;
// What the SVG's own numbers may differ by: they are written to the hundredth.
constexpr double written = 0.011;

int32_t day_of(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<int32_t>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count());
}

// ---------------------------------------------------------------------------
// Pictures

struct picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const {
        return rgb.data() +
               (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    }
};

// Transparent pixels count as the white page they are shown on.
picture read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    picture p;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    png_color white{255, 255, 255};
    if (png_image_finish_read(&image, &white, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return p;
    }
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb = std::move(rgb);
    return p;
}

// The colours as a person tells them apart, anti-aliased edges included.
bool is_white(const unsigned char* c) { return c[0] >= 245 && c[1] >= 245 && c[2] >= 245; }
bool is_blue(const unsigned char* c) { return c[2] > c[0] + 40 && c[2] > c[1] + 20; }
bool is_green(const unsigned char* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }
bool is_drawn(const unsigned char* c) { return is_blue(c) || is_green(c); }
bool is_axis(const unsigned char* c) {
    return c[0] < 200 && std::abs(c[0] - c[1]) < 16 && std::abs(c[1] - c[2]) < 16;
}

using colour_test = std::function<bool(const unsigned char*)>;

// A colour "#rrggbb" as a test of pixels near it.
colour_test near_colour(const std::string& hex) {
    int r = std::stoi(hex.substr(1, 2), nullptr, 16), g = std::stoi(hex.substr(3, 2), nullptr, 16),
        b = std::stoi(hex.substr(5, 2), nullptr, 16);
    return [=](const unsigned char* c) {
        return std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b) < 60;
    };
}

// Whether a pixel of the colour lies within radius of (x, y).
bool near(const picture& p, double x, double y, double radius, const colour_test& colour) {
    for (int py = static_cast<int>(std::floor(y - radius)); py <= std::ceil(y + radius); ++py)
        for (int px = static_cast<int>(std::floor(x - radius)); px <= std::ceil(x + radius); ++px)
            if (px >= 0 && py >= 0 && px < p.width && py < p.height &&
                std::hypot(px + 0.5 - x, py + 0.5 - y) <= radius + 0.75 && colour(p.at(px, py)))
                return true;
    return false;
}

// ---------------------------------------------------------------------------
// Renderers

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

bool run_command(const std::string& command, const std::string& log) {
    return std::system((command + " >" + shell_quoted(log) + " 2>&1").c_str()) == 0;
}

std::string log_of(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.substr(0, 2000);
}

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct renderer {
    const char* name;
    // Draws the SVG file to the PNG file at the chart's own size.
    std::function<bool(const harness::scratch&, const std::string& svg, const std::string& png,
                       int height)>
        draw;
};

bool draw_with_rsvg(const harness::scratch& dir, const std::string& svg, const std::string& png,
                    int) {
    return run_command("rsvg-convert -o " + shell_quoted(png) + " " + shell_quoted(svg),
                       dir.at("rsvg.log"));
}

// A fresh profile each time, nothing of the user's; root needs the sandbox off.
bool draw_with_chromium(const harness::scratch& dir, const std::string& svg, const std::string& png,
                        int height) {
    std::string browser =
        on_path("chromium-headless-shell") ? "chromium-headless-shell" : "chromium --headless";
    std::string profile = dir.at("profile");
    std::string command =
        "HOME=" + shell_quoted(dir.path) + " XDG_CONFIG_HOME=" + shell_quoted(profile) +
        " XDG_CACHE_HOME=" + shell_quoted(profile) + " timeout 120 " + browser +
        (geteuid() == 0 ? " --no-sandbox" : "") +
        " --disable-gpu --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --hide-scrollbars"
        " --user-data-dir=" +
        shell_quoted(profile) + " --window-size=800," + std::to_string(height) +
        " --screenshot=" + shell_quoted(png) + " " + shell_quoted("file://" + svg);
    bool done = run_command(command, dir.at("chromium.log"));
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    return done;
}

const renderer renderers[] = {{"rsvg-convert", draw_with_rsvg}, {"chromium", draw_with_chromium}};

// ---------------------------------------------------------------------------
// What the SVG must say

// The height that a panel's value labels give a value: the labels' values
// stand evenly up the axis, by their value or, on a log axis, by its log.
struct value_scale {
    bool log;
    double v0, y0, v1, y1;
    double f(double v) const { return log ? std::log(v) : v; }
    double y(double v) const { return y0 + (f(v) - f(v0)) * (y1 - y0) / (f(v1) - f(v0)); }
    // How near a height must be: the SVG's hundredths, and what a double
    // holds of values as large as these over a range as narrow.
    double slack() const {
        return 0.02 + std::fabs(v1) * 1e-15 / std::fabs(f(v1) - f(v0)) * std::fabs(y1 - y0);
    }
};

// A label's value exactly, in units of its last decimal: "$1,234.50" is
// 123450 hundredths.
std::pair<long long, int> label_units(const std::string& label) {
    long long units = 0;
    int decimals = -1;
    bool negative = false;
    for (char ch : label) {
        if (ch >= '0' && ch <= '9') {
            units = units * 10 + (ch - '0');
            decimals += decimals >= 0;
        } else if (ch == '.') {
            decimals = 0;
        } else if (ch == '-') {
            negative = true;
        }
    }
    return {negative ? -units : units, std::max(decimals, 0)};
}

// Whether the step between two labels is 1, 2, 2.5 or 5 times a power of ten.
bool is_round_label_step(const std::string& from, const std::string& to) {
    auto [a, a_decimals] = label_units(from);
    auto [b, b_decimals] = label_units(to);
    for (; a_decimals < b_decimals; ++a_decimals)
        a *= 10;
    for (; b_decimals < a_decimals; ++b_decimals)
        b *= 10;
    long long step = b - a;
    while (step > 0 && step % 10 == 0)
        step /= 10;
    return step == 1 || step == 2 || step == 25 || step == 5;
}

// Ticks of a side-by-side panel are percentages; on a log axis they stand
// for ratios to the first close.
double tick_value(const std::string& label, bool ratio) {
    double v = chart_reading::label_value(label);
    return ratio ? 1 + v / 100 : v;
}

// The value ticks: inside the plot, rising up it, round (a round step, or
// on a log axis 1, 2 and 5 times powers of ten), each where the others put
// its value.
value_scale check_value_ticks(const chart_reading::panel& p, bool log, bool ratio,
                              const std::string& what) {
    const auto& ticks = p.value_ticks;
    EXPECT_GE(ticks.size(), log ? 2u : 4u) << what;
    EXPECT_LE(ticks.size(), log ? 8u : 6u) << what;
    if (ticks.size() < 2)
        return {log, 0, 0, 1, 1};
    std::vector<double> values;
    for (const auto& t : ticks)
        values.push_back(tick_value(t.label, ratio));
    value_scale scale{log, values.front(), ticks.front().at - 4, values.back(),
                      ticks.back().at - 4};  // a label stands 4 units below its tick
    bool one_two_five =
        log && std::all_of(values.begin(), values.end(), chart_reading::is_one_two_five);
    for (size_t i = 0; i < ticks.size(); ++i) {
        double y = ticks[i].at - 4;
        EXPECT_GE(y, p.plot_top - written) << what << ": tick " << ticks[i].label;
        EXPECT_LE(y, p.plot_bottom + written) << what << ": tick " << ticks[i].label;
        EXPECT_NEAR(y, scale.y(values[i]), scale.slack()) << what << ": tick " << ticks[i].label;
        if (i > 0) {
            EXPECT_GT(values[i], values[i - 1]) << what << ": " << ticks[i].label;
            if (!one_two_five) {
                EXPECT_TRUE(is_round_label_step(ticks[i - 1].label, ticks[i].label))
                    << what << ": " << ticks[i - 1].label << " to " << ticks[i].label;
            }
        }
    }
    return scale;
}

// The day that a date tick names in first to last: "Dec 7", "Dec 2026",
// "Q4 2026", "2026"; -1 for none.
int32_t tick_day(const std::string& label, int32_t first, int32_t last) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int32_t d = first; d <= last; ++d) {
        using namespace std::chrono;
        year_month_day ymd{sys_days{days{d}}};
        unsigned m = static_cast<unsigned>(ymd.month()), dd = static_cast<unsigned>(ymd.day());
        std::string y = std::to_string(static_cast<int>(ymd.year()));
        bool month_start = dd == 1;
        if (label == std::string(months[m - 1]) + " " + std::to_string(dd) ||
            (month_start && label == std::string(months[m - 1]) + " " + y) ||
            (month_start && (m - 1) % 3 == 0 &&
             label == "Q" + std::to_string((m - 1) / 3 + 1) + " " + y) ||
            (month_start && m == 1 && label == y))
            return d;
    }
    return -1;
}

// The date ticks: each names a day of the span, inside the plot, in date
// order, with the closes before it to its left and those after to its right.
void check_date_ticks(const chart_reading::panel& p, const std::vector<day_close>& closes,
                      const std::vector<point>& line, const std::string& what) {
    ASSERT_GE(p.date_ticks.size(), 1u) << what;
    bool one_vertex_a_close = line.size() == closes.size();
    double before = -1;
    for (const auto& t : p.date_ticks) {
        int32_t day = tick_day(t.label, closes.front().day, closes.back().day);
        EXPECT_GE(day, 0) << what << ": tick " << t.label << " names no day of the span";
        EXPECT_GE(t.at, p.left - written) << what << ": tick " << t.label;
        EXPECT_LE(t.at, p.right + written) << what << ": tick " << t.label;
        EXPECT_GT(t.at, before) << what << ": tick " << t.label << " out of order";
        before = t.at;
        if (!one_vertex_a_close || day < 0)
            continue;
        for (size_t i = 0; i < closes.size(); ++i) {
            if (closes[i].day < day) {
                EXPECT_LT(line[i].x, t.at) << what << ": " << date_text(closes[i].day);
            }
            if (closes[i].day > day) {
                EXPECT_GT(line[i].x, t.at) << what << ": " << date_text(closes[i].day);
            }
        }
    }
}

// Every text inside its panel, none over another.
void check_texts(const chart_reading::panel& p, const std::string& what) {
    for (size_t i = 0; i < p.texts.size(); ++i) {
        const auto& b = p.texts[i];
        EXPECT_GE(b.left, 0) << what << ": \"" << b.text << "\" past the left edge";
        EXPECT_LE(b.right, width) << what << ": \"" << b.text << "\" past the right edge";
        EXPECT_GE(b.top, 0) << what << ": \"" << b.text << "\" past the top";
        EXPECT_LE(b.bottom, panel_height) << what << ": \"" << b.text << "\" past the bottom";
        for (size_t k = 0; k < i; ++k) {
            const auto& o = p.texts[k];
            bool apart =
                b.right <= o.left || o.right <= b.left || b.bottom <= o.top || o.bottom <= b.top;
            EXPECT_TRUE(apart) << what << ": \"" << b.text << "\" over \"" << o.text << "\"";
        }
    }
}

bool inside_plot(const chart_reading::panel& p, point v) {
    return v.x >= p.left - written && v.x <= p.right + written && v.y >= p.plot_top - written &&
           v.y <= p.plot_bottom + written;
}

// Steps of a stroke as pairs of points, rounded to the SVG's hundredths.
std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> steps_of(
    const chart_reading::panel& p, const std::string& kind) {
    auto key = [](point v) {
        return std::make_pair(std::lround(v.x * 100), std::lround(v.y * 100));
    };
    std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> steps;
    for (const auto& s : p.lines)
        if (s.kind == kind)
            for (const auto& part : s.parts)
                for (size_t i = 1; i < part.size(); ++i)
                    steps.insert({key(part[i - 1]), key(part[i])});
    return steps;
}

enum class look { marks, two_colours, columns, dot };

const char* look_name(look l) {
    switch (l) {
        case look::marks:
            return "marks";
        case look::two_colours:
            return "two colours";
        case look::columns:
            return "columns";
        case look::dot:
            return "dot";
    }
    return "";
}

// A panel of one series: its ticks, its texts, its line through every close
// at its price (or, past a close a pixel column, through every column's
// low and high) and its rises.
void check_price_panel(const chart_reading::panel& p, const std::vector<day_close>& closes,
                       bool log, look expected, const std::string& what) {
    ASSERT_TRUE(p.has_axes) << what;
    EXPECT_GT(p.left, 0) << what;
    EXPECT_LT(p.left, p.right) << what;
    EXPECT_LE(p.right, width) << what;
    check_texts(p, what);
    value_scale scale = check_value_ticks(p, log, false, what);
    std::vector<point> line = chart_reading::vertices(p);
    for (point v : line)
        EXPECT_TRUE(inside_plot(p, v))
            << what << ": a vertex outside the plot, " << v.x << " " << v.y;
    check_date_ticks(p, closes, line, what);
    bool has_rises = !steps_of(p, "rises").empty();
    switch (expected) {
        case look::dot:
            ASSERT_EQ(p.dots.size(), 1u) << what;
            EXPECT_NEAR(p.dots[0].x, (p.left + p.right) / 2, written) << what;
            EXPECT_NEAR(p.dots[0].y, scale.y(closes[0].price), scale.slack()) << what;
            return;
        case look::marks:
        case look::two_colours: {
            ASSERT_EQ(line.size(), closes.size()) << what << ": a vertex a close";
            EXPECT_NEAR(line.front().x, p.left, written) << what;
            EXPECT_NEAR(line.back().x, p.right, written) << what;
            auto rising = steps_of(p, "rises"), flat = steps_of(p, "line");
            size_t rises = 0;
            for (size_t i = 0; i < closes.size(); ++i) {
                EXPECT_NEAR(line[i].y, scale.y(closes[i].price), scale.slack())
                    << what << ": " << date_text(closes[i].day) << " off its price";
                if (i == 0)
                    continue;
                EXPECT_GT(line[i].x, line[i - 1].x) << what << ": out of date order";
                bool rise = closes[i].price > closes[i - 1].price;
                rises += rise;
                auto key = [](point v) {
                    return std::make_pair(std::lround(v.x * 100), std::lround(v.y * 100));
                };
                auto step = std::make_pair(key(line[i - 1]), key(line[i]));
                bool green = rising.count(step) > 0;
                EXPECT_EQ(green, rise && expected == look::two_colours)
                    << what << ": the step to " << date_text(closes[i].day);
                EXPECT_NE(green, flat.count(step) > 0)
                    << what << ": the step to " << date_text(closes[i].day) << " drawn "
                    << (green ? "twice" : "in no colour");
            }
            if (expected == look::two_colours) {
                EXPECT_TRUE(p.marks.empty()) << what << ": marks without room";
                return;
            }
            EXPECT_FALSE(has_rises) << what;
            ASSERT_EQ(p.marks.size(), rises) << what << ": a mark a rise";
            for (const auto& mark : p.marks) {
                auto on = std::find_if(line.begin(), line.end(), [&](point v) {
                    return std::fabs(v.x - mark[0].x) < written && mark[0].y < v.y &&
                           v.y - mark[0].y < 6;
                });
                ASSERT_NE(on, line.end()) << what << ": a mark off the line";
                size_t i = static_cast<size_t>(on - line.begin());
                EXPECT_TRUE(i > 0 && closes[i].price > closes[i - 1].price)
                    << what << ": a mark on " << date_text(closes[i].day) << ", no rise";
            }
            return;
        }
        case look::columns: {
            EXPECT_TRUE(p.marks.empty()) << what;
            EXPECT_TRUE(has_rises) << what << ": no rise in green";
            EXPECT_FALSE(steps_of(p, "line").empty()) << what << ": no fall in blue";
            std::set<long> columns;
            double top = p.plot_bottom, bottom = p.plot_top, low = closes[0].price, high = low;
            for (point v : line) {
                columns.insert(std::lround(v.x * 100));
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
            for (const day_close& c : closes) {
                low = std::min(low, c.price);
                high = std::max(high, c.price);
            }
            EXPECT_LE(static_cast<double>(columns.size()), p.right - p.left) << what;
            EXPECT_GE(static_cast<double>(columns.size()), (p.right - p.left) * 0.9) << what;
            EXPECT_NEAR(top, scale.y(high), scale.slack()) << what << ": the highest close lost";
            EXPECT_NEAR(bottom, scale.y(low), scale.slack()) << what << ": the lowest close lost";
            for (size_t i = 1; i < line.size(); ++i)
                EXPECT_GE(line[i].x, line[i - 1].x) << what;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// What the pictures must show

// Outside the panels, in the gaps between them, nothing but white.
void expect_nothing_between_panels(const picture& p, int panels, const std::string& what) {
    int drawn = 0;
    for (int i = 0; i + 1 < panels; ++i)
        for (int y = i * panel_pitch + panel_height + 1; y < (i + 1) * panel_pitch - 1; ++y)
            for (int x = 0; x < p.width; ++x)
                drawn += !is_white(p.at(x, y));
    EXPECT_EQ(drawn, 0) << what << ": pixels drawn between the panels";
}

// Nothing but the frame at a panel's left and right edges: no text is cut
// there.
void expect_clear_edges(const picture& p, int panels, const std::string& what) {
    int drawn = 0;
    for (int i = 0; i < panels; ++i)
        for (int y = i * panel_pitch + 2; y < i * panel_pitch + panel_height - 2; ++y)
            for (int x : {2, 3, 4, 5, width - 6, width - 5, width - 4, width - 3})
                if (!is_white(p.at(x, y)) && drawn++ < 5)
                    ADD_FAILURE() << what << ": drawn at " << x << " " << y;
    EXPECT_EQ(drawn, 0) << what << ": pixels drawn at a panel's edge";
}

// Line and mark colours only in their panel's plot area (marks stand out
// of it by a few units at its edges).
void expect_drawing_inside_plots(const picture& p, const chart_reading::chart& c,
                                 const std::string& what) {
    int outside = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!is_drawn(p.at(x, y)))
                continue;
            bool inside = false;
            for (const auto& panel : c.panels)
                inside = inside || (y >= panel.top + panel.plot_top - 7 &&
                                    y <= panel.top + panel.plot_bottom + 7 && x >= panel.left - 7 &&
                                    x <= panel.right + 7);
            outside += !inside;
        }
    }
    EXPECT_EQ(outside, 0) << what << ": line or mark pixels outside the plot areas";
}

// The value axis up the plot's left edge and the date axis along its bottom,
// where the line does not pass over them.
void expect_axes(const picture& p, const chart_reading::panel& panel, const std::string& what) {
    int top = static_cast<int>(panel.top), left = static_cast<int>(std::lround(panel.left));
    int plot_top = static_cast<int>(panel.plot_top), bottom = static_cast<int>(panel.plot_bottom);
    int right = static_cast<int>(panel.right);
    int on_left = 0, left_covered = 0, on_bottom = 0, bottom_covered = 0;
    auto count = [&](int x, int y, int& axis, int& covered) {
        bool drawn = is_axis(p.at(x, y));
        axis += drawn;
        covered += drawn || is_drawn(p.at(x, y));
    };
    for (int y = top + plot_top + 2; y < top + bottom - 2; ++y)
        count(is_axis(p.at(left - 1, y)) ? left - 1 : left, y, on_left, left_covered);
    for (int x = left + 2; x < right - 2; ++x)
        count(x, is_axis(p.at(x, top + bottom - 1)) ? top + bottom - 1 : top + bottom, on_bottom,
              bottom_covered);
    int rows = bottom - plot_top - 4, columns = right - left - 4;
    EXPECT_GE(left_covered, rows - 2) << what << ": the value axis";
    EXPECT_GE(on_left, rows / 2) << what << ": the value axis";
    EXPECT_GE(bottom_covered, columns - 2) << what << ": the date axis";
    EXPECT_GE(on_bottom, columns / 2) << what << ": the date axis";
}

// The line where the SVG puts it: near every vertex, and along each step
// of some length; with marks, green on the rising closes and on no other.
void expect_line(const picture& p, const chart_reading::panel& panel,
                 const std::vector<day_close>& closes, look expected, const std::string& what) {
    std::vector<point> line = chart_reading::vertices(panel);
    double top = panel.top;
    int missing = 0, wrong_marks = 0;
    std::string first_missing;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!near(p, line[i].x, top + line[i].y, tolerance, is_drawn) && missing++ == 0)
            first_missing = std::to_string(line[i].x) + " " + std::to_string(line[i].y);
        if (expected == look::marks && i > 0) {
            bool rise = closes[i].price > closes[i - 1].price;
            wrong_marks += near(p, line[i].x, top + line[i].y, tolerance + 1, is_green) != rise;
        }
    }
    EXPECT_EQ(missing, 0) << what << ": the line not drawn at its vertices, the first at "
                          << first_missing;
    EXPECT_EQ(wrong_marks, 0) << what << ": closes whose mark is missing or wrong";
}

// With more than a few days, both the line's blue and the rises' green
// stand on the line.
void expect_both_colours(const picture& p, const chart_reading::panel& panel,
                         const std::string& what) {
    int blue = 0, green = 0;
    for (int y = static_cast<int>(panel.top + panel.plot_top); y < panel.top + panel.plot_bottom;
         ++y)
        for (int x = static_cast<int>(panel.left); x < panel.right; ++x) {
            blue += is_blue(p.at(x, y));
            green += is_green(p.at(x, y));
        }
    EXPECT_GE(blue, 100) << what << ": no blue on the line";
    EXPECT_GE(green, 100) << what << ": no green on the line";
}

// ---------------------------------------------------------------------------
// Charts

struct chart_case {
    std::string name;
    std::vector<std::string> symbols;
    std::vector<std::vector<day_close>> closes;  // in date order
    std::vector<look> looks;
    std::vector<bool> newest_first;  // given to the chart in reverse
    chart_style style;
};

series_set series_of(const chart_case& c) {
    series_set set;
    for (size_t i = 0; i < c.closes.size(); ++i) {
        std::vector<day_close> closes = c.closes[i];
        if (i < c.newest_first.size() && c.newest_first[i])
            std::reverse(closes.begin(), closes.end());
        for (const day_close& close : closes)
            add_close(set, c.symbols[i], close.day, close.price);
    }
    finish_series(set);
    return set;
}

// The chart drawn by each renderer, each picture checked by check.
void render(const std::string& svg, const std::string& name,
            const std::function<void(const picture&, const std::string& what)>& check) {
    harness::scratch dir;
    dir.put("chart.svg", svg);
    EXPECT_TRUE(
        run_command("xmllint --noout " + shell_quoted(dir.at("chart.svg")), dir.at("xml.log")))
        << name << ": " << log_of(dir.at("xml.log"));
    chart_reading::chart c = chart_reading::read(svg);
    int height = static_cast<int>(c.height);
    for (const renderer& r : renderers) {
        std::string what = name + " in " + r.name;
        std::string png = dir.at(std::string(r.name) + ".png");
        ASSERT_TRUE(r.draw(dir, dir.at("chart.svg"), png, height))
            << what << ": "
            << log_of(dir.at(r.name == std::string("chromium") ? "chromium.log" : "rsvg.log"));
        picture p = read_png(png);
        ASSERT_EQ(p.width, width) << what;
        ASSERT_EQ(p.height, height) << what;
        int panels = static_cast<int>(c.panels.size());
        expect_nothing_between_panels(p, panels, what);
        expect_clear_edges(p, panels, what);
        check(p, what);
    }
}

void check_chart(const chart_case& c) {
    std::string svg = chart_svg(series_of(c), c.style);
    chart_reading::chart read = chart_reading::read(svg);
    ASSERT_EQ(read.panels.size(), c.closes.size()) << c.name;
    EXPECT_EQ(read.height, chart_height(static_cast<int>(c.closes.size()))) << c.name;
    EXPECT_LT(svg.size(), 200000 * c.closes.size()) << c.name;
    for (size_t i = 0; i < c.closes.size(); ++i)
        check_price_panel(read.panels[i], c.closes[i], c.style.log_scale, c.looks[i],
                          c.name + ", " + c.symbols[i] + " (" + look_name(c.looks[i]) + ")");
    render(svg, c.name, [&](const picture& p, const std::string& what) {
        expect_drawing_inside_plots(p, read, what);
        for (size_t i = 0; i < c.closes.size(); ++i) {
            const auto& panel = read.panels[i];
            std::string in = what + ", " + c.symbols[i];
            expect_axes(p, panel, in);
            expect_line(p, panel, c.closes[i], c.looks[i], in);
            if (c.looks[i] == look::two_colours || c.looks[i] == look::columns)
                expect_both_colours(p, panel, in);
        }
    });
}

std::vector<day_close> daily(int32_t first, const std::vector<double>& prices) {
    std::vector<day_close> closes;
    for (size_t i = 0; i < prices.size(); ++i)
        closes.push_back({first + static_cast<int32_t>(i), prices[i]});
    return closes;
}

// Trading days from first, each close a step of a walk from price.
std::vector<day_close> trading_days(int32_t first, size_t count, double price, uint64_t seed,
                                    double scale = 1) {
    std::vector<day_close> closes;
    for (int32_t d = first; closes.size() < count; ++d) {
        if (((d - 4) % 7 + 7) % 7 >= 5)  // day 4 was a Monday
            continue;
        closes.push_back({d, std::round(price * scale * 100) / 100});
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        price *= 1 + (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 0.05;
    }
    return closes;
}

TEST(ChartRendering, PanelsShowTheirLinesAndRises) {
    chart_case c{"three panels", {"RISE", "FALL", "ABCDEFGHIJKLMNOPQRST"}, {}, {}, {}, {}};
    c.closes.push_back(daily(day_of(2026, 12, 1), {10, 20, 15, 30, 40, 40, 35, 50, 45, 30}));
    // Trading days only, newest first in the input as downloads come.
    std::vector<day_close> fall;
    int32_t d = day_of(2026, 11, 2);
    for (double price : {50.0, 47.5, 45.0, 46.0, 40.0, 30.0, 31.25, 20.0, 15.0, 10.0}) {
        fall.push_back({d, price});
        d += (d - day_of(2026, 11, 2)) % 7 == 4 ? 3 : 1;
    }
    c.closes.push_back(fall);
    c.closes.push_back({{day_of(2020, 3, 2), 10}, {day_of(2026, 3, 2), 50}});
    c.looks = {look::marks, look::marks, look::marks};
    c.newest_first = {false, true, false};
    check_chart(c);
}

// Marks while each day of the series has room for one; past that the line
// in blue and green; past a day a pixel column, each column's low and high.
TEST(ChartRendering, RisesShowAtEveryLength) {
    chart_case c{"30, 261 and 5000 days", {"MONTH", "YEAR", "LONG"}, {}, {}, {}, {}};
    c.closes.push_back(trading_days(day_of(2026, 11, 9), 30, 50, 1));
    c.closes.push_back(trading_days(day_of(2025, 12, 22), 261, 50, 2));
    c.closes.push_back(trading_days(day_of(2007, 3, 1), 5000, 50, 3));
    c.looks = {look::marks, look::two_colours, look::columns};
    check_chart(c);
}

TEST(ChartRendering, ThirtyYearsOfDaysKeepTheirPeaks) {
    // One day's leap to 100 and one's fall to 20 stand in their columns.
    std::vector<day_close> closes;
    int32_t first = day_of(1996, 1, 2), last = day_of(2025, 12, 31);
    for (int32_t d = first; d <= last; ++d) {
        double price = 60 + 20 * std::sin((d - first) / 400.0) + 3 * std::sin(d * 1.7);
        if (d == first + 4000)
            price = 100;
        if (d == first + 8000)
            price = 20;
        closes.push_back({d, std::round(price * 100) / 100});
    }
    check_chart({"thirty years", {"LONG"}, {closes}, {look::columns}, {}, {}});
}

TEST(ChartRendering, OneDayAndAFlatSeries) {
    chart_case c{"one day and flat", {"ONE", "FLAT"}, {}, {look::dot, look::marks}, {}, {}};
    c.closes.push_back({{day_of(2026, 12, 21), 12.5}});
    c.closes.push_back(daily(day_of(2026, 12, 1), std::vector<double>(20, 40.8125)));
    check_chart(c);
    // A flat series runs at one height, well inside its axis.
    auto panel = chart_reading::read(chart_svg(series_of(c))).panels[1];
    for (point v : chart_reading::vertices(panel)) {
        EXPECT_NEAR(v.y, (panel.plot_top + panel.plot_bottom) / 2,
                    (panel.plot_bottom - panel.plot_top) * 0.3);
        EXPECT_NEAR(v.y, chart_reading::vertices(panel)[0].y, written);
    }
}

TEST(ChartRendering, AHundredPanels) {
    chart_case c{"a hundred panels", {}, {}, {}, {}, {}};
    for (int i = 0; i < max_charted_symbols; ++i) {
        c.symbols.push_back("S" + std::to_string(i));
        std::vector<double> prices =
            i % 2 == 0 ? std::vector<double>{10, 30, 50} : std::vector<double>{50, 10, 30};
        c.closes.push_back(daily(day_of(2026, 12, 1) + i, prices));
        c.looks.push_back(look::marks);
    }
    check_chart(c);
}

// Twelve whole digits and a millionth of a dollar, in dollars and in a
// currency written after the number: every label inside its panel, nothing
// at the panel's edges.
TEST(ChartRendering, HugeAndTinyPricesStayInsideThePanel) {
    chart_case c{"huge and tiny", {"HUGE", "TINY", "EDGE", "WIDE"}, {}, {}, {}, {}};
    c.closes.push_back(trading_days(day_of(2026, 11, 2), 40, 9000000, 4, 1e5));
    c.closes.push_back(daily(day_of(2026, 11, 2), {0.000001, 0.000002, 0.000004, 0.000003}));
    c.closes.push_back(daily(day_of(2026, 11, 2), {999999999999.5, 999999999999.25}));
    c.closes.push_back(trading_days(day_of(2026, 1, 2), 200, 123456789012.0, 5, 1));
    c.looks = {look::marks, look::marks, look::marks, look::two_colours};
    check_chart(c);
    // The same in euros, drawn after the number.
    series_set set;
    set.currency = "EUR";
    for (size_t i = 0; i < c.closes.size(); ++i)
        for (const day_close& close : c.closes[i])
            add_close(set, c.symbols[i], close.day, close.price);
    finish_series(set);
    std::string svg = chart_svg(set);
    chart_reading::chart read = chart_reading::read(svg);
    for (size_t i = 0; i < read.panels.size(); ++i) {
        check_price_panel(read.panels[i], c.closes[i], false, c.looks[i], "in EUR " + c.symbols[i]);
        EXPECT_EQ(read.panels[i].value_ticks[0].label.substr(
                      read.panels[i].value_ticks[0].label.size() - 4),
                  " EUR");
    }
    render(svg, "huge and tiny in EUR", [](const picture&, const std::string&) {});
}

// Thirty years of a stock that grew fifty-fold, on a log axis: ticks at 1,
// 2 and 5 times powers of ten, and its early years as tall as its late ones.
TEST(ChartRendering, ALogAxisShowsTheEarlyYears) {
    std::vector<day_close> closes;
    int32_t first = day_of(1996, 1, 2);
    for (int i = 0; i < 30 * 365; ++i) {
        double price = 2 * std::pow(50.0, i / (30.0 * 365)) * (1 + 0.05 * std::sin(i / 50.0));
        closes.push_back({first + i, std::round(price * 100) / 100});
    }
    chart_case c{"fifty-fold", {"GROW"}, {closes}, {look::columns}, {}, {}};
    c.style.log_scale = true;
    check_chart(c);
    chart_reading::panel log = chart_reading::read(chart_svg(series_of(c), c.style)).panels[0];
    for (const auto& t : log.value_ticks)
        EXPECT_TRUE(chart_reading::is_one_two_five(chart_reading::label_value(t.label))) << t.label;
    EXPECT_GE(log.value_ticks.size(), 4u);
    // The first five years (2 to 3.8 dollars) take a good share of the
    // plot's height, as on a linear axis they would not.
    auto height_of_first_years = [](const chart_reading::panel& p) {
        double top = p.plot_bottom, bottom = p.plot_top;
        for (point v : chart_reading::vertices(p))
            if (v.x < p.left + (p.right - p.left) / 6) {
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
        return (bottom - top) / (p.plot_bottom - p.plot_top);
    };
    EXPECT_GT(height_of_first_years(log), 0.12);
    chart_reading::panel linear = chart_reading::read(chart_svg(series_of(c))).panels[0];
    EXPECT_LT(height_of_first_years(linear), 0.05);
}

// ---------------------------------------------------------------------------
// Side by side

const char* const side_colours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#000000", "#7F7F7F"};

// One panel: a line a symbol in its colour from 0 % at the first shared
// date to its change at the last, where its labels put them; the 0 % line;
// the legend of each symbol's last change.
void check_side_by_side(const series_set& set, bool log, const std::string& name) {
    series_set drawn = side_by_side(set);
    chart_style style;
    style.side_by_side = true;
    style.log_scale = log;
    std::string svg = chart_svg(drawn, style);
    chart_reading::chart c = chart_reading::read(svg);
    ASSERT_EQ(c.panels.size(), 1u) << name;
    const chart_reading::panel& p = c.panels[0];
    check_texts(p, name);
    value_scale scale = check_value_ticks(p, log, log, name);
    size_t count = std::min<size_t>(set.charted.size(), 8);
    ASSERT_EQ(p.lines.size(), count) << name;
    ASSERT_EQ(p.zero.size(), 1u) << name;
    double zero_y = p.zero[0][0].y;
    EXPECT_NEAR(zero_y, scale.y(log ? 1 : 0), scale.slack()) << name << ": the 0 % line";
    std::string legend;
    for (const auto& t : p.texts)
        if (t.group == "legend")
            legend += t.text + "|";
    for (size_t i = 0; i < count; ++i) {
        const price_series& s = drawn.charted[i];
        std::string what = name + ", " + s.symbol;
        EXPECT_EQ(p.lines[i].colour, side_colours[i]) << what;
        std::vector<point> line;
        for (const auto& part : p.lines[i].parts)
            line.insert(line.end(), part.begin(), part.end());
        ASSERT_FALSE(line.empty()) << what;
        EXPECT_NEAR(line.front().y, zero_y, written) << what << ": not from 0 %";
        EXPECT_NEAR(line.front().x, p.left, written) << what;
        EXPECT_NEAR(line.back().x, p.right, written) << what;
        double ratio = s.closes.back().price / s.closes.front().price;
        EXPECT_NEAR(line.back().y, scale.y(log ? ratio : (ratio - 1) * 100), scale.slack())
            << what << ": its last change";
        for (point v : line)
            EXPECT_TRUE(inside_plot(p, v)) << what;
        std::string change = change_text(s.closes.front().price, s.closes.back().price);
        EXPECT_NE(legend.find(s.symbol + "|" + change + "|"), std::string::npos)
            << what << ": not in the legend " << legend;
    }
    render(svg, name, [&](const picture& pic, const std::string& what) {
        for (size_t i = 0; i < count; ++i) {
            int seen = 0;
            for (const auto& part : p.lines[i].parts)
                for (point v : part)
                    seen += near(pic, v.x, v.y, tolerance, near_colour(side_colours[i]));
            EXPECT_GT(seen, 0) << what << ": no " << side_colours[i] << " on its line";
        }
    });
}

TEST(ChartRendering, ThreeSymbolsSideBySide) {
    series_set set;
    // One year of trading days each; the third starts later and misses a
    // day: the dates that all three have are drawn.
    std::vector<day_close> a = trading_days(day_of(2025, 12, 22), 261, 50, 6),
                           b = trading_days(day_of(2025, 12, 22), 261, 120, 7),
                           c = trading_days(day_of(2026, 2, 2), 200, 8, 8);
    for (const day_close& x : a)
        add_close(set, "AAA", x.day, x.price);
    for (const day_close& x : b)
        add_close(set, "BBB", x.day, x.price);
    for (const day_close& x : c)
        if (x.day != day_of(2026, 3, 3))
            add_close(set, "CCC", x.day, x.price);
    finish_series(set);
    series_set drawn = side_by_side(set);
    ASSERT_EQ(drawn.charted.size(), 3u);
    EXPECT_EQ(drawn.charted[0].closes.front().day, day_of(2026, 2, 2));
    EXPECT_EQ(drawn.charted[0].closes.size(), 199u);
    check_side_by_side(set, false, "three side by side");
    check_side_by_side(set, true, "three side by side, log");
}

TEST(ChartRendering, NineSymbolsSideBySideDrawEight) {
    series_set set;
    for (int i = 0; i < 9; ++i)
        for (const day_close& x : trading_days(day_of(2026, 9, 1), 60, 20 + 10 * i, 10 + i))
            add_close(set, "S" + std::to_string(i), x.day, x.price);
    finish_series(set);
    check_side_by_side(set, false, "nine side by side");
    chart_style style;
    style.side_by_side = true;
    std::string svg = chart_svg(side_by_side(set), style);
    EXPECT_EQ(svg.find("S8"), std::string::npos);
    EXPECT_NE(svg.find("1 more symbol was read and not charted."), std::string::npos);
}

}  // namespace

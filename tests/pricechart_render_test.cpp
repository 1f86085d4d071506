// pricechart's charts looked at as a person would: each drawn to PNG by
// rsvg-convert and by headless Chromium, and the pixels read back.  Every
// panel must show its line where its prices put it (the dates across the
// plot area, the prices up its axis), the rises in green on their days and
// on no other, its axes, and nothing outside the panels.  Renderers differ
// by a pixel or two in where an edge falls: positions are checked within a
// few pixels.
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
#include <string>
#include <vector>

#include "chart.h"
#include "harness.h"

namespace {

using namespace layout;

// How far apart a renderer may put what the chart places.
constexpr double tolerance = 2;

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
bool is_line(const unsigned char* c) { return c[2] > c[0] + 40 && c[2] > c[1] + 20; }
bool is_green(const unsigned char* c) { return c[1] > c[0] + 40 && c[1] > c[2] + 40; }
bool is_axis(const unsigned char* c) {
    return c[0] < 200 && std::abs(c[0] - c[1]) < 16 && std::abs(c[1] - c[2]) < 16;
}

using colour_test = bool (*)(const unsigned char*);

// Whether a pixel of the colour lies within radius of (x, y).
bool near(const picture& p, double x, double y, double radius, colour_test colour) {
    for (int py = static_cast<int>(std::floor(y - radius)); py <= std::ceil(y + radius); ++py)
        for (int px = static_cast<int>(std::floor(x - radius)); px <= std::ceil(x + radius); ++px)
            if (px >= 0 && py >= 0 && px < p.width && py < p.height &&
                std::hypot(px + 0.5 - x, py + 0.5 - y) <= radius + 0.75 && colour(p.at(px, py)))
                return true;
    return false;
}

// The middle of the run of line pixels in the pixel column of x that lies
// nearest to y (a line crossing the column is drawn as such a run); -1
// when there is none within a few pixels.
double line_middle(const picture& p, double x, double y) {
    int px = static_cast<int>(std::floor(x)), from = static_cast<int>(y) - 8;
    double best = -1;
    for (int py = from; py <= from + 16; ++py) {
        if (py < 0 || py >= p.height || !is_line(p.at(px, py)))
            continue;
        int end = py;
        while (end + 1 < p.height && is_line(p.at(px, end + 1)))
            ++end;
        double middle = (py + end + 1) / 2.0;
        if (best < 0 || std::fabs(middle - y) < std::fabs(best - y))
            best = middle;
        py = end;
    }
    return best;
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
// What a panel must show

// Where a panel puts its closes: the first date at the plot's left edge,
// the last at its right, the axis's prices from its bottom to its top.
struct expected_panel {
    std::vector<day_close> closes;  // in date order
    double axis_low, axis_high;
    bool newest_first = false;  // given to the chart in reverse

    double x(int32_t day) const {
        int32_t span = closes.back().day - closes.front().day;
        if (span == 0)
            return (plot_left + plot_right) / 2.0;
        return plot_left + static_cast<double>(day - closes.front().day) * plot_columns / span;
    }
    double y(double price) const {
        return plot_bottom - (price - axis_low) / (axis_high - axis_low) * (plot_bottom - plot_top);
    }
};

struct chart_case {
    std::string name;
    std::vector<std::string> symbols;
    std::vector<expected_panel> panels;
};

series_set series_of(const chart_case& c) {
    series_set set;
    for (size_t i = 0; i < c.panels.size(); ++i) {
        std::vector<day_close> closes = c.panels[i].closes;
        if (c.panels[i].newest_first)
            std::reverse(closes.begin(), closes.end());
        for (const day_close& close : closes)
            add_close(set, c.symbols[i], close.day, close.price);
    }
    finish_series(set);
    return set;
}

// Outside the panels, in the gaps between them, nothing but white.
void expect_nothing_between_panels(const picture& p, int panels, const std::string& what) {
    int drawn = 0;
    for (int i = 0; i + 1 < panels; ++i)
        for (int y = i * panel_pitch + panel_height + 1; y < (i + 1) * panel_pitch - 1; ++y)
            for (int x = 0; x < p.width; ++x)
                drawn += !is_white(p.at(x, y));
    EXPECT_EQ(drawn, 0) << what << ": pixels drawn between the panels";
}

// Line and mark colours only in their panel's plot area (marks stand out
// of it by a few units at its edges).
void expect_drawing_inside_plots(const picture& p, int panels, const std::string& what) {
    int outside = 0;
    for (int y = 0; y < p.height; ++y) {
        int panel = y / panel_pitch;
        int in_panel = y - panel * panel_pitch;
        bool inside_rows =
            panel < panels && in_panel >= plot_top - 7 && in_panel <= plot_bottom + 7;
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* c = p.at(x, y);
            if ((is_line(c) || is_green(c)) &&
                !(inside_rows && x >= plot_left - 7 && x <= plot_right + 7))
                ++outside;
        }
    }
    EXPECT_EQ(outside, 0) << what << ": line or mark pixels outside the plot areas";
}

// The price axis up the plot's left edge and the date axis along its bottom,
// where the line does not pass over them.
void expect_axes(const picture& p, int top, const std::string& what) {
    int left = 0, left_covered = 0, bottom = 0, bottom_covered = 0;
    auto count = [&](int x, int y, int& axis, int& covered) {
        bool drawn = is_axis(p.at(x, y)), line = is_line(p.at(x, y));
        axis += drawn;
        covered += drawn || line;
    };
    for (int y = top + plot_top + 2; y < top + plot_bottom - 2; ++y) {
        int x = is_axis(p.at(plot_left - 1, y)) ? plot_left - 1 : plot_left;
        count(x, y, left, left_covered);
    }
    for (int x = plot_left + 2; x < plot_right - 2; ++x) {
        int y = is_axis(p.at(x, top + plot_bottom - 1)) ? top + plot_bottom - 1 : top + plot_bottom;
        count(x, y, bottom, bottom_covered);
    }
    int rows = plot_bottom - plot_top - 4, columns = plot_columns - 4;
    EXPECT_GE(left_covered, rows - 2) << what << ": the price axis";
    EXPECT_GE(left, rows / 2) << what << ": the price axis";
    EXPECT_GE(bottom_covered, columns - 2) << what << ": the date axis";
    EXPECT_GE(bottom, columns / 2) << what << ": the date axis";
}

// Each close on the line, the line between them, and the green marks on
// the closes above the one before, none on the others.
void expect_closes(const picture& p, int top, const expected_panel& e, bool marks,
                   const std::string& what) {
    auto on_line = [](const unsigned char* c) { return is_line(c) || is_green(c); };
    for (size_t i = 0; i < e.closes.size(); ++i) {
        const day_close& c = e.closes[i];
        double x = e.x(c.day), y = top + e.y(c.price);
        std::string day = what + ": day " + date_text(c.day);
        EXPECT_TRUE(near(p, x, y, tolerance, on_line)) << day << " not on the line";
        if (i > 0) {
            double mx = (x + e.x(e.closes[i - 1].day)) / 2;
            double my = (y + top + e.y(e.closes[i - 1].price)) / 2;
            EXPECT_NEAR(line_middle(p, mx, my), my, tolerance) << day << ": the line before it";
        }
        if (!marks)
            continue;
        bool rise = i > 0 && c.price > e.closes[i - 1].price;
        EXPECT_EQ(near(p, x, y, tolerance + 1, is_green), rise)
            << day << (rise ? ": a rise without its mark" : ": a mark on a day without a rise");
    }
}

// The topmost and lowest line pixel of a pixel column, -1 when it has none.
std::pair<int, int> line_extent(const picture& p, int x, int top) {
    int high = -1, low = -1;
    for (int y = top + plot_top - 4; y <= top + plot_bottom + 4; ++y)
        if (is_line(p.at(x, y))) {
            if (high < 0)
                high = y;
            low = y;
        }
    return {high, low};
}

// A long series: every pixel column reaches the high and the low of its
// days, and goes no further than those of the columns beside it.
void expect_true_shape(const picture& p, int top, const expected_panel& e,
                       const std::string& what) {
    std::vector<double> highs(plot_columns, -1), lows(plot_columns, -1);
    for (const day_close& c : e.closes) {
        int column = std::min(plot_columns - 1, static_cast<int>(e.x(c.day)) - plot_left);
        auto col = static_cast<size_t>(column);
        highs[col] = highs[col] < 0 ? c.price : std::max(highs[col], c.price);
        lows[col] = lows[col] < 0 ? c.price : std::min(lows[col], c.price);
    }
    int wrong = 0;
    std::string first_wrong;
    for (int column = 1; column + 1 < plot_columns; ++column) {
        auto col = static_cast<size_t>(column);
        if (highs[col] < 0 || highs[col - 1] < 0 || highs[col + 1] < 0)
            continue;
        auto [high, low] = line_extent(p, plot_left + column, top);
        double reach_high = top + e.y(highs[col]), reach_low = top + e.y(lows[col]);
        double most_high =
            top + e.y(std::max({highs[col - 1], highs[col], highs[col + 1]})) - tolerance;
        double most_low =
            top + e.y(std::min({lows[col - 1], lows[col], lows[col + 1]})) + tolerance;
        bool right = high >= 0 && high <= reach_high + tolerance && high >= most_high &&
                     low >= reach_low - tolerance && low <= most_low;
        if (!right && wrong++ == 0)
            first_wrong = "column " + std::to_string(column) + ": drawn " + std::to_string(high) +
                          " to " + std::to_string(low) + ", its days " +
                          std::to_string(reach_high) + " to " + std::to_string(reach_low);
    }
    EXPECT_EQ(wrong, 0) << what << ": columns off their days' high and low, the first "
                        << first_wrong;
}

// A single close stands in the middle of its panel's width, a flat series
// runs across its whole width at one height; both well inside the axis.
void expect_level_line(const picture& p, int top, const expected_panel& e,
                       const std::string& what) {
    std::vector<int> rows;
    for (const day_close& c : e.closes) {
        auto [high, low] = line_extent(p, static_cast<int>(e.x(c.day)), top);
        ASSERT_GE(high, 0) << what << ": nothing drawn on " << date_text(c.day);
        EXPECT_LE(low - high, 7) << what << ": not level on "
                                 << date_text(c.day);  // a dot of radius 3
        rows.push_back((high + low) / 2);
    }
    auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
    EXPECT_LE(*highest - *lowest, 1) << what << ": not one height";
    int margin = (plot_bottom - plot_top) / 5;
    EXPECT_GE(*lowest, top + plot_top + margin) << what << ": near the top of the axis";
    EXPECT_LE(*highest, top + plot_bottom - margin) << what << ": near the bottom of the axis";
}

void check_chart(const chart_case& c) {
    series_set set = series_of(c);
    std::string svg = chart_svg(set);
    harness::scratch dir;
    dir.put("chart.svg", svg);
    EXPECT_TRUE(
        run_command("xmllint --noout " + shell_quoted(dir.at("chart.svg")), dir.at("xml.log")))
        << c.name << ": " << log_of(dir.at("xml.log"));
    EXPECT_LT(svg.size(), 200000 * c.panels.size()) << c.name;
    int height = chart_height(static_cast<int>(c.panels.size()));
    for (const renderer& r : renderers) {
        std::string what = c.name + " in " + r.name;
        std::string png = dir.at(std::string(r.name) + ".png");
        ASSERT_TRUE(r.draw(dir, dir.at("chart.svg"), png, height))
            << what << ": "
            << log_of(dir.at(r.name == std::string("chromium") ? "chromium.log" : "rsvg.log"));
        picture p = read_png(png);
        ASSERT_EQ(p.width, width) << what;
        ASSERT_EQ(p.height, height) << what;
        expect_nothing_between_panels(p, static_cast<int>(c.panels.size()), what);
        expect_drawing_inside_plots(p, static_cast<int>(c.panels.size()), what);
        for (size_t i = 0; i < c.panels.size(); ++i) {
            const expected_panel& e = c.panels[i];
            int top = static_cast<int>(i) * panel_pitch;
            std::string panel = what + ", " + c.symbols[i];
            expect_axes(p, top, panel);
            if (e.axis_low == e.axis_high)
                expect_level_line(p, top, e, panel);
            else if (e.closes.size() > static_cast<size_t>(plot_columns))
                expect_true_shape(p, top, e, panel);
            else
                expect_closes(p, top, e, true, panel);
        }
    }
}

// ---------------------------------------------------------------------------
// The charts

std::vector<day_close> daily(int32_t first, const std::vector<double>& prices) {
    std::vector<day_close> closes;
    for (size_t i = 0; i < prices.size(); ++i)
        closes.push_back({first + static_cast<int32_t>(i), prices[i]});
    return closes;
}

// Prices from 10 to 50 have the round axis 10 to 50.
TEST(ChartRendering, PanelsShowTheirLinesAndRises) {
    chart_case c{"three panels", {"RISE", "FALL", "ABCDEFGHIJKLMNOPQRST"}, {}};
    c.panels.push_back(
        {daily(day_of(2026, 12, 1), {10, 20, 15, 30, 40, 40, 35, 50, 45, 30}), 10, 50});
    // Trading days only, newest first in the input as downloads come.
    std::vector<day_close> fall;
    int32_t d = day_of(2026, 11, 2);
    for (double price : {50.0, 47.5, 45.0, 46.0, 40.0, 30.0, 31.25, 20.0, 15.0, 10.0}) {
        fall.push_back({d, price});
        d += (d - day_of(2026, 11, 2)) % 7 == 4 ? 3 : 1;
    }
    c.panels.push_back({fall, 10, 50, true});
    c.panels.push_back({{{day_of(2020, 3, 2), 10}, {day_of(2026, 3, 2), 50}}, 10, 50});
    check_chart(c);
}

TEST(ChartRendering, ThirtyYearsOfDaysKeepTheirShape) {
    // Prices from 20 to 100 have the round axis 20 to 100; one day's leap
    // to 100 and one's fall to 20 stand in their pixel columns.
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
    closes.front().price = 60;
    chart_case c{"thirty years", {"LONG"}, {{closes, 20, 100}}};
    check_chart(c);
}

TEST(ChartRendering, OneDayAndAFlatSeries) {
    // The axes are left to the chart: 0 and 0 stand for "any".
    chart_case c{"one day and flat", {"ONE", "FLAT"}, {}};
    c.panels.push_back({{{day_of(2026, 12, 21), 12.5}}, 0, 0});
    c.panels.push_back({daily(day_of(2026, 12, 1), std::vector<double>(20, 40.8125)), 0, 0});
    check_chart(c);
}

TEST(ChartRendering, AHundredPanels) {
    chart_case c{"a hundred panels", {}, {}};
    for (int i = 0; i < max_charted_symbols; ++i) {
        c.symbols.push_back("S" + std::to_string(i));
        std::vector<double> prices =
            i % 2 == 0 ? std::vector<double>{10, 30, 50} : std::vector<double>{50, 10, 30};
        c.panels.push_back({daily(day_of(2026, 12, 1) + i, prices), 10, 50});
    }
    check_chart(c);
}

}  // namespace

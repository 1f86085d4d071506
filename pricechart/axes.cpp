// The round ticks of the price and date axes.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "chart.h"

namespace {

constexpr int fewest_price_ticks = 4;
constexpr int most_price_ticks = 6;
constexpr int most_date_ticks = 8;
// A log axis has at most this many ticks, and at least this many of 1, 2
// and 5 times powers of ten before they are taken.
constexpr int most_log_ticks = 8;
constexpr int fewest_log_ticks = 3;
// Date labels are 11 units high and counted at 0.65 of that a character
// (as the chart counts them), at least a gap apart.
constexpr double date_label_char = 0.65 * 11;
constexpr double date_label_gap = 8;
// A flat series is drawn in the middle of an axis this share of its price
// high and low (or a few tenths of a cent around a price of 0); a series
// whose prices differ by little more than a double tells apart is flat.
constexpr double flat_spread = 0.02;
constexpr double least_flat_spread = 0.005;
constexpr double flat_slack = 1e-12;
// Quotients this close to a whole number count as whole (prices carry at
// most six decimals; doubles carry some rounding).
constexpr double whole_slack = 1e-9;

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// The power of ten as a quotient, so that steps below 1 come out as near to
// their decimal as a double gets.
double scaled(double mantissa, int exponent) {
    return exponent >= 0 ? mantissa * std::pow(10.0, exponent)
                         : mantissa / std::pow(10.0, -exponent);
}

int step_decimals(double mantissa, int exponent) {
    int decimals = mantissa == 2.5 ? 1 - exponent : -exponent;
    return decimals <= 0 ? 0 : decimals < 2 ? 2 : decimals;
}

year_month_day calendar(int32_t d) { return year_month_day{sys_days{std::chrono::days{d}}}; }

// 1970-01-01 was a Thursday: day 4 was the first Monday.
bool is_monday(int32_t d) { return ((d - 4) % 7 + 7) % 7 == 0; }

int64_t floor_quotient(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

int64_t ceiling_multiple(int64_t a, int64_t b) { return -floor_quotient(-a, b) * b; }

struct date_step {
    date_unit unit;
    int every;
};

constexpr date_step date_steps[] = {
    {date_unit::days, 1},     {date_unit::days, 2},     {date_unit::days, 7},
    {date_unit::days, 14},    {date_unit::months, 1},   {date_unit::months, 3},
    {date_unit::years, 1},    {date_unit::years, 2},    {date_unit::years, 5},
    {date_unit::years, 10},   {date_unit::years, 20},   {date_unit::years, 50},
    {date_unit::years, 100},  {date_unit::years, 200},  {date_unit::years, 500},
    {date_unit::years, 1000}, {date_unit::years, 2000}, {date_unit::years, 5000},
};

bool on_day_step(int32_t d, int every) {
    if (every == 1)
        return true;
    if (every == 2)
        return (d % 2 + 2) % 2 == 0;
    // Mondays, and every other one of the weeks counted from day 4.
    return is_monday(d) && (every == 7 || ((d - 4) / 7) % 2 == 0);
}

// The ticks of a step from first to last; stops counting past the most
// that may stand on an axis.
std::vector<int32_t> ticks_of(date_step step, int32_t first, int32_t last) {
    std::vector<int32_t> days;
    if (step.unit == date_unit::days) {
        for (int32_t d = first; d <= last && days.size() <= most_date_ticks; ++d)
            if (on_day_step(d, step.every))
                days.push_back(d);
        return days;
    }
    // Units counted from year 0 (years, or months as year * 12 + month - 1);
    // the first tick is the first unit start on or after the first day.
    year_month_day start = calendar(first);
    int64_t unit = static_cast<int>(start.year());
    if (step.unit == date_unit::months)
        unit = unit * 12 + static_cast<unsigned>(start.month()) - 1;
    bool at_unit_start =
        start.day() == day{1} && (step.unit == date_unit::months || start.month() == month{1});
    int64_t tick = ceiling_multiple(unit, step.every);
    if (tick == unit && !at_unit_start)
        tick += step.every;
    for (;; tick += step.every) {
        int64_t y = step.unit == date_unit::years ? tick : floor_quotient(tick, 12);
        unsigned m = step.unit == date_unit::years ? 1 : static_cast<unsigned>(tick - y * 12 + 1);
        int32_t d = day_number(year{static_cast<int>(y)} / month{m} / day{1});
        if (d > last || days.size() > most_date_ticks)
            break;
        days.push_back(d);
    }
    return days;
}

const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Whether the labels of ticks stand apart on an axis of units for the days
// first to last.
bool labels_apart(const date_ticks& ticks, int32_t first, int32_t last, double units) {
    if (ticks.days.size() < 2)
        return true;
    size_t widest = 0;
    for (int32_t d : ticks.days)
        widest = std::max(widest, date_tick_label(ticks, d).size());
    int32_t closest = ticks.days[1] - ticks.days[0];
    for (size_t i = 1; i < ticks.days.size(); ++i)
        closest = std::min(closest, ticks.days[i] - ticks.days[i - 1]);
    return closest * units / (last - first) >=
           static_cast<double>(widest) * date_label_char + date_label_gap;
}

// The ticks of 1, 2 and 5 times powers of ten (or of the powers only, in
// steps of so many) inside low to high.
std::vector<double> log_ticks(double low, double high, bool powers_only, int power_step) {
    std::vector<double> ticks;
    int first = static_cast<int>(std::floor(std::log10(low))) - 1;
    int last = static_cast<int>(std::ceil(std::log10(high))) + 1;
    first -= ((first % power_step) + power_step) % power_step;
    for (int e = first; e <= last; e += power_step)
        for (double mantissa : {1.0, 2.0, 5.0}) {
            double value = scaled(mantissa, e);
            if ((!powers_only || mantissa == 1.0) && value >= low * (1 - whole_slack) &&
                value <= high * (1 + whole_slack))
                ticks.push_back(value);
        }
    return ticks;
}

// The decimals of the labels of ticks of 1, 2 and 5 times powers of ten,
// from the smallest: none for whole ones, else at least the cents.
int log_tick_decimals(double smallest) {
    int decimals = -static_cast<int>(std::floor(std::log10(smallest) + whole_slack));
    return decimals <= 0 ? 0 : std::max(decimals, 2);
}

}  // namespace

double value_axis::share(double value) const {
    if (log)
        return std::log(value / low) / std::log(high / low);
    return (value - low) / (high - low);
}

value_axis linear_axis(double low, double high) {
    price_ticks t = choose_price_ticks(low, high);
    value_axis axis{t.first, t.first + t.step * (t.count - 1), false, {}, t.decimals};
    for (int i = 0; i < t.count; ++i)
        axis.ticks.push_back(t.first + i * t.step);
    return axis;
}

value_axis log_axis(double low, double high) {
    if (!(low > 0))
        return linear_axis(low, high);
    if (high <= low * (1 + whole_slack)) {
        low /= 1 + flat_spread;
        high *= 1 + flat_spread;
    }
    value_axis axis{low, high, true, log_ticks(low, high, false, 1), 0};
    // Where the range is too narrow for three of them, the round ticks of a
    // linear axis, and the axis as far as they go (above 0).
    if (static_cast<int>(axis.ticks.size()) < fewest_log_ticks) {
        value_axis linear = linear_axis(low, high);
        axis.ticks.clear();
        for (double t : linear.ticks)
            if (t > 0)
                axis.ticks.push_back(t);
        axis.low = std::fmin(low, axis.ticks.front());
        axis.high = linear.high;
        axis.decimals = linear.decimals;
        return axis;
    }
    for (int step = 1; static_cast<int>(axis.ticks.size()) > most_log_ticks; step *= 2)
        axis.ticks = log_ticks(low, high, true, step);
    axis.decimals = log_tick_decimals(axis.ticks.front());
    return axis;
}

price_ticks choose_price_ticks(double low, double high) {
    if (!(high - low > std::fabs(high) * flat_slack)) {
        double spread = high != 0 ? std::fabs(high) * flat_spread : least_flat_spread;
        bool non_negative = low >= 0;
        low -= spread;
        high += spread;
        if (non_negative && low < 0)
            low = 0;
    }
    int exponent = static_cast<int>(std::floor(std::log10(high - low))) - 2;
    price_ticks best{low, (high - low) / 4, 5, 2};  // not taken for any range tried
    double best_span = 0;
    // Of the steps that give 4 to 6 ticks, the one whose axis wastes least
    // room; at equal room, the larger step.
    for (int e = exponent; e <= exponent + 3; ++e) {
        for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            double step = scaled(mantissa, e);
            double first = std::floor(low / step + whole_slack);
            double last = std::ceil(high / step - whole_slack);
            int count = static_cast<int>(last - first) + 1;
            double span = (last - first) * step;
            if (count >= fewest_price_ticks && count <= most_price_ticks &&
                (best_span == 0 || span <= best_span * (1 + whole_slack))) {
                best = {first * step, step, count, step_decimals(mantissa, e)};
                best_span = span;
            }
        }
    }
    return best;
}

date_ticks choose_date_ticks(int32_t first, int32_t last, double axis_units) {
    for (date_step step : date_steps) {
        date_ticks ticks{step.unit, step.every, ticks_of(step, first, last)};
        if (ticks.days.size() <= most_date_ticks && !ticks.days.empty() &&
            labels_apart(ticks, first, last, axis_units))
            return ticks;
    }
    return {date_unit::years, 5000, {first}};
}

std::string date_tick_label(const date_ticks& ticks, int32_t d) {
    year_month_day ymd = calendar(d);
    unsigned m = static_cast<unsigned>(ymd.month());
    std::string y = std::to_string(static_cast<int>(ymd.year()));
    if (ticks.unit == date_unit::years)
        return y;
    if (ticks.unit == date_unit::months && ticks.every == 3)
        return "Q" + std::to_string((m - 1) / 3 + 1) + " " + y;
    if (ticks.unit == date_unit::months)
        return std::string(month_names[m - 1]) + " " + y;
    return std::string(month_names[m - 1]) + " " + std::to_string(static_cast<unsigned>(ymd.day()));
}

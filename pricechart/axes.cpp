// The round ticks of the price and date axes.
#include <chrono>
#include <cmath>

#include "chart.h"

namespace {

constexpr int fewest_price_ticks = 4;
constexpr int most_price_ticks = 6;
constexpr int most_date_ticks = 8;
// A flat series is drawn in the middle of an axis this share of its price
// high and low (or a few tenths of a cent around a price of 0).
constexpr double flat_spread = 0.02;
constexpr double least_flat_spread = 0.005;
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
    {date_unit::days, 1},    {date_unit::days, 2},    {date_unit::days, 7},
    {date_unit::days, 14},   {date_unit::months, 1},  {date_unit::months, 3},
    {date_unit::years, 1},   {date_unit::years, 2},   {date_unit::years, 5},
    {date_unit::years, 10},  {date_unit::years, 20},  {date_unit::years, 50},
    {date_unit::years, 100}, {date_unit::years, 200}, {date_unit::years, 500},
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

}  // namespace

price_ticks choose_price_ticks(double low, double high) {
    if (!(high - low > least_flat_spread * 1e-3)) {
        double spread = std::fmax(std::fabs(high) * flat_spread, least_flat_spread);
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

date_ticks choose_date_ticks(int32_t first, int32_t last) {
    for (date_step step : date_steps) {
        std::vector<int32_t> days = ticks_of(step, first, last);
        if (days.size() <= most_date_ticks && !days.empty())
            return {step.unit, step.every, days};
    }
    return {date_unit::years, 500, {first}};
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

// pricechart's drawing, called directly: the series, the axes' ticks, the
// texts, the SVG's promises and the terminal's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart.h"
#include "chart_reading.h"
#include "harness.h"

namespace {

using namespace std::chrono;

// The result counts days from 1970-01-01, which is day 0, so 1970-01-02 is 1. The series and the
// axes take their days in this form.
int32_t day_of(int y, unsigned m, unsigned d) {
    return static_cast<int32_t>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count());
}

struct quote {
    const char* symbol;
    int32_t day;
    double price;
};

// The quotes go in as listed, since the later of two closes on one date must win. finish_series
// comes after the last add_close, and the tests read the set only then.
series_set series_of(const std::vector<quote>& quotes) {
    series_set set;
    for (const quote& q : quotes)
        add_close(set, q.symbol, q.day, q.price);
    finish_series(set);
    return set;
}

// "SYMBOL day:price day:price ..." for each series.
std::string shown(const series_set& set) {
    std::string s;
    for (const price_series& series : set.charted) {
        s += series.symbol;
        for (const day_close& c : series.closes)
            s += " " + std::to_string(c.day) + ":" + price_text(c.price);
        s += "\n";
    }
    return s;
}

TEST(ChartSeries, DateOrderAndTheLaterLineOfADate) {
    struct series_case {
        const char* what;
        std::vector<quote> quotes;
        const char* expected;
    };
    // Where a day comes more than once, the expected price is the last one given, whatever the
    // order of the days. In the row in no order, day 2 comes as 2, 3 and 9 and must end as 9.00,
    // so sorting by day alone is not enough: the input order of equal days has to count too.
    const series_case cases[] = {
        {"symbols in the order of first appearance, days in date order",
         {{"B", 3, 1}, {"A", 1, 2}, {"B", 1, 3}, {"A", 2, 4}, {"B", 2, 5}},
         "B 1:3.00 2:5.00 3:1.00\nA 1:2.00 2:4.00\n"},
        {"newest first, as downloads come",
         {{"X", 5, 5}, {"X", 4, 4}, {"X", 2, 2}, {"X", 1, 1}},
         "X 1:1.00 2:2.00 4:4.00 5:5.00\n"},
        {"a date twice in date order keeps the later line",
         {{"X", 1, 1}, {"X", 2, 2}, {"X", 2, 3}, {"X", 3, 4}},
         "X 1:1.00 2:3.00 3:4.00\n"},
        {"a date twice newest first keeps the later line",
         {{"X", 3, 4}, {"X", 2, 2}, {"X", 2, 3}, {"X", 1, 1}},
         "X 1:1.00 2:3.00 3:4.00\n"},
        {"a date twice in no order keeps the later line",
         {{"X", 2, 2}, {"X", 1, 1}, {"X", 3, 4}, {"X", 2, 3}, {"X", 2, 9}},
         "X 1:1.00 2:9.00 3:4.00\n"},
        {"a listing of every stock day after day, in another order some days",
         {{"A", 1, 1},
          {"B", 1, 2},
          {"C", 1, 3},
          {"A", 2, 4},
          {"C", 2, 5},
          {"B", 2, 6},
          {"B", 3, 7},
          {"A", 3, 8},
          {"C", 3, 9},
          {"A", 4, 10},
          {"B", 4, 11},
          {"C", 4, 12}},
         "A 1:1.00 2:4.00 3:8.00 4:10.00\nB 1:2.00 2:6.00 3:7.00 4:11.00\n"
         "C 1:3.00 2:5.00 3:9.00 4:12.00\n"},
        {"files joined: the same days again",
         {{"X", 1, 1}, {"X", 2, 2}, {"X", 1, 5}, {"X", 2, 6}},
         "X 1:5.00 2:6.00\n"},
    };
    for (const series_case& c : cases)
        EXPECT_EQ(shown(series_of(c.quotes)), c.expected) << c.what;
}

TEST(ChartSeries, SymbolsPastTheHundredthAreCountedOnce) {
    series_set set;
    // Three rounds of 250 symbols give the 150 symbols past the limit 450 closes in all, yet
    // further_symbols must be 150. The charted ones still collect all three of their days.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 250; ++i)
            add_close(set, "S" + std::to_string(i), round, i);
    finish_series(set);
    // This is an ASSERT because the lines below index the series up to 99.
    ASSERT_EQ(set.charted.size(), 100u);
    EXPECT_EQ(set.further_symbols, 150);
    EXPECT_EQ(set.charted[99].symbol, "S99");
    // 22 characters reach into the third close of S0, enough to show that its days are in order
    // and that the line starts with the first symbol.
    EXPECT_EQ(shown(set).substr(0, 22), "S0 0:0.00 1:0.00 2:0.0");
    EXPECT_EQ(set.charted[42].closes.size(), 3u);
}

// A symbol priced in two currencies is two series; a close without one is
// in the set's currency, which "$" and "USD" both name.
TEST(ChartSeries, OneSeriesASymbolAndCurrency) {
    struct currency_case {
        const char* set_currency;
        std::vector<std::pair<const char*, const char*>> closes;  // symbol, currency
        const char* expected;  // "name:currency:closes" for each series
    };
    // The currency joins the name only where a symbol has more than one series: KO in EUR alone
    // stays KO, while IBM in both becomes IBM (USD) and IBM (EUR). The last row shows that a set
    // whose currency is written "$" keeps that spelling and still takes in closes marked USD.
    const currency_case cases[] = {
        {"USD", {{"IBM", ""}, {"IBM", "USD"}, {"IBM", "$"}, {"KO", ""}}, "IBM:USD:3 KO:USD:1 "},
        {"USD",
         {{"IBM", ""}, {"IBM", "EUR"}, {"KO", "EUR"}, {"IBM", ""}, {"IBM", "EUR"}},
         "IBM (USD):USD:2 IBM (EUR):EUR:2 KO:EUR:1 "},
        {"EUR", {{"IBM", ""}, {"IBM", "EUR"}, {"IBM", "$"}}, "IBM (EUR):EUR:2 IBM (USD):USD:1 "},
        {"$", {{"IBM", "USD"}, {"IBM", ""}}, "IBM:$:2 "},
    };
    for (const currency_case& c : cases) {
        series_set set;
        set.currency = c.set_currency;
        // Each close gets a day of its own, so none replaces another and the size of a series is
        // the number of closes that were put in it.
        int day = 0;
        for (auto [symbol, currency] : c.closes)
            add_close(set, symbol, currency, ++day, 10, "10.00");
        finish_series(set);
        std::string seen;
        for (const price_series& s : set.charted)
            seen += series_name(s) + ":" + s.currency + ":" + std::to_string(s.closes.size()) + " ";
        EXPECT_EQ(seen, c.expected) << c.set_currency;
    }
}

// Side by side: the first 8 series on the dates that all of them have.
TEST(ChartSeries, SideBySideOnTheDatesAllHave) {
    series_set set;
    // Series S0 to S9 start on days 0 to 9, and S3 lacks day 12. The eight that are drawn
    // therefore share days 7 to 19 without 12. S8 and S9 start later but are left out first, so
    // they must not move the start to 9.
    for (int i = 0; i < 10; ++i)
        for (int32_t d = i; d < 20; ++d)
            if (d != 12 || i != 3)
                add_close(set, "S" + std::to_string(i), d, 100 + i + d);
    finish_series(set);
    series_set drawn = side_by_side(set);
    ASSERT_EQ(drawn.charted.size(), 8u);
    EXPECT_EQ(drawn.further_symbols, 2);
    EXPECT_EQ(drawn.charted[7].symbol, "S7");
    std::string days;
    for (const day_close& c : drawn.charted[3].closes)
        days += std::to_string(c.day) + " ";
    EXPECT_EQ(days, "7 8 9 10 11 13 14 15 16 17 18 19 ");
    // S5 on day 7, the first shared day, is 100 + 5 + 7 = 112.
    EXPECT_EQ(close_text(drawn.charted[5], drawn.charted[5].closes[0]), "112.00");

    // Without a shared date the series stay in the set with no closes, so whoever draws the result
    // has to cope with empty ones.
    series_set apart;
    add_close(apart, "A", 1, 10);
    add_close(apart, "B", 2, 10);
    finish_series(apart);
    EXPECT_TRUE(side_by_side(apart).charted[0].closes.empty());
}

// The next of a seeded run of numbers from 0 to 1.
double unit_random(uint64_t& seed) {
    // The unsigned arithmetic wraps at 2^64 by definition, so a given seed yields the same run
    // everywhere and a failing round can be repeated. The shift keeps the top 53 bits, which a
    // double holds exactly, and dividing by 2^53 gives a value from 0 up to but not including 1.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
}

bool is_round_step(double step) {
    // The small addition keeps a step that lies a rounding error below a power of ten in the right
    // decade. Without it, its mantissa would come out near 10 and match none of the four. A step
    // of 0.25 has exponent -1 and mantissa 2.5. The step must be above 0 for the logarithm.
    double exponent = std::floor(std::log10(step) + 1e-9);
    double mantissa = step / std::pow(10.0, exponent);
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (std::fabs(mantissa - m) < 1e-6)
            return true;
    return false;
}

// Ranges of every size and place, from fractions of a cent to millions.
TEST(ChartAxes, PriceTicksAreFourToSixRoundOnesAroundTheRange) {
    uint64_t seed = 12345;
    auto next = [&] { return unit_random(seed); };
    for (int i = 0; i < 200000; ++i) {
        // Lows run from 0.001 to ten million and are 0 in every seventh round. In every eleventh
        // round the high equals the low, so a range of no width is tried too, and in rounds that
        // are multiples of 77 both are 0.
        double low = std::pow(10.0, next() * 10 - 3) * (i % 7 == 0 ? 0 : 1);
        double high = low + std::pow(10.0, next() * 9 - 4) * (i % 11 == 0 ? 0 : 1);
        // Both ends are rounded to millionths, so ranges at the small end are built from prices
        // with at most six decimals.
        low = std::round(low * 1e6) / 1e6;
        high = std::round(high * 1e6) / 1e6;
        price_ticks t = choose_price_ticks(low, high);
        double top = t.first + t.step * (t.count - 1);
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
        // The checks in this loop are ASSERTs so that the first bad range ends the test, with its
        // trace, rather than thousands of rounds each reporting.
        ASSERT_GE(t.count, 4);
        ASSERT_LE(t.count, 6);
        ASSERT_TRUE(is_round_step(t.step)) << t.step;
        // A millionth of a step, or what a double holds of the prices.
        double slack = std::fmax(t.step * 1e-6, high * 1e-12);
        // std::remainder measures to the nearest multiple, so a first tick slightly below a
        // multiple gives a tiny negative number. std::fmod would give almost a whole step there.
        ASSERT_NEAR(std::remainder(t.first, t.step), 0, slack);
        ASSERT_LE(t.first, low + slack);
        ASSERT_GE(top, high - slack);
        if (low >= 0) {
            ASSERT_GE(t.first, -slack);
        }
        // Equal prices have no width to compare the axis with, and the strict bound would be 0 for
        // them.
        if (high > low) {
            ASSERT_LT(top - t.first, 5 * (high - low)) << "an axis far wider than its range";
        }
    }
}

TEST(ChartAxes, PriceTickChoices) {
    struct tick_case {
        double low, high;
        double first, step;
        int count, decimals;
    };
    // The last tick is first + step * (count - 1): 96.88 to 99.40 gets 96 to 100, and 10 to 90
    // gets 0 to 100 in steps of 25. Equal prices get room on both sides, as 40 does with 39 to 41,
    // but 0 starts at 0. Whole steps show no decimals and fractional ones at least two, so a step
    // of 0.1 has 2 and one of 0.001 has 3.
    const tick_case cases[] = {
        {10, 50, 10, 10, 5, 0},
        {96.88, 99.40, 96, 1, 5, 0},
        {40, 40, 39, 0.5, 5, 2},
        {0, 0, 0, 0.001, 6, 3},
        {0.015625, 0.02, 0.015, 0.001, 6, 3},
        {1, 1.5, 1, 0.1, 6, 2},
        {1200, 4800, 1000, 1000, 5, 0},
        {10, 90, 0, 25, 5, 0},
        {12.5, 12.5, 12.2, 0.2, 4, 2},
    };
    for (const tick_case& c : cases) {
        price_ticks t = choose_price_ticks(c.low, c.high);
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        EXPECT_NEAR(t.first, c.first, 1e-9);
        EXPECT_NEAR(t.step, c.step, 1e-12);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.decimals, c.decimals);
    }
}

// Log axes of every range from a thousandth of a cent to a thousand
// billions: the data inside the axis; 3 to 8 ticks inside it, 1, 2 and 5
// times powers of ten (or the powers only) where the range holds three of
// those, else round linear ones.
TEST(ChartAxes, LogTicksAreOneTwoFiveOrRound) {
    uint64_t seed = 777;
    auto next = [&] { return unit_random(seed); };
    for (int i = 0; i < 50000; ++i) {
        double low = std::pow(10.0, next() * 17 - 5);
        // Every third round keeps the high within about twice the low (10^0.3), which is where the
        // round linear ticks are needed. The others span up to eight powers of ten.
        double high = low * std::pow(10.0, next() * (i % 3 == 0 ? 0.3 : 8));
        value_axis a = log_axis(low, high);
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
        ASSERT_TRUE(a.log);
        ASSERT_GT(a.low, 0);
        ASSERT_LE(a.low, low * (1 + 1e-12));
        ASSERT_GE(a.high, high * (1 - 1e-12));
        ASSERT_GE(a.ticks.size(), 3u);
        ASSERT_LE(a.ticks.size(), 8u);
        bool one_two_five =
            std::all_of(a.ticks.begin(), a.ticks.end(), chart_reading::is_one_two_five);
        for (size_t k = 0; k < a.ticks.size(); ++k) {
            ASSERT_GE(a.ticks[k], a.low * (1 - 1e-9));
            ASSERT_LE(a.ticks[k], a.high * (1 + 1e-9));
            // Ticks of 1, 2 and 5 times powers of ten are unevenly spaced, so the distance between
            // neighbours is checked only on the linear fallback.
            if (k > 0 && !one_two_five) {
                ASSERT_TRUE(is_round_step(a.ticks[k] - a.ticks[k - 1]));
            }
        }
        // A tenfold range holds at least three values of 1, 2 or 5 times a power of ten wherever
        // it starts, so the fallback has no place from there on.
        if (!one_two_five) {
            ASSERT_LT(high / low, 10) << "round ticks where 1, 2 and 5 had room";
        }
        // share() must put the axis's own ends at 0 and 1, since it turns a value into its place
        // along the axis.
        ASSERT_NEAR(a.share(a.low), 0, 1e-9);
        ASSERT_NEAR(a.share(a.high), 1, 1e-9);
    }
    // Fifty-fold: 2 to 100 dollars.
    value_axis fifty = log_axis(2, 100);
    EXPECT_EQ(fifty.ticks, (std::vector<double>{2, 5, 10, 20, 50, 100}));
    EXPECT_EQ(fifty.decimals, 0);
    // The 0.05 tick decides the decimals here: with fewer than two it could not be told from 0.1
    // or 0.
    EXPECT_EQ(log_axis(0.05, 3).decimals, 2);
    // A log axis needs prices above 0.
    EXPECT_FALSE(log_axis(0, 10).log);
}

std::string labels(const date_ticks& ticks) {
    std::string s;
    // A label depends on the whole choice of ticks as well as on the day: the same first of a
    // month may read as a day, a month, a quarter or a year.
    for (int32_t d : ticks.days)
        s += (s.empty() ? "" : "|") + date_tick_label(ticks, d);
    return s;
}

TEST(ChartAxes, DateTicksByTheSpan) {
    struct date_case {
        int32_t first, last;
        const char* expected;
    };
    // Ticks stand on the starts of periods that fall inside the span. From 2026-12-01 to 12-21
    // these are the Mondays 7, 14 and 21. A span from 2026-01-15 has no January tick, since that
    // month began earlier, while one that ends on 2026-08-01 still has August.
    const date_case cases[] = {
        {day_of(2026, 12, 21), day_of(2026, 12, 21), "Dec 21"},
        {day_of(2026, 12, 1), day_of(2026, 12, 4), "Dec 1|Dec 2|Dec 3|Dec 4"},
        {day_of(2026, 12, 1), day_of(2026, 12, 21), "Dec 7|Dec 14|Dec 21"},
        {day_of(2026, 11, 2), day_of(2027, 1, 20), "Nov 9|Nov 23|Dec 7|Dec 21|Jan 4|Jan 18"},
        {day_of(2026, 1, 15), day_of(2026, 8, 1),
         "Feb 2026|Mar 2026|Apr 2026|May 2026|"
         "Jun 2026|Jul 2026|Aug 2026"},
        {day_of(2025, 2, 10), day_of(2026, 12, 21),
         "Q2 2025|Q3 2025|Q4 2025|Q1 2026|"
         "Q2 2026|Q3 2026|Q4 2026"},
        {day_of(2026, 1, 1), day_of(2027, 6, 30),
         "Q1 2026|Q2 2026|Q3 2026|Q4 2026|Q1 2027|"
         "Q2 2027"},
        {day_of(1996, 12, 21), day_of(2026, 12, 21), "2000|2005|2010|2015|2020|2025"},
        {day_of(2019, 3, 1), day_of(2026, 12, 21), "2020|2021|2022|2023|2024|2025|2026"},
    };
    for (const date_case& c : cases)
        EXPECT_EQ(labels(choose_date_ticks(c.first, c.last, 688)), c.expected)
            << date_text(c.first) << " to " << date_text(c.last);
}

// From one day to a hundred years, on the widest axis and on one that a
// long currency leaves: 1 to 8 ticks inside the span whose labels (counted
// at 0.65 of their 11 units a character) stand apart.
TEST(ChartAxes, EverySpanHasOneToEightTicksApart) {
    int32_t start = day_of(1990, 1, 1);
    for (double units : {688.0, 420.0}) {
        // Every span up to 800 days is tried, where the choice of period changes most often, and
        // every 37th day beyond that to keep the run short.
        for (int32_t span = 0; span <= 100 * 366; span += span < 800 ? 1 : 37) {
            // The shifts move the start within the week, month and quarter, which changes how many
            // period starts a span of the same length contains.
            for (int32_t shift : {0, 3, 17, 190}) {
                int32_t first = start + shift, last = first + span;
                date_ticks t = choose_date_ticks(first, last, units);
                ASSERT_GE(t.days.size(), 1u) << span;
                ASSERT_LE(t.days.size(), 8u) << span;
                // The first label has no neighbour, so the edge starts far to the left of any
                // place it can take.
                double right_edge = -1e9;
                for (int32_t d : t.days) {
                    ASSERT_GE(d, first);
                    ASSERT_LE(d, last);
                    // A span of one day would divide by 0, so its tick is taken to stand in the
                    // middle of the axis.
                    double x = span == 0 ? units / 2 : (d - first) * units / span;
                    // Half the label's width, because the label is centred on its tick: "Dec 21"
                    // takes 6 * 0.65 * 11 / 2 = 21.45 units on each side.
                    double half = date_tick_label(t, d).size() * 0.65 * 11 / 2;
                    ASSERT_GE(x - half, right_edge) << span << " days: " << date_tick_label(t, d);
                    right_edge = x + half;
                }
            }
        }
    }
}

// A change that is not 0 never reads as none.
TEST(ChartTexts, ChangesInPercent) {
    struct change_case {
        double first, last;
        const char* expected;
    };
    // Two decimals are the rule, and more are taken until a digit other than 0 shows: 100 to
    // 100.0001 reads +0.0001%. Six decimals are the limit, and a smaller change is given as a
    // bound, with < for a rise and > for a fall. A first price of 0 has no percentage, so the text
    // is empty.
    const change_case cases[] = {
        {100, 103.2, "+3.20%"},
        {100, 99.59, "-0.41%"},
        {100, 100, "0.00%"},
        {100, 99.5, "-0.50%"},
        {100, 100.0001, "+0.0001%"},
        {100, 99.9999, "-0.0001%"},
        {100, 100.001, "+0.001%"},
        {100, 100.000001, "+0.000001%"},
        {100, 100.0000001, "<+0.000001%"},
        {100, 99.9999999, ">-0.000001%"},
        {40.8125, 40.8125, "0.00%"},
        {1, 51, "+5000.00%"},
        {0, 5, ""},
    };
    for (const change_case& c : cases)
        EXPECT_EQ(change_text(c.first, c.last), c.expected) << c.first << " -> " << c.last;
}

TEST(ChartTexts, PricesAmountsAndXml) {
    EXPECT_EQ(price_text(150.25), "150.25");
    EXPECT_EQ(price_text(150), "150.00");
    EXPECT_EQ(price_text(40.8125), "40.8125");
    EXPECT_EQ(price_text(0.015625), "0.015625");
    EXPECT_EQ(price_text(12.666667), "12.666667");
    EXPECT_EQ(tick_amount_text(1250, 0, "USD"), "$1,250");
    EXPECT_EQ(tick_amount_text(1234567.5, 2, "$"), "$1,234,567.50");
    EXPECT_EQ(tick_amount_text(0.015, 3, "USD"), "$0.015");
    // An amount that rounds to 0 loses its minus sign, as does the percentage further down. Ticks
    // computed in doubles can miss 0 by such an amount.
    EXPECT_EQ(tick_amount_text(-0.0000001, 2, "USD"), "$0.00");
    EXPECT_EQ(tick_amount_text(-1234, 0, "USD"), "-$1,234");
    EXPECT_EQ(tick_amount_text(1234.5, 2, "EUR"), "1,234.50 EUR");
    // amount_text takes the price as text and groups its whole part, so the decimals stay as they
    // were written: 999999999999.50 keeps its last 0.
    EXPECT_EQ(amount_text("1234568.375", "USD"), "$1,234,568.375");
    EXPECT_EQ(amount_text("999999999999.50", "EUR"), "999,999,999,999.50 EUR");
    EXPECT_EQ(amount_text("0.000001", "\xE2\x82\xAC"), "0.000001 \xE2\x82\xAC");
    EXPECT_EQ(amount_text("123.45", "USD"), "$123.45");
    EXPECT_EQ(tick_percent_text(100, 0), "+100%");
    EXPECT_EQ(tick_percent_text(-2.5, 1), "-2.5%");
    EXPECT_EQ(tick_percent_text(-0.0000001, 0), "0%");
    EXPECT_EQ(date_text(day_of(2026, 2, 3)), "2026-02-03");
    EXPECT_EQ(date_text(day_of(999, 12, 31)), "0999-12-31");
    EXPECT_EQ(xml_text("A&B<C>\"D'"), "A&amp;B&lt;C&gt;&quot;D&#39;");
    EXPECT_EQ(xml_text("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
    const std::string fffd = "\xEF\xBF\xBD";
    // The tab is replaced like the other control characters. Every byte that cannot stand gets its
    // own U+FFFD, so the bad sequences of two and three bytes below yield two and three.
    EXPECT_EQ(xml_text(std::string("a\x01\tb\x7F", 5)), "a" + fffd + fffd + "b" + fffd);
    EXPECT_EQ(xml_text("\xC3"), fffd);                        // cut short
    EXPECT_EQ(xml_text("\xC0\xAF"), fffd + fffd);             // overlong
    EXPECT_EQ(xml_text("\xED\xA0\x80"), fffd + fffd + fffd);  // a surrogate
    EXPECT_EQ(xml_text("\xEF\xBF\xBE"), fffd + fffd + fffd);  // U+FFFE
    EXPECT_EQ(xml_text("\xC2\x85"), fffd + fffd);             // a C1 control
    // The length has to be given, because a string built from the bare literal would end before
    // the zero byte and be empty.
    EXPECT_EQ(xml_text(std::string("\0", 1)), fffd);
}

// Every chart made here must be well-formed XML, as xmllint reads it.
bool xml_well_formed(const std::string& svg) {
    harness::scratch dir;
    dir.put("chart.svg", svg);
    std::string command = "xmllint --noout '" + dir.at("chart.svg") + "' 2>&1";
    // Only the exit status counts. If the shell cannot find xmllint the status is not 0 either, so
    // the check fails instead of passing unseen.
    return std::system(command.c_str()) == 0;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Prices that rise on days 2, 4 and 5 of seven.
series_set week() {
    return series_of({{"IBM", 100, 10},
                      {"IBM", 101, 20},
                      {"IBM", 102, 15},
                      {"IBM", 103, 30},
                      {"IBM", 104, 40},
                      {"IBM", 105, 40},
                      {"IBM", 106, 35}});
}

TEST(ChartSvg, StandsAloneAndSaysWhatItShows) {
    series_set set = week();
    // week() has already finished its set, so this adds a series to a finished one and
    // finish_series has to run again. The symbol holds the characters that XML reserves, which
    // must arrive escaped in both the title and the description.
    add_close(set, "A&B <\"Q\">", 100, 1);
    finish_series(set);
    // The count is set by hand, which spares the test from adding more than a hundred symbols.
    set.further_symbols = 3;
    std::string svg = chart_svg(set);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find(" version=\"1.1\" width=\"800\" height=\"552\" viewBox=\"0 0 800 552\""
                       " role=\"img\""),
              std::string::npos);
    EXPECT_NE(svg.find("<title id=\"chart-title\">Closing prices of IBM, A&amp;B &lt;&quot;Q&quot;"
                       "&gt;</title>"),
              std::string::npos);
    // Day 100 is 1970-04-11, and first 10 to last 35 is +250.00%. The highest close, 40, is not
    // the last, so a mix-up of the two would show.
    EXPECT_NE(svg.find("<desc id=\"chart-desc\">IBM: 7 days from 1970-04-11 to 1970-04-17, "
                       "closes from $10.00 to $40.00, first $10.00, last $35.00 (+250.00%). "
                       "A green triangle marks each close above the close of the date before.\n"
                       "A&amp;B &lt;&quot;Q&quot;&gt;: 1 day on 1970-04-11, closes from $1.00 "
                       "to $1.00, first $1.00, last $1.00 (0.00%).\n"
                       "3 more symbols were read and not charted.\n</desc>"),
              std::string::npos);
    // An SVG with any of these could run a script or draw on something outside the file.
    for (const char* outside :
         {"<script", "href", "url(", "@import", "<style", "<image", "<foreignObject", "onload"})
        EXPECT_EQ(svg.find(outside), std::string::npos) << outside;
    EXPECT_EQ(count_of(svg, "<g transform="), 2);
    EXPECT_EQ(svg, chart_svg(set)) << "the same series, other bytes";
    EXPECT_TRUE(xml_well_formed(svg));
}

// The rises as the panel has room for them: marks on a week, the line in
// two colours on a year, green columns on thirty years; never both marks
// and green strokes, and the description says which.
TEST(ChartSvg, RisesAsThePanelHasRoomForThem) {
    struct rise_case {
        int days;
        bool marks, green_strokes;
        const char* said;
    };
    const rise_case cases[] = {
        {7, true, false, "A green triangle marks each close"},
        {100, true, false, "A green triangle marks each close"},
        {261, false, true, "The line is green where a close is above"},
        {30 * 365, false, true, "Each pixel column runs from the low to the high"},
    };
    for (const rise_case& c : cases) {
        series_set set;
        // The wave lies between 10 and 92, so all prices are above 0, and the d % 3 term adds
        // small rises and falls from day to day. The result is rounded to cents.
        for (int32_t d = 0; d < c.days; ++d)
            add_close(set, "S", day_of(1996, 1, 1) + d,
                      std::round((50 + 40 * std::sin(d / 10.0) + d % 3) * 100) / 100);
        finish_series(set);
        std::string svg = chart_svg(set);
        chart_reading::panel p = chart_reading::read(svg).panels[0];
        EXPECT_EQ(!p.marks.empty(), c.marks) << c.days;
        bool green = false;
        for (const auto& line : p.lines)
            green = green || line.kind == "rises";
        EXPECT_EQ(green, c.green_strokes) << c.days;
        EXPECT_NE(chart_reading::read(svg).description.find(c.said), std::string::npos) << c.days;
        size_t vertices = chart_reading::vertices(p).size();
        // A line needs no more than one vertex a day, and no more than a low and a high for each
        // pixel column, so thirty years of days are held by the panel's width and not by their
        // number.
        EXPECT_LE(vertices, std::min<size_t>(static_cast<size_t>(c.days),
                                             2 * static_cast<size_t>(p.right - p.left)))
            << c.days;
        EXPECT_LT(svg.size(), 200000u) << c.days;
        EXPECT_TRUE(xml_well_formed(svg)) << c.days;
    }
}

// CIELAB L* of "#rrggbb".
double lightness(const std::string& hex) {
    double y = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        // The two hex digits of each channel start at 1, 3 and 5, behind the "#".
        double c = std::stoi(hex.substr(1 + 2 * static_cast<size_t>(i), 2), nullptr, 16) / 255.0;
        // The channel values are gamma-encoded sRGB, and the weights apply to linear light, so
        // each one is made linear before it is added.
        c = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        y += weights[i] * c;
    }
    // The cube root gives way to a straight line near black, and the two meet at the threshold.
    // White has y = 1 and comes out as 100, black has y = 0 and comes out as 0.
    double f = y > 216.0 / 24389 ? std::cbrt(y) : (24389.0 / 27 * y + 16) / 116;
    return 116 * f - 16;
}

// The line and its rises differ in lightness, not in hue alone.
TEST(ChartSvg, RisesDifferFromTheLineInLightness) {
    series_set set;
    // 261 days is a length at which the rises are drawn as a second line and not as marks, so
    // there are two colours to compare.
    for (int32_t d = 0; d < 261; ++d)
        add_close(set, "YEAR", d, 50 + 10 * std::sin(d / 7.0));
    finish_series(set);
    chart_reading::panel p = chart_reading::read(chart_svg(set)).panels[0];
    ASSERT_EQ(p.lines.size(), 2u);
    EXPECT_EQ(p.lines[0].kind, "line");
    EXPECT_EQ(p.lines[1].kind, "rises");
    EXPECT_GE(std::fabs(lightness(p.lines[0].colour) - lightness(p.lines[1].colour)), 15)
        << p.lines[0].colour << " and " << p.lines[1].colour;
}

// A currency other than the dollar stands after the number in the ticks,
// the header and the description; the header groups its thousands.
TEST(ChartSvg, PricesInTheirCurrency) {
    series_set set;
    // The currency is set before the first add_close, since the closes added with an empty
    // currency are in the set's.
    set.currency = "EUR";
    add_close(set, "SAP", "", 1, 1234567.5, "1234567.50");
    add_close(set, "SAP", "", 2, 1234568.375, "1234568.375");
    // The same symbol in dollars on a day that the euro series also has must become a second panel
    // and replace nothing.
    add_close(set, "SAP", "USD", 2, 1300000, "1300000.00");
    finish_series(set);
    std::string svg = chart_svg(set);
    chart_reading::chart c = chart_reading::read(svg);
    ASSERT_EQ(c.panels.size(), 2u);
    for (const auto& t : c.panels[0].value_ticks)
        EXPECT_EQ(t.label.substr(t.label.size() - 4), " EUR") << t.label;
    EXPECT_EQ(c.panels[0].value_ticks[0].label, "1,234,567.50 EUR");
    EXPECT_EQ(c.panels[1].value_ticks[0].label.substr(0, 3), "$1,");
    // The rise of 0.875 on 1,234,567.50 is about 0.00007 percent, which shows as 0 up to three
    // decimals and rounds to 0.0001 at four.
    EXPECT_NE(svg.find(">last 1,234,568.375 EUR  +0.0001%</text>"), std::string::npos);
    EXPECT_NE(svg.find(">SAP (EUR)</text>"), std::string::npos);
    EXPECT_NE(svg.find(">SAP (USD)</text>"), std::string::npos);
    EXPECT_NE(c.description.find("SAP (EUR): 2 days from 1970-01-02 to 1970-01-03, closes from "
                                 "1,234,567.50 EUR to 1,234,568.375 EUR, first 1,234,567.50 EUR, "
                                 "last 1,234,568.375 EUR (+0.0001%)."),
              std::string::npos)
        << c.description;
    EXPECT_NE(c.description.find("SAP (USD): 1 day on 1970-01-03, closes from $1,300,000.00"),
              std::string::npos);
}

TEST(ChartSparklines, LinesAsWideAsAsked) {
    // IBM climbs by one a day through eight closes, so each of the eight levels appears once. KO
    // has a single close and the last symbol two equal ones, which gives lines without a range.
    // That symbol's name is the terminal sequence that clears the screen.
    series_set set = series_of({{"IBM", day_of(2026, 12, 1), 1},
                                {"IBM", day_of(2026, 12, 2), 2},
                                {"IBM", day_of(2026, 12, 3), 3},
                                {"IBM", day_of(2026, 12, 4), 4},
                                {"IBM", day_of(2026, 12, 5), 5},
                                {"IBM", day_of(2026, 12, 6), 6},
                                {"IBM", day_of(2026, 12, 7), 7},
                                {"IBM", day_of(2026, 12, 8), 8},
                                {"KO", day_of(2026, 12, 8), 72.125},
                                {"\x1b[2J", day_of(2026, 12, 8), 10},
                                {"\x1b[2J", day_of(2026, 12, 9), 10}});
    // Past the widest field the sparkline takes what the line has left,
    // at least 8 cells; the dates go when they would leave it fewer.  A
    // symbol's control character reaches no terminal.
    const std::string blocks =
        "\xE2\x96\x81\xE2\x96\x82\xE2\x96\x83\xE2\x96\x84"
        "\xE2\x96\x85\xE2\x96\x86\xE2\x96\x87\xE2\x96\x88";
    // A series without a range is drawn at the fourth of the eight levels, which is "-" in the
    // plain characters.
    const std::string middle = "\xE2\x96\x84";
    std::string flat_middle;
    for (int i = 0; i < 8; ++i)
        flat_middle += middle;
    struct line_case {
        int width;
        bool utf8;
        std::string expected;
    };
    // The symbol column takes 5 cells, the dates 23 and the prices with the change 28. At 80 that
    // leaves 24 cells, three for each IBM close. At 41 the dates go and exactly 8 are left. At 20
    // the minimum of 8 still holds, so the lines stay 41 wide and run past the width asked for.
    const line_case cases[] = {
        {80, false,
         "IBM  2026-12-01..2026-12-08 ___,,,...---~~~===***###   $1.00 ->   $8.00 +700.00%\n"
         "KO   2026-12-08..2026-12-08 ------------------------ $72.125 -> $72.125    0.00%\n"
         "?[2J 2026-12-08..2026-12-09 ------------------------  $10.00 ->  $10.00    0.00%\n"},
        {41, true,
         "IBM  " + blocks + "   $1.00 ->   $8.00 +700.00%\n" + "KO   " + flat_middle +
             " $72.125 -> $72.125    0.00%\n" + "?[2J " + flat_middle +
             "  $10.00 ->  $10.00    0.00%\n"},
        {20, false,
         "IBM  _,.-~=*#   $1.00 ->   $8.00 +700.00%\n"
         "KO   -------- $72.125 -> $72.125    0.00%\n"
         "?[2J --------  $10.00 ->  $10.00    0.00%\n"},
    };
    for (const line_case& c : cases)
        EXPECT_EQ(sparkline_lines(set, c.width, c.utf8), c.expected) << c.width;

    // Prices in another currency, grouped, and a change too small for two
    // decimals.
    series_set euros;
    euros.currency = "EUR";
    add_close(euros, "A", "", 1, 100, "100.0000");
    add_close(euros, "A", "", 2, 100.0001, "100.0001");
    add_close(euros, "B", "", 1, 1234.5, "1234.50");
    add_close(euros, "B", "", 2, 1300, "1300.00");
    finish_series(euros);
    // Without dates, 2 cells for the symbol and 38 for the prices leave 20 of the 60, ten for each
    // close. Each line is scaled to its own range, so a rise of 0.0001 fills the height just as
    // one of 65.50 does.
    EXPECT_EQ(sparkline_lines(euros, 60, false),
              "A __________########## 100.0000 EUR -> 100.0001 EUR +0.0001%\n"
              "B __________########## 1,234.50 EUR -> 1,300.00 EUR   +5.31%\n");
}

}  // namespace

// The dates and prices of quote files: every form the files and the
// downloads hold, read into one calendar date and one price text that the
// accounting tools take exactly.
#include <bit>
#include <chrono>
#include <cstring>

#include "reader_internal.h"

namespace {

using std::chrono::year_month_day;

// The accounting tools that read these dates take years 1400 to 9999 (the
// narrowest range among them).
constexpr int first_year = 1400;

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

// A cursor over a text: the reading functions below move it and say
// whether what they looked for stood there.
struct scan {
    const byte* c;
    int length;
    int at;
    bool done() const { return at >= length; }
    byte next() const { return at < length ? c[at] : 0; }
};

// A run of min to max digits, read as a number.
bool digits(scan& s, int min, int max, int& value) {
    int start = s.at;
    value = 0;
    while (s.at < s.length && s.at - start < max && is_digit(s.c[s.at]))
        value = value * 10 + (s.c[s.at++] - '0');
    return s.at - start >= min && !is_digit(s.next());
}

bool accept(scan& s, byte c) {
    if (s.next() != c)
        return false;
    ++s.at;
    return true;
}

bool blanks(scan& s) {
    int start = s.at;
    while (is_blank(s.next()))
        ++s.at;
    return s.at > start;
}

// An English month abbreviation, letter case aside: its number, or 0.
int month_name(scan& s) {
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    if (s.length - s.at < 3)
        return 0;
    const byte* p = s.c + s.at;
    for (int m = 0; m < 12; ++m) {
        if (char_downcase(p[0]) == names[3 * m] && char_downcase(p[1]) == names[3 * m + 1] &&
            char_downcase(p[2]) == names[3 * m + 2]) {
            s.at += 3;
            return m + 1;
        }
    }
    return 0;
}

// A year of four digits, or of two by the POSIX rule: 69 to 99 are
// 1969 to 1999, 00 to 68 are 2000 to 2068.
bool year_digits(scan& s, int& year) {
    int start = s.at;
    if (!digits(s, 2, 4, year) || s.at - start == 3)
        return false;
    if (s.at - start == 2)
        year += year >= 69 ? 1900 : 2000;
    return true;
}

bool make_date(int y, int m, int d, year_month_day& date) {
    if (y < first_year)
        return false;
    date = year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                          std::chrono::day{static_cast<unsigned>(d)}};
    return date.ok();
}

// 2026-12-21, 2026/12/21, 2026.12.21, 20261221.
bool year_first(scan s, year_month_day& date) {
    int y = 0, m = 0, d = 0;
    if (s.length == 8)
        return digits(s, 8, 8, y) && make_date(y / 10000, y / 100 % 100, y % 100, date);
    if (!digits(s, 4, 4, y))
        return false;
    byte separator = s.next();
    return (separator == '-' || separator == '/' || separator == '.') && accept(s, separator) &&
           digits(s, 2, 2, m) && accept(s, separator) && digits(s, 2, 2, d) && s.done() &&
           make_date(y, m, d, date);
}

// 12/21/26, 12/21/2026, 1/5/26.
bool month_first(scan s, year_month_day& date) {
    int y = 0, m = 0, d = 0;
    return digits(s, 1, 2, m) && accept(s, '/') && digits(s, 1, 2, d) && accept(s, '/') &&
           year_digits(s, y) && s.done() && make_date(y, m, d, date);
}

// 21-Dec-26, 21-Dec-2026.
bool day_first(scan s, year_month_day& date) {
    int y = 0, m = 0, d = 0;
    return digits(s, 1, 2, d) && accept(s, '-') && (m = month_name(s)) != 0 && accept(s, '-') &&
           year_digits(s, y) && s.done() && make_date(y, m, d, date);
}

// Dec 21 2026, Dec 21, 2026.
bool month_name_first(scan s, year_month_day& date) {
    int y = 0, m = 0, d = 0;
    if ((m = month_name(s)) == 0 || !blanks(s) || !digits(s, 1, 2, d))
        return false;
    accept(s, ',');
    return blanks(s) && digits(s, 4, 4, y) && s.done() && make_date(y, m, d, date);
}

constexpr uint64_t powers_of_ten[] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000,
                                      10000000000000000,
                                      100000000000000000,
                                      1000000000000000000,
                                      10000000000000000000u};

// The decimal digits of value, at least count of them, put at out; their
// number.  Most values fit 32 bits, whose divisions are the quicker.
int put_number(uint64_t value, int count, byte* out) {
    int n = 1;
    while (n < 20 && value >= powers_of_ten[n])
        ++n;
    n = n < count ? count : n;
    int i = n;
    for (; value > UINT32_MAX; value /= 10)
        out[--i] = static_cast<byte>('0' + value % 10);
    for (auto rest = static_cast<uint32_t>(value); i > 0; rest /= 10)
        out[--i] = static_cast<byte>('0' + rest % 10);
    return n;
}

// A date of one of the forms above, alone.
bool date_alone(scan s, year_month_day& date) {
    if (s.done())
        return false;
    if (!is_digit(s.c[0]))
        return month_name_first(s, date);
    return year_first(s, date) || month_first(s, date) || day_first(s, date);
}

bool letter_is(byte c, byte lower) { return char_downcase(c) == lower; }

// Two digits that make a number up to max, whatever follows them.
bool two_digits(scan& s, int max) {
    if (s.length - s.at < 2 || !is_digit(s.c[s.at]) || !is_digit(s.c[s.at + 1]))
        return false;
    int value = (s.c[s.at] - '0') * 10 + (s.c[s.at + 1] - '0');
    s.at += 2;
    return value <= max;
}

// A zone after a time: Z, three or four capitals (UTC, EST, CEST), or an
// offset +HH, +HHMM, +HH:MM (or with -).
bool zone(scan& s) {
    if (accept(s, 'Z'))
        return true;
    if (accept(s, '+') || accept(s, '-')) {
        if (!two_digits(s, 23))
            return false;
        bool colon = accept(s, ':');
        if (is_digit(s.next()) || colon)
            return two_digits(s, 59);
        return true;
    }
    int start = s.at;
    while (s.next() >= 'A' && s.next() <= 'Z')
        ++s.at;
    return s.at - start >= 3 && s.at - start <= 4;
}

// The time of day after a date, which is dropped: H:MM or H:MM:SS (seconds
// with decimals too), or HHMMSS after a date of eight digits; then AM or
// PM and a zone, each if any, blanks before them or not.
bool time_of_day(scan s, bool compact) {
    int hour = 0, minute = 0;
    if (compact && s.length - s.at >= 4 && is_digit(s.c[s.at + 2])) {
        if (!two_digits(s, 23) || !two_digits(s, 59) || (is_digit(s.next()) && !two_digits(s, 60)))
            return false;
    } else {
        if (!digits(s, 1, 2, hour) || hour > 23 || !accept(s, ':') || !digits(s, 2, 2, minute) ||
            minute > 59)
            return false;
        if (accept(s, ':')) {
            if (!two_digits(s, 60))
                return false;
            if (accept(s, '.') && !digits(s, 1, 9, minute))
                return false;
        }
        blanks(s);
        if (s.length - s.at >= 2 && (letter_is(s.next(), 'a') || letter_is(s.next(), 'p')) &&
            letter_is(s.c[s.at + 1], 'm')) {
            if (hour < 1 || hour > 12)
                return false;
            s.at += 2;
        }
    }
    blanks(s);
    return s.done() || (zone(s) && s.done());
}

// A date followed by a time (after blanks, or a T between digits as ISO
// 8601 writes it): the date alone counts.
bool date_with_time(text_view text, year_month_day& date) {
    for (int i = 1; i + 1 < text.length; ++i) {
        byte c = text.chars[i];
        bool iso = c == 'T' && is_digit(text.chars[i - 1]) && is_digit(text.chars[i + 1]);
        if (!iso && (!is_blank(c) || is_blank(text.chars[i - 1])))
            continue;
        scan time{text.chars, text.length, i + 1};
        blanks(time);
        scan day{text.chars, i, 0};
        if (time_of_day(time, i == 8) && date_alone(day, date))
            return true;
    }
    return false;
}

}  // namespace

bool read_quote_date(text_view text, year_month_day& date) {
    text = trimmed(text);
    return date_alone(scan{text.chars, text.length, 0}, date) || date_with_time(text, date);
}

void date_to_text(year_month_day date, bstring<10>& text) {
    byte* out = text.at + 1;
    put_number(static_cast<uint64_t>(static_cast<int>(date.year())), 4, out);
    out[4] = '-';
    put_number(static_cast<unsigned>(date.month()), 2, out + 5);
    out[7] = '-';
    put_number(static_cast<unsigned>(date.day()), 2, out + 8);
    text.at[0] = 10;
}

// ---------------------------------------------------------------------------
// Prices

namespace {

constexpr int part_digits_limit = 9;                 // of a numerator or a denominator
constexpr uint64_t whole_bound = 1'000'000'000'000;  // 10^price_whole_limit
constexpr int rounded_decimals = 6;

// A run of digits: where it stands and how many digits it has without its
// leading zeros.
struct digit_run {
    const byte* start;
    int length;
    int significant;
};

digit_run read_digits(scan& s) {
    digit_run run{s.c + s.at, 0, 0};
    while (is_digit(s.next()))
        ++s.at;
    run.length = static_cast<int>(s.c + s.at - run.start);
    int zeros = 0;
    while (zeros < run.length && run.start[zeros] == '0')
        ++zeros;
    run.significant = run.length - zeros;
    return run;
}

uint64_t run_value(const byte* p, int length) {
    uint64_t v = 0;
    for (int i = 0; i < length; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// The digits of whole dollars without their commas and leading zeros: the
// first price_whole_limit + 1 are kept (more are too many anyway), all are
// counted.
struct whole_digits {
    byte at[price_whole_limit + 1];
    int length;
};

void add_digits(whole_digits& whole, const digit_run& run) {
    for (int i = 0; i < run.length; ++i) {
        if (whole.length == 0 && run.start[i] == '0')
            continue;
        if (whole.length <= price_whole_limit)
            whole.at[whole.length] = run.start[i];
        ++whole.length;
    }
}

// Whole dollars, with thousands commas (1,234,567) or without.  False when
// the commas stand wrong.
bool read_whole(scan& s, whole_digits& whole, bool& grouped) {
    whole.length = 0;
    grouped = false;
    digit_run first = read_digits(s);
    add_digits(whole, first);
    while (s.next() == ',') {
        if (first.length == 0 || first.length > 3)
            return false;
        grouped = true;
        ++s.at;
        digit_run group = read_digits(s);
        if (group.length != 3)
            return false;
        add_digits(whole, group);
    }
    return true;
}

// How the decimals of an exact fraction are made: r * scale has them, count
// of them (10^count = denominator * scale).  False when the denominator has
// a prime factor other than 2 and 5.
bool exact_scale(uint64_t denominator, uint64_t& scale, int& count) {
    int twos = std::countr_zero(denominator);
    uint64_t rest = denominator >> twos;
    int fives = 0;
    while (rest % 5 == 0) {
        rest /= 5;
        ++fives;
    }
    if (rest != 1)
        return false;
    count = twos > fives ? twos : fives;
    scale = 1;
    for (int i = twos; i < count; ++i)
        scale *= 2;
    for (int i = fives; i < count; ++i)
        scale *= 5;
    return true;
}

uint64_t gcd(uint64_t a, uint64_t b) {
    while (b != 0) {
        uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The digits of numerator / denominator (numerator below the denominator,
// which has only the prime factors 2 and 5), count of them, put at out.
// Past 19 digits the product no longer fits 64 bits: digit by digit then.
void put_exact_decimals(uint64_t numerator, uint64_t denominator, uint64_t scale, int count,
                        byte* out) {
    if (count <= 19) {
        put_number(numerator * scale, count, out);
        return;
    }
    uint64_t rest = numerator;
    for (int i = 0; i < count; ++i) {
        rest *= 10;
        out[i] = static_cast<byte>('0' + rest / denominator);
        rest %= denominator;
    }
}

// Writes the whole dollars and the decimals (at least two: 150 is 150.00).
void put_price(uint64_t whole, const byte* decimals, int count, bstring<price_text_limit>& text,
               double& value) {
    int valued = count < valued_decimals ? count : valued_decimals;
    value = price_value(whole, run_value(decimals, valued), valued);
    byte* out = text.at + 1;
    int n = put_number(whole, 1, out);
    out[n++] = '.';
    if (count > 0)
        std::memcpy(out + n, decimals, static_cast<size_t>(count));
    n += count;
    for (; count < 2; ++count)
        out[n++] = '0';
    text.at[0] = static_cast<byte>(n);
}

// Whole dollars and numerator / denominator, written exactly when the
// fraction's decimals end, else rounded to 6 decimals, half away from zero.
quote_fault put_fraction(uint64_t whole, uint64_t numerator, uint64_t denominator,
                         bstring<price_text_limit>& text, double& value) {
    if (denominator == 0)
        return quote_fault::zero_denominator;
    whole += numerator / denominator;
    uint64_t rest = numerator % denominator;
    byte decimals[price_decimals_limit];
    int count = 0;
    uint64_t scale = 0;
    if (rest != 0) {
        // 3/6 is 1/2: a fraction that is not in lowest terms may still end.
        bool exact = exact_scale(denominator, scale, count);
        uint64_t common = exact ? 1 : gcd(rest, denominator);
        if (common != 1 && exact_scale(denominator / common, scale, count)) {
            exact = true;
            rest /= common;
            denominator /= common;
        }
        if (exact) {
            put_exact_decimals(rest, denominator, scale, count, decimals);
            while (count > 2 && decimals[count - 1] == '0')
                --count;
        } else {
            uint64_t tenths_of_last = rest * 10'000'000 / denominator;  // 7 decimals
            uint64_t rounded = (tenths_of_last + 5) / 10;
            if (rounded == 1'000'000) {
                ++whole;
                rounded = 0;
            }
            count = put_number(rounded, rounded_decimals, decimals);
        }
    }
    if (whole >= whole_bound)
        return quote_fault::long_price;
    put_price(whole, decimals, count, text, value);
    return quote_fault::none;
}

// A numerator or a denominator: digits, at most part_digits_limit of them
// without leading zeros.
bool fraction_part(scan& s, uint64_t& value) {
    digit_run run = read_digits(s);
    if (run.length == 0 || run.significant > part_digits_limit)
        return false;
    value = run_value(run.start, run.length);
    return true;
}

// The price after its sign and dollar sign.
quote_fault read_unsigned_price(scan& s, bstring<price_text_limit>& text, double& value) {
    whole_digits digits{};
    bool grouped = false;
    int start = s.at;
    if (!read_whole(s, digits, grouped))
        return quote_fault::bad_price;
    bool has_whole = s.at > start;
    bool too_long = digits.length > price_whole_limit;
    uint64_t whole = run_value(digits.at, too_long ? price_whole_limit : digits.length);
    if (s.done()) {
        if (!has_whole)
            return quote_fault::bad_price;
        if (too_long)
            return quote_fault::long_price;
        put_price(whole, nullptr, 0, text, value);
        return quote_fault::none;
    }
    if (accept(s, '.')) {
        digit_run decimals = read_digits(s);
        if (!s.done() || (!has_whole && decimals.length == 0))
            return quote_fault::bad_price;
        if (too_long || decimals.length > price_decimals_limit)
            return quote_fault::long_price;
        put_price(whole, decimals.start, decimals.length, text, value);
        return quote_fault::none;
    }
    uint64_t numerator = 0, denominator = 0;
    if (has_whole && !grouped && s.next() == '/') {
        // 13/16: the digits read were the numerator.
        s.at = start;
        whole = 0;
    } else if (!has_whole || !blanks(s)) {
        return quote_fault::bad_price;
    }
    if (!fraction_part(s, numerator) || !accept(s, '/') || !fraction_part(s, denominator) ||
        !s.done())
        return quote_fault::bad_price;
    if (too_long)
        return quote_fault::long_price;
    return put_fraction(whole, numerator, denominator, text, value);
}

// A price of zero, which no accounting tool takes as one (ledger passes it
// over): the digits of its text are all 0.
bool is_zero(const bstring<price_text_limit>& text) {
    for (int i = 1; i <= text.at[0]; ++i)
        if (text.at[i] != '0' && text.at[i] != '.')
            return false;
    return true;
}

}  // namespace

namespace {

bool digit_at(text_view s, int i) { return i < s.length && is_digit(s.chars[i]); }

// The digits of s from i on: how many.
int digits_from(text_view s, int i) {
    int n = 0;
    while (digit_at(s, i + n))
        ++n;
    return n;
}

// A price whose comma is a decimal comma, points as thousands marks
// (1.234,50, 150,25), written with a point at out: its length, or -1 when
// the points do not part groups of three.
int with_decimal_point(text_view s, int comma, byte* out) {
    int n = 0, group = -1;  // digits since the last point; -1 before the first
    for (int i = 0; i < comma; ++i) {
        byte c = s.chars[i];
        if (c == '.') {
            if (group == 0 || (group > 0 && group != 3) || n == 0 || !is_digit(s.chars[i - 1]))
                return -1;
            group = 0;
            continue;
        }
        if (group >= 0 && is_digit(c))
            ++group;
        out[n++] = c;
    }
    if (group >= 0 && group != 3)
        return -1;
    out[n++] = '.';
    for (int i = comma + 1; i < s.length; ++i)
        out[n++] = s.chars[i];
    return n;
}

}  // namespace

quote_fault read_quote_price(text_view field, bstring<price_text_limit>& text, double& value,
                             decimal_mark mark) {
    field = trimmed(field);
    if (mark == decimal_mark::point_or_comma) {
        // A comma followed by three digits and then a point or a further
        // group marks thousands; followed by other than three digits it is
        // the decimal comma; a lone comma followed by three digits tells
        // neither.
        int comma = char_index(field, ',');
        if (comma >= 0) {
            int after = digits_from(field, comma + 1);
            bool last = comma + 1 + after == field.length;
            if (after == 3 && last && char_index(field, '.') < 0)
                return quote_fault::ambiguous_comma;
            if (after != 3 &&
                char_index(text_view(field.chars + comma + 1, field.length - comma - 1), ',') < 0) {
                byte room[256];
                int n = field.length < 255 ? with_decimal_point(field, comma, room) : -1;
                if (n < 0)
                    return quote_fault::bad_price;
                return read_quote_price(text_view(room, n), text, value, decimal_mark::point);
            }
        }
    }
    if (field.length == 0 || equal_any_case(field, "n/a") || equal_any_case(field, "null"))
        return quote_fault::no_price;
    scan s{field.chars, field.length, 0};
    bool negative = accept(s, '-');
    if (accept(s, '$')) {
        blanks(s);
        negative = accept(s, '-') || negative;
    }
    quote_fault fault = read_unsigned_price(s, text, value);
    if (fault == quote_fault::none && negative)
        return quote_fault::negative_price;
    if (fault == quote_fault::none && is_zero(text))
        return quote_fault::zero_price;
    return fault;
}

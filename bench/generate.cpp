// bench_generate: writes the inputs that bench/run times the tools on, from a
// fixed seed, so that every run with the same size gets the same bytes.
//
//   bench_generate DIR MEGABYTES
//
// Files written into DIR (every line ended CR LF unless said otherwise):
//   QUOTES.TXT    quote listing, day after day of every stock in name order:
//                 "IBM","12/21/26","123 3/8","+1/4","18250"
//   DECIMAL.TXT   decimal price listing as the fraction converter writes it,
//                 the lines of one stock together, day after day
//   HOLD.TXT      holdings with values in columns 28-33 and 39-44
//   PORTFOLIO.TXT 10 000 holdings of the listing's stocks, their value
//                 columns blank
//   PORTFOLIO.EXP the same with each value at the close of the listing's
//                 last whole day (the summary's last_whole_day)
//   TICKERS       a long ticker list, one name per line
//   RORORUDA      the portfolio's ticker list: a quarter of the stocks
//   RORORUDA.LST  the control list made from RORORUDA, as the list converter
//                 makes it (at most 50 lines)
//   NAMES.TXT     the portfolio's names between double quotes, one a line,
//                 ended LF alone (for awk and grep)
//   LINECUT.ANS   the two answers for the line remover
//   PRICES.journal  a price history as pricedb -u keeps it (LF line ends):
//                 500 symbols, day after day, P 2019-01-01 ABC 12.34 USD,
//                 a million prices at 200 MB (in proportion at other sizes)
//   DAY.csv       the next day's prices of those symbols, symbol,date,price
// The four large files hold about MEGABYTES million bytes each.  A summary
// of what was written goes to the standard output as "key value" lines.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace {

constexpr int stock_count = 10000;
constexpr int portfolio_target = 2500;
constexpr int control_lines_max = 50;
constexpr int control_line_limit = 245;  // a control line is closed past this
constexpr int name_room = 9;

// ---------------------------------------------------------------------------
// Output: one buffer passed on in large writes.

constexpr int out_size = 1 << 20;

struct out_file {
    int fd;
    int fill;
    uint64_t written;
    char buffer[out_size];
};

out_file out;

[[noreturn]] void die(const char* what, const char* name) {
    std::fprintf(stderr, "bench_generate: %s %s: %s\n", what, name, std::strerror(errno));
    std::exit(2);
}

const char* out_dir;
char out_name[4096];

void out_open(const char* name) {
    std::snprintf(out_name, sizeof out_name, "%s/%s", out_dir, name);
    out.fd = open(out_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out.fd < 0)
        die("cannot create", out_name);
    out.fill = 0;
    out.written = 0;
}

void out_flush() {
    auto n = static_cast<size_t>(out.fill);
    if (write_all(out.fd, reinterpret_cast<const byte*>(out.buffer), n) != n)
        die("cannot write", out_name);
    out.written += static_cast<uint64_t>(out.fill);
    out.fill = 0;
}

void out_close() {
    out_flush();
    if (close(out.fd) != 0)
        die("cannot close", out_name);
}

uint64_t out_bytes() { return out.written + static_cast<uint64_t>(out.fill); }

// Room for one more line of any kind written here.
void out_room() {
    if (out.fill > out_size - 512)
        out_flush();
}

void put_char(char c) { out.buffer[out.fill++] = c; }

void put_text(const char* s) {
    while (*s != '\0')
        out.buffer[out.fill++] = *s++;
}

void put_blanks(int n) {
    for (int i = 0; i < n; ++i)
        put_char(' ');
}

int digit_count(uint64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// The decimal digits of v, blanks in front up to width.
void put_number(uint64_t v, int width) {
    int n = digit_count(v);
    put_blanks(width - n);
    int end = out.fill + n;
    for (int i = end - 1; i >= out.fill; --i) {
        out.buffer[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.fill = end;
}

void put_line_end() {
    put_char('\r');
    put_char('\n');
}

// ---------------------------------------------------------------------------
// Numbers drawn from a 64-bit linear congruential generator.

uint64_t rng_state = 19261221;

uint32_t below(uint32_t n) {
    rng_state = rng_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(((rng_state >> 33) * n) >> 31);
}

uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }

struct weight {
    int value;
    int weight;
};

template <int N>
int weighted(const weight (&pairs)[N]) {
    int total = 0;
    for (const weight& p : pairs)
        total += p.weight;
    int pick = static_cast<int>(below(static_cast<uint32_t>(total)));
    for (const weight& p : pairs) {
        if (pick < p.weight)
            return p.value;
        pick -= p.weight;
    }
    return pairs[N - 1].value;
}

// ---------------------------------------------------------------------------
// Stock names: made-up symbols of 1 to 5 letters that look like tickers.

constexpr weight letter_weights[] = {
    {'A', 9}, {'B', 4}, {'C', 6}, {'D', 4}, {'E', 8}, {'F', 3}, {'G', 3}, {'H', 3}, {'I', 6},
    {'J', 1}, {'K', 2}, {'L', 5}, {'M', 5}, {'N', 6}, {'O', 6}, {'P', 4}, {'Q', 1}, {'R', 6},
    {'S', 7}, {'T', 6}, {'U', 3}, {'V', 2}, {'W', 2}, {'X', 1}, {'Y', 2}, {'Z', 1},
};
constexpr weight name_lengths[] = {{1, 1}, {2, 6}, {3, 44}, {4, 42}, {5, 7}};

char names[stock_count][name_room];
bool in_portfolio[stock_count];

constexpr uint32_t name_slots = 1 << 15;  // over three times the names
int name_slot[name_slots];                 // index + 1 of a name, 0 when empty

uint32_t name_hash(const char* s) {
    uint32_t h = 2166136261u;
    for (; *s != '\0'; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}

// Enters the name of stock index into the set; false when it is there already.
bool add_name(int index) {
    const char* s = names[index];
    for (uint32_t i = name_hash(s) & (name_slots - 1);; i = (i + 1) & (name_slots - 1)) {
        if (name_slot[i] == 0) {
            name_slot[i] = index + 1;
            return true;
        }
        if (std::strcmp(names[name_slot[i] - 1], s) == 0)
            return false;
    }
}

// A made-up symbol; one letter three times running looks like noise.
void make_name(char* s, int length) {
    for (;;) {
        bool noise = false;
        for (int i = 0; i < length; ++i) {
            s[i] = static_cast<char>(weighted(letter_weights));
            noise = noise || (i >= 2 && s[i] == s[i - 1] && s[i] == s[i - 2]);
        }
        s[length] = '\0';
        if (!noise)
            return;
    }
}

int compare_names(const void* a, const void* b) {
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

void make_names() {
    int count = 0;
    while (count < stock_count) {
        make_name(names[count], weighted(name_lengths));
        if (add_name(count))
            ++count;
    }
    std::qsort(names, stock_count, name_room, compare_names);
}

// ---------------------------------------------------------------------------
// Trading days from 1 January 1990, a Monday.

struct date {
    int year, month, day, weekday;  // weekday 0 is Monday
};

date today = {1990, 1, 1, 0};

int month_length(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

void next_day(date& d) {
    d.weekday = (d.weekday + 1) % 7;
    if (++d.day <= month_length(d.year, d.month))
        return;
    d.day = 1;
    if (++d.month <= 12)
        return;
    d.month = 1;
    ++d.year;
}

void next_trading_day(date& d) {
    do
        next_day(d);
    while (d.weekday >= 5);
}

void put_two_digits(int v) {
    put_char(static_cast<char>('0' + v / 10 % 10));
    put_char(static_cast<char>('0' + v % 10));
}

// mm/dd/yy
void put_date(const date& d) {
    put_two_digits(d.month);
    put_char('/');
    put_two_digits(d.day);
    put_char('/');
    put_two_digits(d.year % 100);
}

date random_date() {
    date d = {static_cast<int>(between(1985, 2025)), static_cast<int>(between(1, 12)), 1, 0};
    d.day = static_cast<int>(between(1, static_cast<uint32_t>(month_length(d.year, d.month))));
    return d;
}

// ---------------------------------------------------------------------------
// Prices, in 32nds of a dollar.

// A reduced fraction with this denominator, in 32nds.
uint32_t fraction_part(uint32_t denominator) {
    uint32_t numerator = 2 * below(denominator / 2) + 1;
    return numerator * (32 / denominator);
}

// Mostly below 100 dollars, a good share above, a few below one dollar.
uint32_t random_price() {
    static constexpr weight bands[] = {{0, 3}, {1, 42}, {2, 33}, {3, 22}};
    static constexpr weight penny_denominators[] = {{2, 1}, {4, 2}, {8, 4}, {16, 2}, {32, 1}};
    static constexpr weight denominators[] = {{1, 20}, {2, 15}, {4, 25},
                                              {8, 30}, {16, 8}, {32, 2}};
    int band = weighted(bands);
    if (band == 0)
        return fraction_part(static_cast<uint32_t>(weighted(penny_denominators)));
    uint32_t whole = band == 1 ? between(1, 19) : band == 2 ? between(20, 99) : between(100, 480);
    uint32_t denominator = static_cast<uint32_t>(weighted(denominators));
    return whole * 32 + (denominator > 1 ? fraction_part(denominator) : 0);
}

// 123 3/8, 7, 3/8
void put_fraction(uint32_t price) {
    uint32_t whole = price / 32, numerator = price % 32, denominator = 32;
    if (numerator == 0) {
        put_number(whole, 0);
        return;
    }
    while (numerator % 2 == 0) {
        numerator /= 2;
        denominator /= 2;
    }
    if (whole != 0) {
        put_number(whole, 0);
        put_char(' ');
    }
    put_number(numerator, 0);
    put_char('/');
    put_number(denominator, 0);
}

// 0, +1/4, -1 1/8
void put_change(int32_t change) {
    if (change == 0) {
        put_char('0');
        return;
    }
    put_char(change > 0 ? '+' : '-');
    put_fraction(static_cast<uint32_t>(change > 0 ? change : -change));
}

// The next day's price change; the price stays above 0.
int32_t random_change(uint32_t price) {
    static constexpr weight steps[] = {{-3, 2}, {-2, 4}, {-1, 8}, {0, 6},
                                       {1, 8},  {2, 4},  {3, 2}};
    int32_t change = 4 * weighted(steps);
    return static_cast<int32_t>(price) + change > 0 ? change : 0;
}

// Shares traded: mostly thousands, now and then a million.
uint32_t random_volume() {
    static constexpr weight ranges[] = {{0, 3}, {1, 6}, {2, 1}};
    int range = weighted(ranges);
    uint32_t v = range == 0 ? between(1, 99) : range == 1 ? between(100, 9999) : between(10000, 99999);
    return v * 10;
}

// The price in hundredths, as the fraction converter computes it.
uint32_t hundredths(uint32_t price) { return price / 32 * 100 + price % 32 * 100 / 32; }

void put_quoted_name(int stock) {
    put_char('"');
    put_text(names[stock]);
    put_char('"');
}

// ---------------------------------------------------------------------------
// The files.

uint64_t size_bytes;
uint32_t prices[stock_count];
uint64_t quote_lines, picked_lines, decimal_lines, holding_lines, ticker_lines;
// The listing's last day on which every stock is quoted, and the closes then.
date last_whole_day;
uint32_t whole_day_prices[stock_count];
int portfolio_names, control_lines;

void write_quotes() {
    out_open("QUOTES.TXT");
    for (uint32_t& p : prices)
        p = random_price();
    date day = today;
    while (out_bytes() < size_bytes) {
        next_trading_day(day);
        int s = 0;
        for (; s < stock_count && out_bytes() < size_bytes; ++s) {
            int32_t change = random_change(prices[s]);
            prices[s] = static_cast<uint32_t>(static_cast<int32_t>(prices[s]) + change);
            out_room();
            put_quoted_name(s);
            put_text(",\"");
            put_date(day);
            put_text("\",\"");
            put_fraction(prices[s]);
            put_text("\",\"");
            put_change(change);
            put_text("\",\"");
            put_number(random_volume(), 0);
            put_char('"');
            put_line_end();
            ++quote_lines;
            picked_lines += in_portfolio[s];
        }
        if (s == stock_count) {
            last_whole_day = day;
            std::memcpy(whole_day_prices, prices, sizeof prices);
        }
    }
    out_close();
}

void write_decimal() {
    static constexpr weight steps[] = {{-12, 2}, {-8, 4}, {-4, 6}, {-2, 2}, {0, 4},
                                       {2, 2},   {4, 6},  {8, 4},  {12, 2}};
    out_open("DECIMAL.TXT");
    const uint64_t days = size_bytes / (37 * stock_count) + 1;
    for (int s = 0; out_bytes() < size_bytes; s = (s + 1) % stock_count) {
        uint32_t price = random_price();
        while (price < 20 * 32)
            price = random_price();
        for (uint64_t d = 0; d < days && out_bytes() < size_bytes; ++d) {
            price = static_cast<uint32_t>(static_cast<int32_t>(price) + weighted(steps));
            out_room();
            int start = out.fill;
            put_quoted_name(s);
            put_blanks(20 - (out.fill - start) + 11);
            put_number(hundredths(price), 4);
            put_line_end();
            ++decimal_lines;
        }
    }
    out_close();
}

void put_holding(const char* name, uint32_t shares, const date& bought, uint32_t cost,
                 uint32_t value) {
    out_room();
    put_text(name);
    put_blanks(7 - static_cast<int>(std::strlen(name)));
    put_number(shares, 7);
    put_blanks(2);
    put_date(bought);
    put_blanks(3);
    put_number(cost, 6);
    put_blanks(5);
    put_number(value, 6);
    put_line_end();
    ++holding_lines;
}

// The totaller divides by the smaller total: neither may end as 0 when the
// totals differ (they wrap at 32 bits).
bool totals_divide(uint32_t cost_total, uint32_t value_total) {
    int32_t first = static_cast<int32_t>(cost_total), second = static_cast<int32_t>(value_total);
    return !((second > first && first == 0) || (second < first && second == 0));
}

void write_holdings() {
    out_open("HOLD.TXT");
    put_text("HOLDINGS AT CLOSE 12/21/26");
    put_line_end();
    put_text("Stock   Shares  Bought       Cost      Value");
    put_line_end();
    uint32_t cost_total = 0, value_total = 0;
    while (out_bytes() < size_bytes) {
        int s = static_cast<int>(below(stock_count));
        uint32_t shares = between(1, 50) * 10;
        uint64_t value = (shares * static_cast<uint64_t>(prices[s]) + 16) / 32;
        value = value < 1 ? 1 : value > 999999 ? 999999 : value;
        uint64_t cost = value * between(700, 1120) / 1000;
        cost = cost < 1 ? 1 : cost > 999999 ? 999999 : cost;
        put_holding(names[s], shares, random_date(), static_cast<uint32_t>(cost),
                    static_cast<uint32_t>(value));
        cost_total += static_cast<uint32_t>(cost);
        value_total += static_cast<uint32_t>(value);
    }
    for (; !totals_divide(cost_total, value_total); ++cost_total, ++value_total)
        put_holding(names[0], 10, today, 1, 1);
    out_close();
}

// A holding for revalue: the value columns blank, or the value.
void put_portfolio_line(const char* name, uint32_t shares, const date& bought, uint32_t cost,
                        const uint32_t* value) {
    out_room();
    put_text(name);
    put_char(' ');
    put_number(shares, 0);
    put_char(' ');
    put_date(bought);
    put_blanks(27 - 1 - digit_count(shares) - 1 - 8 - static_cast<int>(std::strlen(name)));
    put_number(cost, 6);
    put_blanks(5);
    if (value != nullptr)
        put_number(*value, 6);
    else
        put_blanks(6);
    put_line_end();
}

// The holdings twice, as revalue is given them and as it leaves them: each
// value is the shares times the last close, rounded half away from zero.
void write_portfolio() {
    constexpr int holdings = 10000;
    uint64_t seed = rng_state;
    for (const char* name : {"PORTFOLIO.TXT", "PORTFOLIO.EXP"}) {
        bool valued = name[10] == 'E';
        rng_state = seed;
        out_open(name);
        put_text("Stock  Shares  Bought         Cost      Value");
        put_line_end();
        for (int i = 0; i < holdings; ++i) {
            int s = static_cast<int>(below(stock_count));
            uint32_t shares = between(1, 50) * 10;
            uint64_t price = whole_day_prices[s];
            uint64_t value = (shares * price * 2 + 32) / 64;
            if (value > 999999)
                shares = 1, value = (price * 2 + 32) / 64;
            uint32_t cost = static_cast<uint32_t>(value * between(700, 1120) / 1000 + 1);
            uint32_t written = static_cast<uint32_t>(value);
            put_portfolio_line(names[s], shares, random_date(), cost, valued ? &written : nullptr);
        }
        out_close();
    }
    rng_state = seed;  // the files after these stay as they were without them
}

void write_tickers() {
    out_open("TICKERS");
    char longer[name_room];
    while (out_bytes() < size_bytes) {
        out_room();
        uint32_t kind = below(50);
        if (kind == 0) {
            make_name(longer, static_cast<int>(between(7, 8)));
            put_text(longer);
        } else if (kind < 3) {
            put_quoted_name(static_cast<int>(below(stock_count)));
        } else {
            put_text(names[below(stock_count)]);
        }
        put_line_end();
        ++ticker_lines;
    }
    out_close();
}

// The portfolio: stocks in random order, as many as fit into the control
// list's 50 lines up to the target.  The control list is built the way the
// list converter builds it: each name adds a double quote and the name, a
// line is closed by the name that takes it past 245 characters, and the last
// line, always written, closes with one more double quote.
char control[control_lines_max][256];
int control_length[control_lines_max];

void choose_portfolio() {
    int order[stock_count];
    for (int i = 0; i < stock_count; ++i)
        order[i] = i;
    for (int i = stock_count - 1; i > 0; --i) {
        int j = static_cast<int>(below(static_cast<uint32_t>(i + 1)));
        int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    out_open("RORORUDA");
    int line = 0;
    for (int i = 0; i < stock_count && portfolio_names < portfolio_target; ++i) {
        const char* name = names[order[i]];
        int piece = 1 + static_cast<int>(std::strlen(name));
        bool closes = control_length[line] + piece > control_line_limit;
        if (closes && line == control_lines_max - 1)
            break;
        in_portfolio[order[i]] = true;
        ++portfolio_names;
        bool quoted = below(25) == 0;
        if (quoted)
            put_char('"');
        put_text(name);
        if (quoted)
            put_char('"');
        put_line_end();
        char* at = control[line] + control_length[line];
        *at = '"';
        std::memcpy(at + 1, name, std::strlen(name));
        control_length[line] += piece;
        if (closes)
            ++line;
    }
    out_close();
    control_lines = line + 1;

    out_open("RORORUDA.LST");
    for (int i = 0; i < control_lines; ++i) {
        std::memcpy(out.buffer + out.fill, control[i], static_cast<size_t>(control_length[i]));
        out.fill += control_length[i];
        put_char('"');
        put_line_end();
    }
    out_close();

    out_open("NAMES.TXT");
    for (int i = 0; i < stock_count; ++i)
        if (in_portfolio[order[i]]) {
            put_quoted_name(order[i]);
            put_char('\n');
            out_room();
        }
    out_close();
}

void write_linecut_answers() {
    out_open("LINECUT.ANS");
    put_text("LINES.TXT");
    put_line_end();
    put_char('"');
    for (const char* c = names[stock_count / 2]; *c != '\0'; ++c)
        put_char(static_cast<char>(*c - 'A' + 'a'));
    put_char('"');
    put_line_end();
    out_close();
}

}  // namespace

// ---------------------------------------------------------------------------
// The price history of pricedb -u, and a day to add to it.

constexpr int history_symbols = 500;
constexpr uint64_t history_days_at_200_mb = 2000;  // about eight years
uint64_t price_lines;

void put_iso_date(const date& d) {
    put_number(static_cast<uint64_t>(d.year), 4);
    put_char('-');
    put_two_digits(d.month);
    put_char('-');
    put_two_digits(d.day);
}

void put_cents(uint32_t cents) {
    put_number(cents / 100, 0);
    put_char('.');
    put_two_digits(static_cast<int>(cents % 100));
}

void write_price_history() {
    // Every twentieth stock in name order, but a stock named as the currency.
    int symbols[history_symbols];
    int count = 0;
    for (int s = 0; s < stock_count && count < history_symbols; s += stock_count / history_symbols)
        if (std::strcmp(names[s], "USD") != 0)
            symbols[count++] = s;
    uint32_t cents[history_symbols];
    for (int i = 0; i < count; ++i)
        cents[i] = between(500, 50000);
    uint64_t days = static_cast<uint64_t>(history_days_at_200_mb * static_cast<double>(size_bytes) / 200e6);
    days = days < 2 ? 2 : days;
    date d = {2019, 1, 1, 1};  // a Tuesday
    out_open("PRICES.journal");
    for (uint64_t day = 0; day < days; ++day, next_trading_day(d)) {
        for (int i = 0; i < count; ++i) {
            out_room();
            // A walk of up to 20 cents a day, never below a dollar.
            int32_t next = static_cast<int32_t>(cents[i] + between(0, 40)) - 20;
            cents[i] = next < 100 ? 100 : static_cast<uint32_t>(next);
            put_text("P ");
            put_iso_date(d);
            put_char(' ');
            put_text(names[symbols[i]]);
            put_char(' ');
            put_cents(cents[i]);
            put_text(" USD\n");
            ++price_lines;
        }
    }
    out_close();
    out_open("DAY.csv");
    put_text("symbol,date,price\n");
    for (int i = 0; i < count; ++i) {
        out_room();
        put_text(names[symbols[i]]);
        put_char(',');
        put_iso_date(d);
        put_char(',');
        put_cents(cents[i] + 1);
        put_char('\n');
    }
    out_close();
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_generate DIR MEGABYTES\n");
        return 2;
    }
    out_dir = argv[1];
    double megabytes = std::strtod(argv[2], nullptr);
    if (!(megabytes > 0 && megabytes < 100000)) {
        std::fprintf(stderr, "bench_generate: size %s is not a number of megabytes\n", argv[2]);
        return 2;
    }
    size_bytes = static_cast<uint64_t>(megabytes * 1e6);

    make_names();
    choose_portfolio();
    write_linecut_answers();
    write_quotes();
    write_decimal();
    write_holdings();
    write_portfolio();
    write_tickers();
    write_price_history();

    std::printf("stocks %d\n", stock_count);
    std::printf("portfolio_names %d\n", portfolio_names);
    std::printf("control_lines %d\n", control_lines);
    std::printf("quote_lines %llu\n", static_cast<unsigned long long>(quote_lines));
    std::printf("picked_lines %llu\n", static_cast<unsigned long long>(picked_lines));
    std::printf("decimal_lines %llu\n", static_cast<unsigned long long>(decimal_lines));
    std::printf("holding_lines %llu\n", static_cast<unsigned long long>(holding_lines));
    std::printf("ticker_lines %llu\n", static_cast<unsigned long long>(ticker_lines));
    std::printf("price_lines %llu\n", static_cast<unsigned long long>(price_lines));
    std::printf("last_whole_day %04d-%02d-%02d\n", last_whole_day.year, last_whole_day.month,
                last_whole_day.day);
    return 0;
}

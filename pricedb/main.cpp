// pricedb: the prices of quote files as the price history of plain-text
// accounting: price directives for ledger, hledger or beancount, or a plain
// CSV quote listing (symbol,date,price) that the suite's tools read again.
//
//   pricedb [-f ledger|hledger|beancount|csv] [-c CURRENCY] [-s SYMBOL]
//           [-d DATE] [-q] [FILE ...]
//   pricedb -u PRICES [-f FORMAT] [options] [FILE ...]
//
// Every line of every file is read by the run over quote files; a line
// without a price writes nothing and is told on standard error as
// "pricedb: FILE:LINE: reason" (ten a file, then their count).  Each
// file's prices go out each symbol in date order (order.cpp); with -u they
// are merged into the file of prices PRICES instead (update.cpp).
#include <getopt.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "directives.h"
#include "order.h"
#include "update.h"

using namespace pricedb;

namespace {

constexpr char usage_text[] =
    "usage: pricedb [-f ledger|hledger|beancount|csv] [-c CURRENCY] [-s SYMBOL]\n"
    "               [-d DATE] [-q] [FILE ...]\n"
    "       pricedb -u PRICES [-f FORMAT] [-c CURRENCY] [-s SYMBOL] [-d DATE] [-q]\n"
    "               [FILE ...]\n"
    "       pricedb --help | --version\n";
constexpr char help_text[] =
    "  Writes the prices of quote files (the suite's quote listings, plain CSV\n"
    "  with the symbol first, daily-history downloads with a header, price files\n"
    "  and journals) as price directives, each symbol in date order, on standard\n"
    "  output:\n"
    "    -f ledger, hledger  P 2026-12-21 IBM 150.25 USD (the default: ledger)\n"
    "    -f beancount        2026-12-21 price IBM 150.25 USD\n"
    "    -f csv              symbol,date,price, then IBM,2026-12-21,150.25\n"
    "  -u PRICES    merge them into the file of prices PRICES instead, sorted, one\n"
    "               price a date, symbol and currency (beancount for *.beancount\n"
    "               and *.bean without -f); the former file is kept as PRICES.bak\n"
    "  -c CURRENCY  the currency of prices read without one (USD; $ for ledger\n"
    "               and hledger)\n"
    "  -s SYMBOL    the symbol of every price read (else a symbol column's, or the\n"
    "               file name's up to its first \".\", blank or \"(\", upper-cased)\n"
    "  -d DATE      the date of lines without one\n"
    "  -q           tell only the count of the lines that give no price\n"
    "  No FILE, or -, reads standard input.  Example: pricedb -u prices.journal QUOTES.TXT\n";

quote_options options;
const char* update_name = nullptr;  // -u
price_writer writer;
quote_run run;
quote price;
held_prices held;
int status = 0;

// "-c: a currency that beancount cannot read", and the like.
[[noreturn]] void unreadable(const char* option, const char* what, text_view argument) {
    bstring<80> text;
    text_assign(text, option);
    text_append(text, ": a ");
    text_append(text, what);
    text_append(text, " that ");
    text_append(text, format_name(writer.run.chosen));
    text_append(text, " cannot read");
    usage_error(usage_text, text, argument);
}

format format_of(const char* name) {
    for (format f : {format::ledger, format::hledger, format::beancount, format::csv})
        if (std::strcmp(name, format_name(f)) == 0)
            return f;
    usage_error(usage_text, "-f: not a format (ledger, hledger, beancount or csv)", whole_text(name));
}

// The options; the index of the first file name.
int take_options(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {nullptr, 0, nullptr, 0}};
    constexpr char letters[] = ":f:u:s:d:qc:";
    static_assert(std::string_view(letters).ends_with(quote_option_letters));
    format chosen = format::ledger;
    bool format_given = false;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, letters, long_options, nullptr)) != -1;) {
        if (take_quote_option(options, c, optarg, usage_text))
            continue;
        switch (c) {
            case 'f':
                chosen = format_of(optarg);
                format_given = true;
                break;
            case 'u':
                update_name = optarg;
                if (*update_name == '\0')
                    usage_error(usage_text, "-u: empty file name", "");
                break;
            default:
                end_by_option(c, usage_text, help_text, argv);
        }
    }
    // A file of prices kept for beancount is named so.
    std::string_view kept = update_name != nullptr ? update_name : "";
    if (!format_given && (kept.ends_with(".beancount") || kept.ends_with(".bean")))
        chosen = format::beancount;
    // The options are checked against the format once all are known.
    if (!set_writer(writer, chosen, options.currency))
        unreadable("-c", "currency", options.currency);
    if (options.symbol.at[0] > 0 && !symbol_readable(writer.run, options.symbol))
        unreadable("-s", "symbol", options.symbol);
    return optind;
}

void check_output() {
    if (io_failure_pending())
        output_failed("pricedb");  // nothing more can be written
}

// A price that is not written as the usual line's parts; kept out of the
// loops that write them, which it would only make larger.
[[gnu::noinline]] void write_other_price(const quote& q) {
    static byte line[line_room];  // the fast way reads past the symbol: defined bytes
    int n = price_line(writer, run, q, line);
    if (n >= 0) {
        write_text(console_out, text_view(line, n, line_room));
        check_output();
    }
}

void write_price(const quote& q) {
    line_parts parts;
    if (!usual_price_parts(writer, q, parts)) {
        write_other_price(q);
        return;
    }
    const text_view* p = parts.at;
    write_text(console_out, {p[0], p[1], p[2], p[3], p[4]});
    check_output();
}

// Performance-critical: the run's loop with everything it calls built into
// it (guarded by bench/run's pricedb row).
[[gnu::flatten]] void write_prices() {
    while (next_quote(run, price))
        write_price(price);
}

// The same while no date falls from line to line, as in a listing of every
// stock day after day: false at the first price after a date fell, which is
// not written.  Performance-critical: the loop of bench/run's pricedb row.
[[gnu::flatten]] bool write_prices_while_dates_rise() {
    while (next_quote(run, price)) {
        if (quote_dates_fell(run))
            return false;
        write_price(price);
    }
    return true;
}

// The file's prices held, then written in order.
void hold_prices() {
    byte line[line_room];
    while (next_quote(run, price)) {
        int n = price_line(writer, run, price, line);
        if (n >= 0)
            hold_price(held, price, text_view(line, n));
    }
    write_held_prices(held, console_out);
    check_output();
}

bool is_regular_file(const char* name) {
    struct stat st {};
    return std::strcmp(name, "-") != 0 && stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// The file's prices written ahead of judging it, while no date falls:
// true when all were; else what they wrote is taken back and the file is
// to be read again from its start.
bool written_ahead() {
    uint64_t mark = output_mark(console_out);
    if (write_prices_while_dates_rise())
        return true;
    take_back_output(console_out, mark);
    check_output();
    read_file_again(run);
    return false;
}

// A regular file is judged by a first pass: when no symbol's date falls in
// it, it streams.  Written to a regular file, whose output can be taken
// back, the first pass is the writing one as long as no date falls at all
// (a listing of every stock day after day); at the first that falls, what
// the file wrote is taken back and the file judged.  Standard input, and
// any file that is not a regular one, is held.
void write_file(char* name) {
    begin_quote_run(run, options, 1, &name);
    if (!is_regular_file(name)) {
        hold_prices();
    } else if (!can_take_back(console_out) || !written_ahead()) {
        if (symbols_rise(name, options, writer))
            write_prices();
        else
            hold_prices();
    }
    status = quote_run_status(run) > status ? quote_run_status(run) : status;
}

}  // namespace

int main(int argc, char** argv) {
    start_unix_run("pricedb", argc, argv);
    int first = take_options(argc, argv);
    if (update_name != nullptr)
        update_price_file(whole_text(update_name), options, writer, argc - first, argv + first);
    if (writer.run.chosen == format::csv)
        write_text(console_out, "symbol,date,price\n");
    static char standard_input[] = "-";
    if (first == argc)
        write_file(standard_input);
    for (int i = first; i < argc; ++i)
        write_file(argv[i]);
    end_run_after_output("pricedb", status);
}

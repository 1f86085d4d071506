// pricedb: the prices of quote files as the price history of plain-text
// accounting: price directives for ledger, hledger or beancount, or a plain
// CSV quote listing (symbol,date,price) that the suite's tools read again.
//
//   pricedb [-f ledger|hledger|beancount|csv] [-c CURRENCY] [-s SYMBOL]
//           [-d DATE] [-q] [FILE ...]
//
// Every line of every file is read by the run over quote files; a line
// without a price writes nothing and is told on standard error as
// "pricedb: FILE:LINE: reason" (ten a file, then their count).
#include <getopt.h>

#include <cstring>
#include <string_view>

#include "directives.h"

using namespace pricedb;

namespace {

constexpr char usage_text[] =
    "usage: pricedb [-f ledger|hledger|beancount|csv] [-c CURRENCY] [-s SYMBOL]\n"
    "               [-d DATE] [-q] [FILE ...]\n"
    "       pricedb --help | --version\n";
constexpr char help_text[] =
    "  Writes the prices of quote files (the suite's quote listings, plain CSV\n"
    "  with the symbol first, daily-history downloads with a header) as price\n"
    "  directives, in input order, on standard output:\n"
    "    -f ledger, hledger  P 2026-12-21 IBM 150.25 USD (the default: ledger)\n"
    "    -f beancount        2026-12-21 price IBM 150.25 USD\n"
    "    -f csv              symbol,date,price, then IBM,2026-12-21,150.25\n"
    "  -c CURRENCY  the currency of the prices (USD; $ for ledger and hledger)\n"
    "  -s SYMBOL    the symbol of files without a symbol column (else the file\n"
    "               name up to its first \".\", upper-cased)\n"
    "  -d DATE      the date of lines without one\n"
    "  -q           tell only the count of the lines that give no price\n"
    "  No FILE, or -, reads standard input.  Example: pricedb quotes.csv >> prices.journal\n";

quote_options options;
directive_style style;
quote_run run;
quote price;

// "-c: a currency that beancount cannot read", and the like.
[[noreturn]] void unreadable(const char* option, const char* what, text_view argument) {
    bstring<80> text;
    text_assign(text, option);
    text_append(text, ": a ");
    text_append(text, what);
    text_append(text, " that ");
    text_append(text, format_name(style.chosen));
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
    constexpr char letters[] = ":f:s:d:qc:";
    static_assert(std::string_view(letters).ends_with(quote_option_letters));
    format chosen = format::ledger;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, letters, long_options, nullptr)) != -1;) {
        if (take_quote_option(options, c, optarg, usage_text))
            continue;
        switch (c) {
            case 'f':
                chosen = format_of(optarg);
                break;
            default:
                end_by_option(c, usage_text, help_text, argv);
        }
    }
    // The options are checked against the format once all are known.
    if (!set_style(style, chosen, options.currency))
        unreadable("-c", "currency", options.currency);
    if (options.symbol.at[0] > 0 && !symbol_readable(style, options.symbol))
        unreadable("-s", "symbol", options.symbol);
    return optind;
}

// The line of a price, or why it is not written.
void write_price(const quote& q) {
    static byte line[line_room];  // the fast way reads past the symbol: defined bytes
    written why = written::line;
    int n = make_directive(style, q, line, why);
    if (n >= 0) {
        write_text(console_out, text_view(line, n, line_room));
        if (io_failure_pending())
            output_failed("pricedb");  // nothing more can be written
        return;
    }
    byte reason[64];
    refuse_quote(run, text_view(reason, refusal_text(style, why, reason)), q.symbol);
}

// Performance-critical: the run's loop with everything it calls built into
// it (guarded by bench/run's pricedb row).
[[gnu::flatten]] void write_prices() {
    while (next_quote(run, price))
        write_price(price);
}

}  // namespace

int main(int argc, char** argv) {
    start_unix_run("pricedb", argc, argv);
    int first = take_options(argc, argv);
    if (style.chosen == format::csv)
        write_text(console_out, "symbol,date,price\n");
    begin_quote_run(run, options, argc - first, argv + first);
    write_prices();
    end_run_after_output("pricedb", quote_run_status(run));
}

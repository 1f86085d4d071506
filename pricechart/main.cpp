// pricechart: reads quote files as pricedb does, through the run over
// quote files, and draws each symbol's closes: as an SVG chart (prices.svg,
// or -o FILE) or, with -t, as a sparkline a line on the terminal; with -n,
// the symbols' changes side by side; with -H, the value of a holdings
// file's holdings above them.  The chart is written to a temporary
// file beside its name and renamed over it once complete, so that a failed
// run leaves no half chart.
#include <getopt.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

#include "chart.h"
#include "fields.h"
#include "holdings.h"
#include "quotes.h"

namespace {

constexpr char tool_name[] = "pricechart";
constexpr char default_chart[] = "prices.svg";
constexpr int default_width = 80;
constexpr int widest = 10000;
constexpr int name_limit = 255;  // the longest file name the toolkit opens

constexpr char usage_text[] =
    "usage: pricechart [-o FILE] [-t] [-w COLUMNS] [-n] [-l] [-H HOLDINGS]\n"
    "                  [-c CURRENCY] [-s SYMBOL] [-d DATE] [-q] [FILE ...]\n"
    "       pricechart --help | --version\n";
constexpr char help_text[] =
    "  Draws the closing prices of quote files (the suite's quote listings, plain\n"
    "  CSV with the symbol first, daily-history downloads with a header, price\n"
    "  files and journals), a panel a symbol, as an SVG chart in prices.svg:\n"
    "  -o FILE      the chart's file instead (- for standard output)\n"
    "  -t           a line a symbol with a sparkline on standard output instead\n"
    "  -w COLUMNS   the width of those lines (else the terminal's, else 80)\n"
    "  -n           the symbols side by side (8 at most): their change in percent\n"
    "               from the first date that all of them have\n"
    "  -l           a logarithmic price axis\n"
    "  -H HOLDINGS  a panel above the others: the value and the cost of the\n"
    "               holdings of a holdings file on each date\n"
    "  -c CURRENCY  the currency of prices read without one (USD, drawn $)\n"
    "  -s SYMBOL    the symbol of every price read (else a symbol column's, or the\n"
    "               file name's up to its first \".\", blank or \"(\", upper-cased)\n"
    "  -d DATE      the date of lines without one\n"
    "  -q           tell only the count of the lines that give no price\n"
    "  No FILE, or -, reads standard input.  Example: pricechart -t HISTORY.TXT\n";

void say(const std::string& text) {
    tell({text_view(reinterpret_cast<const byte*>(text.data()), static_cast<int>(text.size()))});
}

// ---------------------------------------------------------------------------
// The command line

struct options {
    std::string chart = default_chart;
    bool chart_named = false;
    bool terminal = false;
    int width = 0;  // 0: the terminal's
    chart_style style;
    std::string holdings;  // -H: empty for none
    quote_options quotes;
};

text_view text_of(const std::string& s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

int width_of(const char* text) {
    int value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > widest)
            return -1;
        value = value * 10 + (*p - '0');
    }
    return *text == '\0' || value < 1 || value > widest ? -1 : value;
}

options read_options(int argc, char** argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    options o;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":o:tw:nlH:s:d:qc:", long_options, nullptr)) != -1;) {
        if (take_quote_option(o.quotes, c, optarg, usage_text))
            continue;
        switch (c) {
            case 'o':
                o.chart = optarg;
                o.chart_named = true;
                if (o.chart.empty())
                    usage_error(usage_text, "-o: empty file name", "");
                break;
            case 't':
                o.terminal = true;
                break;
            case 'w':
                o.width = width_of(optarg);
                if (o.width < 0)
                    usage_error(usage_text, "-w: not a number of columns from 1 to 10000",
                                whole_text(optarg));
                break;
            case 'n':
                o.style.side_by_side = true;
                break;
            case 'l':
                o.style.log_scale = true;
                break;
            case 'H':
                o.holdings = optarg;
                if (o.holdings.empty())
                    usage_error(usage_text, "-H: empty file name", "");
                break;
            default:
                end_by_option(c, usage_text, help_text, argv);
        }
    }
    bool quotes_in = optind == argc;
    for (int i = optind; i < argc; ++i)
        quotes_in = quotes_in || std::strcmp(argv[i], "-") == 0;
    if (o.holdings == "-" && quotes_in)
        usage_error(usage_text, "-H -: the standard input is read for quotes", "");
    return o;
}

// ---------------------------------------------------------------------------
// The holdings of -H, read by the holding-line rule that revalue reads them
// by.  A line that gaintotal would total and that is no holding is told.

constexpr place at_holdings_read{0x0002, 0x0020};

line_file holdings_in;

std::string string_of(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), static_cast<size_t>(t.length));
}

struct holdings_file {
    std::string name;  // empty: no -H
    std::vector<portfolio_holding> holdings;
    std::vector<int64_t> lines;  // of each holding

    void tell(int64_t line, const std::string& text) const {
        say(name + ":" + std::to_string(line) + ": " + text);
    }
    std::vector<std::string> symbols() const {
        std::vector<std::string> all;
        for (const portfolio_holding& h : holdings)
            all.push_back(h.symbol);
        return all;
    }
    bool is_named(const std::string& file) const {
        return !name.empty() && name != "-" && same_file(text_of(file), text_of(name));
    }
};

holdings_file read_holdings(const std::string& name) {
    holdings_file file{name, {}, {}};
    if (name.empty())
        return file;
    if (name.size() > name_limit) {
        say(name + ": file name longer than 255 characters");
        end_run(1);
    }
    open_read(holdings_in, name == "-" ? text_view("") : text_of(name));
    check(at_holdings_read);
    holding_lines_read read = read_holding_lines(
        holdings_in,
        [&](int64_t number, const holding_line& h) {
            file.holdings.push_back(
                {string_of(h.name), string_of(h.shares), day_number(h.bought), h.cost});
            file.lines.push_back(number);
        },
        [&](int64_t number, text_view text) {
            if (!gaintotal::is_closing_line(text))
                file.tell(number, "not a holding (shares or date not read): left out");
        });
    check(at_holdings_read);
    if (int64_t at = ctrl_z_line(holdings_in, read); at > 0)
        file.tell(at, "a Ctrl-Z ends the file here");
    close_file(holdings_in);
    check(at_holdings_read);
    return file;
}

// The portfolio of the holdings at the closes of the set; what has no part
// in it is told.  Without a holding that counts it is not drawn, and the
// status becomes 1.
portfolio_series portfolio_of(const holdings_file& file, const series_set& set, int& status) {
    if (file.name.empty() || set.charted.empty())
        return {};
    std::vector<holding_fate> fates;
    portfolio_series portfolio = value_portfolio(set, file.holdings, fates);
    // The currency is named when the files give prices in more than one.
    std::string where = set.other_currencies.empty() ? "" : " in " + set.currency;
    for (size_t i = 0; i < fates.size(); ++i) {
        const portfolio_holding& h = file.holdings[i];
        if (fates[i] == holding_fate::no_price)
            file.tell(file.lines[i],
                      h.symbol + ": no price" + where + " in the files: left out of the portfolio");
        else if (fates[i] == holding_fate::bought_after)
            file.tell(file.lines[i],
                      h.symbol + ": bought " + date_text(h.bought) +
                          ", after every close of the held stocks: left out of the portfolio");
    }
    if (portfolio.values.empty()) {
        say(file.name +
            ": no holding has a price on or after the day it was bought: "
            "the portfolio is not drawn");
        status = 1;
    }
    return portfolio;
}

// ---------------------------------------------------------------------------
// Writing

constexpr place at_chart_written{0x0002, 0x0010};

// Whether the chart's name is one of the files read: replacing it would
// lose the quotes.
bool names_an_input(const std::string& chart, int count, char** files) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(files[i], "-") != 0 && same_file(text_of(chart), whole_text(files[i])))
            return true;
    return false;
}

// The chart replaces the file of its name whole, through a temporary file
// beside it, so that a failed run leaves the earlier chart; a name that is
// not a regular file (a device, a pipe) is written directly.
line_file out;

void write_chart(const std::string& name, const std::string& svg) {
    struct stat st {};
    if (name.size() <= name_limit && stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        open_write(out, text_of(name));
        check(at_chart_written);
        write_text(out, text_of(svg));
        close_file(out);
        check(at_chart_written);
        return;
    }
    bstring<255> file, backup;
    prepare_replacement(text_of(name), file, backup, backup_rule::none);
    begin_replacement(file, backup, out);
    write_text(out, text_of(svg));
    commit_rewrite(out, file, backup, at_chart_written);
}

// The symbols that -n leaves out: "T, XOM" and the count of those past the
// charted ones.
std::string left_out(const series_set& set) {
    std::string names;
    for (size_t i = max_side_by_side; i < set.charted.size(); ++i)
        names += (names.empty() ? "" : ", ") + series_name(set.charted[i]);
    if (set.further_symbols > 0)
        names += " and " + std::to_string(set.further_symbols) + " more";
    return names;
}

int terminal_width(const options& o) {
    if (o.width > 0)
        return o.width;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return default_width;
}

bool utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

quote_run run;
quote price;

// Performance-critical: the loop over the prices with everything it calls
// built into it, the closes' series too (guarded by bench/run's pricechart
// row).
[[gnu::flatten]] void read_prices(series_set& set) {
    while (next_quote(run, price))
        add_close(set, price);
}

}  // namespace

int main(int argc, char** argv) {
    start_unix_run(tool_name, argc, argv);
    options o = read_options(argc, argv);

    series_set set;
    text_view currency(o.quotes.currency);
    set.currency.assign(reinterpret_cast<const char*>(currency.chars),
                        static_cast<size_t>(currency.length));
    holdings_file holdings = read_holdings(o.holdings);
    keep_symbols(set, holdings.symbols());
    begin_quote_run(run, o.quotes, argc - optind, argv + optind);
    read_prices(set);
    finish_series(set);
    int status = 0;
    portfolio_series portfolio = portfolio_of(holdings, set, status);

    if (set.charted.empty()) {
        say("no line gave a price: nothing is drawn");
        end_run(1);
    }
    if (o.style.side_by_side) {
        if (set.charted.size() > max_side_by_side)
            say("at most 8 symbols side by side: left out " + left_out(set));
        set = side_by_side(set);
        if (set.charted.front().closes.empty()) {
            say("no date that every symbol has");
            end_run(1);
        }
    } else if (set.further_symbols > 0) {
        say(std::to_string(set.further_symbols) +
            (set.further_symbols == 1 ? " more symbol" : " more symbols") +
            " not charted: at most 100 are");
    }

    std::string text;
    if (o.terminal) {
        text = sparkline_lines(set, terminal_width(o), utf8_locale(), &portfolio);
    }
    if (!o.terminal || o.chart_named) {
        std::string svg = chart_svg(set, o.style, &portfolio);
        if (o.chart == "-") {
            // Half a chart is no chart: a failed write leaves none.
            keep_output_whole(console_out);
            text += svg;
        } else if (names_an_input(o.chart, argc - optind, argv + optind)) {
            tell({text_of(o.chart), ": is read as quotes: the chart would replace it"});
            end_run(1);
        } else if (holdings.is_named(o.chart)) {
            tell({text_of(o.chart), ": is the holdings file: the chart would replace it"});
            end_run(1);
        } else {
            write_chart(o.chart, svg);
            // The name alone, as a script may take it.
            if (!o.quotes.quiet) {
                write_shown(console_err, text_of(o.chart));
                write_text(console_err, "\n");
            }
        }
    }
    write_text(console_out, text_of(text));
    end_run_after_output(tool_name, std::max(status, quote_run_status(run)));
}

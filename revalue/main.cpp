// revalue: the holdings of a holdings file at the latest closes that quote
// files hold.  Each holding's value, its shares times its stock's close,
// is written into columns 39 to 44 of its line, in place, the former file
// kept as the backup; with -r nothing is written, and a report of every
// holding and their total goes to standard output instead.
//
//   revalue [-q] [-a DATE] [-c CURRENCY] [-d DATE] [-s SYMBOL] HOLDINGS FILE ...
//   revalue -r [-f text|csv] [-q] [-a DATE] [-c CURRENCY] [-d DATE] [-s SYMBOL]
//           HOLDINGS FILE ...
//
// The holdings file is read first, for the stocks it names; then the quote
// files stream past, and each held stock keeps its latest close; then the
// holdings are written anew, or reported.
#include <getopt.h>

#include <cstring>
#include <string>
#include <string_view>

#include "fields.h"
#include "report.h"
#include "stocks.h"

using namespace revalue;

namespace {

using std::chrono::year_month_day;

constexpr char tool_name[] = "revalue";

constexpr char usage_text[] =
    "usage: revalue [-q] [-a DATE] [-c CURRENCY] [-d DATE] [-s SYMBOL]\n"
    "               HOLDINGS FILE ...\n"
    "       revalue -r [-f text|csv] [-q] [-a DATE] [-c CURRENCY] [-d DATE]\n"
    "               [-s SYMBOL] HOLDINGS FILE ...\n"
    "       revalue --help | --version\n";
constexpr char help_text[] =
    "  Writes into columns 39-44 of each holding line of HOLDINGS its value: the\n"
    "  shares times the latest close of its stock in the quote files FILE ...,\n"
    "  rounded to whole units.  HOLDINGS is rewritten in place; its former\n"
    "  content is kept as HOLDINGS.bak.\n"
    "  -r           rewrite nothing: report each holding and the total instead\n"
    "  -f FORMAT    the report as text (the default) or csv\n"
    "  -a DATE      the closes on or before DATE (as of)\n"
    "  -c CURRENCY  the currency of the prices read without one (USD)\n"
    "  -d DATE      the date of quote lines without one\n"
    "  -s SYMBOL    the symbol of quote files without a symbol column\n"
    "  -q           tell only the count of the quote lines that give no price\n"
    "  A FILE of - reads standard input; so does a HOLDINGS of - with -r.\n"
    "  Example: revalue HOLDINGS.TXT QUOTES.TXT && gaintotal HOLDINGS.TXT\n";

// Places of the checks: a failure there ends the run as "revalue: FILE: reason".
constexpr place at_holdings_read{0x0003, 0x0010};
constexpr place at_line_write{0x0003, 0x0020};
constexpr place at_input_close{0x0003, 0x0030};
constexpr place at_output_close{0x0003, 0x0040};

struct settings {
    quote_options quotes;
    bool report = false;
    report_format format = report_format::text;
    bool as_of = false;
    year_month_day as_of_date{};
};

/// A holding line as the first reading took it.
struct holding {
    int64_t line;
    int stock;
    bstring<shares_text_limit> shares;
    year_month_day bought;
    int32_t cost;
};

settings o;
text_view holdings_name("");  // as the command line gives it
bstring<255> holdings_file;   // the file itself, a symbolic link followed
bstring<255> backup_file;
line_file input;
line_file output;
stock_table table;
std::vector<holding> holdings;
quote_run run;
quote price;
bool any_price = false;
year_month_day latest{};  // of every price read (on or before -a)
int status = 0;

text_view text_of(const std::string& s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

template <int N>
std::string string_of(const bstring<N>& s) {
    return std::string(reinterpret_cast<const char*>(s.at + 1), s.at[0]);
}

// ---------------------------------------------------------------------------
// The command line

report_format format_of(const char* name) {
    if (std::strcmp(name, "text") == 0)
        return report_format::text;
    if (std::strcmp(name, "csv") == 0)
        return report_format::csv;
    usage_error(usage_text, "-f: not a format (text or csv)", whole_text(name));
}

// The options; the index of the holdings' name.
int take_options(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {nullptr, 0, nullptr, 0}};
    constexpr char letters[] = ":rf:a:s:d:qc:";
    static_assert(std::string_view(letters).ends_with(quote_option_letters));
    bool format_given = false;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, letters, long_options, nullptr)) != -1;) {
        if (take_quote_option(o.quotes, c, optarg, usage_text))
            continue;
        switch (c) {
            case 'r':
                o.report = true;
                break;
            case 'f':
                o.format = format_of(optarg);
                format_given = true;
                break;
            case 'a':
                o.as_of =
                    std::strlen(optarg) <= 255 && read_quote_date(whole_text(optarg), o.as_of_date);
                if (!o.as_of)
                    usage_error(usage_text, "-a: not a date", whole_text(optarg));
                break;
            default:
                end_by_option(c, usage_text, help_text, argv);
        }
    }
    if (format_given && !o.report)
        usage_error(usage_text, "-f: the format of the report, with -r", "");
    if (argc - optind < 2)
        usage_error(usage_text, argc == optind ? "no holdings file" : "no quote file", "");
    bool holdings_in = std::strcmp(argv[optind], "-") == 0;
    if (holdings_in && !o.report)
        usage_error(usage_text, "-: the standard input cannot be rewritten; -r reports it", "");
    for (int i = optind + 1; holdings_in && i < argc; ++i)
        if (std::strcmp(argv[i], "-") == 0)
            usage_error(usage_text, "-: the standard input named twice", "");
    return optind;
}

// ---------------------------------------------------------------------------
// Messages about a line of the holdings

void tell_line(int64_t line, std::initializer_list<text_view> parts) {
    bstring<20> number;
    int_to_text(line, 0, number);
    std::string text;
    for (text_view part : parts)
        text.append(reinterpret_cast<const char*>(part.chars), static_cast<size_t>(part.length));
    tell({holdings_name, ":", number, ": ", text_of(text)});
}

// The close of a holding's stock (-1 for none): told when there is none,
// which fails the run, or when it is older than the files' latest date.
const held_stock* close_of(int stock, int64_t line, text_view name, const char* without) {
    const held_stock* s = stock >= 0 ? &table.stocks[static_cast<size_t>(stock)] : nullptr;
    if (s == nullptr || !s->priced) {
        std::string when = o.as_of ? " on or before " + date_text(o.as_of_date) : " in the files";
        tell_line(line, {name, ": no price", text_of(when), ": ", without});
        status = 1;
        return nullptr;
    }
    if (s->date < latest)
        tell_line(line, {name, ": the latest close is of ", text_of(date_text(s->date)),
                         ", the files go to ", text_of(date_text(latest))});
    return s;
}

// ---------------------------------------------------------------------------
// The first reading: the holdings and the stocks they name

void take_holdings(text_view path) {
    open_read(input, path);
    check(at_holdings_read);
    holding_lines_read read = read_holding_lines(
        input,
        [](int64_t number, const holding_line& h) {
            holding entry{number, enter_stock(table, h.name), {}, h.bought, h.cost};
            text_assign(entry.shares, h.shares);
            holdings.push_back(entry);
        },
        [](int64_t number, text_view text) {
            if (!gaintotal::is_closing_line(text))
                tell_line(number, {"not a holding (shares or date not read): left as it is"});
        });
    check(at_holdings_read);
    // A Ctrl-Z ends a holdings file, as every line file: what follows it
    // would not be written back, so such a file is not rewritten.
    if (int64_t at = ctrl_z_line(input, read); at > 0) {
        tell_line(at, {"a Ctrl-Z ends the file here",
                       o.report ? "" : ": not rewritten, as it and what follows would be lost"});
        if (!o.report)
            end_run(1);
    }
    close_file(input);
    check(at_input_close);
    std::vector<int> index_of = order_stocks(table);
    for (holding& h : holdings)
        h.stock = index_of[static_cast<size_t>(h.stock)];
}

// ---------------------------------------------------------------------------
// The prices

bool in_own_currency(const quote& q) {
    return q.currency.at[0] == 0 || text_equal(q.currency, o.quotes.currency);
}

// Performance-critical: every price of the files comes this way (guarded
// by bench/run's revalue row).
[[gnu::flatten]] void read_prices(int count, char** names) {
    begin_quote_run(run, o.quotes, count, names);
    stock_cursor cursor;
    while (next_quote(run, price)) {
        if (o.as_of && price.date > o.as_of_date)
            continue;
        if (!any_price || price.date > latest)
            latest = price.date;
        any_price = true;
        int stock = next_stock(table, cursor, price.symbol);
        if (stock < 0)
            continue;
        held_stock& s = table.stocks[static_cast<size_t>(stock)];
        if (!in_own_currency(price)) {
            std::string reason = "price in " + string_of(price.currency) + ", not in " +
                                 string_of(o.quotes.currency);
            refuse_quote(run, text_of(reason), price.symbol);
            continue;
        }
        // Of two closes of one date the later line counts, as in ledger and hledger.
        if (!s.priced || price.date >= s.date) {
            s.priced = true;
            s.date = price.date;
            s.price_text = price.price_text;
        }
    }
}

// The reader's price text is an exact decimal: the value is exact too.
amount value_of(text_view shares, const held_stock& s) {
    amount price_amount;
    read_amount(s.price_text, price_whole_limit, price_decimals_limit, price_amount);
    return times(shares_amount(shares), price_amount);
}

// ---------------------------------------------------------------------------
// The rewrite

// The line's text, or what becomes of it, with its own line end.
void put_line(const line_text& line, text_view text) {
    write_line(output, text, line.end);
    check_rewrite(holdings_file, at_line_write);
}

// A holding line with its value, or as it stands when it cannot take one.
void revalue_line(line_text& line, int64_t number, const holding_line& h) {
    const held_stock* s = close_of(find_stock(table, h.name), number, h.name, "left as it is");
    if (s == nullptr) {
        put_line(line, line.text);
        return;
    }
    std::string value = amount_text(value_of(h.shares, *s), 0);
    if (value.size() > static_cast<size_t>(field_width)) {
        tell_line(number, {h.name, ": value ", text_of(value),
                           " does not fit columns 39-44: left as it is"});
        status = 1;
        put_line(line, line.text);
        return;
    }
    if (!value_field_free(line.text)) {
        int first = value_column - 1;
        int length =
            line.text.length - first < field_width ? line.text.length - first : field_width;
        tell_line(number,
                  {h.name, ": columns 39-44 hold \"", text_view(line.text.chars + first, length),
                   "\", not a number: left as it is"});
        status = 1;
        put_line(line, line.text);
        return;
    }
    put_line(line, text_of(with_value(line.text, std::stoll(value))));
}

void rewrite_holdings() {
    begin_rewrite(holdings_file, backup_file, input, output);
    line_text line;
    for (int64_t number = 1; next_line(input, line); ++number) {
        holding_line h;
        if (line.whole && read_holding(line.text, h) == line_kind::holding) {
            revalue_line(line, number, h);
            continue;
        }
        copy_lines(output, input, line);
        check_rewrite(holdings_file, at_line_write);
    }
    check(at_holdings_read);
    close_file(input);
    check(at_input_close);
    commit_rewrite(output, holdings_file, backup_file, at_output_close);
}

// ---------------------------------------------------------------------------
// The report

void report_holdings() {
    std::vector<report_row> rows;
    for (const holding& h : holdings) {
        const held_stock& stock = table.stocks[static_cast<size_t>(h.stock)];
        report_row row;
        row.stock = string_of(stock.symbol);
        row.shares = string_of(h.shares);
        row.bought = h.bought;
        row.cost = h.cost;
        if (const held_stock* s =
                close_of(h.stock, h.line, stock.symbol, "left out of the total")) {
            row.priced = true;
            row.price_date = s->date;
            row.price = string_of(s->price_text);
            row.value = value_of(h.shares, *s);
        }
        rows.push_back(row);
    }
    write_text(console_out, text_of(make_report(rows, o.format)));
}

}  // namespace

int main(int argc, char** argv) {
    start_unix_run(tool_name, argc, argv);
    int first = take_options(argc, argv);
    holdings_name = whole_text(argv[first]);
    if (holdings_name.length > 255) {
        tell({holdings_name, ": file name longer than 255 characters"});
        end_run(1);
    }
    bool from_input = std::strcmp(argv[first], "-") == 0;
    if (!o.report)
        prepare_rewrite(holdings_name, holdings_file, backup_file, backup_rule::whole_name);
    else
        text_assign(holdings_file, from_input ? text_view("") : holdings_name);

    take_holdings(holdings_file);
    read_prices(argc - first - 1, argv + first + 1);
    status = quote_run_status(run);
    if (o.report) {
        report_holdings();
        end_run_after_output(tool_name, status);
    }
    if (status != 0) {
        tell({holdings_name, ": not rewritten, as a quote file could not be read"});
        end_run(1);
    }
    rewrite_holdings();
    end_run(status);
}

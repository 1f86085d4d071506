// pricedb: the prices of quote files as the price history of plain-text
// accounting: price directives for ledger, hledger or beancount, or a plain
// CSV quote listing (symbol,date,price) that the suite's tools read again.
//
//   pricedb [-f ledger|hledger|beancount|csv] [-c CURRENCY] [-s SYMBOL]
//           [-d DATE] [-q] [FILE ...]
//
// Every line of every file is read by the toolkit's reader of quote files;
// a line without a price writes nothing and is told on standard error as
// "pricedb: FILE:LINE: reason" (ten a file, then their count).
#include <getopt.h>

#include <chrono>
#include <cstring>

#include "settings.h"
#include "toolkit.h"

namespace {

enum class format : byte { ledger, hledger, beancount, csv };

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

// Beancount 2's commodities: a capital letter, then up to 22 of capitals,
// digits and ' . _ -, then a capital or a digit.
constexpr int beancount_symbol_limit = 24;
// A line written: "P ", the date, the symbol quoted, the price, the currency.
constexpr int currency_limit = 32;
constexpr int line_room = 256;

format chosen_format = format::ledger;
bool quiet = false;
bool dollar = false;                // -c $: ledger's $150.25
bstring<currency_limit> currency;   // as the format writes it, without quotes
bstring<currency_limit + 4> after;  // what follows the price: " USD\n"
bstring<quote_symbol_limit> own_symbol;
std::chrono::year_month_day default_date;
bool has_default_date = false;
int status = 0;
// The characters of a line besides its symbol and its price (made_line_limit
// and more when the currency's part is too long to make the line where it
// goes out).
int line_frame = 0;

line_file input;
quote_file reader;
quote price;

const char* format_name(format f) {
    switch (f) {
        case format::ledger:
            return "ledger";
        case format::hledger:
            return "hledger";
        case format::beancount:
            return "beancount";
        case format::csv:
            return "csv";
    }
    return "ledger";
}

void say(text_view text) { write_text(console_err, text); }

void say(const char* text) { say(whole_text(text)); }

// "pricedb: " and a message about a file, as the toolkit makes it.
void say(const quote_message& m) {
    say("pricedb: ");
    for (int i = 0; i < m.count; ++i)
        say(m.part(i));
    say("\n");
}

// A wrong option: the message and the usage, and the run ends.
[[noreturn]] void usage_error(text_view what, const char* argument) {
    say("pricedb: ");
    say(what);
    say(": ");
    say(argument);
    say("\n");
    say(usage_text);
    end_run(1);
}

// "-c: a currency that beancount cannot read", and the like.
[[noreturn]] void unreadable(const char* option, const char* what, const char* argument) {
    bstring<80> text;
    text_assign(text, option);
    text_append(text, ": a ");
    text_append(text, what);
    text_append(text, " that ");
    text_append(text, format_name(chosen_format));
    text_append(text, " cannot read");
    usage_error(text, argument);
}

bool is_letter(byte c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A text of UTF-8 characters only: an accounting tool that reads its file
// as UTF-8 refuses the whole file for a single stray byte.
bool is_utf8(text_view s) {
    for (int i = 0; i < s.length;) {
        byte c = s.chars[i];
        int extra = 0;
        uint32_t code = c, least = 0;
        if (c >= 0x80) {
            if ((c & 0xE0) == 0xC0)
                extra = 1, code = c & 0x1F, least = 0x80;
            else if ((c & 0xF0) == 0xE0)
                extra = 2, code = c & 0x0F, least = 0x800;
            else if ((c & 0xF8) == 0xF0)
                extra = 3, code = c & 0x07, least = 0x10000;
            else
                return false;
        }
        if (i + extra >= s.length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            byte next = s.chars[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are no characters.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// How ledger and hledger take a commodity: bare when made of letters only,
// else between double quotes, which cannot hold a double quote, a
// semicolon, a blank or a control character.
enum class commodity_form : byte { bare, quoted, none };

// A symbol as the formats take it: a price's, or one of the options'.
using symbol_text = bstring<quote_symbol_limit>;
static_assert(currency_limit == quote_symbol_limit);

// The rule, character by character.
commodity_form ledger_form_plainly(text_view s) {
    bool letters = s.length > 0;
    for (int i = 0; i < s.length; ++i) {
        byte c = s.chars[i];
        if (c == '"' || c == ';' || c == ' ' || c < 0x20 || c == 0x7F)
            return commodity_form::none;
        letters = letters && is_letter(c);
    }
    if (letters)
        return commodity_form::bare;
    return s.length > 0 && is_utf8(s) ? commodity_form::quoted : commodity_form::none;
}

// Symbols of letters only, most of them, are told at once (the room of a
// bounded string can be read whole).  Performance-critical: guarded by
// bench/run's pricedb row.
commodity_form ledger_form(const symbol_text& s) {
    if (s.at[0] >= 1 && letters_only(s))
        return commodity_form::bare;
    return ledger_form_plainly(s);
}

// A beancount commodity, upper-cased into out; false when the symbol
// cannot be one.
bool beancount_form(text_view s, byte* out) {
    if (s.length < 2 || s.length > beancount_symbol_limit)
        return false;
    for (int i = 0; i < s.length; ++i) {
        byte c = char_upcase(s.chars[i]);
        bool capital = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
        bool inner = c == '\'' || c == '.' || c == '_' || c == '-';
        if (!(capital || (i > 0 && (digit || (inner && i < s.length - 1)))))
            return false;
        out[i] = c;
    }
    return true;
}

// A bounded string at out, copied in one piece of part bytes, or of its
// whole capacity when that is less (its text fits in the piece, and out
// has room for the piece); the place after its text.
template <int part, int N>
byte* put_piece(byte* out, const bstring<N>& s) {
    std::memcpy(out, s.at + 1, part < N ? part : N);
    return out + s.at[0];
}

// Pieces of the whole capacity of each string: for the line's own buffer.
constexpr int whole_pieces = 255;

// The symbol as the format writes it, at out, which has room for its
// pieces and its quotes; its length, or -1 when the format cannot hold it.
template <int part>
int put_symbol(const symbol_text& s, byte* out) {
    int n = s.at[0];
    switch (chosen_format) {
        case format::ledger:
        case format::hledger: {
            commodity_form form = ledger_form(s);
            if (form == commodity_form::none)
                return -1;
            if (form == commodity_form::bare) {
                put_piece<part>(out, s);
                return n;
            }
            out[0] = '"';
            put_piece<part>(out + 1, s)[0] = '"';
            return n + 2;
        }
        case format::beancount:
            return beancount_form(s, out) ? n : -1;
        case format::csv:
            break;
    }
    // CSV quotes a field that holds a comma or a double quote, and doubles
    // the double quotes inside.
    bool plain = true;
    for (int i = 1; i <= n; ++i)
        plain = plain && s.at[i] != ',' && s.at[i] != '"';
    if (plain) {
        put_piece<part>(out, s);
        return n;
    }
    int length = 0;
    out[length++] = '"';
    for (int i = 1; i <= n; ++i) {
        if (s.at[i] == '"')
            out[length++] = '"';
        out[length++] = s.at[i];
    }
    out[length++] = '"';
    return length;
}

byte* put(byte* out, text_view text) {
    std::memcpy(out, text.chars, static_cast<size_t>(text.length));
    return out + text.length;
}

// What became of a price.
enum class written : byte { line, unreadable_symbol, symbol_is_currency };

// A commodity priced in itself is no price (ledger even stops at it): the
// n characters at symbol, as the format wrote them, are the currency's.
// Compared at once (the line's buffer can be read past them), without a
// branch on the lengths.  Performance-critical: guarded by bench/run's
// pricedb row.
bool is_currency(const byte* symbol, int n) {
    return chosen_format != format::csv && short_texts_equal(text_view(symbol, n), currency);
}

// The line of a price at out, its parts copied in pieces of part bytes
// (out has room for them past the line's end): the place after it, or
// nullptr when the format cannot hold its symbol (why says so).
template <int part>
byte* make_line(const quote& q, byte* out, written& why) {
    if (chosen_format == format::ledger || chosen_format == format::hledger) {
        out[0] = 'P';
        out[1] = ' ';
        out = put_piece<part>(out + 2, q.date_text);
        *out++ = ' ';
    } else if (chosen_format == format::beancount) {
        out = put(put_piece<part>(out, q.date_text), " price ");
    }
    int symbol = put_symbol<part>(q.symbol, out);
    why = symbol < 0 ? written::unreadable_symbol : written::symbol_is_currency;
    // Quotes around the symbol are not its own (it cannot hold one then).
    if (symbol < 0 || is_currency(out + (out[0] == '"'), q.symbol.at[0]))
        return nullptr;
    why = written::line;
    out += symbol;
    if (chosen_format == format::csv) {
        *out++ = ',';
        out = put_piece<part>(out, q.date_text);
        *out++ = ',';
    } else {
        *out++ = ' ';
        *out = '$';
        out += dollar;
    }
    return put_piece<part>(put_piece<part>(out, q.price_text), after);
}

// The usual line is made where it goes out, its parts copied in pieces of
// this many bytes, when they are no longer and the line's pieces stay
// within the made text's 64 bytes (2.39 times a copy of the input, against
// 2.50 made in a buffer of its own and copied).
constexpr int made_piece = 16;
constexpr int made_line_limit = 64 - made_piece;

// The longest line the symbol and the price of q can make.
int line_bound(const quote& q) {
    int symbol = q.symbol.at[0];
    int written = chosen_format == format::csv ? 2 * symbol + 2 : symbol + 2;
    return written + q.price_text.at[0] + line_frame;
}

// The line of a price, when the format can hold its symbol.
written write_price(const quote& q) {
    written why = written::line;
    byte* room = nullptr;
    if (q.symbol.at[0] <= made_piece && q.price_text.at[0] <= made_piece &&
        line_bound(q) <= made_line_limit)
        room = made_text_room(console_out);
    if (room != nullptr) {
        byte* end = make_line<made_piece>(q, room, why);
        if (end != nullptr)
            write_made(console_out, static_cast<int>(end - room));
    } else {
        byte line[line_room] = {};  // is_currency reads the symbol's word whole
        byte* end = make_line<whole_pieces>(q, line, why);
        if (end != nullptr)
            write_text(console_out, text_view(line, static_cast<int>(end - line)));
    }
    if (io_failure_pending())
        output_failed("pricedb");  // nothing more can be written
    return why;
}

// Tells the message of a line (what the reader made of it), when it is one
// of those to tell.
void tell_line(text_view name, quote_kind kind) {
    if (kind == quote_kind::fault && !count_quote_fault(reader, quiet))
        return;
    if (kind == quote_kind::named && quiet)
        return;
    quote_message m;
    quote_line_message(reader, name, kind, m);
    say(m);
}

void tell_symbol_fault(text_view name, const quote& q, written why) {
    if (!count_quote_fault(reader, quiet))
        return;
    byte reason[64];
    byte* end = why == written::symbol_is_currency
                    ? put(reason, "symbol is the currency")
                    : put(put(put(reason, "symbol that "), whole_text(format_name(chosen_format))),
                          " cannot read");
    quote_message m;
    quote_fault_message(reader, name, text_view(reason, static_cast<int>(end - reason)), q.symbol,
                        false, m);
    say(m);
}

// Reads every line of the open input; false when the file's symbol is
// missing (the rest of it is not read).  Performance-critical: the line
// loop with everything it calls built into it (2.39 times a copy of the
// input, against 2.52 with the calls).
[[gnu::flatten]] bool read_prices(text_view name) {
    line_text line;
    while (next_line(input, line)) {
        quote_kind kind = read_quote_line(reader, line.text, line.whole, price);
        switch (kind) {
            case quote_kind::price:
                if (written why = write_price(price); why != written::line)
                    tell_symbol_fault(name, price, why);
                break;
            case quote_kind::passed:
                break;
            case quote_kind::fault:
            case quote_kind::named:
                tell_line(name, kind);
                break;
            case quote_kind::unnamed:
                tell_line(name, kind);
                return false;
        }
    }
    return true;
}

// A failure of the file pending: told with the system's text, and taken.
bool told_failure(text_view name) {
    if (!io_failure_pending())
        return false;
    // Taken first: nothing is written while a failure is pending.
    const char* text = io_failure_text();
    io_result();
    quote_message m;
    file_failure_message(name, text, m);
    say(m);
    status = 1;
    return true;
}

// One file, named as on the command line ("-": standard input).
void read_file(const char* argument) {
    text_view name = whole_text(argument);
    quote_message m;
    if (name.length > 255) {
        long_name_message(name, m);
        say(m);
        status = 1;
        return;
    }
    text_view path = std::strcmp(argument, "-") == 0 ? text_view("") : name;
    open_read(input, path);
    if (told_failure(name))
        return;
    begin_quote_file(reader, path, own_symbol, has_default_date ? &default_date : nullptr);
    if (!read_prices(name))
        status = 1;
    told_failure(name);
    if (untold_faults_message(reader, name, quiet, m))
        say(m);
    close_file(input);
    io_result();
}

format format_of(const char* name) {
    for (format f : {format::ledger, format::hledger, format::beancount, format::csv})
        if (std::strcmp(name, format_name(f)) == 0)
            return f;
    usage_error("-f: not a format (ledger, hledger, beancount or csv)", name);
}

// What follows every price: the currency and the line end, as the format
// writes the currency; an option error when it cannot.
void take_currency(const char* name) {
    text_view c = whole_text(name);
    byte* out = after.at + 1;
    bool ledger_like = chosen_format == format::ledger || chosen_format == format::hledger;
    if (c.length > currency_limit)
        usage_error("-c: currency longer than 32 characters", name);
    text_assign(currency, c);
    if (ledger_like && std::strcmp(name, "$") == 0) {
        dollar = true;
    } else if (ledger_like || chosen_format == format::beancount) {
        *out++ = ' ';
        int n = put_symbol<whole_pieces>(currency, out);
        if (n < 0)
            unreadable("-c", "currency", name);
        bool quoted = out[0] == '"';
        text_assign(currency, text_view(out + quoted, n - 2 * quoted));
        out += n;
    }
    *out++ = '\n';
    after.at[0] = static_cast<byte>(out - (after.at + 1));
    constexpr int date = 10;  // YYYY-MM-DD
    int prefix = ledger_like ? 3 + date : chosen_format == format::beancount ? 7 + date : 0;
    int middle = chosen_format == format::csv ? 2 + date : 1 + dollar;
    line_frame = prefix + middle + (after.at[0] <= made_piece ? after.at[0] : made_line_limit);
}

void take_symbol(const char* symbol) {
    text_view s = whole_text(symbol);
    byte room[2 * quote_symbol_limit + 2];
    if (s.length == 0 || s.length > quote_symbol_limit)
        usage_error("-s: symbol empty or longer than 32 characters", symbol);
    text_assign(own_symbol, s);
    if (put_symbol<whole_pieces>(own_symbol, room) < 0)
        unreadable("-s", "symbol", symbol);
}

void take_date(const char* date) {
    if (!read_quote_date(whole_text(date), default_date))
        usage_error("-d: not a date", date);
    has_default_date = true;
}

// The options; the index of the first file name, or -1 after --help and
// --version.
int take_options(int argc, char** argv) {
    static const option long_options[] = {{"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'V'},
                                          {nullptr, 0, nullptr, 0}};
    const char* currency = "USD";
    const char* symbol = nullptr;
    const char* date = nullptr;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":f:c:s:d:q", long_options, nullptr)) != -1;) {
        switch (c) {
            case 'f':
                chosen_format = format_of(optarg);
                break;
            case 'c':
                currency = optarg;
                break;
            case 's':
                symbol = optarg;
                break;
            case 'd':
                date = optarg;
                break;
            case 'q':
                quiet = true;
                break;
            case 'h':
                write_text(console_out, whole_text(usage_text));
                write_text(console_out, whole_text(help_text));
                return -1;
            case 'V':
                write_text(console_out, "pricedb ");
                write_text(console_out, setting_version);
                write_text(console_out, "\n");
                return -1;
            case ':':
                usage_error("option needs an argument", getopt_option_named(argv[optind - 1]));
            default:
                usage_error("unknown option", getopt_option_named(argv[optind - 1]));
        }
    }
    // The options are checked against the format once all are known.
    take_currency(currency);
    if (symbol != nullptr)
        take_symbol(symbol);
    if (date != nullptr)
        take_date(date);
    return optind;
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    int first = take_options(argc, argv);
    if (first < 0)
        end_run_after_output("pricedb", status);
    if (chosen_format == format::csv)
        write_text(console_out, "symbol,date,price\n");
    if (first >= argc)
        read_file("-");
    for (int i = first; i < argc; ++i)
        read_file(argv[i]);
    end_run_after_output("pricedb", status);
}

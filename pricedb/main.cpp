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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

text_view c_text(const char* s) {
    return text_view(reinterpret_cast<const byte*>(s), static_cast<int>(std::strlen(s)));
}

void say(text_view text) { write_text(console_err, text); }

void say(const char* text) { say(c_text(text)); }

void say_number(int64_t n) {
    byte digits[24];
    int i = sizeof digits;
    do {
        digits[--i] = static_cast<byte>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    say(text_view(digits + i, static_cast<int>(sizeof digits) - i));
}

// "pricedb: FILE: " or "pricedb: FILE:LINE: ", the start of every message
// about a file.
void say_file(const char* name, int64_t line) {
    say("pricedb: ");
    say(name);
    say(":");
    if (line > 0) {
        say_number(line);
        say(":");
    }
    say(" ");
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

// The symbols of ASCII letters, digits and points are told in one look at
// their 32 characters (a bit each): the letters, and the characters that
// need a closer look (a double quote, a semicolon, a blank, a control
// character, a byte past ASCII).
struct symbol_marks {
    unsigned letters, odd;
};

symbol_marks mark_symbol(const bstring<quote_symbol_limit>& s) {
    unsigned letters = 0, odd = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 2; ++k) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.at + 1 + 16 * k));
        // Bytes past 127 compare as negative: never letters, always odd.
        __m128i folded = _mm_or_si128(c, _mm_set1_epi8(0x20));
        __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                       _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('"')),
                                                    _mm_cmpeq_epi8(c, _mm_set1_epi8(';'))),
                                       _mm_or_si128(_mm_cmplt_epi8(c, _mm_set1_epi8(' ' + 1)),
                                                    _mm_cmpeq_epi8(c, _mm_set1_epi8(0x7F))));
        letters |= static_cast<unsigned>(_mm_movemask_epi8(letter)) << (16 * k);
        odd |= static_cast<unsigned>(_mm_movemask_epi8(special)) << (16 * k);
    }
#else
    for (int i = 0; i < quote_symbol_limit; ++i) {
        byte c = s.at[1 + i];
        letters |= static_cast<unsigned>(is_letter(c)) << i;
        odd |= static_cast<unsigned>(c == '"' || c == ';' || c <= ' ' || c >= 0x7F) << i;
    }
#endif
    unsigned inside = s.at[0] >= 32 ? ~0u : (1u << s.at[0]) - 1;
    return {letters & inside, odd & inside};
}

commodity_form ledger_form(text_view s) {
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

// The symbol as the format writes it, at out; its length, or -1 when the
// format cannot hold it.
int put_symbol(text_view s, byte* out) {
    switch (chosen_format) {
        case format::ledger:
        case format::hledger: {
            commodity_form form = ledger_form(s);
            if (form == commodity_form::none)
                return -1;
            if (form == commodity_form::bare) {
                std::memcpy(out, s.chars, static_cast<size_t>(s.length));
                return s.length;
            }
            out[0] = '"';
            std::memcpy(out + 1, s.chars, static_cast<size_t>(s.length));
            out[s.length + 1] = '"';
            return s.length + 2;
        }
        case format::beancount:
            return beancount_form(s, out) ? s.length : -1;
        case format::csv:
            break;
    }
    // CSV quotes a field that holds a comma or a double quote, and doubles
    // the double quotes inside.
    bool plain = true;
    for (int i = 0; i < s.length; ++i)
        plain = plain && s.chars[i] != ',' && s.chars[i] != '"';
    if (plain) {
        std::memcpy(out, s.chars, static_cast<size_t>(s.length));
        return s.length;
    }
    int n = 0;
    out[n++] = '"';
    for (int i = 0; i < s.length; ++i) {
        if (s.chars[i] == '"')
            out[n++] = '"';
        out[n++] = s.chars[i];
    }
    out[n++] = '"';
    return n;
}

// The standard output took not every line: the run ends, as nothing more
// can be written.
[[noreturn]] void output_failed() {
    const char* text = io_failure_text();
    io_result();
    say("pricedb: write error: ");
    say(text);
    say("\n");
    end_run(1);
}

byte* put(byte* out, text_view text) {
    std::memcpy(out, text.chars, static_cast<size_t>(text.length));
    return out + text.length;
}

// What became of a price.
enum class written : byte { line, unreadable_symbol, symbol_is_currency };

// A commodity priced in itself is no price (ledger even stops at it).
bool is_currency(text_view symbol) {
    if (chosen_format == format::csv || symbol.length != currency.at[0])
        return false;
    for (int i = 0; i < symbol.length; ++i) {
        byte c =
            chosen_format == format::beancount ? char_upcase(symbol.chars[i]) : symbol.chars[i];
        if (c != currency.at[1 + i])
            return false;
    }
    return true;
}

// A bounded string at out, copied in its whole capacity (the line's buffer
// has room for what stands past its length); the place after its text.
template <int N>
byte* put_whole(byte* out, const bstring<N>& s) {
    std::memcpy(out, s.at + 1, N);
    return out + s.at[0];
}

// The symbol of a price as ledger and hledger write it, at out; the place
// after it, or nullptr when they cannot read it.
byte* put_ledger_symbol(byte* out, const bstring<quote_symbol_limit>& symbol) {
    symbol_marks marks = mark_symbol(symbol);
    unsigned all = symbol.at[0] >= 32 ? ~0u : (1u << symbol.at[0]) - 1;
    commodity_form form = marks.odd != 0         ? ledger_form(symbol)
                          : marks.letters == all ? commodity_form::bare
                                                 : commodity_form::quoted;
    if (form == commodity_form::none)
        return nullptr;
    if (form == commodity_form::bare)
        return put_whole(out, symbol);
    *out = '"';
    out = put_whole(out + 1, symbol);
    *out = '"';
    return out + 1;
}

// The line of a price, when the format can hold its symbol.
written write_price(const quote& q) {
    // The line is made in a buffer of room for the fixed copies past its
    // end, and goes out as a made text (up to 64 characters, the usual line).
    byte line[line_room];
    byte* const start = line;
    byte* out = start;
    if (chosen_format == format::ledger || chosen_format == format::hledger) {
        out[0] = 'P';
        out[1] = ' ';
        out = put_whole(out + 2, q.date_text);
        *out++ = ' ';
        out = put_ledger_symbol(out, q.symbol);
        if (out == nullptr)
            return written::unreadable_symbol;
        *out++ = ' ';
        *out = '$';
        out += dollar;
    } else {
        if (chosen_format == format::beancount)
            out = put(put(out, q.date_text), " price ");
        int symbol = put_symbol(q.symbol, out);
        if (symbol < 0)
            return written::unreadable_symbol;
        out += symbol;
        if (chosen_format == format::csv) {
            *out++ = ',';
            out = put(out, q.date_text);
        }
        *out++ = chosen_format == format::csv ? ',' : ' ';
    }
    if (is_currency(q.symbol))
        return written::symbol_is_currency;
    out = put_whole(put_whole(out, q.price_text), after);
    auto length = static_cast<int>(out - start);
    if (length <= 64)
        write_made_text(console_out, start, length);
    else
        write_text(console_out, text_view(start, length));
    if (io_failure_pending())
        output_failed();
    return written::line;
}

// Tells why the line gave no price, when it is one of those to tell.
void tell_fault(const char* name, text_view reason, text_view field, bool cut) {
    if (!count_quote_fault(reader, quiet))
        return;
    say_file(name, reader.line_number);
    say(reason);
    if (field.length > 0) {
        say(": \"");
        say(field);
        say(cut ? "...\"" : "\"");
    }
    say("\n");
}

void tell_symbol_fault(const char* name, const quote& q, written why) {
    byte reason[64];
    byte* end = put(put(reason, "symbol that "), c_text(format_name(chosen_format)));
    end = put(end, " cannot read");
    if (why == written::symbol_is_currency)
        end = put(reason, "symbol is the currency");
    tell_fault(name, text_view(reason, static_cast<int>(end - reason)), q.symbol, false);
}

// Reads every line of the open input; false when the file's symbol is
// missing (the rest of it is not read).
bool read_prices(const char* name) {
    line_text line;
    while (next_line(input, line)) {
        switch (read_quote_line(reader, line.text, line.whole, price)) {
            case quote_kind::price:
                if (written why = write_price(price); why != written::line)
                    tell_symbol_fault(name, price, why);
                break;
            case quote_kind::passed:
                break;
            case quote_kind::fault:
                tell_fault(name, quote_fault_text(reader.fault), reader.fault_text,
                           reader.fault_text_cut);
                break;
            case quote_kind::named:
                if (!quiet) {
                    say_file(name, 0);
                    say("symbol ");
                    say(reader.own_symbol);
                    say(", from the file's name\n");
                }
                break;
            case quote_kind::unnamed:
                say_file(name, reader.line_number);
                say("no symbol column: give the symbol with -s\n");
                return false;
        }
    }
    return true;
}

// A failure of the file pending: told with the system's text, and taken.
bool told_failure(const char* name) {
    if (!io_failure_pending())
        return false;
    // Taken first: nothing is written while a failure is pending.
    const char* text = io_failure_text();
    io_result();
    say_file(name, 0);
    say(text);
    say("\n");
    status = 1;
    return true;
}

// One file, named as on the command line ("-": standard input).
void read_file(const char* name) {
    bool standard = std::strcmp(name, "-") == 0;
    size_t length = std::strlen(name);
    if (length > 255) {
        say_file(name, 0);
        say("file name longer than 255 characters\n");
        status = 1;
        return;
    }
    text_view path = standard ? text_view("") : c_text(name);
    open_read(input, path);
    if (told_failure(name))
        return;
    begin_quote_file(reader, path, own_symbol, has_default_date ? &default_date : nullptr);
    if (!read_prices(name))
        status = 1;
    told_failure(name);
    int64_t untold = untold_quote_faults(reader, quiet);
    if (untold > 0) {
        say_file(name, 0);
        say_number(untold);
        say(quiet ? " line" : " more line");
        say(untold == 1 ? " gave no price\n" : "s gave no price\n");
    }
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
    text_view c = c_text(name);
    byte* out = after.at + 1;
    bool ledger_like = chosen_format == format::ledger || chosen_format == format::hledger;
    if (c.length > currency_limit)
        usage_error("-c: currency longer than 32 characters", name);
    text_assign(currency, c);
    if (ledger_like && std::strcmp(name, "$") == 0) {
        dollar = true;
    } else if (ledger_like || chosen_format == format::beancount) {
        *out++ = ' ';
        int n = put_symbol(c, out);
        if (n < 0)
            unreadable("-c", "currency", name);
        bool quoted = out[0] == '"';
        text_assign(currency, text_view(out + quoted, n - 2 * quoted));
        out += n;
    }
    *out++ = '\n';
    after.at[0] = static_cast<byte>(out - (after.at + 1));
}

void take_symbol(const char* symbol) {
    text_view s = c_text(symbol);
    byte room[2 * quote_symbol_limit + 2];
    if (s.length == 0 || s.length > quote_symbol_limit)
        usage_error("-s: symbol empty or longer than 32 characters", symbol);
    if (put_symbol(s, room) < 0)
        unreadable("-s", "symbol", symbol);
    text_assign(own_symbol, s);
}

void take_date(const char* date) {
    if (!read_quote_date(c_text(date), default_date))
        usage_error("-d: not a date", date);
    has_default_date = true;
}

// The option getopt stopped at: a letter of a group of them, or a long one.
const char* option_named(const char* argument) {
    static char letter[3] = {'-', 0, 0};
    if (optopt == 0)
        return argument;
    letter[1] = static_cast<char>(optopt);
    return letter;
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
                write_text(console_out, c_text(usage_text));
                write_text(console_out, c_text(help_text));
                return -1;
            case 'V':
                write_text(console_out, "pricedb ");
                write_text(console_out, setting_version);
                write_text(console_out, "\n");
                return -1;
            case ':':
                usage_error("option needs an argument", option_named(argv[optind - 1]));
            default:
                usage_error("unknown option", option_named(argv[optind - 1]));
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

// The end of the run: standard output must have taken every line.
[[noreturn]] void finish() {
    close_file(console_out);
    if (io_failure_pending())
        output_failed();
    end_run(status);
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    int first = take_options(argc, argv);
    if (first < 0)
        finish();
    if (chosen_format == format::csv)
        write_text(console_out, "symbol,date,price\n");
    if (first >= argc)
        read_file("-");
    for (int i = first; i < argc; ++i)
        read_file(argv[i]);
    finish();
}

// How pricedb writes a price.
#include "directives.h"

#include <cstring>

namespace pricedb {

namespace {

// Beancount 2's commodities: a capital letter, then up to 22 of capitals,
// digits and ' . _ -, then a capital or a digit.
constexpr int beancount_symbol_limit = 24;
constexpr int date_length = 10;  // YYYY-MM-DD

bool is_letter(byte c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ledger_like(format f) { return f == format::ledger || f == format::hledger; }

// How ledger and hledger take a commodity: bare when made of letters only,
// else between double quotes, which cannot hold a double quote, a
// semicolon, a blank or a control character.
enum class commodity_form : byte { bare, quoted, none };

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
// bounded string can be read whole).  Guarded by bench/run's pricedb row.
commodity_form ledger_form_quickly(text_view s) {
    if (s.length >= 1 && letters_only(s))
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

byte* put(byte* out, text_view text) {
    std::memcpy(out, text.chars, static_cast<size_t>(text.length));
    return out + text.length;
}

// The two ways of making a line: the rule copies each part as long as it
// is; the fast way copies the parts of a usual line in pieces of one fixed
// size (the line's room and the parts' own rooms hold them), so that the
// copies do not hang on lengths that vary from line to line.
constexpr int whole_parts = 0;
constexpr int usual_piece = usual_part;

// A bounded string at out, its text copied in one piece of part bytes (or
// of its whole capacity when that is less), or as long as it is for
// whole_parts; the place after its text.
template <int part, int N>
byte* put_part(byte* out, const bstring<N>& s) {
    if constexpr (part == whole_parts)
        return put(out, s);
    std::memcpy(out, s.at + 1, part < N ? part : N);
    return out + s.at[0];
}

// The symbol as the format writes it, at out, which has room for it and
// its quotes; its length, or -1 when the format cannot hold it.
template <int part>
int put_symbol(format chosen, const bstring<quote_symbol_limit>& s, byte* out) {
    int n = s.at[0];
    switch (chosen) {
        case format::ledger:
        case format::hledger: {
            commodity_form form = part == whole_parts ? ledger_form_plainly(s) : ledger_form_quickly(s);
            if (form == commodity_form::none)
                return -1;
            if (form == commodity_form::bare) {
                put_part<part>(out, s);
                return n;
            }
            out[0] = '"';
            put_part<part>(out + 1, s)[0] = '"';
            return n + 2;
        }
        case format::beancount:
            return beancount_form(s, out) ? n : -1;
        case format::csv:
            break;
    }
    // CSV quotes a field that holds a comma or a double quote, and doubles
    // the double quotes inside.
    if (char_index(s, ',') < 0 && char_index(s, '"') < 0) {
        put_part<part>(out, s);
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

// Whether the n characters at symbol, as the format wrote them, are the
// currency's.  The fast way compares the usual short symbol at once (the
// line's room can be read past it); guarded by bench/run's pricedb row.
template <int part>
bool is_currency(const directive_style& style, const byte* symbol, int n) {
    if (style.chosen == format::csv)
        return false;
    if constexpr (part != whole_parts)
        return short_texts_equal(text_view(symbol, n), style.currency);
    return text_equal(text_view(symbol, n), style.currency);
}

// The line of a price at out, or -1 when the format cannot hold its symbol
// (why says so).
template <int part>
int make_line(const directive_style& style, const quote& q, byte* out, written& why) {
    byte* start = out;
    if (ledger_like(style.chosen)) {
        out[0] = 'P';
        out[1] = ' ';
        out = put_part<part>(out + 2, q.date_text);
        *out++ = ' ';
    } else if (style.chosen == format::beancount) {
        out = put(put_part<part>(out, q.date_text), " price ");
    }
    int symbol = put_symbol<part>(style.chosen, q.symbol, out);
    why = symbol < 0 ? written::unreadable_symbol : written::symbol_is_currency;
    // Quotes around the symbol are not its own (it cannot hold one then).
    if (symbol < 0 || is_currency<part>(style, out + (out[0] == '"'), q.symbol.at[0]))
        return -1;
    why = written::line;
    out += symbol;
    if (style.chosen == format::csv) {
        *out++ = ',';
        out = put_part<part>(out, q.date_text);
        *out++ = ',';
    } else {
        *out++ = ' ';
        *out = '$';
        out += style.dollar;
    }
    out = put_part<part>(put_part<part>(out, q.price_text), style.after);
    return static_cast<int>(out - start);
}

// The longest line the symbol and the price of q can make in the style.
int line_bound(const directive_style& style, const quote& q) {
    int symbol = q.symbol.at[0];
    int written = style.chosen == format::csv ? 2 * symbol + 2 : symbol + 2;
    int prefix = ledger_like(style.chosen)             ? 3 + date_length
                 : style.chosen == format::beancount ? 7 + date_length
                                                       : 0;
    int middle = style.chosen == format::csv ? 2 + date_length : 1 + style.dollar;
    return written + q.price_text.at[0] + prefix + middle + style.after.at[0];
}

// The usual line: its pieces stay within 64 bytes of the line's start.
constexpr int usual_line_limit = 64 - usual_piece;

}  // namespace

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

bool set_style(directive_style& style, format chosen, text_view currency) {
    style.chosen = chosen;
    style.dollar = false;
    text_assign(style.currency, text_first(currency, currency_limit));
    byte* out = style.after.at + 1;
    if (ledger_like(chosen) && text_equal(currency, "$")) {
        style.dollar = true;
    } else if (chosen != format::csv) {
        *out++ = ' ';
        int n = put_symbol<whole_parts>(chosen, style.currency, out);
        if (n < 0 || currency.length > currency_limit)
            return false;
        bool quoted = out[0] == '"';
        text_assign(style.currency, text_view(out + quoted, n - 2 * quoted));
        out += n;
    }
    *out++ = '\n';
    style.after.at[0] = static_cast<byte>(out - (style.after.at + 1));
    return true;
}

bool symbol_readable(const directive_style& style, text_view symbol) {
    byte room[2 * quote_symbol_limit + 2];
    bstring<quote_symbol_limit> s;
    text_assign(s, symbol);
    return symbol.length <= quote_symbol_limit && put_symbol<whole_parts>(style.chosen, s, room) >= 0;
}

int make_directive_plainly(const directive_style& style, const quote& q, byte* out, written& why) {
    return make_line<whole_parts>(style, q, out, why);
}

// Performance-critical: every line pricedb writes is made here (guarded by
// bench/run's pricedb row).
int make_directive(const directive_style& style, const quote& q, byte* out, written& why) {
    if (fast_kernels && q.symbol.at[0] <= usual_piece && q.price_text.at[0] <= usual_piece &&
        style.after.at[0] <= usual_piece && line_bound(style, q) <= usual_line_limit)
        return make_line<usual_piece>(style, q, out, why);
    return make_line<whole_parts>(style, q, out, why);
}

namespace {

// The parts around the symbol on q's date, as the rule's line has them
// (csv writes the symbol first, the others the date).
void make_date_parts(const directive_style& style, const quote& q, date_parts& around) {
    around.date = q.date;
    if (style.chosen == format::csv) {
        text_assign(around.before, "");
        text_assign(around.after, ",");
        text_append(around.after, q.date_text);
        text_append(around.after, ",");
        return;
    }
    text_assign(around.before, "P ");
    text_append(around.before, q.date_text);
    text_append(around.before, " ");
    text_assign(around.after, style.dollar ? " $" : " ");
}

}  // namespace

// Performance-critical: every line that pricedb streams is made here
// (guarded by bench/run's pricedb row).  Its parts stay where they are
// held, so that the line is made only where it is written; the date's text
// goes in with the parts around the symbol, copied once a date from the
// quote, where the reader puts it together anew for every line (a read of
// bytes just written by several moves waits until they are stored).
bool usual_line_parts(const directive_style& style, const quote& q, date_parts& around,
                      line_parts& parts) {
    text_view symbol(q.symbol), price(q.price_text), after(style.after);
    if (!fast_kernels || !(ledger_like(style.chosen) || style.chosen == format::csv) ||
        symbol.length < 1 || symbol.length > usual_part || price.length > usual_part ||
        after.length > usual_part)
        return false;
    if (style.chosen == format::csv) {
        // A symbol that csv writes as it stands, without quotes.
        if (char_index(symbol, ',') >= 0 || char_index(symbol, '"') >= 0)
            return false;
    } else if (!letters_only(symbol) || short_texts_equal(symbol, style.currency)) {
        return false;  // not a commodity that ledger writes bare, or the currency
    }
    if (q.date != around.date)
        make_date_parts(style, q, around);
    parts = {{around.before, symbol, around.after, price, after}};
    return true;
}

int refusal_text(const directive_style& style, written why, byte* out) {
    byte* end = out;
    switch (why) {
        case written::symbol_is_currency:
            end = put(out, "symbol is the currency");
            break;
        case written::other_currency:
            end = put(put(put(out, "currency other than -c's ("), style.currency), ")");
            break;
        case written::unreadable_currency:
        case written::unreadable_symbol:
        case written::line:
            end = put(put(put(put(out, why == written::unreadable_currency ? "currency" : "symbol"),
                              " that "),
                          whole_text(format_name(style.chosen))),
                      " cannot read");
            break;
    }
    return static_cast<int>(end - out);
}

bool set_writer(price_writer& writer, format chosen, text_view currency) {
    writer.own_currency.at[0] = 0;
    writer.own_readable = false;
    writer.around = date_parts();
    return set_style(writer.run, chosen, currency);
}

namespace {

// The style of a price's own currency: the run's when it is -c's (as given,
// or as the format writes it).
[[gnu::noinline]] const directive_style* style_of(price_writer& writer, const quote& q,
                                                  written& why) {
    text_view currency = q.currency;
    const directive_style& run = writer.run;
    if (currency.length == 0 || text_equal(currency, run.currency))
        return &run;
    if (run.chosen == format::csv) {
        why = written::other_currency;
        return nullptr;
    }
    if (!text_equal(currency, writer.own_currency)) {
        text_assign(writer.own_currency, currency);
        writer.own_readable = set_style(writer.own, run.chosen, currency);
    }
    if (!writer.own_readable) {
        why = written::unreadable_currency;
        return nullptr;
    }
    return &writer.own;
}

}  // namespace

int make_price_line(price_writer& writer, const quote& q, byte* out, written& why) {
    // Most prices come without a currency of their own.
    if (q.currency.at[0] == 0)
        return make_directive(writer.run, q, out, why);
    const directive_style* style = style_of(writer, q, why);
    return style != nullptr ? make_directive(*style, q, out, why) : -1;
}

bool usual_price_parts(price_writer& writer, const quote& q, line_parts& parts) {
    return q.currency.at[0] == 0 && usual_line_parts(writer.run, q, writer.around, parts);
}

namespace {

// Tells why a price is not written; kept out of the loops that write them.
[[gnu::noinline]] void refuse(const price_writer& writer, quote_run& run, const quote& q,
                              written why) {
    byte reason[80];
    bool for_symbol = why == written::unreadable_symbol || why == written::symbol_is_currency;
    refuse_quote(run, text_view(reason, refusal_text(writer.run, why, reason)),
                 for_symbol ? q.symbol : q.currency, for_symbol);
}

}  // namespace

int price_line(price_writer& writer, quote_run& run, const quote& q, byte* out) {
    written why = written::line;
    int n = make_price_line(writer, q, out, why);
    if (n < 0)
        refuse(writer, run, q, why);
    return n;
}

text_view written_currency(price_writer& writer, const quote& q) {
    written why = written::line;
    const directive_style* style = style_of(writer, q, why);
    return style != nullptr ? text_view(style->currency) : text_view(q.currency);
}

int written_symbol(const price_writer& writer, const quote& q, byte* out) {
    int n = q.symbol.at[0];
    if (writer.run.chosen != format::beancount || !beancount_form(q.symbol, out))
        std::memcpy(out, q.symbol.at + 1, static_cast<size_t>(n));
    return n;
}

}  // namespace pricedb

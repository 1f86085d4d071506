// How pricedb writes a price: as a price directive of ledger, hledger or
// beancount, or as a line of a plain CSV quote listing.  The rule, and the
// fast way of the usual line, which is held to it.
#pragma once

#include "quotes.h"

namespace pricedb {

enum class format : byte { ledger, hledger, beancount, csv };

/// "ledger", "hledger", "beancount" or "csv".
const char* format_name(format f);

/// The longest currency the formats are given.
inline constexpr int currency_limit = quote_symbol_limit;
/// Room for a written line: the longest that a price can make, and the
/// room that the fast way copies in fixed pieces past its end.
inline constexpr int line_room = 256;

/// What every line of a run writes besides its price: the format and the
/// currency as it writes them.
struct directive_style {
    format chosen = format::ledger;
    bool dollar = false;                  // -c $ in ledger or hledger: $150.25
    bstring<currency_limit> currency;     // as the format writes it, without quotes
    bstring<currency_limit + 4> after;    // what follows the price: " USD\n"
};

/// Sets the style's format and currency; false when the format cannot
/// write the currency.
bool set_style(directive_style& style, format chosen, text_view currency);
/// True when the format can write the symbol.
bool symbol_readable(const directive_style& style, text_view symbol);

/// What became of a price.
enum class written : byte {
    line,
    unreadable_symbol,
    symbol_is_currency,
    unreadable_currency,  // the price's own currency, which the format cannot write
    other_currency,       // csv: a price in a currency other than the run's, which it cannot tell
};

/// The rule: the line of a price at out (line_room bytes), its length; or
/// -1 with the reason in why when the format cannot hold its symbol, or the
/// symbol is the currency (a commodity priced in itself is no price).
int make_directive_plainly(const directive_style& style, const quote& q, byte* out, written& why);
/// The same by the fast way for the usual price (symbol and price text of
/// at most 16 characters, a line of at most 48): its parts copied in fixed
/// pieces.  Gives what the rule gives, for every price.
int make_directive(const directive_style& style, const quote& q, byte* out, written& why);

/// The parts of a line that the fast way writes each by one fixed move
/// have at most this many characters.
inline constexpr int usual_part = 16;

/// A line as the parts it is made of, in order, each of at most usual_part
/// characters and readable usual_part bytes from its start: what
/// write_text's parts take.
struct line_parts {
    static constexpr int count = 5;
    text_view at[count] = {text_view(nullptr, 0), text_view(nullptr, 0), text_view(nullptr, 0),
                           text_view(nullptr, 0), text_view(nullptr, 0)};
};

/// What the usual lines of one date share in a style: the parts before and
/// after the symbol ("P 2026-12-21 " and " " in ledger, "" and
/// ",2026-12-21," in csv).
struct date_parts {
    std::chrono::year_month_day date{};  // none yet: no date that a price has
    bstring<usual_part> before, after;
};

/// The fast way of streaming the usual line (a symbol of letters in ledger
/// and hledger, one without a comma or a double quote in csv, of at most
/// usual_part characters and not the currency, and a price text of at most
/// usual_part): true with the parts of the line that the rule makes, the
/// symbol, the price and what follows it where q and the style hold them;
/// false for any other price, which make_directive then makes.  around
/// keeps the parts of the date of the line before, made anew when the date
/// changes, for one style.
bool usual_line_parts(const directive_style& style, const quote& q, date_parts& around,
                      line_parts& parts);

/// The reason told for a price that was not written ("symbol that beancount
/// cannot read"), made at out (64 bytes); its length.
int refusal_text(const directive_style& style, written why, byte* out);

/// The writer of a run's prices: the run's style, and that of the currency
/// of the prices read with one of their own.
struct price_writer {
    directive_style run;                  // -f and -c
    directive_style own;                  // of own_currency, when own_readable
    bstring<quote_symbol_limit> own_currency;
    bool own_readable = false;
    date_parts around;  // of the run's style, for usual_price_parts
};

/// Sets the writer's format and -c's currency; false when the format cannot
/// write the currency.
bool set_writer(price_writer& writer, format chosen, text_view currency);
/// The line of a price at out (line_room bytes), in the price's own currency
/// or, without one, -c's; its length, or -1 with the reason in why.
int make_price_line(price_writer& writer, const quote& q, byte* out, written& why);
/// The currency that a price's line is written in, as make_price_line
/// writes it (without quotes): a price's key beside its date and symbol.
text_view written_currency(price_writer& writer, const quote& q);
/// The parts of the usual line of a price read without a currency of its
/// own, as usual_line_parts gives them in the run's style: false for any
/// other price, which price_line then makes.
bool usual_price_parts(price_writer& writer, const quote& q, line_parts& parts);
/// The line of a price at out (line_room bytes), or -1 once the run has
/// told why it is not written: make_price_line, with the refusal told as a
/// line that gave no price.
int price_line(price_writer& writer, quote_run& run, const quote& q, byte* out);
/// The symbol as the line of the format holds it, without quotes: beancount
/// upper-cases it.  At out (quote_symbol_limit bytes); its length.
int written_symbol(const price_writer& writer, const quote& q, byte* out);

}  // namespace pricedb

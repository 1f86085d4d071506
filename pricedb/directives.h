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
/// The line of a price at out (line_room bytes), or -1 once the run has
/// told why it is not written: make_price_line, with the refusal told as a
/// line that gave no price.
int price_line(price_writer& writer, quote_run& run, const quote& q, byte* out);
/// The symbol as the line of the format holds it, without quotes: beancount
/// upper-cases it.  At out (quote_symbol_limit bytes); its length.
int written_symbol(const price_writer& writer, const quote& q, byte* out);

}  // namespace pricedb

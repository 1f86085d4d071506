// The price directives of plain-text accounting, read as quote lines: the
// price files and journals of ledger and hledger (P DATE [TIME] SYMBOL
// AMOUNT) and of beancount (DATE price SYMBOL NUMBER CURRENCY).  A file is
// one of prices when its first line that is not empty is a price directive
// or a comment; a file named as a journal is one whatever it begins with,
// and its other lines (transactions, postings, other directives, comment
// blocks) are passed over in silence.  An include is not followed.
#include <cstring>

#include "reader_internal.h"

namespace {

using std::chrono::year_month_day;

// What the reader takes a file for.
constexpr byte quote_lines = 0, price_lines = 1, journal_lines = 2;

constexpr const char* journal_suffixes[] = {".journal", ".ledger",    ".hledger",
                                            ".dat",     ".beancount", ".bean"};

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

bool is_comment_mark(byte c) { return c == ';' || c == '#' || c == '%' || c == '|' || c == '*'; }

bool ends_with_any_case(text_view s, const char* suffix) {
    int n = static_cast<int>(std::strlen(suffix));
    return s.length > n && equal_any_case(text_view(s.chars + s.length - n, n), suffix);
}

// A cursor over a line: the readers below move it past what they take.
struct cursor {
    text_view line;
    int at;
    bool done() const { return at >= line.length; }
    byte next() const { return at < line.length ? line.chars[at] : 0; }
    void skip_blanks() {
        while (at < line.length && is_blank(line.chars[at]))
            ++at;
    }
    // The characters up to the next blank (or the line's end), after blanks.
    text_view word() {
        skip_blanks();
        int from = at;
        while (at < line.length && !is_blank(line.chars[at]))
            ++at;
        return text_view(line.chars + from, at - from);
    }
};

// The first word of a line, without moving.
text_view first_word(text_view line) {
    cursor c{line, 0};
    return c.word();
}

// A date of a directive: the year, then the month and the day of one or
// two digits, parted by "-", "/" or ".", one mark throughout (2026-12-21,
// 2026/1/5).
bool read_directive_date(text_view s, year_month_day& date) {
    int i = 0, parts[3] = {0, 0, 0};
    byte mark = 0;
    for (int part = 0; part < 3; ++part) {
        int from = i;
        while (i < s.length && is_digit(s.chars[i]) && i - from < (part == 0 ? 4 : 2))
            parts[part] = parts[part] * 10 + (s.chars[i++] - '0');
        if (i - from < (part == 0 ? 4 : 1))
            return false;
        if (part == 2)
            break;
        if (i >= s.length || (mark != 0 && s.chars[i] != mark) ||
            (s.chars[i] != '-' && s.chars[i] != '/' && s.chars[i] != '.'))
            return false;
        mark = s.chars[i++];
    }
    if (i != s.length)
        return false;
    // Put as YYYY-MM-DD, the form that the quote dates' reader knows.
    byte text[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
    for (int k = 3, y = parts[0]; k >= 0; --k, y /= 10)
        text[k] = static_cast<byte>('0' + y % 10);
    text[5] = static_cast<byte>('0' + parts[1] / 10);
    text[6] = static_cast<byte>('0' + parts[1] % 10);
    text[8] = static_cast<byte>('0' + parts[2] / 10);
    text[9] = static_cast<byte>('0' + parts[2] % 10);
    return read_quote_date(text_view(text, 10), date);
}

// A time of day after a ledger date: 16:00, 16:00:00, 4:00PM.
bool is_time(text_view s) {
    return s.length >= 4 && is_digit(s.chars[0]) && char_index(s, ':') > 0;
}

bool is_am_pm(text_view s) { return equal_any_case(s, "am") || equal_any_case(s, "pm"); }

// A beancount metadata line, "key: value" after blanks: the key a small
// letter, then letters, digits, "-" and "_".
bool is_metadata(text_view line) {
    cursor c{line, 0};
    c.skip_blanks();
    if (c.at == 0 || !(c.next() >= 'a' && c.next() <= 'z'))
        return false;
    while (!c.done()) {
        byte ch = c.next();
        bool key = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || is_digit(ch) ||
                   ch == '-' || ch == '_';
        if (!key)
            break;
        ++c.at;
    }
    if (c.next() != ':')
        return false;
    ++c.at;
    return c.done() || is_blank(c.next());
}

// A line that a file of prices holds beside its prices: a comment, an
// indented comment or metadata.
bool is_comment_line(text_view line) {
    if (is_comment_mark(line.chars[0]))
        return true;
    if (!is_blank(line.chars[0]))
        return false;
    cursor c{line, 0};
    c.skip_blanks();
    return c.next() == ';' || c.next() == '#' || is_metadata(line);
}

bool is_ledger_price(text_view line) {
    return line.length >= 2 && line.chars[0] == 'P' && is_blank(line.chars[1]);
}

bool is_beancount_price(text_view line) {
    if (!is_digit(line.chars[0]))
        return false;
    cursor c{line, 0};
    c.word();
    return text_equal(c.word(), "price");
}

quote_kind fault(quote_file& file, quote_fault why, text_view at) {
    file.fault = why;
    file.fault_text_cut = at.length > quote_field_room;
    text_assign(file.fault_text, text_first(at, quote_field_room));
    return quote_kind::fault;
}

quote_kind silent(quote_file& file) {
    ++reader_of(file).silent_lines;
    return quote_kind::passed;
}

// A symbol or a commodity, bare or between double quotes (which it loses);
// false when a quote is not closed.
bool read_commodity(cursor& c, text_view& name) {
    c.skip_blanks();
    if (c.next() != '"') {
        int from = c.at;
        while (!c.done() && !is_blank(c.next()))
            ++c.at;
        name = text_view(c.line.chars + from, c.at - from);
        return true;
    }
    int from = ++c.at;
    while (!c.done() && c.next() != '"')
        ++c.at;
    if (c.done())
        return false;
    name = text_view(c.line.chars + from, c.at++ - from);
    return true;
}

// The characters of a number as the directives write it: digits, points,
// commas, a sign.
bool is_number_char(byte c) { return is_digit(c) || c == '.' || c == ',' || c == '-' || c == '+'; }

// A ledger amount's parts: 150.25 USD, 150.25USD, USD 150.25, USD150.25,
// $150.25, $ 150.25, a number alone; a sign before a commodity (-$150)
// makes it negative.
struct amount_parts {
    text_view number = text_view("");
    text_view commodity = text_view("");
    bool negative = false;
};

// False when more follows the amount, or a quote is not closed.
bool split_amount(text_view amount, amount_parts& parts) {
    cursor c{amount, 0};
    parts.negative = c.next() == '-';
    if (parts.negative)
        ++c.at;
    int from = c.at;
    if (c.next() == '"' || !is_number_char(c.next())) {
        if (c.next() == '"') {
            if (!read_commodity(c, parts.commodity))
                return false;
        } else {
            while (!c.done() && !is_blank(c.next()) && !is_number_char(c.next()))
                ++c.at;
            parts.commodity = text_view(amount.chars + from, c.at - from);
        }
        c.skip_blanks();
        from = c.at;
        while (!c.done() && !is_blank(c.next()))
            ++c.at;
        parts.number = text_view(amount.chars + from, c.at - from);
    } else {
        while (!c.done() && is_number_char(c.next()))
            ++c.at;
        parts.number = text_view(amount.chars + from, c.at - from);
        if (!read_commodity(c, parts.commodity))
            return false;
    }
    c.skip_blanks();
    return c.done();
}

// The line up to a comment that follows on it (";" outside quotes).
text_view without_comment(text_view line) {
    bool quoted = false;
    for (int i = 0; i < line.length; ++i) {
        if (line.chars[i] == '"')
            quoted = !quoted;
        else if (line.chars[i] == ';' && !quoted)
            return text_view(line.chars, i);
    }
    return line;
}

// The symbol of a price: the file's own (-s) or the line's.
quote_kind take_symbol(quote_file& file, text_view symbol, quote& q) {
    if (reader_of(file).symbol_given) {
        q.symbol = file.own_symbol;
        return quote_kind::price;
    }
    if (symbol.length == 0)
        return fault(file, quote_fault::no_symbol, text_view(""));
    if (symbol.length > quote_symbol_limit)
        return fault(file, quote_fault::long_symbol, symbol);
    text_assign(q.symbol, symbol);
    return quote_kind::price;
}

// The price and its currency from the number and commodity of a directive.
quote_kind take_amount(quote_file& file, text_view amount, const amount_parts& parts,
                       decimal_mark mark, quote& q) {
    if (parts.number.length == 0)
        return fault(file, quote_fault::no_price, amount);
    quote_fault why = read_quote_price(parts.number, q.price_text, q.price, mark);
    if (why == quote_fault::none && parts.negative)
        why = quote_fault::negative_price;
    if (why != quote_fault::none)
        return fault(file, why, amount);
    if (parts.commodity.length > quote_symbol_limit)
        return fault(file, quote_fault::long_currency, parts.commodity);
    text_assign(q.currency, parts.commodity);
    return quote_kind::price;
}

quote_kind take_date(quote_file& file, text_view date, quote& q) {
    if (!read_directive_date(date, q.date))
        return fault(file, quote_fault::bad_date, date);
    date_to_text(q.date, q.date_text);
    note_date(file, q.date);
    return quote_kind::price;
}

// P DATE [TIME] SYMBOL AMOUNT [; comment], whose numbers are read as ledger
// and hledger read them: a comma may be the decimal mark.
quote_kind read_ledger_price(quote_file& file, text_view line, quote& q) {
    cursor c{without_comment(line), 1};
    text_view date = c.word();
    if (date.length == 0)
        return fault(file, quote_fault::no_date, text_view(""));
    if (take_date(file, date, q) != quote_kind::price)
        return quote_kind::fault;
    int before_time = c.at;
    if (is_time(c.word())) {
        // AM or PM after the time, unless it is the symbol (PM, the stock):
        // a symbol and an amount must follow it.
        int after_time = c.at;
        text_view word = c.word();
        int after_word = c.at;
        text_view symbol = c.word(), amount = c.word();
        bool followed = symbol.length > 0 && amount.length > 0;
        c.at = is_am_pm(word) && followed ? after_word : after_time;
    } else {
        c.at = before_time;
    }
    text_view symbol("");
    if (!read_commodity(c, symbol))
        return fault(file, quote_fault::no_symbol, text_view(""));
    if (take_symbol(file, symbol, q) != quote_kind::price)
        return quote_kind::fault;
    text_view amount = trimmed(text_view(c.line.chars + c.at, c.line.length - c.at));
    amount_parts parts;
    if (!split_amount(amount, parts))
        return fault(file, quote_fault::bad_price, amount);
    return take_amount(file, amount, parts, decimal_mark::point_or_comma, q);
}

// DATE price SYMBOL NUMBER CURRENCY [; comment], whose numbers are read as
// beancount reads them: commas mark thousands only.
quote_kind read_beancount_price(quote_file& file, text_view line, quote& q) {
    cursor c{without_comment(line), 0};
    if (take_date(file, c.word(), q) != quote_kind::price)
        return quote_kind::fault;
    c.word();  // "price"
    if (take_symbol(file, c.word(), q) != quote_kind::price)
        return quote_kind::fault;
    text_view amount = trimmed(text_view(c.line.chars + c.at, c.line.length - c.at));
    amount_parts parts;
    cursor rest{amount, 0};
    parts.number = rest.word();
    parts.commodity = rest.word();
    rest.skip_blanks();
    if (!rest.done() || parts.commodity.length == 0)
        return fault(file, quote_fault::bad_price, amount);
    return take_amount(file, amount, parts, decimal_mark::point, q);
}

// A journal's lines inside comment ... end comment (or test ... end test).
bool begins_comment_block(text_view line) {
    text_view word = first_word(line);
    return line.length > 0 && !is_blank(line.chars[0]) &&
           (equal_any_case(word, "comment") || equal_any_case(word, "test"));
}

bool ends_comment_block(text_view line) {
    cursor c{line, 0};
    return equal_any_case(c.word(), "end") && !is_blank(line.chars[0]);
}

}  // namespace

void begin_directives(quote_file& file, text_view name) {
    reader_of(file).directives = quote_lines;
    reader_of(file).in_comment_block = false;
    for (const char* suffix : journal_suffixes)
        if (ends_with_any_case(name, suffix))
            reader_of(file).directives = journal_lines;
}

void take_as_price_file(quote_file& file) { reader_of(file).directives = price_lines; }

bool begins_directives(quote_file& file, text_view line) {
    if (reader_of(file).directives != quote_lines)
        return true;
    if (!(is_comment_line(line) || is_ledger_price(line) || is_beancount_price(line)))
        return false;
    reader_of(file).directives = price_lines;
    return true;
}

quote_kind read_directive_line(quote_file& file, text_view line, quote& q) {
    file.started = true;
    q.currency.at[0] = 0;
    bool journal = reader_of(file).directives == journal_lines;
    if (journal && reader_of(file).in_comment_block) {
        reader_of(file).in_comment_block = !ends_comment_block(line);
        return silent(file);
    }
    if (is_ledger_price(line))
        return read_ledger_price(file, line, q);
    if (is_beancount_price(line))
        return read_beancount_price(file, line, q);
    if (is_comment_line(line))
        return silent(file);
    if (!journal)
        return fault(file, quote_fault::not_directive, text_view(""));
    reader_of(file).in_comment_block = begins_comment_block(line);
    return silent(file);
}

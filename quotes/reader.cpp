// The reader of quote files: a line at a time, its fields split as CSV
// reads them, the header's columns found by name, and the symbol, the date
// and the price of each line read with the rules of values.cpp.
#include <chrono>
#include <cstring>

#include "reader_internal.h"

namespace {

using std::chrono::year_month_day;

constexpr int symbol_room = 0, date_room = 1, price_room = 2, other_room = 3;
// A date field is kept, with what it gave, up to this many characters.
constexpr int date_field_kept = sizeof(quote_file{}.reader.last_date_chars);
constexpr byte byte_order_mark[] = {0xEF, 0xBB, 0xBF};
// The texts of the reasons name the limits.
static_assert(quote_symbol_limit == 32 && price_whole_limit == 12 && price_decimals_limit == 30);

// A field of a line, as the reader takes it: without the double quotes
// around it and the blanks around its text.
struct field {
    text_view text;  // in the line, or in a room of the file when quotes were taken out
    bool cut;        // longer than a room: text holds its first characters
};

// A field viewed where it stands, without its trailing blanks; one longer
// than a room counts as cut, as it would be put together.
field viewed(const byte* chars, int length) {
    while (length > 0 && is_blank(chars[length - 1]))
        --length;
    bool cut = length > quote_field_room;
    return {text_view(chars, cut ? quote_field_room : length), cut};
}

// The field from pos on, by the rule of plain CSV lines: commas outside
// double quotes part fields, a double quote opens or closes a quoted part,
// and two double quotes inside one stand for one.  The characters go to
// room, the leading blanks and what does not fit aside.
field put_together(text_view line, int& pos, byte* room) {
    const byte* c = line.chars;
    int n = line.length, p = pos;
    bool quoted = false;
    int total = 0, kept = 0;  // characters, and up to the last that is not a blank
    for (; p < n; ++p) {
        byte ch = c[p];
        if (ch == '"') {
            if (!quoted || p + 1 >= n || c[p + 1] != '"') {
                quoted = !quoted;
                continue;
            }
            ++p;
        } else if (ch == ',' && !quoted) {
            break;
        }
        if (total == 0 && is_blank(ch))
            continue;
        if (total < quote_field_room)
            room[total] = ch;
        ++total;
        if (!is_blank(ch))
            kept = total;
    }
    pos = p < n ? p + 1 : n + 1;
    bool cut = kept > quote_field_room;
    return {text_view(room, cut ? quote_field_room : kept), cut};
}

// The next field of the line from pos, which moves past its comma, or to
// the line's length + 1 after the last field.  The usual fields, quoted
// ("IBM") or plain (IBM), are viewed where they stand.
field next_field(text_view line, int& pos, byte* room) {
    const byte* c = line.chars;
    int n = line.length, p = pos;
    while (p < n && is_blank(c[p]))
        ++p;
    if (p < n && c[p] == '"') {
        const void* hit = std::memchr(c + p + 1, '"', static_cast<size_t>(n - p - 1));
        if (hit != nullptr) {
            int q = static_cast<int>(static_cast<const byte*>(hit) - c);
            if (q + 1 == n || c[q + 1] == ',') {
                int from = p + 1;
                while (from < q && is_blank(c[from]))
                    ++from;
                pos = q + 2;
                return viewed(c + from, q - from);
            }
        }
    } else {
        int q = p;
        while (q < n && c[q] != ',' && c[q] != '"')
            ++q;
        if (q == n || c[q] == ',') {
            pos = q + 1;
            return viewed(c + p, q - p);
        }
    }
    return put_together(line, pos, room);
}

bool is_empty_line(text_view line) {
    for (int i = 0; i < line.length; ++i)
        if (!is_blank(line.chars[i]))
            return false;
    return true;
}

text_view without_byte_order_mark(text_view line) {
    if (line.length >= 3 && std::memcmp(line.chars, byte_order_mark, 3) == 0)
        return text_view(line.chars + 3, line.length - 3);
    return line;
}

// A first line is a header when it names a date column and a price column.
// The price of the day is the close (or the price); a close adjusted later
// for splits and dividends is taken only when the file has no other.
bool read_header(quote_file& file, text_view line) {
    int date = -1, price = -1, adjusted = -1, symbol = -1;
    int pos = 0;
    for (int column = 0; pos <= line.length; ++column) {
        field f = next_field(line, pos, file.reader.field_room[other_room]);
        if (f.cut)
            continue;
        if (date < 0 && (equal_any_case(f.text, "date") || equal_any_case(f.text, "timestamp")))
            date = column;
        if (price < 0 && (equal_any_case(f.text, "close") || equal_any_case(f.text, "close/last") ||
                          equal_any_case(f.text, "price")))
            price = column;
        if (adjusted < 0 && equal_any_case(f.text, "adj close"))
            adjusted = column;
        if (symbol < 0 && (equal_any_case(f.text, "symbol") || equal_any_case(f.text, "ticker")))
            symbol = column;
    }
    if (price < 0)
        price = adjusted;
    if (date < 0 || price < 0)
        return false;
    file.header = true;
    file.reader.date_column = date;
    file.reader.price_column = price;
    file.reader.symbol_column = symbol;
    file.reader.last_column = date > price ? date : price;
    file.reader.last_column = symbol > file.reader.last_column ? symbol : file.reader.last_column;
    file.reader.header_length = line.length;
    int kept = line.length < quote_header_room ? line.length : quote_header_room;
    std::memcpy(file.reader.header_text, line.chars, static_cast<size_t>(kept));
    return true;
}

// The header again, as files joined with cat or >> hold it (with the
// byte-order mark of the file it began, if any).
bool is_header_again(const quote_file& file, text_view line) {
    if (!file.header)
        return false;
    line = without_byte_order_mark(line);
    if (line.length != file.reader.header_length)
        return false;
    int kept = line.length < quote_header_room ? line.length : quote_header_room;
    return std::memcmp(line.chars, file.reader.header_text, static_cast<size_t>(kept)) == 0;
}

quote_kind fault(quote_file& file, quote_fault why, const field* at) {
    file.fault = why;
    file.fault_text.at[0] = 0;
    file.fault_text_cut = false;
    if (at != nullptr) {
        text_assign(file.fault_text, at->text);
        file.fault_text_cut = at->cut;
    }
    return quote_kind::fault;
}

// The date of a date field; the field read last and what it gave are kept.
bool field_date(quote_file& file, const field& f, quote& q) {
    if (f.cut)
        return false;
    // A short field is compared from a copy: the line may end close after it.
    byte kept[date_field_kept] = {};
    text_view text = f.text;
    if (text.length <= date_field_kept) {
        std::memcpy(kept, text.chars, static_cast<size_t>(text.length));
        text = text_view(kept, text.length);
    }
    return date_of_field(file, text, q);
}

// The fields of a line that holds a price, by the file's columns.
quote_kind read_fields(quote_file& file, text_view line, quote& q) {
    int last = file.reader.last_column;
    const field missing{text_view(line.chars, 0), false};
    field symbol = missing, date = missing, price = missing;
    if (file.reader.symbol_column < 0)
        symbol.text = text_view(file.own_symbol);
    bool has_date = false, has_price = false;
    int pos = 0;
    for (int column = 0; column <= last && pos <= line.length; ++column) {
        int room = column == file.reader.symbol_column  ? symbol_room
                   : column == file.reader.date_column  ? date_room
                   : column == file.reader.price_column ? price_room
                                                        : other_room;
        field f = next_field(line, pos, file.reader.field_room[room]);
        if (column == 0 && !file.header && pos > line.length && text_equal(f.text, "ZZZZ"))
            return quote_kind::passed;  // the end marker of !PICKED
        if (room == symbol_room)
            symbol = f;
        else if (room == date_room)
            date = f, has_date = true;
        else if (room == price_room)
            price = f, has_price = true;
    }
    if (symbol.text.length == 0)
        return fault(file, quote_fault::no_symbol, nullptr);
    if (symbol.text.length > quote_symbol_limit)
        return fault(file, quote_fault::long_symbol, &symbol);
    if (!has_date || date.text.length == 0) {
        if (!file.reader.has_default_date)
            return fault(file, quote_fault::no_date, nullptr);
        q.date = file.reader.default_date;
        date_to_text(q.date, q.date_text);
    } else if (!field_date(file, date, q)) {
        return fault(file, quote_fault::bad_date, &date);
    }
    if (!has_price)
        return fault(file, quote_fault::no_price, nullptr);
    quote_fault why =
        price.cut ? quote_fault::bad_price : read_quote_price(price.text, q.price_text, q.price);
    if (why != quote_fault::none)
        return fault(file, why, price.text.length > 0 ? &price : nullptr);
    text_assign(q.symbol, symbol.text);
    q.currency.at[0] = 0;
    return quote_kind::price;
}

// The first line that is not empty: the header, or the first line of prices.
quote_kind read_first_line(quote_file& file, text_view line, quote& q) {
    file.started = true;
    if (!read_header(file, line))
        return read_fields(file, line, q);
    if (file.reader.symbol_column >= 0 || file.reader.symbol_given)
        return quote_kind::passed;
    return file.own_symbol.at[0] != 0 ? quote_kind::named : quote_kind::unnamed;
}

}  // namespace

bool date_of_field(quote_file& file, text_view field, quote& q) {
    int n = field.length;
    if (short_texts_equal(field,
                          text_view(file.reader.last_date_chars, file.reader.last_date_length))) {
        q.date = file.reader.last_date;
        q.date_text = file.reader.last_date_text;
        return file.reader.last_date_good;
    }
    bool good = read_quote_date(field, q.date);
    if (good)
        date_to_text(q.date, q.date_text);
    if (n <= date_field_kept) {
        std::memcpy(file.reader.last_date_chars, field.chars, date_field_kept);
        file.reader.last_date_length = n;
        file.reader.last_date_good = good;
        file.reader.last_date = q.date;
        file.reader.last_date_text = q.date_text;
    }
    return good;
}

void symbol_from_name(text_view name, bstring<quote_symbol_limit>& symbol) {
    int start = name.length;
    while (start > 0 && name.chars[start - 1] != '/')
        --start;
    int end = start;
    while (end < name.length && name.chars[end] != '.')
        ++end;
    symbol.at[0] = 0;
    if (end - start > quote_symbol_limit)
        return;
    for (int i = start; i < end; ++i)
        symbol.at[1 + i - start] = char_upcase(name.chars[i]);
    symbol.at[0] = static_cast<byte>(end - start);
}

void begin_quote_file(quote_file& file, text_view name, text_view symbol,
                      const year_month_day* default_date) {
    file.reader.symbol_given = symbol.length > 0;
    if (file.reader.symbol_given && symbol.length <= quote_symbol_limit)
        text_assign(file.own_symbol, symbol);
    else if (file.reader.symbol_given)
        file.own_symbol.at[0] = 0;
    else
        symbol_from_name(name, file.own_symbol);
    file.reader.has_default_date = default_date != nullptr;
    if (default_date != nullptr)
        file.reader.default_date = *default_date;
    file.line_number = 0;
    file.started = false;
    file.header = false;
    file.reader.symbol_column = 0;
    file.reader.date_column = 1;
    file.reader.price_column = 2;
    file.reader.last_column = 2;
    file.reader.header_length = 0;
    file.reader.last_date_length = -1;
    file.fault = quote_fault::none;
    file.fault_text.at[0] = 0;
    file.fault_text_cut = false;
    file.reader.fault_count = 0;
}

namespace {

// The lines that the fast way does not take: a first line, the first line
// of a file, a line that is not whole, empty or the header again.  True
// with what the line gave.
bool read_other_line(quote_file& file, text_view& line, bool whole, quote& q, quote_kind& kind) {
    ++file.line_number;
    if (file.line_number == 1)
        line = without_byte_order_mark(line);
    if (!whole) {
        file.started = true;
        kind = fault(file, quote_fault::long_line, nullptr);
    } else if (line.length == 0 || (is_blank(line.chars[0]) && is_empty_line(line))) {
        kind = quote_kind::passed;
    } else if (!file.started) {
        kind = read_first_line(file, line, q);
    } else if (file.header && line.length <= file.reader.header_length + 3 &&
               is_header_again(file, line)) {
        kind = quote_kind::passed;
    } else {
        return false;
    }
    return true;
}

}  // namespace

quote_kind read_quote_line(quote_file& file, text_view line, bool whole, quote& q) {
    quote_kind kind = quote_kind::passed;
    if (read_other_line(file, line, whole, q, kind))
        return kind;
    if (fast_kernels && read_usual_quote_line(file, line, q))
        return quote_kind::price;
    return read_fields(file, line, q);
}

quote_kind read_quote_line_plainly(quote_file& file, text_view line, bool whole, quote& q) {
    quote_kind kind = quote_kind::passed;
    if (read_other_line(file, line, whole, q, kind))
        return kind;
    return read_fields(file, line, q);
}

const char* quote_fault_text(quote_fault fault) {
    switch (fault) {
        case quote_fault::none:
            return "a price";
        case quote_fault::long_line:
            return "line too long";
        case quote_fault::no_symbol:
            return "no symbol";
        case quote_fault::long_symbol:
            return "symbol longer than 32 characters";
        case quote_fault::no_date:
            return "no date";
        case quote_fault::bad_date:
            return "not a date";
        case quote_fault::no_price:
            return "no price";
        case quote_fault::bad_price:
            return "not a price";
        case quote_fault::negative_price:
            return "negative price";
        case quote_fault::zero_price:
            return "price of zero";
        case quote_fault::zero_denominator:
            return "zero denominator";
        case quote_fault::long_price:
            return "price past 12 whole digits or 30 decimals";
        case quote_fault::ambiguous_comma:
            return "a comma that may mark thousands or decimals";
    }
    return "no price";
}

bool count_quote_fault(quote_file& file, bool quiet) {
    ++file.reader.fault_count;
    return !quiet && file.reader.fault_count <= quote_faults_told;
}

int64_t untold_quote_faults(const quote_file& file, bool quiet) {
    if (quiet)
        return file.reader.fault_count;
    return file.reader.fault_count > quote_faults_told ? file.reader.fault_count - quote_faults_told
                                                       : 0;
}

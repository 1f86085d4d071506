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
constexpr int date_field_kept = sizeof(quote_reader_state{}.last_date_chars);
// The texts of the reasons name the limits.
static_assert(quote_symbol_limit == 32 && price_whole_limit == 12 && price_decimals_limit == 30);

// A field of a line, as the reader takes it: without the double quotes
// around it and the blanks around its text.
struct field {
    text_view text;  // in the line, or in a room of the file when quotes were taken out
    bool cut;        // longer than a room: text holds its first characters
    bool quoted;     // double quotes stood in it
};

// A blank around a field: a space, or a tab where tabs do not part fields.
bool is_field_blank(byte c, byte separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

// A field viewed where it stands, without its trailing blanks; one longer
// than a room counts as cut, as it would be put together.
field viewed(const byte* chars, int length, bool quoted) {
    while (length > 0 && is_blank(chars[length - 1]))
        --length;
    bool cut = length > quote_field_room;
    return {text_view(chars, cut ? quote_field_room : length), cut, quoted};
}

// The field from pos on, by the rule of plain CSV lines: separators outside
// double quotes part fields, a double quote opens or closes a quoted part,
// and two double quotes inside one stand for one.  The characters go to
// room, the leading blanks and what does not fit aside.
field put_together(text_view line, int& pos, byte* room, byte separator) {
    const byte* c = line.chars;
    int n = line.length, p = pos;
    bool quoted = false, any_quote = false;
    int total = 0, kept = 0;  // characters, and up to the last that is not a blank
    for (; p < n; ++p) {
        byte ch = c[p];
        if (ch == '"') {
            any_quote = true;
            if (!quoted || p + 1 >= n || c[p + 1] != '"') {
                quoted = !quoted;
                continue;
            }
            ++p;
        } else if (ch == separator && !quoted) {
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
    return {text_view(room, cut ? quote_field_room : kept), cut, any_quote};
}

// The next field of the line from pos, which moves past its separator, or
// to the line's length + 1 after the last field.  The usual fields, quoted
// ("IBM") or plain (IBM), are viewed where they stand.
field next_field(text_view line, int& pos, byte* room, byte separator) {
    const byte* c = line.chars;
    int n = line.length, p = pos;
    while (p < n && is_field_blank(c[p], separator))
        ++p;
    if (p < n && c[p] == '"') {
        const void* hit = std::memchr(c + p + 1, '"', static_cast<size_t>(n - p - 1));
        if (hit != nullptr) {
            int q = static_cast<int>(static_cast<const byte*>(hit) - c);
            if (q + 1 == n || c[q + 1] == separator) {
                int from = p + 1;
                while (from < q && is_blank(c[from]))
                    ++from;
                pos = q + 2;
                return viewed(c + from, q - from, true);
            }
        }
    } else {
        int q = p;
        while (q < n && c[q] != separator && c[q] != '"')
            ++q;
        if (q == n || c[q] == separator) {
            pos = q + 1;
            return viewed(c + p, q - p, false);
        }
    }
    return put_together(line, pos, room, separator);
}

bool is_empty_line(text_view line) {
    for (int i = 0; i < line.length; ++i)
        if (!is_blank(line.chars[i]))
            return false;
    return true;
}

text_view without_byte_order_mark(text_view line) {
    constexpr int n = sizeof utf8_byte_order_mark;
    if (line.length >= n && std::memcmp(line.chars, utf8_byte_order_mark, n) == 0)
        return text_view(line.chars + n, line.length - n);
    return line;
}

// ---------------------------------------------------------------------------
// The header

enum class column_kind : byte { date, price, symbol };

// A name of a column, as names are compared: in lower case, without blanks.
// Of several names of one kind the one of the lowest rank is taken.
struct column_name {
    const char* name;
    column_kind kind;
    int rank;
};

constexpr column_name column_names[] = {
    {"date", column_kind::date, 0},
    {"timestamp", column_kind::date, 1},
    {"datetime", column_kind::date, 2},
    {"time", column_kind::date, 3},  // the time of a date, where no other name stands
    {"close", column_kind::price, 0},
    {"close/last", column_kind::price, 1},
    {"last", column_kind::price, 2},
    {"lastprice", column_kind::price, 3},
    {"price", column_kind::price, 4},
    {"closingprice", column_kind::price, 5},
    // A close adjusted later for splits and dividends, where the file has
    // no price of the day.
    {"adjclose", column_kind::price, 6},
    {"symbol", column_kind::symbol, 0},
    {"ticker", column_kind::symbol, 1},
};

// A header field as its name is compared: the quotes, the < > around it
// and the * marks after it aside (Close*, <CLOSE>), blanks and letter case
// too.  Its length in key.
int name_key(text_view text, byte (&key)[quote_field_room]) {
    int from = 0, to = text.length;
    for (bool changed = true; changed && from < to;) {
        int before = to - from;
        while (from < to && is_blank(text.chars[from]))
            ++from;
        while (to > from && (is_blank(text.chars[to - 1]) || text.chars[to - 1] == '*'))
            --to;
        byte first = from < to ? text.chars[from] : 0, last = from < to ? text.chars[to - 1] : 0;
        if (to - from >= 2 && ((first == '<' && last == '>') || (first == '\'' && last == '\'') ||
                               (first == '"' && last == '"'))) {
            ++from;
            --to;
        }
        changed = to - from != before;
    }
    int n = 0;
    for (int i = from; i < to; ++i)
        if (!is_blank(text.chars[i]))
            key[n++] = char_downcase(text.chars[i]);
    return n;
}

// The columns a first line names when separator parts its fields.
struct named_columns {
    int column[3] = {-1, -1, -1};  // of each kind
    int rank[3] = {0, 0, 0};
    int fields = 0;
    bool price_like = false;  // a field reads as a price: a line of prices, not a header
};

named_columns columns_named(quote_file& file, text_view line, byte separator, decimal_mark mark) {
    named_columns named;
    int pos = 0;
    for (; pos <= line.length; ++named.fields) {
        field f = next_field(line, pos, reader_of(file).field_room[other_room], separator);
        if (f.cut)
            continue;
        byte key[quote_field_room];
        text_view name(key, name_key(f.text, key));
        for (const column_name& c : column_names) {
            int k = static_cast<int>(c.kind);
            if (equal_any_case(name, c.name) && (named.column[k] < 0 || c.rank < named.rank[k])) {
                named.column[k] = named.fields;
                named.rank[k] = c.rank;
            }
        }
        bstring<price_text_limit> text;
        double value = 0;
        named.price_like |= read_quote_price(f.text, text, value, mark) == quote_fault::none;
    }
    return named;
}

constexpr int date_kind = static_cast<int>(column_kind::date);
constexpr int price_kind = static_cast<int>(column_kind::price);
constexpr int symbol_kind = static_cast<int>(column_kind::symbol);

void keep_header_text(quote_file& file, text_view line, byte separator) {
    reader_of(file).header_separator = separator;
    reader_of(file).header_length = line.length;
    int kept = line.length < quote_header_room ? line.length : quote_header_room;
    std::memcpy(reader_of(file).header_text, line.chars, static_cast<size_t>(kept));
}

void take_header(quote_file& file, text_view line, byte separator, const named_columns& named) {
    file.header = true;
    keep_header_text(file, line, separator);
    reader_of(file).separator = separator;
    reader_of(file).mark = separator == ',' ? decimal_mark::point : decimal_mark::point_or_comma;
    reader_of(file).date_column = named.column[date_kind];
    reader_of(file).price_column = named.column[price_kind];
    // -s names the symbol of every line, over the file's own column too.
    reader_of(file).symbol_column = reader_of(file).symbol_given ? -1 : named.column[symbol_kind];
    int last = -1;
    for (int column : named.column)
        last = column > last ? column : last;
    reader_of(file).last_column = last;
    reader_of(file).header_fields = named.fields;
    reader_of(file).usual_shape = separator == ',' && reader_of(file).date_column >= 0;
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

enum class first_line : byte { prices, header, unreadable_header };

// A first line is a header when it names a date column and a price column,
// or with a default date a price column alone (a day's listing).  Its
// separator is the first of ",", ";" and a tab that parts it so.  A line
// that names some of them, but not enough, and holds no price is a header
// that cannot be read.
first_line read_header(quote_file& file, text_view line) {
    named_columns partial;
    byte partial_separator = 0;
    for (byte separator : {byte{','}, byte{';'}, byte{'\t'}}) {
        decimal_mark mark = separator == ',' ? decimal_mark::point : decimal_mark::point_or_comma;
        named_columns named = columns_named(file, line, separator, mark);
        bool dated = named.column[date_kind] >= 0 || reader_of(file).has_default_date;
        if (named.column[price_kind] >= 0 && dated && !named.price_like) {
            take_header(file, line, separator, named);
            return first_line::header;
        }
        if (partial_separator == 0 &&
            (named.column[date_kind] >= 0 || named.column[price_kind] >= 0)) {
            partial = named;
            partial_separator = separator;
        }
    }
    if (partial_separator == 0 || partial.price_like)
        return first_line::prices;
    keep_header_text(file, line, partial_separator);
    quote_fault why = partial.column[price_kind] < 0     ? quote_fault::no_price_column
                      : partial.column[symbol_kind] >= 0 ? quote_fault::date_needed
                                                         : quote_fault::no_date_column;
    fault(file, why, nullptr);
    return first_line::unreadable_header;
}

// The header again, as files joined with cat or >> hold it (with the
// byte-order mark of the file it began, if any).
bool is_header_again(const quote_file& file, text_view line) {
    if (!file.header)
        return false;
    line = without_byte_order_mark(line);
    if (line.length != reader_of(file).header_length)
        return false;
    int kept = line.length < quote_header_room ? line.length : quote_header_room;
    return std::memcmp(line.chars, reader_of(file).header_text, static_cast<size_t>(kept)) == 0;
}

// ---------------------------------------------------------------------------
// The lines of prices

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

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

// Digits from at to the end of text, count of them from min to max.
bool digits_to_end(text_view text, int at, int min, int max) {
    int n = text.length - at;
    if (n < min || n > max)
        return false;
    for (int i = at; i < text.length; ++i)
        if (!is_digit(text.chars[i]))
            return false;
    return true;
}

// In a file without a header, a price of one to three whole digits
// followed by a field of three digits and decimals is a price with a
// thousands comma outside quotes (1,234.50), not two fields.
bool is_cut_thousands(const field& price, const field& next) {
    if (price.quoted || next.quoted)
        return false;
    text_view whole = price.text;
    int from = whole.length > 0 && whole.chars[0] == '$' ? 1 : 0;
    if (!digits_to_end(whole, from, 1, 3))
        return false;
    text_view rest = next.text;
    return rest.length >= 5 && rest.chars[3] == '.' &&
           digits_to_end(text_view(rest.chars, 3), 0, 3, 3) &&
           digits_to_end(rest, 4, 1, quote_field_room);
}

// A field that is not empty after the header's last: the fields have
// shifted (1,170.50 outside quotes).  Empty fields at the end, as some
// exports add them, are none.
bool has_field_past_header(const quote_file& file, text_view line, int pos, int column,
                           byte* room) {
    for (; pos <= line.length; ++column) {
        field f = next_field(line, pos, room, reader_of(file).separator);
        if (column >= reader_of(file).header_fields && f.text.length > 0)
            return true;
    }
    return false;
}

// The fields of a line that holds a price, by the file's columns.  Kept
// out of the usual line's way, as the first line is (bench/run's pricedb
// row, where the run is built into one loop).
[[gnu::noinline]] quote_kind read_fields(quote_file& file, text_view line, quote& q) {
    int last = reader_of(file).last_column;
    byte separator = reader_of(file).separator;
    const field missing{text_view(line.chars, 0), false, false};
    field symbol = missing, date = missing, price = missing;
    if (reader_of(file).symbol_column < 0)
        symbol.text = text_view(file.own_symbol);
    bool has_date = false, has_price = false;
    int pos = 0, column = 0;
    for (; column <= last && pos <= line.length; ++column) {
        int room = column == reader_of(file).symbol_column  ? symbol_room
                   : column == reader_of(file).date_column  ? date_room
                   : column == reader_of(file).price_column ? price_room
                                                            : other_room;
        field f = next_field(line, pos, reader_of(file).field_room[room], separator);
        if (column == 0 && !file.header && pos > line.length && text_equal(f.text, "ZZZZ"))
            return quote_kind::passed;  // the end marker of !PICKED
        if (room == symbol_room)
            symbol = f;
        else if (room == date_room)
            date = f, has_date = true;
        else if (room == price_room)
            price = f, has_price = true;
    }
    byte* other = reader_of(file).field_room[other_room];
    if (file.header ? has_field_past_header(file, line, pos, column, other)
                    : has_price && pos <= line.length &&
                          is_cut_thousands(price, next_field(line, pos, other, separator)))
        return fault(file, quote_fault::too_many_fields, nullptr);
    if (symbol.text.length == 0)
        return fault(file, quote_fault::no_symbol, nullptr);
    if (symbol.text.length > quote_symbol_limit)
        return fault(file, quote_fault::long_symbol, &symbol);
    if (!has_date || date.text.length == 0) {
        if (!reader_of(file).has_default_date)
            return fault(file, quote_fault::no_date, nullptr);
        q.date = reader_of(file).default_date;
        note_date(file, q.date);
        date_to_text(q.date, q.date_text);
    } else if (!field_date(file, date, q)) {
        return fault(file, quote_fault::bad_date, &date);
    }
    if (!has_price)
        return fault(file, quote_fault::no_price, nullptr);
    quote_fault why =
        price.cut ? quote_fault::bad_price
                  : read_quote_price(price.text, q.price_text, q.price, reader_of(file).mark);
    if (why != quote_fault::none)
        return fault(file, why, price.text.length > 0 ? &price : nullptr);
    text_assign(q.symbol, symbol.text);
    q.currency.at[0] = 0;
    return quote_kind::price;
}

// The first line that is not empty: the header, or the first line of prices.
[[gnu::noinline]] quote_kind read_first_line(quote_file& file, text_view line, quote& q) {
    file.started = true;
    switch (read_header(file, line)) {
        case first_line::prices:
            return read_fields(file, line, q);
        case first_line::unreadable_header:
            return quote_kind::unreadable;
        case first_line::header:
            break;
    }
    if (reader_of(file).symbol_column >= 0 || reader_of(file).symbol_given)
        return quote_kind::passed;
    return file.own_symbol.at[0] != 0 ? quote_kind::named : quote_kind::unnamed;
}

}  // namespace

bool date_of_field(quote_file& file, text_view field, quote& q) {
    int n = field.length;
    if (short_texts_equal(
            field, text_view(reader_of(file).last_date_chars, reader_of(file).last_date_length))) {
        q.date = reader_of(file).last_date;
        q.date_text = reader_of(file).last_date_text;
        return reader_of(file).last_date_good;
    }
    bool good = read_quote_date(field, q.date);
    if (good) {
        date_to_text(q.date, q.date_text);
        note_date(file, q.date);
    }
    if (n <= date_field_kept) {
        std::memcpy(reader_of(file).last_date_chars, field.chars, date_field_kept);
        reader_of(file).last_date_length = n;
        reader_of(file).last_date_good = good;
        reader_of(file).last_date = q.date;
        reader_of(file).last_date_text = q.date_text;
    }
    return good;
}

void note_date(quote_file& file, year_month_day date) {
    file.dates_fell =
        file.dates_fell || (reader_of(file).dated && date < reader_of(file).previous_date);
    reader_of(file).previous_date = date;
    reader_of(file).dated = true;
}

bool symbol_of_every_line(const quote_file& file) { return reader_of(file).symbol_column < 0; }

void symbol_from_name(text_view name, bstring<quote_symbol_limit>& symbol) {
    int start = name.length;
    while (start > 0 && name.chars[start - 1] != '/')
        --start;
    // A hidden file's point is no end; a blank or "(" ends the symbol of a
    // browser's second download (IBM (1).csv) or a site's long name (SPX
    // Historical Data.csv).
    if (start < name.length && name.chars[start] == '.')
        ++start;
    int end = start;
    while (end < name.length && name.chars[end] != '.' && name.chars[end] != '(' &&
           !is_blank(name.chars[end]))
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
    reader_of(file).symbol_given = symbol.length > 0;
    if (reader_of(file).symbol_given && symbol.length <= quote_symbol_limit)
        text_assign(file.own_symbol, symbol);
    else if (reader_of(file).symbol_given)
        file.own_symbol.at[0] = 0;
    else
        symbol_from_name(name, file.own_symbol);
    reader_of(file).has_default_date = default_date != nullptr;
    if (default_date != nullptr)
        reader_of(file).default_date = *default_date;
    file.line_number = 0;
    file.started = false;
    file.header = false;
    reader_of(file).separator = ',';
    reader_of(file).mark = decimal_mark::point;
    reader_of(file).usual_shape = true;
    reader_of(file).symbol_column = reader_of(file).symbol_given ? -1 : 0;
    reader_of(file).date_column = 1;
    reader_of(file).price_column = 2;
    reader_of(file).last_column = 2;
    reader_of(file).header_fields = 0;
    reader_of(file).header_length = 0;
    reader_of(file).last_date_length = -1;
    file.fault = quote_fault::none;
    file.fault_text.at[0] = 0;
    file.fault_text_cut = false;
    file.dates_fell = false;
    reader_of(file).dated = false;
    reader_of(file).fault_count = 0;
    reader_of(file).silent_lines = 0;
    begin_directives(file, name);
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
        kind = begins_directives(file, line) ? read_directive_line(file, line, q)
                                             : read_first_line(file, line, q);
    } else if (reader_of(file).directives != 0) {
        kind = read_directive_line(file, line, q);
    } else if (file.header && line.length <= reader_of(file).header_length + 3 &&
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
        case quote_fault::not_directive:
            return "not a price directive";
        case quote_fault::long_currency:
            return "currency longer than 32 characters";
        case quote_fault::too_many_fields:
            return "more fields than the header names (a price with a thousands comma outside "
                   "quotes?)";
        case quote_fault::no_date_column:
            return "the header names no date column (date, timestamp, datetime, time)";
        case quote_fault::no_price_column:
            return "the header names no price column (close, close/last, last, price)";
        case quote_fault::date_needed:
            return "no date column: give -d DATE";
    }
    return "no price";
}

int header_names(quote_file& file, byte* out, int room) {
    int kept = reader_of(file).header_length < quote_header_room ? reader_of(file).header_length
                                                                 : quote_header_room;
    text_view header(reader_of(file).header_text, kept);
    int n = 0;
    for (int pos = 0; pos <= header.length;) {
        field f = next_field(header, pos, reader_of(file).field_room[other_room],
                             reader_of(file).header_separator);
        int parted = n > 0 ? 2 : 0;
        if (n + parted + f.text.length > room)
            break;
        std::memcpy(out + n, ", ", static_cast<size_t>(parted));
        std::memcpy(out + n + parted, f.text.chars, static_cast<size_t>(f.text.length));
        n += parted + f.text.length;
    }
    return n;
}

bool count_quote_fault(quote_file& file, bool quiet) {
    ++reader_of(file).fault_count;
    return !quiet && reader_of(file).fault_count <= quote_faults_told;
}

int64_t untold_quote_faults(const quote_file& file, bool quiet) {
    if (quiet)
        return reader_of(file).fault_count;
    return reader_of(file).fault_count > quote_faults_told
               ? reader_of(file).fault_count - quote_faults_told
               : 0;
}

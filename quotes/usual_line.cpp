// The fast way of the reader of quote files, for the usual line: the
// fields up to the last column the file uses are all plain (IBM, 150.25)
// or all quoted whole ("IBM", "40 13/16"), the symbol without blanks
// around it, and they end within the line's first 64 characters.  The
// toolkit's kernels find the fields, the digits of the common prices and
// their fractions.  It gives what the rule (reader.cpp) gives for such a
// line; every other line, and every line that gives no price, is left to
// the rule.
//
// Performance-critical: guarded by bench/run's pricedb and pricechart rows.
#include <cstring>

#include "reader_internal.h"

namespace {

// The fields of the first 64 characters are looked at, and a symbol, the
// whole dollars or the decimals are copied in one size from anywhere among
// them.
constexpr int fields_looked_at = 64;
static_assert(quote_line_reach >= fields_looked_at + quote_symbol_limit,
              "a symbol, the whole dollars or the decimals are copied in one size from "
              "anywhere among the fields looked at");

// Where a field's text stands in the line.
using span = field_place;

// The fields of the file's columns in a usual line; false for a line of
// another kind.  The fields up to the file's last column are all quoted
// or all plain, as the quote listings and plain CSV have them.
bool find_fields(const quote_file& file, text_view line, span& symbol, span& date, span& price) {
    bool quoted = false;
    if (reader_of(file).symbol_column == 0 && reader_of(file).date_column == 1 &&
        reader_of(file).last_column == 2) {
        // The listing's columns, the first three, asked for as three fields:
        // found without a loop over them.
        span fields[3];
        if (!find_leading_fields(line, 3, fields, quoted))
            return false;
        symbol = fields[0];
        date = fields[1];
        price = fields[2];
    } else {
        span fields[fields_looked_at];
        if (!find_leading_fields(line, reader_of(file).last_column + 1, fields, quoted))
            return false;
        if (reader_of(file).symbol_column >= 0)
            symbol = fields[reader_of(file).symbol_column];
        date = fields[reader_of(file).date_column];
        price = fields[reader_of(file).price_column];
    }
    // Without a header (whose fields a line may not pass), a short plain
    // price before another field may be the first part of 1,234.50 outside
    // quotes, which the rule tells: the symbol given or not.
    if (!file.header && !quoted && price.at + price.length < line.length && price.length <= 4)
        return false;
    // Blanks around the symbol are not its own (the rule drops them, and a
    // control character is rare enough to leave to it too); those of a
    // date or a price are passed over by their readers.
    const byte* c = line.chars;
    return reader_of(file).symbol_column < 0 || symbol.length <= 0 ||
           (c[symbol.at] > ' ' && c[symbol.at + symbol.length - 1] > ' ');
}

// The characters of a price the fast way looks at.
constexpr int price_room = 16;

// The whole dollars as they stand (the first count characters at p, no
// leading zero), or 0 for none, then the point: where the decimals go.
byte* put_whole(const byte* p, int count, byte* out) {
    std::memcpy(out, p, price_room);  // up to 12 digits, within the line's reach
    if (count == 0)
        out[0] = '0';
    out += count > 0 ? count : 1;
    *out++ = '.';
    return out;
}

// The decimals of the fractions of the common price, a numerator over a
// power of two up to 64, as 64ths: the digits of m / 64 without the zeros
// after the last (at least two) and the number they make.
constexpr int table_twos = 6;
struct sixty_fourth {
    byte digits[8];
    uint32_t value;
    int count;
};
struct sixty_fourths_table {
    sixty_fourth of[1 << table_twos];
};

constexpr sixty_fourths_table make_sixty_fourths() {
    sixty_fourths_table table{};
    for (int m = 0; m < (1 << table_twos); ++m) {
        int value = m * 15625;  // m / 64 in millionths
        int count = table_twos;
        while (count > 2 && value % 10 == 0) {
            value /= 10;
            --count;
        }
        sixty_fourth& of = table.of[m];
        for (int i = count - 1, rest = value; i >= 0; --i, rest /= 10)
            of.digits[i] = static_cast<byte>('0' + rest % 10);
        of.value = static_cast<uint32_t>(value);
        of.count = count;
    }
    return table;
}

constexpr sixty_fourths_table sixty_fourths = make_sixty_fourths();
static_assert(
    [] {
        for (const sixty_fourth& of : sixty_fourths.of)
            if (of.count < 2)
                return false;
        return true;
    }(),
    "every fraction has two decimals at least");

// The text and value of whole dollars with count decimals, the decimals
// already in place after the point at decimals_at.
bool end_price(bstring<price_text_limit>& text, byte* decimals_at, int count, uint64_t whole,
               uint64_t decimals, double& value) {
    value = price_value(whole, decimals, count);
    // Two zeros stored whether wanted or not, without a branch on count.
    decimals_at[count] = '0';
    decimals_at[count + 1] = '0';
    byte* end = decimals_at + (count < 2 ? 2 : count);
    text.at[0] = static_cast<byte>(end - (text.at + 1));
    return true;
}

// The decimal price: whole dollars (whole_digits of them at p, or none),
// the point, and the digits after it up to the end at n.
bool read_decimal_price(const byte* p, int n, int whole_digits, uint64_t whole,
                        bstring<price_text_limit>& text, double& value) {
    text_view decimals_text(p + whole_digits + 1, n - whole_digits - 1);
    if (leading_digits_16(decimals_text) != decimals_text.length)
        return false;
    uint64_t decimals = digits_value(decimals_text);
    if ((whole | decimals) == 0)
        return false;  // a price of zero (a point alone among them)
    byte* at = put_whole(p, whole_digits, text.at + 1);
    std::memcpy(at, decimals_text.chars, price_room);  // up to 15 digits, within the line's reach
    return end_price(text, at, decimals_text.length, whole, decimals, value);
}

// A price of the common forms, up to 16 characters: whole dollars of 1 to
// 12 digits without a leading zero (a lone 0 aside), then nothing, a point
// and decimals, or a blank and a fraction; or a fraction alone.  The
// fraction is one of fraction_in_64ths (the quote listings' halves to
// sixty-fourths).  Whole dollars alone are read as a fraction of 0/1.  The
// character after the whole dollars says which form it is.  False for any
// other text: the rule reads it.
bool read_common_price(const byte* p, int n, bstring<price_text_limit>& text, double& value) {
    if (n > price_room)
        return false;
    int whole_digits = leading_digits_16(text_view(p, n));
    if (whole_digits > price_whole_limit || (p[0] == '0' && whole_digits > 1))
        return false;
    uint64_t whole = digits_value(text_view(p, whole_digits));
    int m = 0;  // the fraction in 64ths
    if (whole_digits < n) {
        byte after = p[whole_digits];
        if (after == '.')
            return read_decimal_price(p, n, whole_digits, whole, text, value);
        if (after == '/') {
            // A fraction alone, whose numerator the digits before it are.
            m = fraction_in_64ths(text_view(p, n));
            whole = 0;
            whole_digits = 0;
        } else if (after == ' ' && whole_digits > 0) {
            m = fraction_in_64ths(text_view(p + whole_digits + 1, n - whole_digits - 1));
        } else {
            return false;
        }
    }
    if (m < 0 || (whole | static_cast<uint64_t>(m)) == 0)
        return false;
    const sixty_fourth& decimals = sixty_fourths.of[m];
    byte* at = put_whole(p, whole_digits, text.at + 1);
    std::memcpy(at, decimals.digits, sizeof decimals.digits);
    // The table's decimals are two at least, so no zeros are added: where
    // end_price stores them waits for the table's count.
    value = price_value(whole, decimals.value, decimals.count);
    text.at[0] = static_cast<byte>(at + decimals.count - (text.at + 1));
    return true;
}

// A line with more commas than its header has fields, whatever quotes
// they stand in: it may have more fields than the header names, which the
// rule tells.
bool may_pass_the_header(const quote_file& file, text_view line) {
    int commas = 0;
    for (int i = 0; i < line.length; ++i)
        commas += line.chars[i] == ',';
    return commas >= reader_of(file).header_fields;
}

}  // namespace

bool read_usual_quote_line(quote_file& file, text_view line, quote& q) {
    // A header that parts the fields by ";" or tabs (decimal commas) or
    // names no date column (-d gives it) leaves its lines to the rule, and
    // so does a line that may have more fields than its header names.
    if (file.header && (!reader_of(file).usual_shape || may_pass_the_header(file, line)))
        return false;
    const byte* c = line.chars;
    span symbol{0, 0}, date{0, 0}, price{0, 0};
    if (!find_fields(file, line, symbol, date, price))
        return false;
    if (date.length < 1 || date.length > 16 || price.length < 1)
        return false;
    if (reader_of(file).symbol_column < 0) {
        if (file.own_symbol.at[0] == 0)
            return false;
        q.symbol = file.own_symbol;
    } else if (symbol.length < 1 || symbol.length > quote_symbol_limit) {
        return false;
    } else {
        std::memcpy(q.symbol.at + 1, c + symbol.at, quote_symbol_limit);
        q.symbol.at[0] = static_cast<byte>(symbol.length);
    }
    q.currency.at[0] = 0;
    if (!date_of_field(file, text_view(c + date.at, date.length), q))
        return false;
    const byte* p = c + price.at;
    return read_common_price(p, price.length, q.price_text, q.price) ||
           read_quote_price(text_view(p, price.length), q.price_text, q.price) == quote_fault::none;
}

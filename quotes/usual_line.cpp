// The fast way of the reader of quote files, for the usual line: the
// fields up to the last column the file uses are all plain (IBM, 150.25)
// or all quoted whole ("IBM", "40 13/16"), the symbol without blanks
// around it, and they end within the line's first 64 characters.  Their
// commas and double quotes are marked by the toolkit's byte kernels, the
// fields found and checked from the marks, and the common prices read
// from a mask of their digits.  It gives what the rule (quotes.cpp) gives
// for such a line; every other line, and every line that gives no price,
// is left to the rule.
//
// Performance-critical: pricedb writes its quote listing at 2.4 times a
// copy of the input with it, at 5.3 with the rule alone (bench/run's
// protocol, medians).
#include <cstring>

#include "reader_internal.h"

namespace {

// The characters marked from a line's start: the first half at once, the
// second only when the fields the file uses do not end in the first.
constexpr int half_marked = 32;
constexpr int marked = 2 * half_marked;
static_assert(quote_line_reach >= marked + quote_symbol_limit,
              "a symbol, the whole dollars or the decimals are copied in one size from "
              "anywhere among the marked characters");

struct field_marks {
    uint64_t commas;
    uint64_t quotes;
};

// A bit for each comma and each double quote among the 32 characters from
// c, the first in bit 0.
field_marks marks_of_half(const byte* c) {
    return {byte_bits_16(c, ',') | uint64_t{byte_bits_16(c + 16, ',')} << 16,
            byte_bits_16(c, '"') | uint64_t{byte_bits_16(c + 16, '"')} << 16};
}

// The bits 0 to n - 1 (n from 0 to 63).
uint64_t bits_below(int n) { return (uint64_t{1} << n) - 1; }

// Where a field's text stands in the line.
struct span {
    int at;
    int length;
};

// The ends of the fields among the marks, as bits: their commas, and the
// line's end when the marks reach it.
uint64_t field_ends(uint64_t commas, int length, int reach) {
    uint64_t inside = length < reach ? bits_below(length) : bits_below(reach - 1) * 2 + 1;
    return (commas & inside) | (length < reach ? uint64_t{1} << length : 0);
}

// The ends of the fields from column k on: the lowest k cleared.
uint64_t ends_from(uint64_t ends, int k) {
    for (int i = 0; i < k; ++i)
        ends &= ends - 1;
    return ends;
}

// The field of column k (whose end is among the ends), without its double
// quotes when the fields are quoted.  Each column is found on its own, so
// that the three a file uses are found side by side.
span field_at(uint64_t ends, int k, int quoted) {
    int at = 0;
    for (int i = 0; i < k; ++i) {
        at = __builtin_ctzll(ends) + 1;
        ends &= ends - 1;
    }
    return {at + quoted, __builtin_ctzll(ends) - at - 2 * quoted};
}

// The fields of the file's columns in a usual line; false for a line of
// another kind.  The fields up to the file's last column are all quoted
// or all plain, as the quote listings and plain CSV have them: their
// double quotes are then first and last in each, or none.
bool find_fields(const quote_file& file, const byte* c, int length, span& symbol, span& date,
                 span& price) {
    int last = file.reader.last_column;
    if (last >= marked)
        return false;
    field_marks marks = marks_of_half(c);
    uint64_t ends = field_ends(marks.commas, length, half_marked);
    // The listing's columns, the first three, are found without a loop
    // (2.39 times a copy of the input, against 2.52 with the loops).
    bool first_three = file.reader.symbol_column == 0 && file.reader.date_column == 1 && last == 2;
    uint64_t after_first = ends & (ends - 1), after_second = after_first & (after_first - 1);
    uint64_t last_end = first_three ? after_second : ends_from(ends, last);
    if (last_end == 0) {
        // A missing field, or one that ends past the marks.
        if (length <= half_marked)
            return false;
        field_marks more = marks_of_half(c + half_marked);
        marks.commas |= more.commas << half_marked;
        marks.quotes |= more.quotes << half_marked;
        ends = field_ends(marks.commas, length, marked);
        after_first = ends & (ends - 1);
        after_second = after_first & (after_first - 1);
        last_end = first_three ? after_second : ends_from(ends, last);
        if (last_end == 0)
            return false;
    }
    int end = __builtin_ctzll(last_end);
    uint64_t within = bits_below(end);
    uint64_t used_ends = ends & (within | uint64_t{1} << end);
    uint64_t firsts = (used_ends << 1 | 1) & within, lasts = used_ends >> 1;
    uint64_t quotes = marks.quotes & within;
    // A quoted field holds its two quotes: a field of one character has
    // its first and last in one place.
    int quoted = quotes == (firsts | lasts) && (firsts & lasts) == 0;
    if (!quoted && quotes != 0)
        return false;
    if (first_three) {
        int first = __builtin_ctzll(ends), second = __builtin_ctzll(after_first);
        symbol = {quoted, first - 2 * quoted};
        date = {first + 1 + quoted, second - first - 1 - 2 * quoted};
        price = {second + 1 + quoted, end - second - 1 - 2 * quoted};
        // A short plain price before another field may be the first part
        // of 1,234.50 outside quotes, which the rule tells.
        if (!quoted && end < length && price.length <= 4)
            return false;
    } else {
        if (file.reader.symbol_column >= 0)
            symbol = field_at(used_ends, file.reader.symbol_column, quoted);
        date = field_at(used_ends, file.reader.date_column, quoted);
        price = field_at(used_ends, file.reader.price_column, quoted);
    }
    // Blanks around the symbol are not its own (the rule drops them, and a
    // control character is rare enough to leave to it too); those of a
    // date or a price are passed over by their readers.
    return file.reader.symbol_column < 0 || symbol.length <= 0 ||
           (c[symbol.at] > ' ' && c[symbol.at + symbol.length - 1] > ' ');
}

// The characters of a price the fast way looks at: one mask of digits.
constexpr int price_room = 16;

// The number that the count (0 to 16) digits at p make.  Up to four, the
// usual count, are read as one word moved to its high end, two and two
// digits at once, without a branch on how many: a loop over them would
// cost a mispredicted branch at most prices.
uint64_t digits_value(const byte* p, int count) {
    if (count > 4) {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value * 10 + (p[i] - '0');
        return value;
    }
    // The characters past them leave the low 32 bits as the digits move up.
    auto v = static_cast<uint32_t>(uint64_t{static_cast<uint32_t>(word_at(p))} << (32 - 8 * count));
    v &= 0x0F0F0F0F;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF;
    return (v * 100 + (v >> 16)) & 0xFFFF;
}

// The number of the one or two (count) digits at p, by arithmetic rather
// than a choice, which the compiler could make a mispredicted branch.
unsigned one_or_two_digits(const byte* p, int count) {
    unsigned first = p[0] - '0', second = p[1] - '0', two = static_cast<unsigned>(count - 1);
    return first * (1 + 9 * two) + second * two;
}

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
    int after = whole_digits + 1, count = n - after;
    uint64_t decimals = digits_value(p + after, count);
    if ((whole | decimals) == 0)
        return false;  // a price of zero (a point alone among them)
    byte* at = put_whole(p, whole_digits, text.at + 1);
    std::memcpy(at, p + after, price_room);  // up to 15 digits, within the line's reach
    return end_price(text, at, count, whole, decimals, value);
}

// A price of the common forms, up to 16 characters: whole dollars of 1 to
// 12 digits without a leading zero (a lone 0 aside), then nothing, a point
// and decimals, or a blank and a fraction; or a fraction alone.  The
// fraction's numerator and denominator have one or two digits, the
// denominator a power of two up to 64 (the quote listings' eighths to
// sixty-fourths).  Whole dollars alone are read as a fraction of 0/1.  The
// characters that are not digits say which form it is.  False for any
// other text: the rule reads it.
bool read_common_price(const byte* p, int n, bstring<price_text_limit>& text, double& value) {
    if (n > price_room)
        return false;
    unsigned inside = (1u << n) - 1;
    unsigned others = ~digit_bits_16(p) & inside;
    int whole_digits = __builtin_ctz(others | (inside + 1));
    // A leading zero: a 0 and a digit after it (looked at without a branch
    // on the count, which varies from price to price).
    if (whole_digits > price_whole_limit || ((p[0] == '0') & (~others >> 1 & (n > 1))) != 0)
        return false;
    uint64_t whole = digits_value(p, whole_digits);
    unsigned numerator = 0, denominator = 1;
    if (others != 0) {
        unsigned rest = others & (others - 1);
        int slash = whole_digits, numerator_at = 0;
        if (rest == 0) {
            // One character that is not a digit: a point, or the slash of
            // a fraction alone, whose numerator the digits before it are.
            if (p[slash] == '.')
                return read_decimal_price(p, n, whole_digits, whole, text, value);
            whole = 0;
            whole_digits = 0;
        } else {
            // A blank between the whole dollars and the fraction.
            slash = __builtin_ctz(rest);
            numerator_at = whole_digits + 1;
            if ((rest & (rest - 1)) != 0 || p[whole_digits] != ' ' || whole_digits == 0)
                return false;
        }
        int numerator_digits = slash - numerator_at, denominator_digits = n - slash - 1;
        if (p[slash] != '/' || static_cast<unsigned>(numerator_digits - 1) > 1 ||
            static_cast<unsigned>(denominator_digits - 1) > 1)
            return false;
        numerator = one_or_two_digits(p + numerator_at, numerator_digits);
        denominator = one_or_two_digits(p + slash + 1, denominator_digits);
    }
    int twos = __builtin_ctz(denominator | 1u << 31);
    if (denominator != 1u << twos || twos > table_twos || numerator >= denominator ||
        (whole | numerator) == 0)
        return false;
    const sixty_fourth& decimals = sixty_fourths.of[numerator << (table_twos - twos)];
    byte* at = put_whole(p, whole_digits, text.at + 1);
    std::memcpy(at, decimals.digits, sizeof decimals.digits);
    return end_price(text, at, decimals.count, whole, decimals.value, value);
}

// The date field's characters and zero bytes after them, as the date of
// the file's last date field is kept.
void date_key(const byte* p, int n, uint64_t (&key)[2]) {
    key[0] = word_at(p) & low_bytes(n);
    key[1] = word_at(p + 8) & low_bytes(n - 8);
}

// A line with more commas than its header has fields, whatever quotes
// they stand in: it may have more fields than the header names, which the
// rule tells.
bool may_pass_the_header(const quote_file& file, text_view line) {
    int commas = 0;
    for (int i = 0; i < line.length; ++i)
        commas += line.chars[i] == ',';
    return commas >= file.reader.header_fields;
}

}  // namespace

bool read_usual_quote_line(quote_file& file, text_view line, quote& q) {
    // A header that parts the fields by ";" or tabs (decimal commas) or
    // names no date column (-d gives it) leaves its lines to the rule, and
    // so does a line that may have more fields than its header names.
    if (file.header && (!file.reader.usual_shape || may_pass_the_header(file, line)))
        return false;
    const byte* c = line.chars;
    span symbol{0, 0}, date{0, 0}, price{0, 0};
    if (!find_fields(file, c, line.length, symbol, date, price))
        return false;
    if (date.length < 1 || date.length > 16 || price.length < 1)
        return false;
    if (file.reader.symbol_column < 0) {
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
    uint64_t key[2];
    date_key(c + date.at, date.length, key);
    if (!date_of_key(file, key, text_view(c + date.at, date.length), q))
        return false;
    const byte* p = c + price.at;
    return read_common_price(p, price.length, q.price_text, q.price) ||
           read_quote_price(text_view(p, price.length), q.price_text, q.price) == quote_fault::none;
}

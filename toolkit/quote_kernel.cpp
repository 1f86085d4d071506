// The fast way of the reader of quote files, for the usual line: each
// field up to the last column the file uses is plain (IBM, 150.25) or
// quoted whole ("IBM", "40 13/16"), without blanks around its text, and
// ends within the line's first 64 characters.  Its commas and double
// quotes are marked 64 characters at once, the fields found from the
// marks, and the common prices read in one pass.  It gives what the rule
// (quotes.cpp) gives for such a line; every other line, and every line that
// gives no price, is left to the rule.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quotes_internal.h"

namespace {

constexpr int marked = 64;  // characters marked from a line's start
static_assert(quote_line_reach >= marked + quote_symbol_limit,
              "a symbol, the whole dollars or the decimals are copied in one size from "
              "anywhere among the marked characters");

struct field_marks {
    uint64_t commas;
    uint64_t quotes;
};

// A bit for each comma and each double quote among the line's first 64
// characters (those past its end are read, but not marked).
field_marks mark_fields(const byte* c, int length) {
    uint64_t commas = 0, quotes = 0;
#if defined(__SSE2__)
    for (int k = 0; k < marked / 16; ++k) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16 * k));
        auto bits = [&](char b) {
            return static_cast<uint64_t>(static_cast<unsigned>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(b)))))
                   << (16 * k);
        };
        commas |= bits(',');
        quotes |= bits('"');
    }
#else
    for (int i = 0; i < marked; ++i) {
        commas |= static_cast<uint64_t>(c[i] == ',') << i;
        quotes |= static_cast<uint64_t>(c[i] == '"') << i;
    }
#endif
    uint64_t inside = length >= marked ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
    return {commas & inside, quotes & inside};
}

bool is_blank(byte c) { return c == ' ' || c == '\t'; }
bool is_digit(byte c) { return c >= '0' && c <= '9'; }

// Where a field's text stands in the line.
struct span {
    int at;
    int length;  // -1: the line has no such column
};

// The fields of the file's columns in a usual line; false for a line of
// another kind.
bool find_fields(const quote_file& file, const byte* c, int length, span& symbol, span& date,
                 span& price) {
    field_marks marks = mark_fields(c, length);
    uint64_t commas = marks.commas;
    int from = 0;
    for (int column = 0; column <= file.last_column; ++column) {
        int end = length;
        if (commas != 0) {
            end = __builtin_ctzll(commas);
            commas &= commas - 1;
        } else if (column < file.last_column || length > marked) {
            return false;  // a missing field, or one that ends past the marks
        }
        if (from >= marked)
            return false;
        uint64_t before_end = end >= marked ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
        uint64_t quotes = marks.quotes & before_end & (~uint64_t{0} << from);
        int a = from, b = end;
        if (quotes != 0) {
            if (b - a < 2 || quotes != ((uint64_t{1} << a) | (uint64_t{1} << (b - 1))))
                return false;
            ++a;
            --b;
        }
        if (b > a && (is_blank(c[a]) || is_blank(c[b - 1])))
            return false;
        if (column == file.symbol_column)
            symbol = {a, b - a};
        else if (column == file.date_column)
            date = {a, b - a};
        else if (column == file.price_column)
            price = {a, b - a};
        from = end + 1;
    }
    return true;
}

constexpr uint64_t five_powers[] = {
    1,          5,           25,           125,          625,           3125,          15625,
    78125,      390625,      1953125,      9765625,      48828125,      244140625,     1220703125,
    6103515625, 30517578125, 152587890625, 762939453125, 3814697265625, 19073486328125};
constexpr int largest_power_of_two = 19;  // a denominator of the fast way is at most 2^19
constexpr double tenths_powers[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,
                                    1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13,
                                    1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19};
constexpr int fast_decimals = 18;  // decimals the fast way reads, within 64 bits

// The eight characters of a word at out, the low byte first.
void put_word(byte* out, uint64_t word) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    std::memcpy(out, &word, 8);
}

// The eight decimal digits of value (below 10^8) as characters of one word,
// the first in the low byte: the halves, quarters and eighths of the
// digits are split by multiplying, all lanes at once.
uint64_t eight_digits(uint32_t value) {
    uint64_t halves = value / 10000 | static_cast<uint64_t>(value % 10000) << 32;
    uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F0000007F;
    uint64_t quarters = hundreds | (halves - hundreds * 100) << 16;
    uint64_t tens = (quarters * 103 >> 10) & 0x000F000F000F000F;
    uint64_t eighths = tens | (quarters - tens * 10) << 8;
    return eighths + 0x3030303030303030;
}

// count digits of value (below 10^count), leading zeros included, at out;
// up to 8 bytes after them may be overwritten.
void put_digits(uint64_t value, int count, byte* out) {
    if (count <= 8) {
        put_word(out, eight_digits(static_cast<uint32_t>(value)) >> (8 * (8 - count)));
        return;
    }
    for (int i = count; i > 0; value /= 10)
        out[--i] = static_cast<byte>('0' + value % 10);
}

// The whole dollars as they stand (the first count characters at p, no
// leading zero), or 0 for none, then the point: where the decimals go.
byte* put_whole(const byte* p, int count, byte* out) {
    if (count == 0) {
        *out++ = '0';
    } else {
        // Up to 12 digits: one fixed copy, within the line's reach.
        std::memcpy(out, p, 16);
        out += count;
    }
    *out++ = '.';
    return out;
}

// The price text is complete at end: at least two decimals.
void end_price(bstring<price_text_limit>& text, byte* end, int decimals) {
    for (; decimals < 2; ++decimals)
        *end++ = '0';
    text.at[0] = static_cast<byte>(end - (text.at + 1));
}

// The decimals of the fractions of the common price, a numerator over a
// power of two up to 64, as 64ths: the digits of m / 64 without the zeros
// after the last (at least two), as characters of a word, first in the low
// byte.
constexpr int table_twos = 6;
struct sixty_fourth {
    uint64_t digits;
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
        uint64_t digits = 0;
        for (int i = count - 1; i >= 0; --i, value /= 10)
            digits |= static_cast<uint64_t>('0' + value % 10) << (8 * i);
        table.of[m] = {digits, count};
    }
    return table;
}

constexpr sixty_fourths_table sixty_fourths = make_sixty_fourths();

// A price of the common forms: whole dollars of 1 to 12 digits without a
// leading zero (a lone 0 aside), then nothing, a point and up to 18
// decimals, or a blank and a fraction; or a fraction alone.  The fraction's
// numerator is below its denominator, a power of two up to 2^19.  False for
// any other text: the rule reads it.
bool read_common_price(const byte* p, int n, bstring<price_text_limit>& text, double& value) {
    int i = 0;
    uint64_t whole = 0;
    while (i < n && is_digit(p[i]))
        whole = whole * 10 + (p[i++] - '0');
    int whole_digits = i;
    if (whole_digits > price_whole_limit || (whole_digits > 1 && p[0] == '0'))
        return false;
    byte* out = text.at + 1;
    if (i == n) {
        if (whole == 0)
            return false;  // none, or a price of zero
        end_price(text, put_whole(p, whole_digits, out), 0);
        value = static_cast<double>(whole);
        return true;
    }
    if (p[i] == '.') {
        int count = n - i - 1;
        if ((whole_digits == 0 && count == 0) || count > fast_decimals)
            return false;
        uint64_t decimals = 0;
        for (int j = i + 1; j < n; ++j) {
            if (!is_digit(p[j]))
                return false;
            decimals = decimals * 10 + (p[j] - '0');
        }
        if (whole == 0 && decimals == 0)
            return false;
        byte* at = put_whole(p, whole_digits, out);
        std::memcpy(at, p + i + 1, 24);  // up to 18 digits, within the line's reach
        end_price(text, at + count, count);
        value = static_cast<double>(whole) + static_cast<double>(decimals) * tenths_powers[count];
        return true;
    }
    int j = i + 1;
    uint64_t numerator = 0, denominator = 0;
    if (whole_digits == 0 || (p[i] != ' ' && p[i] != '/'))
        return false;
    if (p[i] == '/') {
        numerator = whole;
        whole = 0;
        whole_digits = 0;
    } else {
        while (j < n && is_digit(p[j]) && j - i <= 9)
            numerator = numerator * 10 + (p[j++] - '0');
        if (j == i + 1 || j >= n || p[j] != '/')
            return false;
        ++j;
    }
    int denominator_start = j;
    while (j < n && is_digit(p[j]) && j - denominator_start < 7)
        denominator = denominator * 10 + (p[j++] - '0');
    if (j != n || j == denominator_start || denominator == 0 ||
        (denominator & (denominator - 1)) != 0 || numerator >= denominator)
        return false;
    int twos = __builtin_ctzll(denominator);
    if (twos > largest_power_of_two)
        return false;
    if (whole == 0 && numerator == 0)
        return false;
    byte* at = put_whole(p, whole_digits, out);
    if (numerator == 0) {
        end_price(text, at, 0);
        value = static_cast<double>(whole);
        return true;
    }
    if (twos <= table_twos) {
        uint64_t sixty_fourths_of = numerator << (table_twos - twos);
        const sixty_fourth& decimals = sixty_fourths.of[sixty_fourths_of];
        put_word(at, decimals.digits);
        text.at[0] = static_cast<byte>(at + decimals.count - (text.at + 1));
        value = static_cast<double>(whole) + static_cast<double>(sixty_fourths_of) / 64;
        return true;
    }
    // n / 2^a is n * 5^a / 10^a: a decimals, the last a 5 once n is odd.
    int even = __builtin_ctzll(numerator);
    numerator >>= even;
    twos -= even;
    uint64_t digits = numerator * five_powers[twos];
    put_digits(digits, twos, at);
    end_price(text, at + twos, twos);
    value = static_cast<double>(whole) + static_cast<double>(digits) * tenths_powers[twos];
    return true;
}

// The date field's characters and zero bytes after them, as the date of
// the file's last date field is kept.
void date_key(const byte* p, int n, uint64_t (&key)[2]) {
    key[0] = word_at(p) & low_bytes(n);
    key[1] = word_at(p + 8) & low_bytes(n - 8);
}

}  // namespace

bool read_usual_quote_line(quote_file& file, text_view line, quote& q) {
    const byte* c = line.chars;
    span symbol{0, -1}, date{0, -1}, price{0, -1};
    if (!find_fields(file, c, line.length, symbol, date, price))
        return false;
    if (date.length < 1 || date.length > 16 || price.length < 1)
        return false;
    if (file.symbol_column < 0) {
        q.symbol = file.own_symbol;
    } else if (symbol.length < 1 || symbol.length > quote_symbol_limit) {
        return false;
    } else {
        std::memcpy(q.symbol.at + 1, c + symbol.at, quote_symbol_limit);
        q.symbol.at[0] = static_cast<byte>(symbol.length);
    }
    uint64_t key[2];
    date_key(c + date.at, date.length, key);
    if (date.length == file.last_date_length && key[0] == file.last_date_key[0] &&
        key[1] == file.last_date_key[1]) {
        if (!file.last_date_good)
            return false;
        q.date = file.last_date;
        q.date_text = file.last_date_text;
    } else if (!date_of_key(file, key, text_view(c + date.at, date.length), q)) {
        return false;
    }
    const byte* p = c + price.at;
    return read_common_price(p, price.length, q.price_text, q.price) ||
           read_quote_price(text_view(p, price.length), q.price_text, q.price) == quote_fault::none;
}

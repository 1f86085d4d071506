// What todecimal makes of a line of a quote listing.
#include "price.h"

#include <cstring>
#include <initializer_list>

namespace todecimal {

namespace {

constexpr int price_field = 3;  // the field of a plain line that holds the price
constexpr int progress_gap = 9;  // blanks after the name on the progress row

// The price texts are cut out of the line as views into it where they can
// be: a line is read once.

text_view tail(text_view s, int from) {
    return from >= s.length ? text_view(s.chars, 0) : text_view(s.chars + from, s.length - from);
}

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

bool only_digits(text_view s) {
    for (int i = 0; i < s.length; ++i)
        if (!is_digit(s.chars[i]))
            return false;
    return true;
}

bool holds_digit(text_view s) {
    for (int i = 0; i < s.length; ++i)
        if (is_digit(s.chars[i]))
            return true;
    return false;
}

text_view without_leading_blanks(text_view s) {
    int blanks = 0;
    while (blanks < s.length && s.chars[blanks] == ' ')
        ++blanks;
    return tail(s, blanks);
}

text_view without_trailing_blanks(text_view s) {
    int length = s.length;
    while (length > 0 && s.chars[length - 1] == ' ')
        --length;
    return text_view(s.chars, length);
}

// A quoted line: the first field, its comma and the opening quote of the
// second field go, then the second field up to the opening quote of the
// third (one character when there is no further comma), then the 100
// characters from the third field's closing quote on (the first 99 when
// there is no further quote).  What stays after those 100 belongs to the
// price text too; joined, it is put in room.
text_view quoted_price(text_view line, int comma, byte* room) {
    text_view rest = tail(line, comma + 2);
    int second_comma = char_index(rest, ',');
    rest = tail(rest, second_comma < 0 ? 1 : second_comma + 2);
    int quote = char_index(rest, '"');
    text_view kept(rest.chars, quote < 0 ? 0 : quote);
    text_view after = tail(rest, quote < 0 ? 99 : quote + 100);
    if (after.length == 0)
        return kept;
    std::memcpy(room, kept.chars, static_cast<size_t>(kept.length));
    std::memcpy(room + kept.length, after.chars, static_cast<size_t>(after.length));
    return text_view(room, kept.length + after.length);
}

// A plain line: the third field as CSV reads it, without its leading blanks,
// put in room.  Commas inside double quotes belong to the field, the quotes
// around a field go, and two double quotes inside stand for one.
text_view csv_price(text_view line, byte* room) {
    int field = 1;
    bool quoted = false;
    const byte* c = line.chars;
    int kept = 0;
    for (int i = 0; i < line.length && field <= price_field; ++i) {
        if (quoted && c[i] == '"' && i + 1 < line.length && c[i + 1] == '"') {
            ++i;
        } else if (c[i] == '"') {
            quoted = !quoted;
            continue;
        } else if (c[i] == ',' && !quoted) {
            ++field;
            continue;
        }
        if (field == price_field)
            room[kept++] = c[i];
    }
    return without_leading_blanks(text_view(room, kept));
}

// Digits, a point and digits: the dollars, then the first two digits after
// the point as cents (one digit counts as tenths, more are dropped).  Any
// other text with a point counts 0.
int64_t decimal_value(text_view text, int point) {
    text_view dollars(text.chars, point);
    text_view cents = tail(text, point + 1);
    if (!only_digits(dollars) || !only_digits(cents))
        return 0;
    int64_t hundredths = 0;
    if (cents.length >= 1)
        hundredths += (cents.chars[0] - '0') * 10;
    if (cents.length >= 2)
        hundredths += cents.chars[1] - '0';
    return static_cast<int64_t>(parse_count(dollars)) * 100 + hundredths;
}

// The price of a price text: whole dollars up to its first blank, then
// optionally a fraction (12 3/8), or a decimal (150.25); a part that is not
// a number or is negative counts 0, a zero denominator makes no fraction.
// In hundredths.
int64_t price_value(text_view text) {
    text = without_trailing_blanks(text);
    int blank = char_index(text, ' ');
    text_view dollars(text.chars, blank < 0 ? text.length : blank);
    int point = char_index(dollars, '.');
    if (point >= 0)
        return decimal_value(dollars, point);
    int64_t whole = parse_count(dollars);
    int64_t fraction = 0;
    if (char_index(text, '/') >= 0) {
        text_view rest = tail(text, blank + 1);
        int slash = char_index(rest, '/');
        int64_t numerator = slash < 0 ? 0 : parse_count(text_view(rest.chars, slash));
        int64_t denominator = parse_count(tail(rest, slash + 1));
        if (denominator != 0)
            fraction = numerator * 100 / denominator;
    }
    return whole * 100 + fraction;
}

}  // namespace

conversion convert_line(text_view line) {
    int comma = char_index(line, ',');
    // A line without a comma, or one that begins with a comma, has no name.
    conversion c{comma < 0 ? 0 : comma < name_width ? comma : name_width, false, 0};
    if (comma <= 0)
        return c;
    byte room[255];
    if (line.chars[0] != '"' && char_index(text_view(line.chars, comma), '"') < 0) {
        text_view price = csv_price(line, room);
        // A header line, or a line without a price field.
        if (!holds_digit(price))
            return c;
        c.value = price_value(price);
    } else if (line.chars[comma - 1] == '"') {
        c.value = price_value(quoted_price(line, comma, room));
    } else {
        return c;
    }
    c.listed = true;
    return c;
}

int put_progress_text(text_view line, int name_length, byte* out) {
    std::memcpy(out, line.chars, static_cast<size_t>(name_length));
    std::memset(out + name_length, ' ', progress_gap);
    int n = name_length + progress_gap;
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

int put_listing_line(text_view line, int name_length, int64_t value, byte* out) {
    std::memcpy(out, line.chars, static_cast<size_t>(name_length));
    std::memset(out + name_length, ' ', static_cast<size_t>(value_column - 1 - name_length));
    bstring<24> number;  // room for any int64_t
    int_to_text(value, value_width, number);
    int n = value_column - 1;
    std::memcpy(out + n, number.at + 1, static_cast<size_t>(text_length(number)));
    n += text_length(number);
    out[n++] = '\r';
    out[n++] = '\n';
    return n;
}

// ---------------------------------------------------------------------------
// The fast way of the usual line, read 16 characters at a time: bit i of a
// mask stands for the i-th character from where the mask begins.

namespace {

constexpr int usual_line_limit = 64;

// Where the name ends (the first comma) and the price begins (after the
// second comma and the opening quote) in a usual line; false for a line of
// another kind.
bool find_usual_fields(text_view view, int& comma, int& price_start) {
    // The commas among the first 32 characters, those past the line's end
    // too: a usual line's price begins after its second comma and inside it.
    uint64_t commas = byte_bits_16(view.chars, ',') |
                      static_cast<uint64_t>(byte_bits_16(view.chars + 16, ',')) << 16;
    // Without a comma, one is taken at 63: too far for a name.
    comma = __builtin_ctzll(commas | uint64_t{1} << 63);
    const byte* c = view.chars;
    if (comma < 1 || comma >= name_width || c[comma - 1] != '"' || c[0] != '"')
        return false;
    uint64_t later_commas = commas & ~uint64_t{0} << (comma + 2);
    price_start = __builtin_ctzll(later_commas | uint64_t{1} << 62) + 2;
    return price_start <= view.length;
}

// The fractions of the common price ("3/8", "31/32"): a numerator below
// its denominator, a power of two up to 64, both without leading zeros; and
// no fraction, the empty text.  Each stands in a table of 256 entries, at
// the place that the word of its characters hashes to (a multiplier under
// which no two of them meet): its characters in the low five bytes of the
// entry, their count in the sixth (a text may hold zero bytes), the two
// characters of its hundredths in the top two.
constexpr uint64_t fraction_multiplier = 0x6E020C91ED87DF9D;
constexpr int fraction_slot(uint64_t text) {
    return static_cast<int>((text * fraction_multiplier) >> 56);
}
constexpr uint64_t no_fraction = ~uint64_t{0};  // its low bytes are no text
struct fraction_table {
    uint64_t entries[256];
    bool distinct;  // no two fractions hash to one place
};

// Appends the characters of n (below 100) to the word text, which holds
// length of them.
constexpr void append_number(uint64_t& text, int& length, int n) {
    if (n >= 10)
        text |= static_cast<uint64_t>('0' + n / 10) << 8 * length++;
    text |= static_cast<uint64_t>('0' + n % 10) << 8 * length++;
}

constexpr fraction_table make_fraction_table() {
    fraction_table table{};
    table.distinct = true;
    for (uint64_t& entry : table.entries)
        entry = no_fraction;
    // No fraction at all: the empty text, at the place it hashes to (0).
    table.entries[fraction_slot(0)] = uint64_t{'0'} << 48 | uint64_t{'0'} << 56;
    for (int denominator = 1; denominator <= 64; denominator *= 2) {
        for (int numerator = 0; numerator < denominator; ++numerator) {
            uint64_t text = 0;
            int length = 0;
            append_number(text, length, numerator);
            text |= uint64_t{'/'} << 8 * length++;
            append_number(text, length, denominator);
            int hundredths = numerator * 100 / denominator;
            uint64_t& entry = table.entries[fraction_slot(text)];
            table.distinct = table.distinct && entry == no_fraction;
            entry = text | static_cast<uint64_t>(length) << 40 |
                    static_cast<uint64_t>('0' + hundredths / 10) << 48 |
                    static_cast<uint64_t>('0' + hundredths % 10) << 56;
        }
    }
    return table;
}

constexpr fraction_table fractions = make_fraction_table();
static_assert(fractions.distinct, "two fractions hash to one place");

// For each count of characters from a price's blank to its closing quote
// (0 to 14; 15 stands for a price without a blank): the mask of the word
// that holds them, and their count as the table's entries hold it.  Seven
// characters or more stand for all longer texts: no fraction is that long.
struct fraction_reach {
    uint64_t mask;
    uint64_t length;  // in the sixth byte
};
constexpr fraction_reach reach_of(int characters) {
    int kept = characters < 7 ? characters : 7;
    return {(uint64_t{1} << 8 * kept) - 1, static_cast<uint64_t>(kept) << 40};
}
constexpr fraction_reach fraction_reaches[16] = {
    reach_of(0),  reach_of(1),  reach_of(2),  reach_of(3), reach_of(4),  reach_of(5),
    reach_of(6),  reach_of(7),  reach_of(8),  reach_of(9), reach_of(10), reach_of(11),
    reach_of(12), reach_of(13), reach_of(14), reach_of(0)};

// A fraction of the table alone ("3/8", below a dollar), the whole price
// up to its closing quote at q: cents gets the characters of its hundredths.
bool read_fraction_alone(const byte* p, int q, unsigned& cents) {
    const fraction_reach& reach = fraction_reaches[q & 15];
    uint64_t text = word_at(p) & reach.mask;
    uint64_t entry = fractions.entries[fraction_slot(text)];
    if ((entry & 0xFFFF'FFFF'FFFF) != (text | reach.length) || q == 0)
        return false;
    cents = static_cast<unsigned>(entry >> 48);
    return true;
}

// The common price at p, whose closing quote stands at q (below 16): whole
// dollars of one to six digits, the first not 0, then nothing or a blank and
// a fraction of the table, or such a fraction alone.  Its value is the
// dollars' digits as they stand followed by two of hundredths: whole gets
// the characters at p (the dollars in its low whole_length bytes, none for
// a fraction alone), cents the two characters of hundredths.  False for a
// price of another form.
bool read_common_price(const byte* p, int q, uint64_t& whole, int& whole_length,
                       unsigned& cents) {
    unsigned gaps = ~digit_bits_16(p) & ((1u << q) - 1);
    int blank = __builtin_ctz(gaps | 1u << q);
    if (p[blank] == '/') {
        whole = 0;
        whole_length = 0;
        return read_fraction_alone(p, q, cents);
    }
    // The fraction's characters after the blank, up to the closing quote,
    // none without a blank; looked up in any case (16 characters from p
    // can be read, and 8 from the 17th), as whether a fraction stands there
    // changes from line to line and a branch on it would go wrong.  A blank
    // right before the quote is a trailing blank: no fraction either.
    const fraction_reach& reach = fraction_reaches[(q - blank - 1) & 15];
    uint64_t text = word_at(p + blank + 1) & reach.mask;
    uint64_t entry = fractions.entries[fraction_slot(text)];
    // Where the dollars end stands the blank, or without one the quote:
    // 0x20 and 0x22 alone become 0x22 with bit 1 set.
    bool known = ((entry & 0xFFFF'FFFF'FFFF) == (text | reach.length)) & ((p[blank] | 2) == '"');
    if (!known | (blank - 1u >= 6u) | (p[0] == '0'))
        return false;
    cents = static_cast<unsigned>(entry >> 48);
    whole = word_at(p);
    whole_length = blank;
    return true;
}

}  // namespace

// Performance-critical: todecimal converts bench/run's 200 MB listing in
// 0.09 s with it and in 0.35 s with the kernels off.
bool convert_usual_line(text_view line, byte* progress, int& progress_length, byte* listing,
                        int& listing_length) {
    int comma = 0, price_start = 0;
    if (line.length > usual_line_limit || !find_usual_fields(line, comma, price_start))
        return false;
    const byte* p = line.chars + price_start;
    int q = __builtin_ctz(byte_bits_16(p, '"') | 1u << 16);
    uint64_t whole = 0;
    int whole_length = 0;
    unsigned cents = 0;
    if (q >= 16 || q >= line.length - price_start ||
        !read_common_price(p, q, whole, whole_length, cents))
        return false;
    // The name and 32 blanks after it, in fixed sizes, at both places.
    static constexpr byte blanks[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (byte* out : {progress, listing}) {
        std::memcpy(out, line.chars, 32);
        std::memcpy(out + comma, blanks, 32);
    }
    progress[comma + progress_gap] = '\r';
    progress[comma + progress_gap + 1] = '\n';
    progress_length = comma + progress_gap + 2;
    if (whole_length == 0) {
        // Hundredths alone, at least four columns wide: a leading 0 of them
        // is a blank too.
        byte tens = static_cast<byte>(cents & 0xFF);
        uint32_t value = uint32_t{' '} | uint32_t{' '} << 8 |
                         uint32_t{tens == '0' ? byte{' '} : tens} << 16 | (cents >> 8) << 24;
        std::memcpy(listing + value_column - 1, &value, 4);
        listing[value_column + 3] = '\r';
        listing[value_column + 4] = '\n';
        listing_length = value_column + 5;
        return true;
    }
    // One digit of dollars and two of cents fill the four columns from the
    // second on; the value's 8-byte word reaches past its digits, which the
    // cents and the line end then cover.
    int at = value_column - 1 + (whole_length == 1);
    std::memcpy(listing + at, &whole, 8);
    uint32_t end = cents | uint32_t{'\r'} << 16 | uint32_t{'\n'} << 24;
    std::memcpy(listing + at + whole_length, &end, 4);
    listing_length = at + whole_length + 4;
    return true;
}

}  // namespace todecimal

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
// The fast way of the usual line

namespace {

constexpr int usual_line_limit = 64;
constexpr int usual_dollars_limit = 6;

// The two digits of the hundredths of each fraction in 64ths (3/8 is 24
// 64ths, 37 hundredths), as the rule's numerator * 100 / denominator gives
// them: a fraction in lowest terms and in 64ths are the same number of
// hundredths, both cut the same way.  Of hundredths alone, a leading 0 is
// a blank, as the listing writes the value at least four columns wide.
struct hundredths_table {
    byte digits[64][2];
};

constexpr hundredths_table make_hundredths(bool alone) {
    hundredths_table table{};
    for (int m = 0; m < 64; ++m) {
        int hundredths = m * 100 / 64;
        table.digits[m][0] =
            static_cast<byte>(alone && hundredths < 10 ? ' ' : '0' + hundredths / 10);
        table.digits[m][1] = static_cast<byte>('0' + hundredths % 10);
    }
    return table;
}

constexpr hundredths_table hundredths_of = make_hundredths(false);
constexpr hundredths_table hundredths_alone = make_hundredths(true);

// The common price (the text of the price field, followed by its closing
// quote): whole dollars of one to six digits, the first not 0, then nothing
// or a blank and a fraction (fraction_in_64ths), or such a fraction alone.
// Its value is the dollars' digits as they stand (dollars of them, none for
// a fraction alone) followed by the two of its hundredths, cents.  False
// for a price of another form.
bool read_common_price(text_view price, int& dollars, const byte*& cents) {
    dollars = leading_digits_16(price);
    byte after = price.chars[dollars];  // a blank, a slash or the closing quote
    int m = 0;                          // the fraction in 64ths
    const hundredths_table* table = &hundredths_of;
    if (after == '/') {
        // A fraction alone.
        m = fraction_in_64ths(price);
        dollars = 0;
        table = &hundredths_alone;
    } else {
        // The fraction after the blank (none when the blank is the last
        // character: a trailing blank) is looked up in any case, and the
        // form told without a branch, as whether a fraction stands there
        // changes from line to line and a branch on it would go wrong.
        int fraction_length = price.length - dollars - 1;
        m = fraction_in_64ths(text_view(price.chars + dollars + 1, fraction_length)) *
            (fraction_length > 0);  // none counts 0, without a branch
        bool known = ((after == ' ') | (after == '"')) & (dollars >= 1) &
                     (dollars <= usual_dollars_limit) & (price.chars[0] != '0');
        if (!known)
            return false;
    }
    if (m < 0)
        return false;
    cents = table->digits[m];
    return true;
}

}  // namespace

// Performance-critical: guarded by bench/run's todecimal row.
bool convert_usual_line(text_view line, byte* progress, int& progress_length, byte* listing,
                        int& listing_length) {
    // The name ends at the first comma, the price begins after the next
    // comma and a quote and ends at the quote that follows, as the rule
    // finds them (a comma right after the first is left to it).  The
    // searches look at 32 characters, past the line's end too: what they
    // find there is of no account, as the price must begin and end within
    // the line.
    index_pair commas = first_two_indexes_32(line.chars, ',');
    int comma = commas.first, price_start = commas.second + 2;
    if (line.length > usual_line_limit || comma < 1 || comma >= name_width ||
        line.chars[0] != '"' || line.chars[comma - 1] != '"' || commas.second == comma + 1 ||
        price_start < 2 || price_start > line.length)
        return false;
    int quote = first_two_indexes_32(line.chars + price_start, '"').first;
    if (quote < 0 || quote >= 16 || quote >= line.length - price_start)
        return false;
    text_view price(line.chars + price_start, quote);
    int dollars = 0;
    const byte* cents = nullptr;
    if (!read_common_price(price, dollars, cents))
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
    // The value at least four columns wide: one digit of dollars and two of
    // cents fill them from the second on, hundredths alone from the third.
    // The dollars are copied in one size, their digits and what follows
    // them, which the cents and the line end then cover.
    int gap = 2 - dollars;
    byte* end = listing + value_column - 1 + (gap > 0 ? gap : 0);
    std::memcpy(end, price.chars, 8);
    end += dollars;
    std::memcpy(end, cents, 2);
    end[2] = '\r';
    end[3] = '\n';
    listing_length = static_cast<int>(end + 4 - listing);
    return true;
}

}  // namespace todecimal

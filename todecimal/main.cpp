// todecimal: turns the prices of a quote listing into whole hundredths of a
// dollar and writes one fixed-column line per stock to the decimal price
// listing, the input's name with "!" in front.  A price is whole dollars with
// an optional fraction (12 3/8) or a decimal (150.25).  Quoted lines
// ("IBM","12/21/26","12 3/8",...) and plain comma-separated lines with the
// symbol first (IBM,2026-12-21,150.25) are read; the name of every line read
// is shown on row 12 of the screen.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit.h"

namespace {

constexpr byte progress_row = 12;
constexpr int name_width = 20;
constexpr int value_column = 32;
constexpr int value_width = 4;
constexpr int price_field = 3;  // the field of a plain line that holds the price
// The blanks after the name on the progress row, and 32 blanks after the name
// in the listing.
constexpr char progress_gap[] = "         ";
constexpr char value_indent[] = "                                ";

constexpr place at_console{0x0000, 0x0069};
constexpr place at_create_output{0x0000, 0x00C7};
constexpr place at_input_eof{0x0000, 0x00EC};
constexpr place at_input_read{0x0000, 0x0105};
constexpr place at_progress{0x0000, 0x0152};
constexpr place at_output_write{0x0000, 0x03A6};
constexpr place at_input_close{0x0000, 0x03D3};
constexpr place at_output_close{0x0000, 0x03E0};

constexpr char usage[] =
    "usage: todecimal QUOTES\r\n"
    "       todecimal --help | --version\r\n"
    "  Turns the prices of the quote listing QUOTES (quoted, or plain CSV with\r\n"
    "  the symbol first and the price third) into hundredths of a dollar and\r\n"
    "  writes them to !QUOTES.  To read a file named --help, add any second\r\n"
    "  argument.\r\n";

line_file input;
line_file output;
line255 line;        // the line read
line255 price_text;  // a price text that does not stand whole in line
bstring<name_width + 9> progress;
// A line of the listing: the name and blanks up to column 31, the value (at
// most 12 digits) and the line end; room for the blanks copied past column 31.
bstring<name_width + 32 + 12> listing_line;
int name_length;
// Prices are computed in 64 bits, so that no 32-bit part can make them wrap.
int64_t value;

void say(text_view text) { write_console_line(text, at_console); }

// The price texts are cut out of the line as views into it: a line is read
// once, and no part of it is copied to be looked at.

text_view tail(text_view s, int from) {
    return from >= s.length ? text_view(s.chars, 0) : text_view(s.chars + from, s.length - from);
}

// Index of the first c in s, or -1.
int first_of(text_view s, byte c) {
    if (s.length <= 0)
        return -1;
    const void* hit = std::memchr(s.chars, c, static_cast<size_t>(s.length));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const byte*>(hit) - s.chars);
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

// The name on the progress row, for every line read; the row is not cleared,
// so the end of a longer name before stays visible.  The name and the blanks
// are copied in fixed sizes; what follows the name is overwritten.
void show_progress() {
    std::memcpy(progress.at + 1, line.at + 1, name_width);
    std::memcpy(progress.at + 1 + name_length, progress_gap, sizeof progress_gap - 1);
    progress.at[0] = static_cast<byte>(name_length + sizeof progress_gap - 1);
    show_progress_row(progress_row, progress);
    check(at_progress);
}

// A run of at most nine digits (no overflow can occur) and where it ends.
struct digit_run {
    const byte* end;
    int64_t number;  // -1 when there is no digit or a tenth follows
};

digit_run read_digits(const byte* p) {
    const byte* start = p;
    int64_t number = 0;
    while (is_digit(*p) && p - start < 9)
        number = number * 10 + (*p++ - '0');
    return {p, p == start || is_digit(*p) ? -1 : number};
}

// The usual quoted line, "IBM","12/21/26","123 3/8",...: after the second
// comma and the opening quote of the third field stand whole dollars, a
// fraction or both, then the closing quote with less than 100 characters
// after it.  The price is read in one pass and gives what the general
// reading gives; false for any other form.  A zero after the line's last
// character ends every run of digits there.
bool read_usual_price(int comma) {
    int length = text_length(line);
    if (length >= 254)
        return false;  // no room for the zero after it
    byte* c = line.at + 1;
    c[length] = 0;
    int second_comma = first_of(tail(line, comma + 2), ',');
    int price_start = comma + 2 + second_comma + 2;
    if (second_comma < 0 || price_start > length)
        return false;
    digit_run first = read_digits(c + price_start);
    if (first.number < 0)
        return false;
    digit_run numerator = first;
    int64_t whole = 0;
    if (*first.end == '"') {
        value = first.number * 100;
        return first.end - c + 100 >= length;
    } else if (*first.end == ' ') {
        whole = first.number;
        numerator = read_digits(first.end + 1);
        if (numerator.number < 0 || *numerator.end != '/')
            return false;
    } else if (*first.end != '/') {
        return false;
    }
    digit_run denominator = read_digits(numerator.end + 1);
    if (denominator.number < 0 || *denominator.end != '"')
        return false;
    int64_t fraction = denominator.number != 0 ? numerator.number * 100 / denominator.number : 0;
    value = whole * 100 + fraction;
    return denominator.end - c + 100 >= length;
}

// A quoted line: the first field, its comma and the opening quote of the
// second field go, then the second field up to the opening quote of the
// third (one character when there is no further comma), then the 100
// characters from the third field's closing quote on (the first 99 when
// there is no further quote).  What stays after those 100 belongs to the
// price text too.
text_view quoted_price(int comma) {
    text_view rest = tail(line, comma + 2);
    int second_comma = first_of(rest, ',');
    rest = tail(rest, second_comma < 0 ? 1 : second_comma + 2);
    int quote = first_of(rest, '"');
    text_view kept(rest.chars, quote < 0 ? 0 : quote);
    text_view after = tail(rest, quote < 0 ? 99 : quote + 100);
    if (after.length == 0)
        return kept;
    std::memcpy(price_text.at + 1, kept.chars, static_cast<size_t>(kept.length));
    std::memcpy(price_text.at + 1 + kept.length, after.chars, static_cast<size_t>(after.length));
    price_text.at[0] = static_cast<byte>(kept.length + after.length);
    return price_text;
}

// A plain line: the third field as CSV reads it, without its leading blanks.
// Commas inside double quotes belong to the field, the quotes around a field
// go, and two double quotes inside stand for one.
text_view csv_price() {
    int field = 1;
    bool quoted = false;
    int length = text_length(line);
    const byte* c = line.at + 1;
    int kept = 0;
    for (int i = 0; i < length && field <= price_field; ++i) {
        if (quoted && c[i] == '"' && i + 1 < length && c[i + 1] == '"') {
            ++i;
        } else if (c[i] == '"') {
            quoted = !quoted;
            continue;
        } else if (c[i] == ',' && !quoted) {
            ++field;
            continue;
        }
        if (field == price_field)
            price_text.at[1 + kept++] = c[i];
    }
    price_text.at[0] = static_cast<byte>(kept);
    return without_leading_blanks(price_text);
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

// The price text, without its trailing blanks, is whole dollars up to its
// first blank, then optionally a numerator "/" denominator.  A part that is
// not a number or is negative counts 0, and a zero denominator makes no
// fraction.
int64_t price_value(text_view text) {
    text = without_trailing_blanks(text);
    int blank = first_of(text, ' ');
    text_view whole_text(text.chars, blank < 0 ? text.length : blank);
    int point = first_of(whole_text, '.');
    if (point >= 0)
        return decimal_value(whole_text, point);
    int64_t whole = parse_count(whole_text);
    int64_t fraction = 0;
    if (first_of(text, '/') >= 0) {
        text_view rest = tail(text, blank + 1);
        int slash = first_of(rest, '/');
        int64_t numerator = slash < 0 ? 0 : parse_count(text_view(rest.chars, slash));
        int64_t denominator = parse_count(tail(rest, slash + 1));
        if (denominator != 0)
            fraction = numerator * 100 / denominator;
    }
    return whole * 100 + fraction;
}

// The name padded to 20 and the 11 blanks after it are the name followed by
// blanks up to column 31; the value follows, blanks in front up to 4 columns.
// The parts are copied in fixed sizes, each reaching past its end where the
// next part overwrites it.
void write_price_line() {
    byte* at = listing_line.at + 1;
    std::memcpy(at, line.at + 1, name_width);
    std::memcpy(at + name_length, value_indent, sizeof value_indent - 1);
    // The digits are made from the right end of a blank field.
    byte field[32];
    std::memset(field, ' ', sizeof field);
    int start = 16;
    uint64_t rest = static_cast<uint64_t>(value);  // never negative
    do {
        field[--start] = static_cast<byte>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    int width = 16 - start < value_width ? value_width : 16 - start;
    std::memcpy(at + value_column - 1, field + 16 - width, 16);
    int n = value_column - 1 + width;
    at[n++] = '\r';
    at[n++] = '\n';
    listing_line.at[0] = static_cast<byte>(n);
    write_text(output, listing_line);
    check(at_output_write);
}

// Converts the line that stands in line.
void convert_line() {
    int comma = first_of(line, ',');
    // A line without a comma, or one that begins with a comma, has no name.
    name_length = comma < 0 ? 0 : comma < name_width ? comma : name_width;
    show_progress();
    if (comma <= 0)
        return;
    if (line.at[1] != '"' && first_of(text_view(line.at + 1, comma), '"') < 0) {
        text_view price = csv_price();
        // A header line, or a line without a price field.
        if (!holds_digit(price))
            return;
        value = price_value(price);
    } else if (line.at[comma] == '"') {
        if (!read_usual_price(comma))
            value = price_value(quoted_price(comma));
    } else {
        return;
    }
    write_price_line();
}

// The usual line, "IBM","12/21/26","123 3/8",... of at most 61 characters,
// read 16 characters at a time: bit i of a mask stands for the i-th
// character from where the mask begins.

// The commas among the first 32 characters from the line's start: the first
// two commas of a usual line stand there.  Those past its end are marked
// too: a usual line's price begins after its second comma and inside it.
uint64_t comma_bits(text_view view) {
    uint64_t commas = 0;
#if defined(__SSE2__)
    for (int k = 0; k < 2; ++k) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(view.chars + 16 * k));
        commas |= static_cast<uint64_t>(static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(',')))))
                  << (16 * k);
    }
#else
    for (int i = 0; i < 32; ++i)
        commas |= static_cast<uint64_t>(view.chars[i] == ',') << i;
#endif
    return commas;
}

// The digits among the 16 characters from p, of which count (0 to 63)
// belong to the line: the price field of a usual line stands there.
unsigned digit_bits(const byte* p, int count) {
    return static_cast<unsigned>(digit_bits_16(p) & ((uint64_t{1} << count) - 1));
}

// The number of one to eight digits at p, read as one word: the digits are
// shifted to its top, so that the bytes below count as leading zeros.
int64_t digits_value(const byte* p, int count) {
    return eight_digits_value(word_at(p) << (8 * (8 - count)));
}

// A numerator or a denominator: most have one or two digits, read here
// without a branch on which.
int64_t fraction_part_value(const byte* p, int count) {
    if (count > 2)
        return digits_value(p, count);
    // The second digit counts by a mask: a compiler may turn a choice into
    // a branch.
    int64_t one = p[0] & 0x0F, two = one * 10 + (p[1] & 0x0F);
    int64_t second = 0 - static_cast<int64_t>(count == 2);
    return (two & second) | (one & ~second);
}

// The length of the run of digits from position at (a mask bit each), when
// it has one to eight digits; 0 otherwise.
int digit_run_length(unsigned digits, int at) {
    int run = __builtin_ctz(~(digits >> at));
    return run <= 8 ? run : 0;
}

// numerator * 100 / denominator, truncated; 0 for a zero denominator.  The
// usual denominator, a power of two, makes the division a shift.
int64_t hundredths_of(int64_t numerator, int64_t denominator) {
    if (denominator == 0)
        return 0;
    int64_t scaled = numerator * 100;  // both below 10^8: no overflow
    if ((denominator & (denominator - 1)) == 0)
        return scaled >> __builtin_ctzll(static_cast<uint64_t>(denominator));
    if (scaled <= UINT32_MAX)
        return static_cast<uint32_t>(scaled) / static_cast<uint32_t>(denominator);
    return scaled / denominator;
}

// The usual price at p: dollars, a fraction or both, and the closing quote,
// within the 16 characters that digits marks.  -1 for any other text: the
// general reading takes it then.
[[gnu::always_inline]] inline int64_t usual_price(const byte* c, unsigned digits) {
    int first = digit_run_length(digits, 0);
    if (first == 0)
        return -1;
    int64_t whole = 0, numerator = digits_value(c, first);
    int end = first;
    if (c[end] == '"')
        return numerator * 100;
    if (c[end] == ' ') {
        whole = numerator;
        int second = digit_run_length(digits, end + 1);
        if (second == 0)
            return -1;
        numerator = fraction_part_value(c + end + 1, second);
        end += 1 + second;
    }
    if (c[end] != '/')
        return -1;
    int third = digit_run_length(digits, end + 1);
    if (third == 0 || c[end + 1 + third] != '"')
        return -1;
    int64_t denominator = fraction_part_value(c + end + 1, third);
    return whole * 100 + hundredths_of(numerator, denominator);
}

// The digits of a value below 10^8 in a word, the first in the low byte,
// leading zeros as blanks (a 0 keeps its last digit); the count of digits
// shown.
[[gnu::always_inline]] inline uint64_t value_word(int64_t v, int& shown) {
    // The divisions by 10^4, 100 and 10 are multiplications, exact for the
    // values they meet here, and the last two are made in all parts of the
    // word at once: the products stay inside their parts.
    uint64_t high = (static_cast<uint64_t>(v) * 109951163) >> 40;  // v / 10^4
    uint64_t low = static_cast<uint64_t>(v) - high * 10000;
    uint64_t halves = high | low << 32;
    uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007F;  // each half / 100
    // Two digits in each 16-bit part, then one in each byte, the last
    // digit in the top byte.
    uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
    // A tenth of each pair, as (p * 103) >> 10 gives it for p below 100;
    // the products stay inside their halves.
    uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
    uint64_t bytes = tens | (pairs - tens * 10) << 8;
    uint64_t leading = (bytes == 0 ? 56 : __builtin_ctzll(bytes)) & ~7;
    if (leading > 56)
        leading = 56;
    shown = 8 - static_cast<int>(leading / 8);
    uint64_t blanks = (uint64_t{1} << leading) - 1;
    return ((bytes | 0x3030303030303030) & ~blanks) | (0x2020202020202020 & blanks);
}

// The name of a usual line and blanks after it, 32 characters, put at
// both a and b (the progress text and the listing line begin alike).
[[gnu::always_inline]] inline void put_padded_name(byte* a, byte* b, const byte* line_chars,
                                                   int name_length) {
#if defined(__SSE2__)
    // 32 bytes of all ones, then 32 of none: from 32 - name_length on, the
    // name's characters are picked, blanks after them.
    alignas(16) static constexpr byte name_mask[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const byte* mask = name_mask + 32 - name_length;
    auto* chars = reinterpret_cast<const __m128i*>(line_chars);
    __m128i blanks = _mm_set1_epi8(' ');
    for (int k = 0; k < 2; ++k) {
        __m128i pick = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 16 * k));
        __m128i part = _mm_or_si128(_mm_and_si128(pick, _mm_loadu_si128(chars + k)),
                                    _mm_andnot_si128(pick, blanks));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a) + k, part);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b) + k, part);
    }
#else
    for (int i = 0; i < 32; ++i)
        a[i] = b[i] = i < name_length ? line_chars[i] : ' ';
#endif
}

// Where the name ends (the first comma) and the price begins (after the
// second comma and the opening quote) in a usual line; false for a line of
// another kind.
[[gnu::always_inline]] inline bool find_usual_fields(text_view view, int& comma, int& price_start) {
    // Without a comma, one is taken at 63: too far for a name.
    uint64_t commas = comma_bits(view);
    comma = __builtin_ctzll(commas | uint64_t{1} << 63);
    const byte* c = view.chars;
    // One test for all (& rather than ||): the name's closing quote and the
    // comma looked at as one pair (for a comma at 0, any pair that can be
    // read).
    uint16_t name_end;
    std::memcpy(&name_end, c + ((comma - 1) & 31), 2);
    if ((comma - 1u >= name_width - 1u) | (name_end != ('"' | ',' << 8)) | (c[0] != '"'))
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

// The digits the listing shows for the price as it mostly stands: whole
// dollars of one to six digits, the first not 0, then nothing or a blank
// and a fraction of the table.  Its value is the dollars' digits as they
// stand followed by two of hundredths: whole gets the characters at p (the
// dollars in its low whole_length bytes), cents the two characters of
// hundredths.  digits marks the digits before the closing quote at q (below
// 16).  False for a price of another form.
[[gnu::always_inline]] inline bool read_common_price(const byte* p, unsigned digits, int q,
                                                     uint64_t& whole, int& whole_length,
                                                     unsigned& cents) {
    unsigned gaps = ~digits & ((1u << q) - 1);
    int blank = __builtin_ctz(gaps | 1u << q);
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

// The listing line of a usual line whose price read_common_price read:
// after the name and blanks, the dollars and the cents, at least four
// columns from column 32 on, and CR LF, put at out.  Its length.
int put_common_value(byte* out, uint64_t whole, int whole_length, unsigned cents) {
    // One digit of dollars and two of cents fill the four columns from the
    // second on.
    int at = value_column - 1 + (whole_length == 1);
    std::memcpy(out + at, &whole, 8);
    uint32_t end = cents | uint32_t{'\r'} << 16 | uint32_t{'\n'} << 24;
    std::memcpy(out + at + whole_length, &end, 4);
    return at + whole_length + 4;
}

// The listing line of a usual line of any price below 10^8 at out; its
// length.
int put_value(byte* out, int64_t price) {
    int digits = 0;
    uint64_t word = value_word(price, digits);
    int width = digits < value_width ? value_width : digits;
    // The blanks in front of the digits fall on blanks after the name.
    std::memcpy(out + value_column - 1 + width - 8, &word, 8);
    out[value_column - 1 + width] = '\r';
    out[value_column + width] = '\n';
    return value_column + 1 + width;
}

// Puts the progress text (the name, 9 blanks, CR LF) of a usual line at
// progress and its listing line (the name, blanks up to column 31, the
// value, CR LF) at listing, 64 bytes of room at each, and moves both past
// what they hold; false, and nothing is moved, for a line of another kind.
[[gnu::always_inline]] inline bool put_usual_line(text_view view, byte*& progress, byte*& listing) {
    int comma = 0, price_start = 0;
    if (!find_usual_fields(view, comma, price_start))
        return false;
    // Put in place before the price is read (nothing is counted when it is
    // of another form); the value goes over the blanks after column 31.
    put_padded_name(progress, listing, view.chars, comma);
    // The 16 characters from the price on can be read: 64 stand from the
    // line's start.
    const byte* p = view.chars + price_start;
    int count = view.length - price_start;
    // The common price looks at nothing past its closing quote, which
    // stands inside the line.
    unsigned digits = digit_bits_16(p);
    int q = __builtin_ctz(byte_bits_16(p, '"') | 1u << 16);
    uint64_t whole = 0;
    int whole_length = 0;
    unsigned cents = 0;
    int listing_length = 0;
    if ((q < 16) & (q < count) && read_common_price(p, digits, q, whole, whole_length, cents)) {
        listing_length = put_common_value(listing, whole, whole_length, cents);
    } else {
        int64_t price = usual_price(p, digit_bits(p, count));
        if (price < 0 || price >= 100'000'000)
            return false;
        listing_length = put_value(listing, price);
    }
    uint16_t line_end = '\r' | '\n' << 8;
    std::memcpy(progress + comma + 9, &line_end, 2);
    progress += comma + 11;
    listing += listing_length;
    return true;
}

// Shows the name and writes the listing line of a usual line one at a
// time, for a terminal or a failed run; false when the line is of another
// kind (nothing is written then).  The listing line is put straight into
// its buffer when it can be.
bool convert_usual_line(text_view view) {
    alignas(16) byte progress_text[64], listing_text[64];
    bool listing_in_place = write_places(output) > 0;
    byte* const listing_start = listing_in_place ? write_spot(output) : listing_text;
    byte* progress_end = progress_text;
    byte* listing_end = listing_start;
    if (!put_usual_line(view, progress_end, listing_end))
        return false;
    auto progress_length = static_cast<int>(progress_end - progress_text);
    if (console_out.device) {
        // The screen keeps the row: the name and blanks without the line end.
        show_progress_row(progress_row, text_view(progress_text, progress_length - 2));
    } else {
        write_text(console_out, text_view(progress_text, progress_length));
    }
    check(at_progress);
    auto listing_length = static_cast<int>(listing_end - listing_start);
    if (listing_in_place)
        write_placed(output, listing_length);
    else
        write_text(output, text_view(listing_text, listing_length));
    check(at_output_write);
    return true;
}

// How a run of usual lines ended.
enum class run_end { room_used, other_line, no_short_line };

// Converts the next usual lines, at most count of them, putting both texts
// straight into the buffers of the console and the listing; a line of
// another kind is left in view.
run_end put_usual_lines(short_lines& usual, text_view& view, int count) {
    byte* const progress_start = write_spot(console_out);
    byte* const listing_start = write_spot(output);
    byte* progress = progress_start;
    byte* listing = listing_start;
    run_end end = run_end::room_used;
    for (; count > 0; --count) {
        if (!next_short_line(usual, view)) {
            end = run_end::no_short_line;
            break;
        }
        if (!put_usual_line(view, progress, listing)) {
            end = run_end::other_line;
            break;
        }
    }
    write_placed(console_out, static_cast<int>(progress - progress_start));
    check(at_progress);
    write_placed(output, static_cast<int>(listing - listing_start));
    check(at_output_write);
    return end;
}

// The number of usual lines whose texts both buffers have room for.
int usual_lines_with_room() {
    int progress_room = write_places(console_out);
    int listing_room = write_places(output);
    return progress_room < listing_room ? progress_room : listing_room;
}

// Converts the line in view by the general reading.
void convert_viewed_line(text_view view) {
    std::memcpy(line.at + 1, view.chars, static_cast<size_t>(view.length));
    line.at[0] = static_cast<byte>(view.length);
    convert_line();
}

// Converts the lines that stand whole in the input buffer.
void take_buffered_lines() {
    text_view view(nullptr, 0);
    bool crlf = false;
    for (;;) {
        short_lines usual = begin_short_lines(input);
        for (;;) {
            int room = usual_lines_with_room();
            if (room > 0) {
                run_end end = put_usual_lines(usual, view, room);
                if (end == run_end::room_used)
                    continue;
                if (end == run_end::no_short_line)
                    break;
            } else {
                if (!next_short_line(usual, view))
                    break;
                if (convert_usual_line(view))
                    continue;
            }
            convert_viewed_line(view);
        }
        end_short_lines(input, usual);
        if (!read_line_view(input, view, crlf))
            break;
        convert_viewed_line(view);
    }
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("todecimal", usage);
    clear_screen();

    if (param_count() < 1) {
        say(" ERROR!  I need the name of the file to convert to decimil");
        end_run(1);
    }
    open_listing(param_str(1), input, output, at_console, at_create_output);

    for (;;) {
        take_buffered_lines();
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        read_line(input, line);
        check(at_input_read);
        convert_line();
    }
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

// risefind: reads a decimal price listing as todecimal writes it and keeps,
// for every run of consecutive lines with the same key (the first 12
// characters), an empty line, the run's first line and every further line
// whose value rose over the line just before.  The value is the number from
// column 32 to the end of the line.  The rise listing is written under the
// input's name with "!" in front.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit.h"

namespace {

constexpr int key_width = 12;
constexpr int value_column = 32;

constexpr place at_console{0x0000, 0x0062};
constexpr place at_create_output{0x0000, 0x00C0};
constexpr place at_input_eof{0x0000, 0x00E5};
constexpr place at_input_read{0x0000, 0x00FE};
constexpr place at_group_write{0x0000, 0x0173};
constexpr place at_rise_write{0x0000, 0x01A1};
constexpr place at_input_close{0x0000, 0x01D4};
constexpr place at_output_close{0x0000, 0x01E1};

constexpr char usage[] =
    "usage: risefind LISTING\r\n"
    "       risefind --help | --version\r\n"
    "  Keeps, for every run of lines of one stock in the decimal price listing\r\n"
    "  LISTING, the first line and each line whose price rose, and writes them\r\n"
    "  to !LISTING.  To read a file named --help, add any second argument.\r\n";

line_file input;
line_file output;
line255 line;
int32_t value;
int32_t previous_value;
// The line as it is written: after an empty line when it begins a group.
byte written[2 + 255 + 2];

// A key, the first 12 characters of a line, as two words with zeros past its
// length: two keys are equal exactly when their words and lengths are.
struct group_key {
    uint64_t low;
    uint64_t high;
    int length;
};
group_key previous_key;

// The text holds room for reading sixteen characters from its start.
group_key key_of(text_view text) {
    int n = text.length < key_width ? text.length : key_width;
    return {word_at(text.chars) & low_bytes(n), word_at(text.chars + 8) & low_bytes(n - 8), n};
}

bool same_key(const group_key& a, const group_key& b) {
    return a.low == b.low && a.high == b.high && a.length == b.length;
}

void say(text_view text) { write_console_line(text, at_console); }

// The usual value, blanks and then one to eight digits up to the line's
// end, read at once; -1 for any other, which parse_count reads.
int32_t plain_value(text_view text) {
    int n = text.length - value_column + 1;
    if (n <= 0 || n > 16 || text.length < 8)
        return -1;
    const byte* field = text.chars + value_column - 1;
    uint64_t digits = digit_bits_16(field), blanks = 0;
#if defined(__SSE2__)
    __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
    blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8(' '))));
#else
    for (int i = 0; i < 16; ++i)
        blanks |= static_cast<uint64_t>(field[i] == ' ') << i;
#endif
    uint64_t in_field = (uint64_t{1} << n) - 1;
    blanks &= in_field;
    digits &= in_field;
    // Blanks first, then digits, nothing else: digits end at the last bit.
    int first_digit = digits == 0 ? 64 : __builtin_ctzll(digits);
    int count = n - first_digit;
    if ((blanks | digits) != in_field || count <= 0 || count > 8 ||
        (blanks >> first_digit) != 0)
        return -1;
    // The eight characters that end the line, the ones before the digits
    // cleared: the line holds at least eight characters.
    uint64_t word = word_at(text.chars + text.length - 8) & ~low_bytes(8 - count);
    return static_cast<int32_t>(eight_digits_value(word));
}

// Values of any width are read whole: the line from column 32 on, trailing
// blanks dropped.  One that is not a number, or is negative, counts 0.
int32_t line_value(text_view text) {
    int32_t plain = plain_value(text);
    if (plain >= 0)
        return plain;
    int length = text.length;
    while (length >= value_column && text.chars[length - 1] == ' ')
        --length;
    if (length < value_column)
        return 0;  // as for an empty text
    return parse_count(text_view(text.chars + value_column - 1, length - value_column + 1));
}

// One write for the line and its line end, with the empty line before it
// when it begins a group.
void write_kept_line(text_view text, bool first_of_group, place where) {
    int n = 0;
    if (first_of_group) {
        written[n++] = '\r';
        written[n++] = '\n';
    }
    std::memcpy(written + n, text.chars, static_cast<size_t>(text.length));
    n += text.length;
    written[n++] = '\r';
    written[n++] = '\n';
    write_text(output, text_view(written, n));
    check(where);
}

// Keeps the line when it begins a group or its value rose.  A line that
// next_short_line gave is written from the read buffer with its CR LF,
// without a branch on whether it rose.
void take_line(text_view text, bool short_line) {
    value = line_value(text);
    group_key key = key_of(text);
    bool rose = previous_value < value;
    if (!same_key(key, previous_key)) {
        write_kept_line(text, true, at_group_write);
    } else if (short_line) {
        write_short_line_if(output, text, rose);
        check(at_rise_write);
    } else if (rose) {
        write_kept_line(text, false, at_rise_write);
    }
    previous_value = value;
    previous_key = key;
}

void take_buffered_lines() {
    text_view text(nullptr, 0);
    bool crlf = false;
    for (;;) {
        short_lines usual = begin_short_lines(input);
        while (next_short_line(usual, text))
            take_line(text, true);
        end_short_lines(input, usual);
        if (!read_line_view(input, text, crlf))
            break;
        take_line(text, false);
    }
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("risefind", usage);
    clear_screen();

    if (param_count() < 1) {
        say(" ERROR!  I need the name of the file to analyze");
        end_run(1);
    }
    open_listing(param_str(1), input, output, at_console, at_create_output);

    previous_value = 0;
    previous_key = {0, 0, 0};
    for (;;) {
        take_buffered_lines();
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        read_line(input, line);
        check(at_input_read);
        take_line(line, false);
    }
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

// gaintotal: totals the two value columns of a file in place.  Every line is
// written back unchanged, followed by the two totals, their difference and
// the gain or loss in percent of the first total.  The first value stands in
// columns 28 to 33, the second in columns 39 to 44; a field that does not
// read as a number counts 0.  The former content stays under the backup name.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "toolkit.h"

namespace {

constexpr int first_column = 28;
constexpr int second_column = 39;
constexpr int field_width = 6;
constexpr uint64_t field_bytes = 0x0000FFFFFFFFFFFF;  // the six bytes of a field word
constexpr byte cr = 13;
constexpr byte lf = 10;

constexpr place at_input_eof{0x0000, 0x0086};
constexpr place at_input_read{0x0000, 0x009F};
constexpr place at_line_write{0x0000, 0x0134};
constexpr place at_totals_write{0x0000, 0x0198};
constexpr place at_difference_write{0x0000, 0x01C5};
constexpr place at_percentage_write{0x0000, 0x0263};
constexpr place at_input_close{0x0000, 0x02A4};
constexpr place at_output_close{0x0000, 0x02B1};

constexpr char usage[] =
    "usage: gaintotal FILE\r\n"
    "  Totals the values in columns 28-33 and 39-44 of FILE and appends the\r\n"
    "  totals, their difference and the percentage gain or loss.  FILE is\r\n"
    "  rewritten in place; its former content is kept as the backup (FILE cut\r\n"
    "  at its first \".\", followed by \".bak\").\r\n";

line255 file_name;
line255 backup_name;
line_file input;
line_file output;
line255 current_line;
bool line_ended;
int64_t first_total;
int64_t second_total;
line255 ratio_text;

// A field's six characters as one word, the first in the low byte; the
// word's two high bytes are 0.  The two characters after the field can be
// read: a bounded string and the read buffer hold room for them.
uint64_t field_word(const byte* field) { return word_at(field) & field_bytes; }

// The value of the usual field, blanks followed by digits, read from its word
// at once; -1 for any other (a sign, hexadecimal, a blank after a digit, a
// character that is neither), which parse_int then reads.
int32_t plain_field_value(uint64_t word) {
    // The leading blanks are the low bytes that are 0 in word ^ blanks; a
    // field of blanks alone counts 0, as six of them.
    uint64_t blanks_cleared = (word ^ (field_bytes & 0x2020202020202020)) | (uint64_t{1} << 48);
    int blank_bits = __builtin_ctzll(blanks_cleared) & ~7;
    // After them, digits only: a digit is a byte that becomes 0 to 9 when
    // 0x30 is flipped off, and 0x76 more keeps it below 0x80.
    uint64_t digits = (word ^ 0x3030303030303030) & (field_bytes << blank_bits) & field_bytes;
    if (((digits | (digits + 0x7676767676767676)) & 0x8080808080808080) != 0)
        return -1;
    // A blank's low four bits are 0, a digit's are its value: eight decimal
    // digits, two leading zeros and the six.
    return static_cast<int32_t>(eight_digits_value(word << 16));
}

// The number in the field_width characters from column, or in as many as the
// line holds there, as parse_int reads it; a field that is not a number
// counts 0.
int32_t field_value(text_view line, int column) {
    int length = line.length - column + 1;
    if (length > field_width)
        length = field_width;
    if (length <= 0)
        return 0;  // the line ends before the field: parse_int reads nothing
    const byte* field = line.chars + column - 1;
    if (length == field_width) {
        int32_t value = plain_field_value(field_word(field));
        if (value >= 0)
            return value;
    }
    return parse_int(text_view(field, length)).value;
}

// field_value for a line that next_short_line gave, without a branch on
// how much of the field the line holds: the 64 characters from the line's
// start can be read.  The characters the line holds are moved to the end of
// the field's word and blanks put in front, as parse_int reads them alike.
int32_t short_line_field_value(text_view line, int column) {
    int length = line.length - column + 1;
    length = length < 0 ? 0 : length > field_width ? field_width : length;
    const byte* field = line.chars + column - 1;
    int missing_bits = 8 * (field_width - length);
    uint64_t blanks = 0x0000202020202020 & ((uint64_t{1} << missing_bits) - 1);
    int32_t value = plain_field_value(((field_word(field) << missing_bits) & field_bytes) | blanks);
    if (value >= 0)
        return value;
    return parse_int(text_view(field, length)).value;
}

// A line longer than a bounded string is read and written piece by piece;
// the fields stand in its first piece.
void copy_rest_of_line() {
    while (!line_ended) {
        line_ended = read_line_part(input, current_line);
        check(at_input_read);
        write_text(output, current_line);
        check(at_line_write);
    }
}

// The line and its CR LF go out in one write, the line end put in the room
// after the line's characters; the longest lines leave no such room.
void write_line_with_end() {
    int length = text_length(current_line);
    if (line_ended && length + 2 <= 255) {
        current_line.at[length + 1] = cr;
        current_line.at[length + 2] = lf;
        write_text(output, text_view(current_line.at + 1, length + 2));
    } else {
        write_text(output, current_line);
        copy_rest_of_line();
        write_line(output);
    }
    check(at_line_write);
}

line_run run;

void add_to_totals(text_view line) {
    first_total += field_value(line, first_column);
    second_total += field_value(line, second_column);
}

#if defined(__SSE2__)
// Both fields of a line that holds them whole, when each is blanks followed
// by digits, read at once: each field with the two characters before it in
// one half of a register, its digits turned into numbers two, then four at
// a time.  False for fields of any other kind.
bool read_plain_fields(const byte* chars, int32_t& first, int32_t& second) {
    __m128i both = _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + first_column - 3)),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + second_column - 3)));
    __m128i values = _mm_sub_epi8(both, _mm_set1_epi8('0'));
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    __m128i blank = _mm_cmpeq_epi8(both, _mm_set1_epi8(' '));
    auto digits = static_cast<unsigned>(_mm_movemask_epi8(digit));
    auto blanks = static_cast<unsigned>(_mm_movemask_epi8(blank));
    constexpr unsigned fields = 0xFCFC;  // the last six bytes of each half
    // Every character a blank or a digit, and the blanks of each field
    // (bits 0 to 5 of each byte of leading) all in front.
    unsigned leading = (blanks & fields) >> 2;
    if (((digits | blanks) & fields) != fields || ((leading + 0x0101) & leading) != 0)
        return false;
    const __m128i field_bytes_only =
        _mm_set_epi8(-1, -1, -1, -1, -1, -1, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0);
    values = _mm_and_si128(_mm_and_si128(values, digit), field_bytes_only);
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i zero = _mm_setzero_si128();
    __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(values, zero), tens),
                                    _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), tens));
    __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    alignas(16) int32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), fours);
    first = parts[0] * 10000 + parts[1];
    second = parts[2] * 10000 + parts[3];
    return true;
}
#else
bool read_plain_fields(const byte* chars, int32_t& first, int32_t& second) {
    first = plain_field_value(field_word(chars + first_column - 1));
    second = plain_field_value(field_word(chars + second_column - 1));
    return (first | second) >= 0;
}
#endif

void add_short_line_to_totals(text_view line) {
    // The usual line holds both fields whole.
    int32_t first = 0, second = 0;
    if (line.length >= second_column + field_width - 1 &&
        read_plain_fields(line.chars, first, second)) {
        first_total += first;
        second_total += second;
        return;
    }
    first_total += short_line_field_value(line, first_column);
    second_total += short_line_field_value(line, second_column);
}

// Totals and copies the lines that stand whole in the input buffer.
void take_buffered_lines() {
    text_view line(nullptr, 0);
    bool crlf = false;
    for (;;) {
        short_lines usual = begin_short_lines(input);
        while (next_short_line(usual, line)) {
            add_short_line_to_totals(line);
            copy_short_line(output, run, line);
        }
        end_short_lines(input, usual);
        if (!read_line_view(input, line, crlf))
            break;
        add_to_totals(line);
        copy_viewed_line(output, run, line, crlf);
    }
    end_line_run(output, run);
    check(at_line_write);
}

uint64_t magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// The change in tenths of a percent of the first total, truncated.  Split so
// that the product by 1000 cannot overflow for any totals a file can hold.
uint64_t ratio_in_tenths(int64_t from, int64_t to) {
    uint64_t change = magnitude(to - from);
    uint64_t base = magnitude(from);
    return change / base * 1000 + change % base * 1000 / base;
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("gaintotal", usage);

    text_assign(file_name, param_str(1));
    replace_with_backup(file_name, backup_name, input, output);

    first_total = 0;
    second_total = 0;
    for (;;) {
        take_buffered_lines();
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        line_ended = read_line_part(input, current_line);
        check(at_input_read);
        add_to_totals(current_line);
        write_line_with_end();
    }

    write_text(output, "Totals                      ");
    write_int(output, first_total, 0);
    write_text(output, "      ");
    write_int(output, second_total, 0);
    write_line(output);
    check(at_totals_write);

    write_int(output, second_total - first_total, 0);
    write_text(output, "  total loss/gain");
    write_line(output);
    check(at_difference_write);

    // A change from a first total of 0 has no percentage.
    if (second_total != first_total && first_total != 0) {
        int_to_text(static_cast<int64_t>(ratio_in_tenths(first_total, second_total)), 0,
                    ratio_text);
        text_insert(".", ratio_text, text_length(ratio_text));
        write_text(output, ratio_text);
        if (second_total > first_total)
            write_text(output, " percentage gain");
        else
            write_text(output, " percentage LOST");
        write_line(output);
        check(at_percentage_write);
    }

    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

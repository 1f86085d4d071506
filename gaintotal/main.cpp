// gaintotal: totals the two value columns of a file in place.  Every line is
// written back unchanged, followed by the two totals, their difference and
// the gain or loss in percent of the first total.  The first value stands in
// columns 28 to 33, the second in columns 39 to 44; a field that does not
// read as a number counts 0.  The former content stays under the backup name.
#include <cstdint>

#include "toolkit.h"

namespace {

constexpr int first_column = 28;
constexpr int second_column = 39;
constexpr int field_width = 6;

constexpr place at_input_eof{0x0000, 0x0086};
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
line_text line;
int64_t first_total;
int64_t second_total;
line255 ratio_text;

// The number in the field_width characters from column, or in as many as the
// line holds there, as parse_int reads it; a field that is not a number
// counts 0.
int32_t field_value(text_view text, int column) {
    int length = text.length - column + 1;
    if (length > field_width)
        length = field_width;
    if (length <= 0)
        return 0;  // the line ends before the field: parse_int reads nothing
    return parse_int(text_view(text.chars + column - 1, length)).value;
}

void add_to_totals(text_view text) {
    first_total += field_value(text, first_column);
    second_total += field_value(text, second_column);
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
    while (next_line(input, line)) {
        add_to_totals(text_first(line.text, 255));
        if (line.end == line_end::crlf || !line.whole) {
            copy_line(output, input, line);
        } else {
            write_text(output, line.text);
            write_line(output);
        }
        check(at_line_write);
    }
    check(at_input_eof);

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

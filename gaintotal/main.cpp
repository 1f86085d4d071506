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

int32_t field_value(int column) {
    return parse_int(text_copy(current_line, column, field_width)).value;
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
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        line_ended = read_line_part(input, current_line);
        check(at_input_read);
        first_total += field_value(first_column);
        second_total += field_value(second_column);
        write_text(output, current_line);
        copy_rest_of_line();
        write_line(output);
        check(at_line_write);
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

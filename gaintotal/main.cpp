// gaintotal: totals the two value columns of a file in place.  Every line is
// written back as it stood, followed by the two totals, their difference and
// the gain or loss in percent of the first total.  The first value stands in
// columns 28 to 33, the second in columns 39 to 44; a field that does not
// read as a number counts 0.  The closing lines of an earlier run are never
// counted, and when they end the file the new ones take their place, so
// that a second run gives the file of the first.  The former content stays
// under the backup name.
#include "fields.h"
#include "toolkit.h"

using namespace gaintotal;

namespace {

constexpr place at_input_eof{0x0000, 0x0086};
constexpr place at_line_write{0x0000, 0x0134};
constexpr place at_totals_write{0x0000, 0x0198};
constexpr place at_difference_write{0x0000, 0x01C5};
constexpr place at_percentage_write{0x0000, 0x0263};
constexpr place at_input_close{0x0000, 0x02A4};
constexpr place at_output_close{0x0000, 0x02B1};

constexpr char usage[] =
    "usage: gaintotal FILE\r\n"
    "       gaintotal --help | --version\r\n"
    "  Totals the values in columns 28-33 and 39-44 of FILE and appends the\r\n"
    "  totals, their difference and the percentage gain or loss; the closing\r\n"
    "  lines of an earlier run are replaced.  FILE is rewritten in place; its\r\n"
    "  former content is kept as the backup, beside it (its name up to the\r\n"
    "  first \".\" that does not begin it, followed by \".bak\").\r\n";

line255 file_name;
line255 rewritten_name;  // the file itself, when file_name is a symbolic link
line255 backup_name;
line_file input;
line_file output;
int64_t first_total;
int64_t second_total;
line255 ratio_text;
// The line end of the former content's first line, given to a last line
// without one and to the closing lines.
line_end usual_end;

// The closing lines of an earlier run, held until it is known whether they
// end the file (then they are replaced) or not (then copied as they stand).
constexpr int closing_lines = 3;
line255 held_text[closing_lines];
line_end held_end[closing_lines];
int held;

void add_to_totals(text_view text) {
    int32_t first = 0, second = 0;
    if (fast_kernels && usual_fields(text, first, second)) {
        first_total += first;
        second_total += second;
        return;
    }
    first_total += field_value(text, first_column);
    second_total += field_value(text, second_column);
}

// A line of the file: counted, and written as it stood; a last line
// without a line end gets the usual one.
void take_line(line_text& line) {
    add_to_totals(line.text);  // the fields stand within the first 255 characters
    if (copy_lines(output, input, line) == line_end::none)
        write_line(output, "", usual_end);
    check(at_line_write);
}

void hold(const line_text& line) {
    text_assign(held_text[held], line.text);
    held_end[held] = line.end;
    ++held;
}

// Whether the line goes on the closing lines held so far.
bool continues_closing_lines(const line_text& line) {
    // Each is held whole, in a line255.
    if (!line.whole || line.text.length > 255)
        return false;
    if (held == 0)
        return is_totals_line(line.text);
    if (held == 1)
        return is_difference_line(line.text);
    if (held == 2)
        return is_percentage_line(line.text);
    return false;
}

// A lone "Totals" line is an ordinary line: counted, and written as it
// stood; as a last line without a line end it gets the usual one.
void take_lone_totals_line() {
    add_to_totals(held_text[0]);
    write_line(output, held_text[0], held_end[0] == line_end::none ? usual_end : held_end[0]);
    check(at_line_write);
    held = 0;
}

// Closing lines that a line follows are part of the file: a lone "Totals"
// line is an ordinary line, a whole block is copied uncounted.
void release_held_lines() {
    if (held == 1) {
        take_lone_totals_line();
        return;
    }
    for (int i = 0; i < held; ++i)
        write_line(output, held_text[i], held_end[i]);
    check(at_line_write);
    held = 0;
}

// Performance-critical (bench/run's gaintotal row): the line loop with
// everything it calls built into it.
[[gnu::flatten]] void take_lines() {
    // A byte-order mark is kept as it stands, and the first line's columns
    // count from after it.
    if (pass_byte_order_mark(input)) {
        write_text(output, text_view(utf8_byte_order_mark, sizeof utf8_byte_order_mark));
        check(at_line_write);
    }
    line_text line;
    if (!next_line(input, line)) {
        check(at_input_eof);
        return;
    }
    usual_end = line.end == line_end::none || !line.whole ? line_end::crlf : line.end;
    do {
        if (continues_closing_lines(line)) {
            hold(line);
            continue;
        }
        if (held > 0) {
            release_held_lines();
            if (continues_closing_lines(line)) {
                hold(line);
                continue;
            }
        }
        take_line(line);
    } while (next_line(input, line));
    check(at_input_eof);
    // A block of closing lines that ends the file is replaced by the new
    // ones; a lone "Totals" line there is an ordinary last line.
    if (held == 1)
        take_lone_totals_line();
    held = 0;
}

void end_closing_line(place where) {
    write_line(output, "", usual_end);
    check(where);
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
    prepare_rewrite(file_name, rewritten_name, backup_name);
    begin_rewrite(rewritten_name, backup_name, input, output);

    first_total = 0;
    second_total = 0;
    usual_end = line_end::crlf;
    take_lines();

    write_text(output, totals_head);
    write_int(output, first_total, 0);
    write_text(output, totals_gap);
    write_int(output, second_total, 0);
    end_closing_line(at_totals_write);

    write_int(output, second_total - first_total, 0);
    write_text(output, difference_tail);
    end_closing_line(at_difference_write);

    // A change from a first total of 0 has no percentage.
    if (second_total != first_total && first_total != 0) {
        int_to_text(static_cast<int64_t>(ratio_in_tenths(first_total, second_total)), 0,
                    ratio_text);
        text_insert(".", ratio_text, text_length(ratio_text));
        write_text(output, ratio_text);
        if (second_total > first_total)
            write_text(output, gain_tail);
        else
            write_text(output, loss_tail);
        end_closing_line(at_percentage_write);
    }

    close_file(input);
    check(at_input_close);
    commit_rewrite(output, rewritten_name, backup_name, at_output_close);
    end_run(0);
}

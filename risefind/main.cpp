// risefind: reads a decimal price listing as todecimal writes it and keeps,
// for every run of consecutive lines with the same key (the first 12
// characters), an empty line, the run's first line and every further line
// whose value rose over the line just before.  The value is the number from
// column 32 to the end of the line.  The rise listing is written under the
// input's name with "!" in front.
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
line255 argument;
line255 output_name;
line255 line;
line255 value_text;
bstring<key_width> key;
bstring<key_width> previous_key;
int32_t value;
int32_t previous_value;

void say(text_view text) {
    write_text(console_out, text);
    write_line(console_out);
    check(at_console);
}

void drop_trailing_blanks(line255& s) {
    while (text_length(s) > 0 && s.at[text_length(s)] == ' ')
        text_delete(s, text_length(s), 1);
}

void handle_line() {
    read_line(input, line);
    check(at_input_read);
    // Values of any width are read whole; one that is not a number, or is
    // negative, counts 0.
    text_assign(value_text, text_copy(line, value_column, 255));
    drop_trailing_blanks(value_text);
    value = parse_count(value_text);
    text_assign(key, line);

    if (!text_equal(key, previous_key)) {
        write_line(output);
        write_text(output, line);
        write_line(output);
        check(at_group_write);
    } else if (previous_value < value) {
        write_text(output, line);
        write_line(output);
        check(at_rise_write);
    }
    previous_value = value;
    text_assign(previous_key, key);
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
    text_assign(argument, param_str(1));
    open_read(input, argument);
    if (io_result() != 0) {
        write_text(console_out, "  Error !  ");
        write_text(console_out, argument);
        say(" was not found in the current dir.");
        end_run(1);
    }
    text_assign(output_name, "!");
    text_append(output_name, argument);
    open_write(output, output_name);
    check(at_create_output);

    previous_value = 0;
    text_assign(previous_key, "");
    for (;;) {
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        handle_line();
    }
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

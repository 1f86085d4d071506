// risefind: reads a decimal price listing as todecimal writes it and keeps,
// for every run of consecutive lines with the same key (the first 12
// characters), an empty line, the run's first line and every further line
// whose value rose over the line just before.  The value is the number from
// column 32 to the end of the line.  The rise listing is written under the
// input's name with "!" in front.
#include <cstring>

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
bstring<key_width> key;
bstring<key_width> previous_key;
int32_t value;
int32_t previous_value;
// The line as it is written: after an empty line when it begins a group.
byte written[2 + 255 + 2];

void say(text_view text) { write_console_line(text, at_console); }

// Values of any width are read whole: the line from column 32 on, trailing
// blanks dropped.  One that is not a number, or is negative, counts 0.
int32_t line_value() {
    int length = text_length(line);
    while (length >= value_column && line.at[length] == ' ')
        --length;
    if (length < value_column)
        return 0;  // as for an empty text
    return parse_count(text_view(line.at + value_column, length - value_column + 1));
}

// One write for the line and its line end, with the empty line before it
// when it begins a group.
void write_kept_line(bool first_of_group, place where) {
    int n = 0;
    if (first_of_group) {
        written[n++] = '\r';
        written[n++] = '\n';
    }
    std::memcpy(written + n, line.at + 1, static_cast<size_t>(text_length(line)));
    n += text_length(line);
    written[n++] = '\r';
    written[n++] = '\n';
    write_text(output, text_view(written, n));
    check(where);
}

void handle_line() {
    read_line(input, line);
    check(at_input_read);
    value = line_value();
    // The key is kept with zeros past its length, so that two keys are equal
    // exactly when all their bytes are.
    int key_length = text_length(line) < key_width ? text_length(line) : key_width;
    key.at[0] = static_cast<byte>(key_length);
    std::memcpy(key.at + 1, line.at + 1, key_width);
    for (int i = key_length + 1; i <= key_width; ++i)
        key.at[i] = 0;

    if (std::memcmp(key.at, previous_key.at, sizeof key.at) != 0)
        write_kept_line(true, at_group_write);
    else if (previous_value < value)
        write_kept_line(false, at_rise_write);
    previous_value = value;
    previous_key = key;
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
    std::memset(previous_key.at, 0, sizeof previous_key.at);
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

// risefind: reads a decimal price listing as todecimal writes it and keeps,
// for every run of consecutive lines with the same key (the first 12
// characters), an empty line, the run's first line and every further line
// whose value rose over the line just before.  The value is the number from
// column 32 to the end of the line.  The rise listing is written under the
// input's name with "!" in front.
#include <cstring>

#include "toolkit.h"
#include "value.h"

using namespace risefind;

namespace {

constexpr int key_width = 12;

constexpr place at_console{0x0000, 0x0062};
constexpr place at_create_output{0x0000, 0x00C0};
constexpr place at_input_read{0x0000, 0x00E5};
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
int32_t previous_value;
// The line as it is written: after an empty line when it begins a group.
byte written[2 + 255 + 2];

// The key of the line before, the first 12 characters of a line, as they
// were copied from it: 16 characters, of which previous_key_length count.
byte previous_key[16];
int previous_key_length;

text_view key_of(text_view text) { return text_first(text, key_width); }

void say(text_view text) {
    write_line(console_out, text);
    check(at_console);
}

int32_t value_of(text_view text) {
    if (fast_kernels) {
        int32_t usual = usual_line_value(text);
        if (usual >= 0)
            return usual;
    }
    return line_value(text);
}

// One write for the empty line and the line that begins a group.
void write_first_of_group(text_view text) {
    written[0] = '\r';
    written[1] = '\n';
    std::memcpy(written + 2, text.chars, static_cast<size_t>(text.length));
    written[2 + text.length] = '\r';
    written[3 + text.length] = '\n';
    write_text(output, text_view(written, text.length + 4, sizeof written));
    check(at_group_write);
}

// Keeps the line when it begins a group or its value rose.
void take_line(text_view text) {
    int32_t value = value_of(text);
    text_view key = key_of(text);
    if (!short_texts_equal(key, text_view(previous_key, previous_key_length))) {
        write_first_of_group(text);
    } else {
        // A line that did not rise is the empty text without a line end,
        // which writes nothing: one call either way, so that the loop does
        // not branch on a rise it cannot foresee (bench/run's risefind row).
        // The length and the line end are chosen by a product and a table:
        // a choice the compiler could make a branch again.
        static constexpr line_end ends[2] = {line_end::none, line_end::crlf};
        int rose = previous_value < value;
        write_line(output, text_first(text, text.length * rose), ends[rose]);
        check(at_rise_write);
    }
    previous_value = value;
    // The line can be read 16 characters from its start.
    std::memcpy(previous_key, text.chars, sizeof previous_key);
    previous_key_length = key.length;
}

void take_lines() {
    pass_byte_order_mark(input);  // no part of the first key
    line_text line;
    while (next_line(input, line))
        take_line(text_first(line.text, 255));
    check(at_input_read);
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
    previous_key_length = 0;
    take_lines();
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

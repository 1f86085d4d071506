// todecimal: turns the prices of a quote listing into whole hundredths of a
// dollar and writes one fixed-column line per stock to the decimal price
// listing, the input's name with "!" in front.  A price is whole dollars with
// an optional fraction (12 3/8) or a decimal (150.25).  Quoted lines
// ("IBM","12/21/26","12 3/8",...) and plain comma-separated lines with the
// symbol first (IBM,2026-12-21,150.25) are read; the name of every line read
// is shown on row 12 of the screen.
#include "price.h"
#include "toolkit.h"

using namespace todecimal;

namespace {

constexpr byte progress_row = 12;

constexpr place at_console{0x0000, 0x0069};
constexpr place at_create_output{0x0000, 0x00C7};
constexpr place at_input_read{0x0000, 0x00EC};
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
bool on_screen;  // the progress row is drawn on a terminal
byte progress[text_room];
byte listing[text_room];

void say(text_view text) {
    write_line(console_out, text);
    check(at_console);
}

// The name on the progress row, for every line read; the row is not cleared,
// so the end of a longer name before stays visible.  A redirected console
// gets the text and its line end.
void show_progress(int length) {
    if (on_screen)
        show_progress_row(progress_row, text_view(progress, length - 2));
    else
        write_text(console_out, text_view(progress, length, text_room));
    check(at_progress);
}

void write_listing_line(int length) {
    write_text(output, text_view(listing, length, text_room));
    check(at_output_write);
}

// The line cut to the 255 characters that count: converted the fast way
// when it is a usual line, else by the rule.
void convert(text_view text) {
    int progress_length = 0, listing_length = 0;
    if (fast_kernels &&
        convert_usual_line(text, progress, progress_length, listing, listing_length)) {
        show_progress(progress_length);
        write_listing_line(listing_length);
        return;
    }
    conversion c = convert_line(text);
    show_progress(put_progress_text(text, c.name_length, progress));
    if (c.listed)
        write_listing_line(put_listing_line(text, c.name_length, c.value, listing));
}

// Performance-critical (bench/run's todecimal row): the line loop with
// everything it calls built into it.
[[gnu::flatten]] void convert_lines() {
    pass_byte_order_mark(input);  // no part of the first name
    line_text line;
    while (next_line(input, line))
        convert(text_first(line.text, 255));
    check(at_input_read);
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

    on_screen = is_device(console_out);
    convert_lines();
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

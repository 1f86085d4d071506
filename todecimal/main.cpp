// todecimal: turns the prices of a quote listing into whole hundredths of a
// dollar and writes one fixed-column line per stock to the decimal price
// listing, the input's name with "!" in front.  A price is whole dollars with
// an optional fraction (12 3/8) or a decimal (150.25).  Quoted lines
// ("IBM","12/21/26","12 3/8",...) and plain comma-separated lines with the
// symbol first (IBM,2026-12-21,150.25) are read; the name of every line read
// is shown on row 12 of the screen.
#include "toolkit.h"

namespace {

constexpr byte progress_column = 1;
constexpr byte progress_row = 12;
constexpr int name_width = 20;
constexpr int value_column = 32;
constexpr int value_width = 4;
constexpr int price_field = 3;  // the field of a plain line that holds the price
constexpr char progress_gap[] = "         ";
constexpr char value_indent[] = "                               ";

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
line255 argument;
line255 output_name;
line255 line;  // the line read, cut down step by step to the price text
bstring<name_width> name;
bstring<name_width + 9> progress;
bstring<value_column - 1> output_head;
line255 whole_text;
line255 numerator_text;
line255 denominator_text;
line255 field_text;
// Prices are computed in 64 bits, so that no 32-bit part can make them wrap.
int64_t whole;
int64_t numerator;
int64_t denominator;
int64_t fraction;
int64_t value;

void say(text_view text) {
    write_text(console_out, text);
    write_line(console_out);
    check(at_console);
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

void drop_trailing_blanks(line255& s) {
    while (text_length(s) > 0 && s.at[text_length(s)] == ' ')
        text_delete(s, text_length(s), 1);
}

void drop_leading_blanks(line255& s) {
    int blanks = 0;
    while (blanks < text_length(s) && s.at[blanks + 1] == ' ')
        ++blanks;
    text_delete(s, 1, blanks);
}

void append_char(line255& s, byte c) { text_append(s, text_view(&c, 1)); }

// The name on the progress row, for every line read; the row is not cleared,
// so the end of a longer name before stays visible.
void show_progress() {
    text_assign(progress, name);
    text_append(progress, progress_gap);
    goto_xy(progress_column, progress_row);
    write_text(console_out, progress);
    write_line(console_out);
    check(at_progress);
}

// A quoted line: the first field, its comma and the opening quote of the
// second field go, then the second field up to the opening quote of the
// third, then everything from the third field's closing quote on.
void cut_quoted_price(int comma) {
    text_delete(line, 1, comma + 1);
    text_delete(line, 1, text_pos(",", line) + 1);
    text_delete(line, text_pos("\"", line), 100);
}

// A plain line: the third field as CSV reads it.  Commas inside double
// quotes belong to the field, the quotes around a field go, and two double
// quotes inside stand for one.
void cut_csv_price() {
    text_assign(field_text, "");
    int field = 1;
    bool quoted = false;
    int length = text_length(line);
    for (int i = 1; i <= length && field <= price_field; ++i) {
        byte c = line.at[i];
        if (quoted && c == '"' && i < length && line.at[i + 1] == '"') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            continue;
        } else if (c == ',' && !quoted) {
            ++field;
            continue;
        }
        if (field == price_field)
            append_char(field_text, c);
    }
    text_assign(line, field_text);
    drop_leading_blanks(line);
}

// Digits, a point and digits: the dollars, then the first two digits after
// the point as cents (one digit counts as tenths, more are dropped).  Any
// other text with a point counts 0.
int64_t decimal_value(const line255& text) {
    int point = text_pos(".", text);
    line255 dollars = text_copy(text, 1, point - 1);
    line255 cents = text_copy(text, point + 1, 255);
    if (!only_digits(dollars) || !only_digits(cents))
        return 0;
    int64_t hundredths = 0;
    if (text_length(cents) >= 1)
        hundredths += (cents.at[1] - '0') * 10;
    if (text_length(cents) >= 2)
        hundredths += cents.at[2] - '0';
    return static_cast<int64_t>(parse_count(dollars)) * 100 + hundredths;
}

// The price text, without its trailing blanks, is whole dollars up to its
// first blank, then optionally a numerator "/" denominator.  A part that is
// not a number or is negative counts 0, and a zero denominator makes no
// fraction.
void read_price() {
    drop_trailing_blanks(line);
    int blank = text_pos(" ", line);
    text_assign(whole_text, blank == 0 ? line : text_copy(line, 1, blank - 1));
    if (text_pos(".", whole_text) != 0) {
        value = decimal_value(whole_text);
        return;
    }
    whole = parse_count(whole_text);
    if (text_pos("/", line) != 0) {
        text_assign(line, text_copy(line, blank + 1, 255));
        int slash = text_pos("/", line);
        text_assign(numerator_text, text_copy(line, 1, slash - 1));
        text_assign(denominator_text, slash == 0 ? line : text_copy(line, slash + 1, 255));
        numerator = parse_count(numerator_text);
        denominator = parse_count(denominator_text);
        if (denominator != 0)
            fraction = numerator * 100 / denominator;
    }
    value = whole * 100 + fraction;
}

void write_price_line() {
    // The name padded to 20 and the 11 blanks after it are the name followed
    // by blanks up to column 31, where output_head is full.
    text_assign(output_head, name);
    text_append(output_head, value_indent);
    write_text(output, output_head);
    write_int(output, value, value_width);
    write_line(output);
    check(at_output_write);
}

void convert_line() {
    read_line(input, line);
    check(at_input_read);
    text_assign(whole_text, "");
    text_assign(numerator_text, "");
    text_assign(denominator_text, "");
    whole = numerator = denominator = fraction = value = 0;

    int comma = text_pos(",", line);
    text_assign(name, text_copy(line, 1, comma - 1));
    show_progress();
    // A line without a comma, or one that begins with a comma, has no name.
    if (comma <= 1)
        return;
    text_view first_field(line.at + 1, comma - 1);
    if (text_pos("\"", first_field) == 0) {
        cut_csv_price();
        // A header line, or a line without a price field.
        if (!holds_digit(line))
            return;
    } else if (line.at[comma - 1] == '"') {
        cut_quoted_price(comma);
    } else {
        return;
    }
    read_price();
    write_price_line();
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

    for (;;) {
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        convert_line();
    }
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);
    end_run(0);
}

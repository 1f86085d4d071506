// winnower: copies the lines of the user's stocks out of a quote listing into
// !PICKED.  A line's key is its text before the first comma (before the first
// blank when it has no comma); the line is picked when the key, a name between
// double quotes, stands in a line of the control list.
#include "toolkit.h"

namespace {

constexpr int control_table_size = 50;
constexpr int progress_interval = 1000;

constexpr place at_console{0x0000, 0x0071};
constexpr place at_open_quotes{0x0000, 0x0115};
constexpr place at_control_eof{0x0000, 0x0142};
constexpr place at_table_index{0x0000, 0x0150};
constexpr place at_control_read{0x0000, 0x0168};
constexpr place at_control_close{0x0000, 0x0181};
constexpr place at_create_picked{0x0000, 0x019A};
constexpr place at_quotes_eof{0x0000, 0x01C3};
constexpr place at_dot{0x0000, 0x01D8};
constexpr place at_quotes_read{0x0000, 0x01F4};
constexpr place at_pick_write{0x0000, 0x0262};
constexpr place at_marker_write{0x0000, 0x02B5};
constexpr place at_quotes_close{0x0000, 0x02C9};
constexpr place at_picked_close{0x0000, 0x02D6};

constexpr char usage[] =
    "usage: winnower QUOTES\r\n"
    "  Copies the lines of the stocks named in the control list RORORUDA.LST\r\n"
    "  out of the quote listing QUOTES into the file !PICKED.\r\n";

line_file control_list;
line_file quotes;
line_file picked;
bstring<255> control_table[control_table_size];
int16_t entry_count;
line255 quote_line;
line255 quote_key;
line255 quoted_key;
int16_t line_counter;

void say(text_view text) {
    write_text(console_out, text);
    write_line(console_out);
    check(at_console);
}

void cut_quote_key() {
    int16_t comma = text_pos(",", quote_line);
    if (comma > 0)
        quote_key = text_copy(quote_line, 1, comma - 1);
    else
        quote_key = text_copy(quote_line, 1, text_pos(" ", quote_line) - 1);
}

// An empty key picks nothing.  A key without double quotes (a plain CSV
// symbol) is looked up as a whole name, between double quotes, so that B is
// not found inside "IBM".
bool key_is_listed() {
    int key_length = text_length(quote_key);
    if (key_length == 0) return false;
    text_view needle = quote_key;
    if (text_pos("\"", quote_key) == 0) {
        if (key_length + 2 > 255) return false;
        text_assign(quoted_key, "\"");
        text_append(quoted_key, quote_key);
        text_append(quoted_key, "\"");
        needle = quoted_key;
    }
    for (int i = 0; i < entry_count; ++i)
        if (text_pos(needle, control_table[i]) > 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("winnower", usage);

    say("");
    say("  This program extracts stocks (that are listed in RORORUDA.LST) in ");
    say("  order to keep track of a specific portfolio.  After the stocks are");
    say("  selected they are saved to a file named \"!Picked\"  which can be easily");
    say("  vazezavd (with VAZEZAV.EXE) to a more current listing of stock quotes.");
    say("");

    entry_count = 0;
    line255 control_name;
    if (!find_name_any_case("RORORUDA.LST", control_name)) text_assign(control_name, "rororuda.lst");
    open_read(control_list, control_name);
    if (io_result() != 0) {
        say("  Error, RoRoruda.lst file not found.  See the docs.");
        end_run(1);
    }
    if (param_count() != 1) {
        say("");
        say("  Error!  I need the name of the stock quote file to use to extract from.");
        end_run(1);
    }
    open_read(quotes, param_str(1));
    check(at_open_quotes);

    for (;;) {
        bool done = at_eof(control_list);
        check(at_control_eof);
        if (done) break;
        entry_count = static_cast<int16_t>(to_range(entry_count + 1, 1, control_table_size,
                                                     at_table_index));
        read_line(control_list, control_table[entry_count - 1]);
        check(at_control_read);
    }
    close_file(control_list);
    check(at_control_close);

    open_write(picked, "!PICKED");
    check(at_create_picked);

    line_counter = 1;
    for (;;) {
        bool done = at_eof(quotes);
        check(at_quotes_eof);
        if (done) break;
        if (line_counter == progress_interval) {
            write_char(console_out, '.');
            check(at_dot);
            line_counter = 0;
        }
        ++line_counter;
        read_line(quotes, quote_line);
        check(at_quotes_read);
        cut_quote_key();
        if (key_is_listed()) {
            write_text(picked, quote_line);
            write_line(picked);
            check(at_pick_write);
        }
    }
    write_text(picked, "\"ZZZZ\"");
    write_line(picked);
    check(at_marker_write);
    close_file(quotes);
    check(at_quotes_close);
    close_file(picked);
    check(at_picked_close);

    say("");
    write_credit_lines(at_console);
    end_run(0);
}

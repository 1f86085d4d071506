// winnower: copies the lines of the user's stocks out of a quote listing into
// !PICKED.  A line's key is its text before the first comma (before the first
// blank when it has no comma); the line is picked when the key, a name between
// double quotes, stands in a line of the control list.
#include "picking.h"
#include "toolkit.h"

using namespace winnower;

namespace {

constexpr int progress_interval = 1000;

constexpr place at_console{0x0000, 0x0071};
constexpr place at_open_quotes{0x0000, 0x0115};
constexpr place at_table_index{0x0000, 0x0150};
constexpr place at_control_read{0x0000, 0x0142};
constexpr place at_control_close{0x0000, 0x0181};
constexpr place at_create_picked{0x0000, 0x019A};
constexpr place at_dot{0x0000, 0x01D8};
constexpr place at_quotes_read{0x0000, 0x01C3};
constexpr place at_pick_write{0x0000, 0x0262};
constexpr place at_marker_write{0x0000, 0x02B5};
constexpr place at_quotes_close{0x0000, 0x02C9};
constexpr place at_picked_close{0x0000, 0x02D6};

constexpr char usage[] =
    "usage: winnower QUOTES\r\n"
    "       winnower --help | --version\r\n"
    "  Copies the lines of the stocks named in RORORUDA.LST out of the quote\r\n"
    "  listing QUOTES (quoted, or plain CSV with the symbol first) into\r\n"
    "  !PICKED.  Give a file named --help as ./--help.\r\n";

line_file control_list;
line_file quotes;
line_file picked;
control_table table;
name_set names;
int16_t line_counter;

void say(text_view text) {
    write_line(console_out, text);
    check(at_console);
}

// The line cut to the 255 characters that count; picked by the fast way
// when it knows the line's form, else by the rule.
bool line_is_picked(text_view line) {
    if (fast_kernels) {
        int picked = picked_by_name(names, line);
        if (picked >= 0)
            return picked == 1;
    }
    return is_picked_plainly(line, table);
}

// A dot on the console for every thousandth line, before it is taken.
void count_line() {
    if (line_counter == progress_interval) {
        write_char(console_out, '.');
        check(at_dot);
        line_counter = 0;
    }
    ++line_counter;
}

// Performance-critical (bench/run's winnower row): the line loop with
// everything it calls built into it.
[[gnu::flatten]] void pick_lines() {
    pass_byte_order_mark(quotes);  // no part of the first key
    line_text quote_line;
    while (next_line(quotes, quote_line)) {
        count_line();
        text_view line = text_first(quote_line.text, 255);
        // A line that is not picked is the empty text without a line end,
        // which writes nothing: one call either way, so that the loop does
        // not branch on a pick it cannot foresee.
        bool pick = line_is_picked(line);
        write_line(picked, text_first(line, pick ? line.length : 0),
                   pick ? line_end::crlf : line_end::none);
        check(at_pick_write);
    }
    check(at_quotes_read);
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

    line255 control_name;
    if (!find_name_any_case("RORORUDA.LST", control_name))
        text_assign(control_name, "rororuda.lst");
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
    // Creating !PICKED would empty the listing before it is read.
    if (same_file(param_str(1), "!PICKED")) {
        say("");
        say("  Error!  The stock quote file cannot be !PICKED itself.");
        end_run(1);
    }
    open_read(quotes, param_str(1));
    check(at_open_quotes);

    line_text control_line;
    pass_byte_order_mark(control_list);
    while (next_line(control_list, control_line)) {
        table.count = to_range(table.count + 1, 1, control_table_size, at_table_index);
        text_assign(table.entries[table.count - 1], control_line.text);
    }
    check(at_control_read);
    close_file(control_list);
    check(at_control_close);
    index_names(names, table);

    open_write(picked, "!PICKED");
    check(at_create_picked);

    line_counter = 1;
    pick_lines();
    write_line(picked, "\"ZZZZ\"");
    check(at_marker_write);
    close_file(quotes);
    check(at_quotes_close);
    close_file(picked);
    check(at_picked_close);

    say("");
    write_credit_lines(at_console);
    end_run(0);
}

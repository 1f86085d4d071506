// listprep: turns the user's ticker list into the control list RORORUDA.LST
// that winnower reads.  Every name stands between double quotes, neighbouring
// names sharing the quote between them, and a name keeps at most six
// characters; a line is closed once it grows past 245 characters.
#include "toolkit.h"

namespace {

constexpr int control_line_limit = 245;

constexpr place at_console{0x0000, 0x0064};
constexpr place at_create_list{0x0000, 0x00E2};
constexpr place at_tickers_read{0x0000, 0x0108};
constexpr place at_first_char{0x0000, 0x012E};
constexpr place at_last_char{0x0000, 0x0144};
constexpr place at_line_write{0x0000, 0x01D0};
constexpr place at_last_write{0x0000, 0x0205};
constexpr place at_tickers_close{0x0000, 0x0219};
constexpr place at_list_close{0x0000, 0x0226};

constexpr char usage[] =
    "usage: listprep [TICKERS]\r\n"
    "       listprep --help | --version\r\n"
    "  Converts the ticker list TICKERS (RORORUDA when none is named), one\r\n"
    "  name per line, into the control list RORORUDA.LST that winnower reads.\r\n"
    "  Give a list named --help as ./--help.\r\n";

line_file tickers;
line_file control_list;
bstring<8> ticker;
line255 pending_line;

void say(text_view text) {
    write_line(console_out, text);
    check(at_console);
}

void write_control_line(place where) {
    write_text(control_list, pending_line);
    write_char(control_list, '"');
    write_line(control_list);
    check(where);
}

// The piece a ticker line adds: an opening double quote and at most six
// characters of the name.  A name already quoted keeps its own quotes.
void make_name_piece() {
    while (text_length(ticker) > 0 && text_char(ticker, text_length(ticker), at_last_char) == ' ')
        text_delete(ticker, text_length(ticker), 1);
    if (text_pos("\"", ticker) == 0) {
        line255 quoted;
        text_assign(quoted, "\"");
        text_append(quoted, ticker);
        text_append(quoted, "\"");
        text_assign(ticker, quoted);  // cut to 8: a bare name keeps six characters
    }
    text_assign(ticker, text_copy(ticker, 1, text_length(ticker) - 1));
}

// Performance-critical (bench/run's listprep row): the line loop with
// everything it calls built into it.
[[gnu::flatten]] void convert_tickers() {
    pass_byte_order_mark(tickers);  // no part of the first name
    line_text line;
    while (next_line(tickers, line)) {
        text_assign(ticker, line.text);  // only the first 8 characters count
        // An empty line is skipped like a line that begins with a blank.
        if (text_length(ticker) == 0 || text_char(ticker, 1, at_first_char) == ' ')
            continue;
        make_name_piece();
        text_append(pending_line, ticker);
        if (text_length(pending_line) > control_line_limit) {
            write_control_line(at_line_write);
            text_assign(pending_line, "");
        }
    }
    check(at_tickers_read);
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("listprep", usage);

    say("");
    say("  The purpose of this utility is to convert a list of stocks to the format");
    say("  needed for the control file for \"Winnower.exe\". You can use various portfolio");
    say("  lists by putting the name of the list on the command line.  If no file is");
    say("  listed on the command line this program looks for for a file named \"RORORUDA\"");
    say("");

    text_assign(pending_line, "");
    if (param_count() == 0)
        open_read(tickers, "RORORUDA");
    else
        open_read(tickers, param_str(1));
    if (io_result() != 0) {
        say("  Error, input file not found.  See the docs.");
        end_run(1);
    }
    // Creating the control list would empty the ticker list before it is read.
    if (same_file(name_of(tickers), "RORORUDA.LST")) {
        say("  Error, the ticker list cannot be RORORUDA.LST itself.");
        end_run(1);
    }
    open_write(control_list, "RORORUDA.LST");
    check(at_create_list);

    convert_tickers();
    write_control_line(at_last_write);
    close_file(tickers);
    check(at_tickers_close);
    close_file(control_list);
    check(at_list_close);

    say("");
    write_credit_lines(at_console);
    end_run(0);
}

// linecut: removes in place every line of a file that contains a typed text,
// the letters a to z compared without regard to their case.  It asks for the
// file and the text; both questions are answered before any file is changed,
// and the former content stays under the backup name.  Lines of any length
// are tested whole and written back whole, in their own letter case.
#include <cstdint>
#include <cstring>

#include "settings.h"
#include "toolkit.h"

namespace {

constexpr place at_console{0x0000, 0x0052};
constexpr place at_name_read{0x0000, 0x0079};
constexpr place at_search_read{0x0000, 0x0127};
constexpr place at_input_eof{0x0000, 0x0171};
constexpr place at_input_read{0x0000, 0x018A};
constexpr place at_line_write{0x0000, 0x01E9};
constexpr place at_rest_skip{0x0000, 0x0214};
constexpr place at_line_seek{0x0000, 0x022E};
constexpr place at_long_line_write{0x0000, 0x0258};
constexpr place at_input_close{0x0000, 0x0280};
constexpr place at_output_close{0x0000, 0x028D};

constexpr byte bel = 7;
constexpr byte cr = 13;
constexpr byte lf = 10;
constexpr char contact_indent[] = "                                            ";  // 44 blanks

constexpr char usage[] =
    "usage: linecut\r\n"
    "  Asks for a file and a text, then removes from the file, in place, every\r\n"
    "  line that contains the text (the letters a-z in either case).  The former\r\n"
    "  content is kept as the backup (the name cut at its first \".\", followed\r\n"
    "  by \".bak\").\r\n";

line255 file_name;
line255 backup_name;
line255 search_text;
line_file input;
line_file output;
line255 current_line;  // the line, or a piece of a line longer than 255
bool line_ended;
uint64_t line_start;

// A line longer than a bounded string is searched piece by piece.  The window
// holds the end of the pieces before, as far as a match can still begin in
// it (one character less than the search text), followed by the new piece.
byte window[2 * 255];
int window_length;

void say(text_view text) { write_console_line(text, at_console); }

// An empty search text is in no line: pressing Enter removes nothing.
bool holds_search_text(text_view text) {
    return text_length(search_text) > 0 && text_pos_any_case(search_text, text) > 0;
}

void window_add_piece() {
    int keep = text_length(search_text) - 1;
    if (keep < 0)
        keep = 0;
    if (keep > window_length)
        keep = window_length;
    std::memmove(window, window + window_length - keep, static_cast<size_t>(keep));
    std::memcpy(window + keep, current_line.at + 1, static_cast<size_t>(text_length(current_line)));
    window_length = keep + text_length(current_line);
}

// Reads the rest of a long line, up to the first match.  True when the line
// holds the search text.
bool long_line_holds_search_text() {
    window_length = 0;
    for (;;) {
        window_add_piece();
        if (holds_search_text(text_view(window, window_length)))
            return true;
        if (line_ended)
            return false;
        line_ended = read_line_part(input, current_line);
        check(at_input_read);
    }
}

// The line and its CR LF go out in one write, the line end put in the room
// after the line's characters; the longest lines leave no such room.
void write_line_with_end() {
    int length = text_length(current_line);
    if (length + 2 <= 255) {
        current_line.at[length + 1] = cr;
        current_line.at[length + 2] = lf;
        write_text(output, text_view(current_line.at + 1, length + 2));
    } else {
        write_text(output, current_line);
        write_line(output);
    }
    check(at_line_write);
}

// The long line is read again from its start and written piece by piece.
void copy_long_line() {
    seek_read(input, line_start);
    check(at_line_seek);
    do {
        line_ended = read_line_part(input, current_line);
        check(at_input_read);
        write_text(output, current_line);
        check(at_long_line_write);
    } while (!line_ended);
    write_line(output);
    check(at_long_line_write);
}

void cut_or_copy_long_line() {
    // The first piece is the line's first 255 characters, read from where
    // the line starts: nothing but them was passed over.
    line_start = read_offset(input) - static_cast<uint64_t>(text_length(current_line));
    if (!long_line_holds_search_text()) {
        copy_long_line();
    } else if (!line_ended) {
        read_line(input, current_line);  // passes over the rest of the line
        check(at_rest_skip);
    }
}

void cut_or_copy_line() {
    if (holds_search_text(current_line))
        return;
    write_line_with_end();
}

line_run run;

// Where the next occurrence of the search text in the buffer starts, from
// the read position on; past the buffer when there is none.  The search text
// holds no line end, so an occurrence lies inside one line.
const byte* next_match() {
    text_view ahead = read_ahead(input);
    int at = text_length(search_text) == 0 ? -1 : text_index_any_case(search_text, ahead);
    return ahead.chars + (at < 0 ? ahead.length : at);
}

// Cuts or copies the lines that stand whole in the input buffer.  A cut line
// ends the run before it: the next kept line does not follow on.  The lines
// before the next one that holds the search text, when all end in CR LF,
// are kept as they stand without being looked at one by one.
void take_buffered_lines() {
    text_view line(nullptr, 0);
    bool crlf = false;
    const byte* match = next_match();
    for (;;) {
        add_to_line_run(output, run, read_crlf_lines_before(input, match));
        short_lines usual = begin_short_lines(input);
        bool cut = false;
        while (next_short_line(usual, line)) {
            cut = line.chars + line.length > match;
            if (cut)
                break;
            copy_short_line(output, run, line);
        }
        end_short_lines(input, usual);
        if (cut) {
            // The search goes on from the read position, after the cut line.
            match = next_match();
            continue;
        }
        if (!read_line_view(input, line, crlf))
            break;
        if (line.chars + line.length > match)
            match = next_match();
        else
            copy_viewed_line(output, run, line, crlf);
    }
    end_line_run(output, run);
    check(at_line_write);
}

void contact_line(text_view text) {
    write_text(console_out, contact_indent);
    say(text);
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("linecut", usage);

    say("What file do you want to work with ?");
    read_line(console_in, file_name);
    check(at_name_read);
    prepare_backup(file_name, backup_name);

    say(" Remember this program removes the entire line the word(s) are found in !");
    write_text(console_out, " This program makes a backup of your file with this name  \" ");
    write_text(console_out, backup_name);
    say(" \" ");
    say("");
    say(" Enter the word(s) contained in the lines you want removed.");
    write_text(console_out, "-> ");
    check(at_console);
    read_line(console_in, search_text);
    check(at_search_read);

    // Only now, with both answers given, is any file changed.
    make_backup(file_name, backup_name, input, output);
    watch_line_ends(input);
    say("");
    say("Working");

    for (;;) {
        take_buffered_lines();
        bool done = at_eof(input);
        check(at_input_eof);
        if (done)
            break;
        line_ended = read_line_part(input, current_line);
        check(at_input_read);
        if (line_ended)
            cut_or_copy_line();
        else
            cut_or_copy_long_line();
    }
    close_file(input);
    check(at_input_close);
    close_file(output);
    check(at_output_close);

    write_text(console_out, "Finished !");
    write_char(console_out, bel);
    write_line(console_out);
    check(at_console);
    say("");
    say("");
    say(" Please send any comments or suggestons to:");
    contact_line(setting_author);
    contact_line(setting_street);
    contact_line(setting_city);
    end_run(0);
}

// linecut: removes in place every line of a file that contains a typed text,
// the letters a to z compared without regard to their case.  It asks for the
// file and the text; both questions are answered before any file is changed,
// and the former content stays under the backup name.  Lines of any length
// are tested whole and written back whole, in their own letter case.
#include "settings.h"
#include "toolkit.h"

namespace {

constexpr place at_console{0x0000, 0x0052};
constexpr place at_name_read{0x0000, 0x0079};
constexpr place at_search_read{0x0000, 0x0127};
constexpr place at_input_eof{0x0000, 0x0171};
constexpr place at_line_write{0x0000, 0x01E9};
constexpr place at_input_close{0x0000, 0x0280};
constexpr place at_output_close{0x0000, 0x028D};

constexpr byte bel = 7;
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
line_text line;

void say(text_view text) { write_console_line(text, at_console); }

// An empty search text is in no line: pressing Enter removes nothing.
bool holds_search_text() {
    return text_length(search_text) > 0 && line_holds_any_case(input, line, search_text);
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
    say("");
    say("Working");

    while (next_line(input, line)) {
        if (holds_search_text())
            continue;
        if (line.end == line_end::crlf || !line.whole) {
            copy_line(output, input, line);
        } else {
            write_text(output, line.text);
            write_line(output);
        }
        check(at_line_write);
    }
    check(at_input_eof);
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

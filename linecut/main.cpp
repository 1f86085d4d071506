// linecut: removes in place every line of a file that contains a typed text,
// the letters a to z compared without regard to their case.  It asks for the
// file and the text; both questions are answered before any file is changed,
// and the former content stays under the backup name.  Lines of any length
// are tested whole and the others written back as they stood, line ends and
// letter case and all.
#include "cutting.h"
#include "settings.h"
#include "toolkit.h"

using namespace linecut;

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
    "       linecut --help | --version\r\n"
    "  Asks for a file and a text, then removes from the file, in place, every\r\n"
    "  line that contains the text (the letters a-z in either case).  The former\r\n"
    "  content is kept as the backup, beside it (its name up to the first \".\"\r\n"
    "  that does not begin it, followed by \".bak\").\r\n";

line255 file_name;
line255 rewritten_name;  // the file itself, when file_name is a symbolic link
line255 backup_name;
line255 search_text;
line_file input;
line_file output;

void say(text_view text) {
    write_line(console_out, text);
    check(at_console);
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
    prepare_rewrite(file_name, rewritten_name, backup_name);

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
    begin_rewrite(rewritten_name, backup_name, input, output);
    say("");
    say("Working");

    cut_lines(input, output, search_text, fast_kernels, at_line_write);
    check(at_input_eof);
    close_file(input);
    check(at_input_close);
    commit_rewrite(output, rewritten_name, backup_name, at_output_close);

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

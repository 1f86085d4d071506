// Texts that several tools print: the usage text and the version for
// "--help" and "--version" alone on the command line (a file of either name
// is still reached as ./--help), and the credit lines.

#include "internal.h"
#include "settings.h"

void offer_help(const char* tool, const char* usage) {
    if (param_count() != 1)
        return;
    line255 argument = param_str(1);
    if (text_equal(argument, "--help")) {
        write_text(console_out, whole_text(usage));
    } else if (text_equal(argument, "--version")) {
        write_text(console_out, tool);
        write_text(console_out, " ");
        write_text(console_out, setting_version);
        write_line(console_out);
    } else {
        return;
    }
    // What cannot be written (a full disk, a closed pipe) fails the run.
    end_run_after_output(tool, 0);
}

void write_credit_lines(place where) {
    write_text(console_out, " This program written by ");
    write_text(console_out, setting_author);
    write_text(console_out, ", publisher of ");
    write_text(console_out, setting_collection);
    write_line(console_out);
    write_text(console_out, " Zorodada cd rom collection.");
    write_line(console_out);
    check(where);
}


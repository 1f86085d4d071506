// The listing tools' input and output: the file named on the command line,
// and a new file of the same name with "!" in front.
#include "toolkit.h"

void open_listing(text_view name, line_file& input, line_file& output, place at_console,
                  place at_create) {
    open_read(input, name);
    if (io_result() != 0) {
        write_text(console_out, "  Error !  ");
        write_text(console_out, name);
        write_text(console_out, " was not found in the current dir.");
        write_line(console_out);
        check(at_console);
        end_run(1);
    }
    line255 output_name;
    text_assign(output_name, "!");
    text_append(output_name, name);
    open_write(output, output_name);
    check(at_create);
}

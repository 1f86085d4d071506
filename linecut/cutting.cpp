// Which lines linecut keeps.
#include "cutting.h"

namespace linecut {

// Performance-critical (bench/run's linecut row): the fast way copies the
// lines ahead up to the next one that holds the search text in one step.
void cut_lines(line_file& input, line_file& output, text_view search, bool fast, place at_write) {
    bool cuts = search.length > 0;
    // A byte-order mark stays at the start, whatever becomes of the first line.
    if (pass_byte_order_mark(input)) {
        write_text(output, text_view(utf8_byte_order_mark, sizeof utf8_byte_order_mark));
        check(at_write);
    }
    line_text line;
    for (;;) {
        if (fast) {
            // The search text holds no line end, so no line before the place
            // where it is found next holds it.
            text_view ahead = lines_ahead(input);
            int at = cuts ? text_index_any_case(search, ahead) : -1;
            if (next_lines_before(input, ahead.chars + (at < 0 ? ahead.length : at), line))
                copy_lines(output, input, line);
            check(at_write);
        }
        if (!next_line(input, line))
            break;
        if (!cuts || !line_holds_any_case(input, line, search))
            copy_lines(output, input, line);
        check(at_write);
    }
}

}  // namespace linecut

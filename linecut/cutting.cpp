// Which lines linecut keeps.
#include "cutting.h"

namespace linecut {

bool line_is_removed(line_file& input, line_text& line, text_view search) {
    return search.length > 0 && line_holds_any_case(input, line, search);
}

void copy_lines_without(line_file& input, line_file& output, text_view search) {
    text_view ahead = lines_ahead(input);
    int at = search.length == 0 ? -1 : text_index_any_case(search, ahead);
    copy_lines_before(output, input, ahead.chars + (at < 0 ? ahead.length : at));
}

}  // namespace linecut

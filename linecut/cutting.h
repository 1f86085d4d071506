// Which lines linecut keeps: the rule, and the fast way over the lines
// ahead, which is held to it.
#pragma once

#include "toolkit.h"

namespace linecut {

/// The rule: a line is removed when it holds the search text, the letters
/// a to z in either case; an empty search text is in no line.
bool line_is_removed(line_file& input, line_text& line, text_view search);

/// The fast way: copies to output, as they stand, the lines ahead in the
/// input up to the next one that holds the search text.  The search text
/// holds no line end, so none of them holds it.
void copy_lines_without(line_file& input, line_file& output, text_view search);

}  // namespace linecut

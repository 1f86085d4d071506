// Which lines linecut keeps: the rule, and the fast way over the lines
// ahead, which is held to it.
#pragma once

#include "toolkit.h"

namespace linecut {

/// Copies input to output without the lines that hold the search text, the
/// letters a to z in either case; an empty search text removes nothing.  The
/// others go as they stood, line ends and all.  With fast, the lines ahead
/// up to the next one that holds the search text go out at once.  Each
/// write is checked at at_write; what stopped the reads is left pending.
void cut_lines(line_file& input, line_file& output, text_view search, bool fast, place at_write);

}  // namespace linecut

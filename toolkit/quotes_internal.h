// Shared by the reader of quote files (quotes.cpp) and its fast way for the
// usual line (quote_kernel.cpp); not for the tools.
#pragma once

#include "toolkit.h"

/// The usual line of a file, read at once: true with its price in q; false,
/// and nothing kept, for any other line and for every line that gives no
/// price, which the rule then reads.
bool read_usual_quote_line(quote_file& file, text_view line, quote& q);

/// The date of a date field of n characters (up to 16) whose characters
/// with zero bytes after them make key: the one the file's last date field
/// gave when the field is the same, else read anew and kept.
bool date_of_key(quote_file& file, const uint64_t (&key)[2], text_view field, quote& q);

/// read_quote_line by the rule alone, without the fast way: the plain rule
/// that the fast way is held to.
quote_kind read_quote_line_plainly(quote_file& file, text_view line, bool whole, quote& q);

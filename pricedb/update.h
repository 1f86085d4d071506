// pricedb -u FILE: the prices of the inputs merged into a file of prices,
// which is written back in place.
#pragma once

#include "directives.h"

namespace pricedb {

/// Merges the prices of the count files named by inputs (standard input for
/// none) into the file of prices named by name, in the writer's format, and
/// writes it back through the toolkit's in-place rewrite with the whole-name
/// backup; what went is told on standard error.  Ends the run: status 0, or
/// 1 with the file as it was.
[[noreturn]] void update_price_file(text_view name, const quote_options& options,
                                    price_writer& writer, int count, char** inputs);

}  // namespace pricedb

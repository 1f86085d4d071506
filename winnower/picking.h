// Which lines of a quote listing winnower picks: the rule, and the fast way
// of the usual line, which is held to it.
#pragma once

#include "toolkit.h"

namespace winnower {

inline constexpr int control_table_size = 50;

/// The control list, as winnower holds it: one bounded string per line.
struct control_table {
    bstring<255> entries[control_table_size];
    int count = 0;
};

/// The rule: a line is picked when its key (its text before its first
/// comma, or before its first blank when it has no comma) stands in a line
/// of the control list; a key without double quotes stands there only as a
/// whole name, as if it stood between double quotes; an empty key picks
/// nothing.
bool is_picked_plainly(text_view line, const control_table& table);

/// Fills the set with the names of the control list: each text between a
/// double quote and the next of a line.
void index_names(name_set& names, const control_table& table);

/// The fast way: for a line whose key ends at a comma among its first 16
/// characters and is one name, bare and not empty or between its two double
/// quotes (empty too), 1 when it is picked and 0 when not; -1 for any other
/// line, which the rule takes.  The line can be read 16 characters from its
/// start.
int picked_by_name(const name_set& names, text_view line);

}  // namespace winnower

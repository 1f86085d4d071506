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

/// The names of the control list (each text between a double quote and the
/// next) in a set, for looking keys up at once.
struct name_set;
/// Fills the set from the table.
void index_names(name_set& names, const control_table& table);

/// The fast way: for a line whose key ends at a comma among its first 16
/// characters and is one name, bare and not empty or between its two double
/// quotes (empty too), 1 when it is picked and 0 when not; -1 for any other
/// line, which the rule takes.  The line can be read 16 characters from its
/// start.
int picked_by_name(const name_set& names, text_view line);

// The set is a byte of the name's hash per slot (0 for an empty slot), in
// groups of 16 that one comparison searches, small enough to stay in the
// nearest cache while the listing streams past; beside it where the name
// stands in the joined control text, read only when the byte agrees.
struct name_set {
    static constexpr int group_size = 16;
    static constexpr uint32_t slots = 32768;  // more than three for every two names
    static constexpr int text_size = control_table_size * 256;
    uint32_t group_mask = 3;
    int group_shift = 62;
    alignas(16) byte tags[slots];
    uint16_t starts[slots];
    // The entries joined by commas, with room to compare a key of up to 255
    // characters with a name that starts at the end.
    byte text[text_size + 256 + 8];
    int text_length = 0;
};

}  // namespace winnower

// Which lines of a quote listing winnower picks.
#include "picking.h"

#include <cstring>

namespace winnower {

namespace {

// The line's quote key: its text before its first comma, or before its
// first blank when it has no comma (empty when it has neither).
text_view quote_key(text_view line) {
    int comma = char_index(line, ',');
    if (comma >= 0)
        return text_view(line.chars, comma);
    int blank = char_index(line, ' ');
    return text_view(line.chars, blank < 0 ? 0 : blank);
}

}  // namespace

bool is_picked_plainly(text_view line, const control_table& table) {
    text_view key = quote_key(line);
    if (key.length == 0)
        return false;
    // A bare key is looked for between double quotes.
    byte quoted[2 + 255];
    text_view needle = key;
    if (char_index(key, '"') < 0) {
        quoted[0] = '"';
        std::memcpy(quoted + 1, key.chars, static_cast<size_t>(key.length));
        quoted[key.length + 1] = '"';
        needle = text_view(quoted, key.length + 2);
    }
    for (int i = 0; i < table.count; ++i)
        if (text_pos(needle, table.entries[i]) > 0)
            return true;
    return false;
}

// Every name of a full control table fits in the set: each is followed by
// a double quote in its line.
static_assert(control_table_size * 256 <= name_set_room);

void index_names(name_set& names, const control_table& table) {
    clear_names(names);
    for (int i = 0; i < table.count; ++i) {
        text_view entry = table.entries[i];
        int open_quote = char_index(entry, '"');
        while (open_quote >= 0) {
            text_view rest(entry.chars + open_quote + 1, entry.length - open_quote - 1);
            int close_quote = char_index(rest, '"');
            if (close_quote < 0)
                break;
            add_name(names, text_view(rest.chars, close_quote));
            open_quote += close_quote + 1;
        }
    }
}

// Performance-critical: guarded by bench/run's winnower row.  The usual key
// ends at a comma among the first sixteen characters.
int picked_by_name(const name_set& names, text_view line) {
    field_place key{0, 0};
    bool quoted = false;
    if (!find_first_field_16(line, key, quoted) || (key.length == 0 && !quoted))
        return -1;
    return holds_name(names, text_view(line.chars + key.at, key.length)) ? 1 : 0;
}

}  // namespace winnower

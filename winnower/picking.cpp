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

// Names are read eight characters at a time (word_at): the texts read this
// way always hold room for that.
uint64_t hash_of(text_view name) {
    uint64_t h =
        (word_at(name.chars) & low_bytes(name.length)) + static_cast<uint64_t>(name.length);
    for (int i = 8; i < name.length; ++i)
        h = (h ^ name.chars[i]) * 1099511628211u;
    return h * 0x9E3779B97F4A7C15u;
}

// Taken from the middle of the hash (its low bits hang on the first
// characters only, its high bits choose the group), and never 0.
byte tag_of(uint64_t h) { return static_cast<byte>(h >> 32 | 1); }

// The name stands at start in the joined text, followed by a double quote.
bool stands_at(const name_set& names, int start, text_view name) {
    const byte* listed = names.text + start;
    if (listed[name.length] != '"')
        return false;
    if (name.length <= 8)
        return ((word_at(listed) ^ word_at(name.chars)) & low_bytes(name.length)) == 0;
    return std::memcmp(listed, name.chars, static_cast<size_t>(name.length)) == 0;
}

// The slot that holds the name; when none does, -1, or with find_room minus
// one less the empty slot where it belongs.  Slots are taken in order and
// never given up, so an empty slot in a group ends the search.
template <bool find_room>
int slot_for(const name_set& names, text_view name) {
    uint64_t h = hash_of(name);
    byte tag = tag_of(h);
    for (uint32_t g = static_cast<uint32_t>(h >> names.group_shift);; g = (g + 1) & names.group_mask) {
        const byte* group = names.tags + g * name_set::group_size;
        for (unsigned hits = byte_bits_16(group, tag); hits != 0; hits &= hits - 1) {
            int slot = static_cast<int>(g) * name_set::group_size + __builtin_ctz(hits);
            if (stands_at(names, names.starts[slot], name))
                return slot;
        }
        unsigned empty = byte_bits_16(group, 0);
        if (empty != 0)
            return find_room ? -1 - (static_cast<int>(g) * name_set::group_size + __builtin_ctz(empty))
                             : -1;
    }
}

bool is_listed(const name_set& names, text_view name) { return slot_for<false>(names, name) >= 0; }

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

void index_names(name_set& names, const control_table& table) {
    names.text_length = 0;
    for (int i = 0; i < table.count; ++i) {
        if (i > 0)
            names.text[names.text_length++] = ',';
        int n = text_length(table.entries[i]);
        std::memcpy(names.text + names.text_length, table.entries[i].at + 1,
                    static_cast<size_t>(n));
        names.text_length += n;
    }
    uint32_t quotes = 0;
    for (int i = 0; i < names.text_length; ++i)
        quotes += names.text[i] == '"';
    // Three slots for every two names: a group seldom fills up, and the
    // bytes of 2500 names take 4 KB.
    std::memset(names.tags, 0, sizeof names.tags);
    names.group_mask = 3;
    names.group_shift = 62;
    while ((names.group_mask + 1) * name_set::group_size * 2 < 3 * quotes) {
        names.group_mask = names.group_mask * 2 + 1;
        --names.group_shift;
    }
    int open_quote = -1;
    for (int i = 0; i < names.text_length; ++i) {
        if (names.text[i] != '"')
            continue;
        if (open_quote >= 0) {
            text_view name(names.text + open_quote + 1, i - open_quote - 1);
            int slot = slot_for<true>(names, name);
            if (slot < 0) {
                names.tags[-1 - slot] = tag_of(hash_of(name));
                names.starts[-1 - slot] = static_cast<uint16_t>(open_quote + 1);
            }
        }
        open_quote = i;
    }
}

// Performance-critical: winnower picks from bench/run's 200 MB listing in
// 0.06 s with it and in a minute with the kernels off.  The usual key ends
// at a comma among the first sixteen characters, and its double quotes are
// found there at once.
int picked_by_name(const name_set& names, text_view line) {
    unsigned in_line = line.length >= 16 ? 0xFFFFu : (1u << line.length) - 1;
    unsigned commas = byte_bits_16(line.chars, ',') & in_line;
    if (commas == 0)
        return -1;
    int end = __builtin_ctz(commas);
    if (end == 0)
        return -1;
    unsigned quotes = byte_bits_16(line.chars, '"') & ((1u << end) - 1);
    if (quotes == 0)
        return is_listed(names, text_view(line.chars, end)) ? 1 : 0;
    if (end >= 2 && quotes == (1u | 1u << (end - 1)))
        return is_listed(names, text_view(line.chars + 1, end - 2)) ? 1 : 0;
    return -1;
}

}  // namespace winnower

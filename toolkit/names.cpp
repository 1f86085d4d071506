// A set of names: filled here, looked up by the tiers' kernels (names.h).
#include "names.h"

#include <cstring>

namespace {

using names::set_state;

// Slots are found for new names with the byte masks of the run's tier (the
// slot is the same in every tier); names that share a tag are told apart
// with the portable comparison.
using fill_masks =
    short_texts::masks_of<byte_bits_16, digit_bits_16, letter_bits_16, portable::same_bits_16>;

constexpr int fewest_groups = 4;

// Empties the slots and takes groups of them for at least the given names,
// three slots for every two: a group seldom fills up then, and the tags of
// 2500 names take 4 KB.
void size_slots(set_state& s, int count) {
    uint32_t groups = fewest_groups;
    int shift = 62;
    while (groups * set_state::group_size * 2 < 3 * static_cast<uint32_t>(count) &&
           groups * set_state::group_size < set_state::slots) {
        groups *= 2;
        --shift;
    }
    s.group_mask = groups - 1;
    s.group_shift = shift;
    std::memset(s.tags, 0, groups * set_state::group_size);
}

void put_in_slot(set_state& s, int start) {
    text_view name(s.text + start, s.text[start - 1]);
    int slot = -1 - names::slot_for<fill_masks, true>(s, name);
    s.tags[slot] = names::tag_of(names::hash_of(name));
    s.starts[slot] = static_cast<uint16_t>(start);
}

}  // namespace

name_set::name_set() { clear_names(*this); }

void clear_names(name_set& names) {
    set_state& s = *new (names.state) set_state;
    s.count = 0;
    s.text_length = 0;
    std::memset(s.text, 0, sizeof s.text);
    size_slots(s, 0);
}

bool add_name(name_set& names, text_view name) {
    set_state& s = names::state_of(names);
    if (name.length > 255)
        return false;
    // Looked up from a copy with room after it to be read.
    byte copy[255 + 16] = {};
    std::memcpy(copy, name.chars, static_cast<size_t>(name.length));
    int slot = names::slot_for<fill_masks, true>(s, text_view(copy, name.length));
    if (slot >= 0)
        return true;
    if (s.text_length + 1 + name.length > name_set_room)
        return false;
    int start = s.text_length + 1;
    s.text[start - 1] = static_cast<byte>(name.length);
    std::memcpy(s.text + start, name.chars, static_cast<size_t>(name.length));
    s.text_length = start + name.length;
    ++s.count;
    if (3 * static_cast<uint32_t>(s.count) > 2 * (s.group_mask + 1) * set_state::group_size) {
        // More than two names for every three slots: every name again in
        // twice the groups.
        size_slots(s, s.count);
        for (int at = 1; at <= s.text_length; at += s.text[at - 1] + 1)
            put_in_slot(s, at);
    } else {
        s.tags[-1 - slot] = names::tag_of(names::hash_of(text_view(copy, name.length)));
        s.starts[-1 - slot] = static_cast<uint16_t>(start);
    }
    return true;
}

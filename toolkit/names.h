// The state of a set of names (name_set) and its lookup, shared by the
// processor tiers, which give the 16-byte masks it searches with (see
// short_texts.h); names.cpp fills the set.
#pragma once

#include <new>

#include "short_texts.h"

namespace names {

// A byte of each name's hash per slot (0 for an empty slot), in groups of
// 16 that one comparison searches, small enough to stay in the nearest
// cache while a listing streams past; beside it where the name stands in
// the text of the names, read only when the byte agrees.
struct set_state {
    static constexpr int group_size = 16;
    static constexpr int slots = 32768;  // more than three for every two names of a full room
    uint32_t group_mask;                 // the groups in use, less one: a power of two less one
    int group_shift;                     // a hash's high bits from it choose the group
    int count;                           // names held
    int text_length;
    alignas(16) byte tags[slots];
    uint16_t starts[slots];
    // Each name: its length in a byte, then its characters; room after the
    // last to read 16 characters from any of them.
    byte text[name_set_room + 16];
};

static_assert(sizeof(set_state) <= sizeof(name_set::state), "the name set's room is too small");
static_assert(name_set_room / 2 * 3 <= set_state::slots, "a full room of names has its slots");

inline set_state& state_of(name_set& s) {
    return *std::launder(reinterpret_cast<set_state*>(s.state));
}
inline const set_state& state_of(const name_set& s) {
    return *std::launder(reinterpret_cast<const set_state*>(s.state));
}

// The name, which can be read eight characters from its start (and past its
// end), hashed: its first eight characters as one word, the rest one by one.
inline uint64_t hash_of(text_view name) {
    uint64_t h =
        (word_at(name.chars) & low_bytes(name.length)) + static_cast<uint64_t>(name.length);
    for (int i = 8; i < name.length; ++i)
        h = (h ^ name.chars[i]) * 1099511628211u;
    return h * 0x9E3779B97F4A7C15u;
}

// Taken from the middle of the hash (its low bits hang on the first
// characters only, its high bits choose the group), and never 0.
inline byte tag_of(uint64_t h) { return static_cast<byte>(h >> 32 | 1); }

// The name held at a slot.
inline text_view held_at(const set_state& s, int slot) {
    const byte* at = s.text + s.starts[slot];
    return text_view(at, at[-1]);
}

// Whether the slot holds the name: its length first, which tells most
// names apart that share a tag.
template <class masks>
bool holds_at(const set_state& s, int slot, text_view name) {
    const byte* at = s.text + s.starts[slot];
    if (at[-1] != name.length)
        return false;
    if (name.length <= 16)
        return (~masks::same(at, name.chars) & short_texts::first_bits(name.length)) == 0;
    return std::memcmp(at, name.chars, static_cast<size_t>(name.length)) == 0;
}

/// The slot that holds the name; when none does, -1, or with find_room
/// minus one less the empty slot where it belongs.  Slots are taken in order
/// and never given up, so an empty slot in a group ends the search; one
/// slot at least stays empty.
template <class masks, bool find_room>
int slot_for(const set_state& s, text_view name) {
    uint64_t h = hash_of(name);
    byte tag = tag_of(h);
    for (uint32_t g = static_cast<uint32_t>(h >> s.group_shift);; g = (g + 1) & s.group_mask) {
        const byte* group = s.tags + g * set_state::group_size;
        int first = static_cast<int>(g) * set_state::group_size;
        for (unsigned hits = masks::bytes(group, tag); hits != 0; hits &= hits - 1) {
            int slot = first + __builtin_ctz(hits);
            if (holds_at<masks>(s, slot, name))
                return slot;
        }
        unsigned empty = masks::bytes(group, 0);
        if (empty != 0)
            return find_room ? -1 - (first + __builtin_ctz(empty)) : -1;
    }
}

template <class masks>
bool holds_name(const name_set& names, text_view name) {
    return slot_for<masks, false>(state_of(names), name) >= 0;
}

}  // namespace names

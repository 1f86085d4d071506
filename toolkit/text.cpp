// Bounded strings and the text operations on them.
#include <cstring>

#include "internal.h"

namespace {

// Edits length-prefixed strings in place and searches texts through find_text. Text comes in as a
// view and goes out through a target that carries its capacity, so excess characters are cut off
// without an error. Callers count positions from 1 while find_text counts from 0, hence the + 1 in
// the position functions, which also turns its -1 into 0.
constexpr int concat_limit = 255;

int clamp_length(int n, int capacity) { return n < capacity ? n : capacity; }

}  // namespace

void text_assign(text_target s, text_view src) {
    int n = clamp_length(src.length, s.capacity);
    // The source may be a view into s itself, so the move must allow overlap.
    std::memmove(s.at + 1, src.chars, static_cast<size_t>(n));
    s.at[0] = static_cast<byte>(n);
}

void text_append(text_target s, text_view src) {
    int have = s.at[0];
    // With capacity 10 and 8 characters held, at most 2 more are taken; a full string gives 0 and
    // stays as it is.
    int n = clamp_length(src.length, s.capacity - have);
    if (n <= 0)
        return;
    std::memmove(s.at + 1 + have, src.chars, static_cast<size_t>(n));
    s.at[0] = static_cast<byte>(have + n);
}

bool text_equal(text_view a, text_view b) {
    return a.length == b.length &&
           std::memcmp(a.chars, b.chars, static_cast<size_t>(a.length)) == 0;
}

// An index below 1 becomes 1 without shortening count, unlike in text_delete: index -1 with count
// 3 copies the first three characters.
line255 text_copy(text_view s, int index, int count) {
    line255 result;
    if (index < 1)
        index = 1;
    if (index > s.length || count <= 0)
        return result;
    int n = s.length - index + 1;
    if (count < n)
        n = count;
    std::memcpy(result.at + 1, s.chars + index - 1, static_cast<size_t>(n));
    result.at[0] = static_cast<byte>(n);
    return result;
}

int16_t text_pos(text_view needle, text_view s) {
    if (s.length == 0)
        return 0;
    if (needle.length == 0)
        return 1;
    return static_cast<int16_t>(find_text(needle, s, false) + 1);
}

int text_index_any_case(text_view needle, text_view s) {
    // An empty needle gives 0 even in an empty s, where text_pos_any_case reports no match.
    return needle.length == 0 ? 0 : find_text(needle, s, true);
}

int char_index(text_view s, byte c) {
    // A negative length would turn into a huge size_t in memchr.
    if (s.length <= 0)
        return -1;
    const void* hit = std::memchr(s.chars, c, static_cast<size_t>(s.length));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const byte*>(hit) - s.chars);
}

int16_t text_pos_any_case(text_view needle, text_view s) {
    if (s.length == 0)
        return 0;
    if (needle.length == 0)
        return 1;
    return static_cast<int16_t>(find_text(needle, s, true) + 1);
}

void text_delete(text_target s, int index, int count) {
    if (count <= 0)
        return;
    int length = s.at[0];
    // Positions index .. index + count - 1 that exist in s, in 64 bits so that
    // huge counts cannot wrap.
    long long first = index < 1 ? 1 : index;
    // Positions below 1 use up count: index -1 with count 3 gives last = 1, so only the first
    // character goes.
    long long last = static_cast<long long>(index) + count - 1;
    if (last > length)
        last = length;
    if (first > last)
        return;
    int from = static_cast<int>(first), to = static_cast<int>(last);
    std::memmove(s.at + from, s.at + to + 1, static_cast<size_t>(length - to));
    s.at[0] = static_cast<byte>(length - (to - from + 1));
}

void text_insert(text_view source, text_target s, int index) {
    // Joining in a separate buffer keeps source intact even when it views s.
    byte joined[3 * concat_limit];
    int length = s.at[0];
    int head = index - 1;
    if (head < 0)
        head = 0;
    if (head > length)
        head = length;
    int n = 0;
    std::memcpy(joined, s.at + 1, static_cast<size_t>(head));
    n += head;
    std::memcpy(joined + n, source.chars, static_cast<size_t>(source.length));
    n += source.length;
    std::memcpy(joined + n, s.at + 1 + head, static_cast<size_t>(length - head));
    n += length - head;
    text_assign(s, text_view(joined, clamp_length(n, concat_limit)));
}

byte char_upcase(byte c) { return (c >= 'a' && c <= 'z') ? static_cast<byte>(c - 32) : c; }

byte text_char(text_view s, int capacity, int i, place where) {
    // The check is against capacity, not the current length.
    if (i < 0 || i > capacity)
        stop_run(201, where);
    if (i == 0)
        return static_cast<byte>(s.length);
    // Positions past the length hold no defined value; a blank stands in.
    return i <= s.length ? s.chars[i - 1] : static_cast<byte>(' ');
}

// Number fields: reading decimal text, range checks, wrapping arithmetic,
// and writing numbers as text.
#include <cstring>

#include "internal.h"

namespace {

constexpr int32_t int32_max = 2147483647;

parsed_int failed_at(int position) { return {0, static_cast<uint16_t>(position)}; }

int hex_digit(byte c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "-" and the digits of value; returns the length.
int decimal_text(int64_t value, char (&out)[24]) {
    char digits[24];
    int n = 0;
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0)
        out[length++] = '-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

}  // namespace

parsed_int parse_int(text_view s) {
    const byte* c = s.chars;
    int n = s.length;
    int i = 0;
    while (i < n && c[i] == ' ')
        ++i;
    if (i == n)
        return failed_at(n + 1);
    bool negative = false;
    if (c[i] == '+' || c[i] == '-') {
        negative = c[i] == '-';
        if (++i == n)
            return failed_at(n + 1);
    }
    uint32_t bits = 0;
    if (c[i] == '$') {
        if (++i == n)
            return failed_at(n + 1);
        for (int d; i < n && (d = hex_digit(c[i])) >= 0; ++i) {
            if ((bits >> 28) != 0)
                return failed_at(i + 1);
            bits = bits << 4 | static_cast<uint32_t>(d);
        }
    } else {
        // Nine digits stay below the largest value; from the tenth on, the
        // first digit that takes the value past it fails.
        uint64_t value = 0;
        unsigned digit;
        int unchecked_end = n - i > 9 ? i + 9 : n;
        for (; i < unchecked_end && (digit = c[i] - unsigned{'0'}) <= 9; ++i)
            value = value * 10 + digit;
        for (; i < n && (digit = c[i] - unsigned{'0'}) <= 9; ++i) {
            value = value * 10 + digit;
            if (value > int32_max)
                return failed_at(i + 1);
        }
        bits = static_cast<uint32_t>(value);
    }
    if (i < n)
        return failed_at(i + 1);
    if (negative)
        bits = 0 - bits;
    return {static_cast<int32_t>(bits), 0};
}

int32_t parse_count(text_view s) {
    // The usual count, blanks and at most nine digits, is read here at once;
    // nine digits cannot overflow.  Every other text goes to parse_int.
    const byte* c = s.chars;
    int n = s.length;
    int i = 0;
    while (i < n && c[i] == ' ')
        ++i;
    if (i < n && n - i <= 9) {
        int32_t value = 0;
        unsigned digit;
        for (; i < n && (digit = c[i] - unsigned{'0'}) <= 9; ++i)
            value = value * 10 + static_cast<int32_t>(digit);
        if (i == n)
            return value;
    }
    int32_t value = parse_int(s).value;
    return value < 0 ? 0 : value;
}

uint16_t to_word(int32_t value, place where) {
    return static_cast<uint16_t>(to_range(value, 0, 65535, where));
}

int32_t to_range(int32_t value, int32_t lo, int32_t hi, place where) {
    if (value < lo || value > hi)
        stop_run(201, where);
    return value;
}

int32_t div32(int32_t a, int32_t b, place where) {
    if (b == 0)
        stop_run(200, where);
    if (b == -1)
        return sub32(0, a);  // the one quotient that does not fit wraps
    return a / b;
}

int32_t mod32(int32_t a, int32_t b, place where) {
    if (b == 0)
        stop_run(200, where);
    if (b == -1)
        return 0;
    return a % b;
}

uint16_t div16(uint16_t a, uint16_t b, place where) {
    if (b == 0)
        stop_run(200, where);
    return static_cast<uint16_t>(a / b);
}

int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

void int_to_text(int64_t value, int width, text_target target) {
    char text[24];
    int length = decimal_text(value, text);
    if (width > target.capacity)
        width = target.capacity;
    if (length > target.capacity)
        length = target.capacity;
    int blanks = width > length ? width - length : 0;
    std::memset(target.at + 1, ' ', static_cast<size_t>(blanks));
    std::memcpy(target.at + 1 + blanks, text, static_cast<size_t>(length));
    target.at[0] = static_cast<byte>(blanks + length);
}

void write_int(line_file& f, int64_t value, int width) {
    char text[24];
    int length = decimal_text(value, text);
    // The usual narrow field goes out in one write; the blanks of a field
    // wider than the room here go first, a piece at a time.
    constexpr int room = 64;
    byte field[room];
    int blanks = width > length ? width - length : 0;
    while (blanks > room - length) {
        int piece = blanks - (room - length) < room ? blanks - (room - length) : room;
        std::memset(field, ' ', static_cast<size_t>(piece));
        write_text(f, text_view(field, piece));
        blanks -= piece;
    }
    std::memset(field, ' ', static_cast<size_t>(blanks));
    std::memcpy(field + blanks, text, static_cast<size_t>(length));
    write_text(f, text_view(field, blanks + length, room));
}

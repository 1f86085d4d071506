// parse_int on arbitrary text, against a reading of the number-field rules
// done step by step in 64 bits; successes go back and forth through
// int_to_text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "toolkit.h"

namespace {

struct reading {
    int64_t value;
    int error_pos;
};

int hex_value(byte c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Blanks, one sign, "$" and hexadecimal digits or decimal digits, nothing
// after them; a failure reads 0 and names the position where it happened.
reading expected(const byte* s, int n) {
    int i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    if (i == n)
        return {0, n + 1};
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        if (++i == n)
            return {0, n + 1};
    }
    uint64_t magnitude = 0;
    if (s[i] == '$') {
        if (++i == n)
            return {0, n + 1};
        for (; i < n && hex_value(s[i]) >= 0; ++i) {
            if (magnitude >= (uint64_t{1} << 28))
                return {0, i + 1};
            magnitude = magnitude * 16 + static_cast<uint64_t>(hex_value(s[i]));
        }
        // The digits are a 32-bit pattern: $FFFFFFFF is -1.
        int64_t pattern = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        if (i < n)
            return {0, i + 1};
        return {negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(pattern)) : pattern, 0};
    }
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (magnitude >= 268435456)
            return {0, i + 1};
        magnitude = magnitude * 10 + static_cast<uint64_t>(s[i] - '0');
        if (magnitude > 2147483647)
            return {0, i + 1};
    }
    if (i < n)
        return {0, i + 1};
    int64_t value = static_cast<int64_t>(magnitude);
    return {negative ? -value : value, 0};
}

[[noreturn]] void broken(const char* what, const byte* s, int n, long got, long want) {
    std::fprintf(stderr, "parse_int: %s: got %ld, expected %ld, text of %d bytes:", what, got, want,
                 n);
    for (int i = 0; i < n; ++i)
        std::fprintf(stderr, " %02X", s[i]);
    std::fprintf(stderr, "\n");
    std::abort();
}

// A text is "a zero" when it reads as the number 0.
bool denotes_zero(const byte* s, int n) {
    int i = 0;
    while (i < n && s[i] == ' ')
        ++i;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool hex = i < n && s[i] == '$';
    if (hex)
        ++i;
    if (i == n)
        return false;
    for (; i < n; ++i)
        if (s[i] != '0')
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int n = size > 255 ? 255 : static_cast<int>(size);
    text_view text(data, n);
    parsed_int got = parse_int(text);
    reading want = expected(data, n);
    if (got.value != want.value)
        broken("value", data, n, got.value, static_cast<long>(want.value));
    if (got.error_pos != want.error_pos)
        broken("error position", data, n, got.error_pos, want.error_pos);

    // The invariants on their own: a failure reads 0 and points into the
    // text or just past it; a success reads 0 only for a written zero.
    if (got.error_pos > n + 1)
        broken("error position past the end", data, n, got.error_pos, n + 1);
    if (got.error_pos != 0 && got.value != 0)
        broken("value of a failure", data, n, got.value, 0);
    if (got.error_pos == 0 && (got.value == 0) != denotes_zero(data, n))
        broken("zero without a written zero", data, n, got.value, 0);

    // Back through int_to_text, in a field as wide as the first byte asks.
    if (got.error_pos == 0) {
        line255 written;
        int width = n > 0 ? data[0] % 24 : 0;
        int_to_text(got.value, width, written);
        parsed_int again = parse_int(written);
        // -2147483648 (only "$80000000" yields it) has no decimal reading.
        bool lowest = got.value == INT32_MIN;
        int32_t want_again = lowest ? 0 : got.value;
        if (again.value != want_again || (again.error_pos == 0) == lowest)
            broken("value read back", data, n, again.value, want_again);
        if (text_length(written) < width)
            broken("field width", data, n, text_length(written), width);
    }
    return 0;
}

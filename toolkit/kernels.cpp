// The one place that picks the processor tier of the byte kernels, and the
// plain rule they are held to.
//
// TOOLKIT_TIER=portable|sse2|avx2 chooses a tier for a run; without it the
// best the processor has is taken.  A plain build (TOOLS_PLAIN) takes the
// plain rules everywhere and does not look at the variable.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "search.h"

namespace {

kernel_tier tier = kernel_tier::portable;

struct tier_name {
    const char* name;
    kernel_tier tier;
};
constexpr tier_name tier_names[] = {
    {"portable", kernel_tier::portable},
    {"sse2", kernel_tier::sse2},
    {"avx2", kernel_tier::avx2},
};

kernel_tier best_tier() {
    if (tier_available(kernel_tier::avx2))
        return kernel_tier::avx2;
    if (tier_available(kernel_tier::sse2))
        return kernel_tier::sse2;
    return kernel_tier::portable;
}

void say_on_error_stream(const char* a, const char* b, const char* c) {
    for (const char* s : {a, ": TOOLKIT_TIER=", b, c, "\n"})
        (void)!write(STDERR_FILENO, s, std::strlen(s));
}

}  // namespace

bool tier_available(kernel_tier t) {
    switch (t) {
        case kernel_tier::portable:
            return true;
#if defined(TOOLKIT_X86_TIERS)
        case kernel_tier::sse2:
            return true;
        case kernel_tier::avx2:
            return __builtin_cpu_supports("avx2");
#endif
        default:
            return false;
    }
}


namespace {

bool tier_decided = false;

// The tier TOOLKIT_TIER asks for, or the best the processor has; what
// cannot be taken is found and said by choose_tier.
kernel_tier asked_tier() {
    const char* asked = std::getenv("TOOLKIT_TIER");
    if (!fast_kernels)
        return kernel_tier::portable;
    if (asked != nullptr)
        for (const tier_name& t : tier_names)
            if (std::strcmp(asked, t.name) == 0 && tier_available(t.tier))
                return t.tier;
    return best_tier();
}

// Decided once, at the first question, whenever it comes.
kernel_tier decided_tier() {
    if (!tier_decided) {
        tier = asked_tier();
        tier_decided = true;
    }
    return tier;
}

// The 16-byte masks are taken for every line: the usual tier is the one the
// compiler is told to expect.
bool portable_tier() { return __builtin_expect(tier == kernel_tier::portable, 0); }

}  // namespace



kernel_tier current_tier() { return decided_tier(); }

void choose_tier(const char* tool) {
    const char* asked = std::getenv("TOOLKIT_TIER");
    if (fast_kernels && asked != nullptr && asked[0] != '\0') {
        const tier_name* known = nullptr;
        for (const tier_name& t : tier_names)
            if (std::strcmp(asked, t.name) == 0)
                known = &t;
        if (known == nullptr) {
            say_on_error_stream(tool, asked, ": unknown");
            _exit(1);
        }
        if (!tier_available(known->tier)) {
            say_on_error_stream(tool, asked, ": not available on this processor");
            _exit(1);
        }
    }
    decided_tier();
}

namespace {

// A field as parse_int reads it, when it is blanks followed by digits.
bool padded_number_plainly(const byte* p, int32_t& value) {
    int i = 0;
    while (i < 6 && p[i] == ' ')
        ++i;
    value = 0;
    for (; i < 6; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

}  // namespace

bool padded_numbers_plainly(const byte* a, const byte* b, int32_t& first, int32_t& second) {
    bool both = padded_number_plainly(a, first);
    return padded_number_plainly(b, second) && both;
}

int find_text_plainly(text_view needle, text_view s, bool any_case) {
    for (int i = 0; i + needle.length <= s.length; ++i) {
        int k = 0;
        while (k < needle.length &&
               (any_case ? char_upcase(s.chars[i + k]) == char_upcase(needle.chars[k])
                         : s.chars[i + k] == needle.chars[k]))
            ++k;
        if (k == needle.length)
            return i;
    }
    return -1;
}

#if defined(TOOLKIT_X86_TIERS)

bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    kernel_tier tier = decided_tier();
    if (tier == kernel_tier::avx2)
        return avx2::mark_line_stops(p, n, marks);
    if (tier == kernel_tier::sse2)
        return sse2::mark_line_stops(p, n, marks);
    return portable::mark_line_stops(p, n, marks);
}

int find_text(text_view needle, text_view s, bool any_case) {
    if (!fast_kernels)
        return find_text_plainly(needle, s, any_case);
    // A text with fewer than 16 places for the needle, as a ticker or a key
    // is, is looked at place by place in every tier: no vector search pays
    // for its start there.
    if (s.length - needle.length < 15)
        return search::scan_places(needle, s, 0, search::filter_for(needle, any_case), any_case);
    kernel_tier tier = decided_tier();
    if (tier == kernel_tier::avx2)
        return avx2::find_text(needle, s, any_case);
    if (tier == kernel_tier::sse2)
        return sse2::find_text(needle, s, any_case);
    return portable::find_text(needle, s, any_case);
}

unsigned byte_bits_16(const byte* p, byte c) {
    return portable_tier() ? portable::byte_bits_16(p, c) : sse2::byte_bits_16(p, c);
}

bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second) {
    return portable_tier() ? portable::padded_numbers(a, b, first, second)
                           : sse2::padded_numbers(a, b, first, second);
}

unsigned digit_bits_16(const byte* p) {
    return portable_tier() ? portable::digit_bits_16(p) : sse2::digit_bits_16(p);
}

unsigned letter_bits_16(const byte* p) {
    return portable_tier() ? portable::letter_bits_16(p) : sse2::letter_bits_16(p);
}

#else

bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    return portable::mark_line_stops(p, n, marks);
}

int find_text(text_view needle, text_view s, bool any_case) {
    if (!fast_kernels)
        return find_text_plainly(needle, s, any_case);
    return portable::find_text(needle, s, any_case);
}

unsigned byte_bits_16(const byte* p, byte c) { return portable::byte_bits_16(p, c); }

unsigned digit_bits_16(const byte* p) { return portable::digit_bits_16(p); }

unsigned letter_bits_16(const byte* p) { return portable::letter_bits_16(p); }

bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second) {
    return portable::padded_numbers(a, b, first, second);
}

#endif

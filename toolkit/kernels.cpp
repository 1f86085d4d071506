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

kernel_tier current_tier() { return tier; }

void choose_tier(const char* tool) {
    if (!fast_kernels) {
        tier = kernel_tier::portable;
        return;
    }
    const char* asked = std::getenv("TOOLKIT_TIER");
    if (asked == nullptr || asked[0] == '\0') {
        tier = best_tier();
        return;
    }
    for (const tier_name& t : tier_names) {
        if (std::strcmp(asked, t.name) != 0)
            continue;
        if (!tier_available(t.tier)) {
            say_on_error_stream(tool, asked, ": not available on this processor");
            _exit(1);
        }
        tier = t.tier;
        return;
    }
    say_on_error_stream(tool, asked, ": unknown");
    _exit(1);
}

int find_text_plainly(text_view needle, text_view s, bool any_case) {
    for (int i = 0; i + needle.length <= s.length; ++i)
        if (search::matches_at(s.chars + i, needle, any_case))
            return i;
    return -1;
}

#if defined(TOOLKIT_X86_TIERS)

bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    if (tier == kernel_tier::avx2)
        return avx2::mark_line_stops(p, n, marks);
    if (tier == kernel_tier::sse2)
        return sse2::mark_line_stops(p, n, marks);
    return portable::mark_line_stops(p, n, marks);
}

int find_text(text_view needle, text_view s, bool any_case) {
    if (!fast_kernels)
        return find_text_plainly(needle, s, any_case);
    if (tier == kernel_tier::avx2)
        return avx2::find_text(needle, s, any_case);
    if (tier == kernel_tier::sse2)
        return sse2::find_text(needle, s, any_case);
    return portable::find_text(needle, s, any_case);
}

// The 16-byte masks and the 64-byte copy are taken for every line: the
// usual tier is the one the compiler is told to expect.
bool portable_tier() { return __builtin_expect(tier == kernel_tier::portable, 0); }

void copy_64_bytes(byte* to, const byte* from) {
    if (portable_tier())
        std::memcpy(to, from, 64);
    else
        sse2::copy_64_bytes(to, from);
}

unsigned byte_bits_16(const byte* p, byte c) {
    return portable_tier() ? portable::byte_bits_16(p, c) : sse2::byte_bits_16(p, c);
}

unsigned digit_bits_16(const byte* p) {
    return portable_tier() ? portable::digit_bits_16(p) : sse2::digit_bits_16(p);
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

void copy_64_bytes(byte* to, const byte* from) { std::memcpy(to, from, 64); }

unsigned byte_bits_16(const byte* p, byte c) { return portable::byte_bits_16(p, c); }

unsigned digit_bits_16(const byte* p) { return portable::digit_bits_16(p); }

#endif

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

#include "names.h"
#include "search.h"

namespace {

// Public kernels here are thin dispatchers: where fast_kernels is off most go to their _plainly
// twin, otherwise the tier picks the implementation. choose_tier checks the environment and stops
// the run on a bad value, then decided_tier fills this variable once. mark_line_stops and the
// vector path of find_text ask decided_tier themselves, while the short kernels read this variable
// directly through portable_tier to spare the test per call. Starting as portable therefore
// matters: a short kernel called before the decision still has a valid path, just not the fastest
// one.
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

// Tried from widest to narrowest, so the first available one wins; portable needs no test and ends
// the chain.
kernel_tier best_tier() {
    if (tier_available(kernel_tier::avx2))
        return kernel_tier::avx2;
    if (tier_available(kernel_tier::sse2))
        return kernel_tier::sse2;
    return kernel_tier::portable;
}

// Builds one line from its parts, for example "tool: TOOLKIT_TIER=sse9: unknown". The pieces go
// straight to the descriptor, so nothing is left in a buffer when the caller leaves with _exit;
// the result of write is deliberately dropped.
void say_on_error_stream(const char* a, const char* b, const char* c) {
    for (const char* s : {a, ": TOOLKIT_TIER=", b, c, "\n"})
        (void)!write(STDERR_FILENO, s, std::strlen(s));
}

}  // namespace

// Without TOOLKIT_X86_TIERS both vector tiers fall to the default and count as unavailable, which
// makes best_tier end at portable. With it, sse2 is taken as given and only avx2 is asked of the
// processor.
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
    // A name that is unknown or unavailable falls through to the best tier here without a word, so
    // a run that never calls choose_tier still gets a usable tier.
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

// An empty variable counts as unset. The value is checked even if an earlier kernel call has
// already settled the tier, but the tier then stays as it was; call this before the first kernel.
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
    // The second field is read before both is tested, so second is written even when the first
    // field is bad. On false the two values mean nothing: the portable version leaves -1 where
    // this one leaves a partial number.
    return padded_number_plainly(b, second) && both;
}

int find_text_plainly(text_view needle, text_view s, bool any_case) {
    // The bound keeps s.chars[i + k] inside s and skips the loop when the needle is longer than s,
    // giving -1. An empty needle matches at place 0.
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

// Reads 32 bytes from p whatever they hold. With c at 3, 9 and 20 the result is {3, 9}; an index
// that is not found stays -1, so second is never set without first.
index_pair first_two_indexes_32_plainly(const byte* p, byte c) {
    index_pair found{-1, -1};
    for (int i = 0; i < 32; ++i) {
        if (p[i] != c)
            continue;
        if (found.first < 0) {
            found.first = i;
        } else {
            found.second = i;
            break;
        }
    }
    return found;
}

int leading_chars_16_plainly(text_view s, byte c) {
    int i = 0;
    while (i < s.length && i < 16 && s.chars[i] == c)
        ++i;
    return i;
}

namespace {

bool is_digit(byte c) { return c >= '0' && c <= '9'; }

}  // namespace

int leading_digits_16_plainly(text_view s) {
    int i = 0;
    while (i < s.length && i < 16 && is_digit(s.chars[i]))
        ++i;
    return i;
}

// Nothing after the leading blanks is checked, so the caller must know they are digits. "  42"
// gives 42, and a text that is empty or blank gives 0.
uint64_t digits_value_plainly(text_view s) {
    uint64_t value = 0;
    for (int i = leading_chars_16_plainly(s, ' '); i < s.length; ++i)
        value = value * 10 + (s.chars[i] - '0');
    return value;
}

// An empty text passes, as no character in it fails.
bool letters_only_plainly(text_view s) {
    for (int i = 0; i < s.length; ++i) {
        byte c = s.chars[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

bool short_texts_equal_plainly(text_view a, text_view b) {
    if (a.length != b.length)
        return false;
    for (int i = 0; i < a.length; ++i)
        if (a.chars[i] != b.chars[i])
            return false;
    return true;
}

// The first differing byte decides, then the length: "AC" against "AB" gives 1, "AB" against "ABC"
// gives -1. The size is a byte difference in one case and a length difference in the other, so
// only the sign is comparable.
int short_texts_order_plainly(text_view a, text_view b) {
    int n = a.length < b.length ? a.length : b.length;
    for (int i = 0; i < n; ++i)
        if (a.chars[i] != b.chars[i])
            return a.chars[i] - b.chars[i];
    return a.length - b.length;
}

namespace {

// The number of one or two digits without a leading zero (0 itself aside)
// that s is; -1 for any other text.
int small_number(text_view s) {
    // The length is tested first so that chars[0] and chars[1] are read only when they exist. "0"
    // and "64" pass; "07", "00" and an empty text do not.
    if (s.length < 1 || s.length > 2 || !is_digit(s.chars[0]) ||
        (s.length == 2 && (!is_digit(s.chars[1]) || s.chars[0] == '0')))
        return -1;
    return s.length == 1 ? s.chars[0] - '0' : (s.chars[0] - '0') * 10 + (s.chars[1] - '0');
}

}  // namespace

int fraction_in_64ths_plainly(text_view s) {
    int slash = char_index(s, '/');
    if (slash < 0)
        return -1;
    int numerator = small_number(text_view(s.chars, slash));
    int denominator = small_number(text_view(s.chars + slash + 1, s.length - slash - 1));
    // Accepts the powers of two from 1 to 64, with the numerator below the denominator. "3/8"
    // gives 3 * (64 / 8) = 24 and "0/1" gives 0, while "3/10" and "8/8" give -1. A part that
    // small_number refused is -1 and fails one of these tests.
    for (int power = 1; power <= 64; power *= 2)
        if (denominator == power && numerator >= 0 && numerator < denominator)
            return numerator * (64 / denominator);
    return -1;
}

bool find_first_field_16_plainly(text_view line, field_place& field, bool& quoted) {
    // The comma has to be among the first 16 characters. The text handed on stops just after it,
    // so the field is known to end at a comma and not at the end of the line.
    int comma = char_index(text_first(line, 16), ',');
    return comma >= 0 &&
           find_leading_fields_plainly(text_view(line.chars, comma + 1), 1, &field, quoted);
}

bool find_leading_fields_plainly(text_view line, int count, field_place* places, bool& quoted) {
    // The fields must end at different places from 0 to 63, so no more than 64 of them could fit.
    if (count < 1 || count > 64)
        return false;
    int bare = 0, whole = 0;  // fields without a double quote, and wholly quoted ones
    int at = 0;
    for (int k = 0; k < count; ++k) {
        int end = at;
        while (end < line.length && line.chars[end] != ',')
            ++end;
        // The last field may end at the line's end; each ends within 64 characters.
        if (end >= 64 || (end == line.length && k < count - 1))
            return false;
        text_view field(line.chars + at, end - at);
        int quotes = 0;
        for (int i = 0; i < field.length; ++i)
            quotes += field.chars[i] == '"';
        // An empty field has no quotes and counts as bare. A quoted field holding a comma is cut
        // at that comma, leaves one quote in its piece, and so counts as neither kind.
        bare += quotes == 0;
        whole += quotes == 2 && field.length >= 2 && field.chars[0] == '"' &&
                 field.chars[field.length - 1] == '"';
        places[k] = {at, field.length};
        at = end + 1;
    }
    // Mixed lines are refused: AB,"C" has one bare and one whole field, and neither count reaches
    // 2. By now places has been written, so callers must not use it after a false; quoted is still
    // untouched.
    if (bare != count && whole != count)
        return false;
    quoted = whole == count;
    if (quoted)
        for (int k = 0; k < count; ++k)
            places[k] = {places[k].at + 1, places[k].length - 2};
    return true;
}

bool holds_name_plainly(const name_set& names, text_view name) {
    const names::set_state& s = names::state_of(names);
    // Names lie end to end, each behind a byte with its length, and at points to the first
    // character. For 2 A B 1 C it goes from 1 to 1 + 2 + 1 = 4, then to 6, past the text length of
    // 5.
    for (int at = 1; at <= s.text_length; at += s.text[at - 1] + 1)
        if (short_texts_equal_plainly(text_view(s.text + at, s.text[at - 1]), name))
            return true;
    return false;
}

// The kernels of short texts and the set of names, from the masks of the
// run's tier: sse2's serve the avx2 tier too.

index_pair first_two_indexes_32(const byte* p, byte c) {
    if (!fast_kernels)
        return first_two_indexes_32_plainly(p, c);
    return portable_tier() ? short_texts::first_two_indexes_32<portable::masks>(p, c)
                           : short_texts::first_two_indexes_32<sse2::masks>(p, c);
}

int leading_chars_16(text_view s, byte c) {
    if (!fast_kernels)
        return leading_chars_16_plainly(s, c);
    return portable_tier() ? short_texts::leading_chars_16<portable::masks>(s, c)
                           : short_texts::leading_chars_16<sse2::masks>(s, c);
}

int leading_digits_16(text_view s) {
    if (!fast_kernels)
        return leading_digits_16_plainly(s);
    return portable_tier() ? short_texts::leading_digits_16<portable::masks>(s)
                           : short_texts::leading_digits_16<sse2::masks>(s);
}

uint64_t digits_value(text_view s) {
    // No tier is asked because the fast version works on words of eight characters everywhere. It
    // splits a longer text into length - 8 characters and the last eight, so s may hold 16
    // characters at most.
    return fast_kernels ? digits_value_at_once(s) : digits_value_plainly(s);
}

bool letters_only(text_view s) {
    if (!fast_kernels)
        return letters_only_plainly(s);
    return portable_tier() ? short_texts::letters_only<portable::masks>(s)
                           : short_texts::letters_only<sse2::masks>(s);
}

bool short_texts_equal(text_view a, text_view b) {
    if (!fast_kernels)
        return short_texts_equal_plainly(a, b);
    return portable_tier() ? short_texts::short_texts_equal<portable::masks>(a, b)
                           : short_texts::short_texts_equal<sse2::masks>(a, b);
}

int short_texts_order(text_view a, text_view b) {
    if (!fast_kernels)
        return short_texts_order_plainly(a, b);
    return portable_tier() ? short_texts::short_texts_order<portable::masks>(a, b)
                           : short_texts::short_texts_order<sse2::masks>(a, b);
}

int fraction_in_64ths(text_view s) {
    // The fast version loads a word from s.chars even when s is empty or short, then masks off the
    // surplus, so those bytes must be readable.
    return fast_kernels ? fraction_in_64ths_at_once(s) : fraction_in_64ths_plainly(s);
}

bool find_first_field_16(text_view line, field_place& field, bool& quoted) {
    if (!fast_kernels)
        return find_first_field_16_plainly(line, field, quoted);
    return portable_tier() ? short_texts::find_first_field_16<portable::masks>(line, field, quoted)
                           : short_texts::find_first_field_16<sse2::masks>(line, field, quoted);
}

bool find_leading_fields(text_view line, int count, field_place* places, bool& quoted) {
    if (!fast_kernels)
        return find_leading_fields_plainly(line, count, places, quoted);
    return portable_tier()
               ? short_texts::find_leading_fields<portable::masks>(line, count, places, quoted)
               : short_texts::find_leading_fields<sse2::masks>(line, count, places, quoted);
}

bool holds_name(const name_set& names, text_view name) {
    if (!fast_kernels)
        return holds_name_plainly(names, name);
    return portable_tier() ? names::holds_name<portable::masks>(names, name)
                           : names::holds_name<sse2::masks>(names, name);
}

#if defined(TOOLKIT_X86_TIERS)

// Works in whole blocks of 64 bytes: n = 70 reads 128 bytes and fills two words of marks. The
// bytes past n must be readable, and they take part both in the marks and in the answer whether a
// byte 26 was seen. A plain build needs no test here, as its decided tier is portable.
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
    // The 32-byte search hands over to sse2 itself when there are fewer than 32 places: 40
    // characters and a needle of 10 leave 31.
    if (tier == kernel_tier::avx2)
        return avx2::find_text(needle, s, any_case);
    if (tier == kernel_tier::sse2)
        return sse2::find_text(needle, s, any_case);
    return portable::find_text(needle, s, any_case);
}

// Bit i stands for p[i], and 16 bytes are read regardless of where the text ends, so callers must
// ignore bits past it.
unsigned byte_bits_16(const byte* p, byte c) {
    return portable_tier() ? portable::byte_bits_16(p, c) : sse2::byte_bits_16(p, c);
}

bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second) {
    // The portable version marks a bad field with -1 and finds it by the sign of first | second.
    // It loads a full word per field and masks it to six bytes, so the two bytes after each field
    // must be readable.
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

// With no vector search to set up there is no short-text exception: the portable version scans
// place by place at every length.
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

// Every fast kernel against the plain rule it stands for, on generated
// inputs: the toolkit's byte kernels in each processor tier against naive
// versions, and each tool's fast way against its rule.  A kernel answers
// "not mine" for the forms it does not know; whenever it answers, it must
// answer as the rule does.  Each table of a kernel is met whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cutting.h"
#include "fields.h"
#include "harness.h"
#include "internal.h"
#include "names.h"
#include "picking.h"
#include "price.h"
#include "stocks.h"
#include "value.h"

using namespace winnower;
using namespace todecimal;
using namespace risefind;
using namespace gaintotal;
using namespace linecut;

namespace {

using generator = std::mt19937;

// A text with the room after it that the kernels may read (line_reach).
struct padded {
    // The text stands at the front and the fill byte behind it, line_reach + 64 times. A view
    // points into this vector, so a padded must outlive the views taken from it. The choice of
    // fill decides what a kernel meets when it reads past the text's end.
    std::vector<byte> bytes;
    int length;
    explicit padded(const std::string& s, byte fill = 'p')
        : bytes(s.size() + line_reach + 64, fill), length(static_cast<int>(s.size())) {
        std::memcpy(bytes.data(), s.data(), s.size());
    }
    text_view view() const { return text_view(bytes.data(), length); }
};

// Both ends can come up, and low must not be above high, so callers that pick a place in a text
// that may be empty check for that first. The tests seed their generators with fixed numbers,
// which repeats the same inputs from run to run; another standard library may spread the same seed
// differently.
int between(generator& g, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(g);
}

// The alphabet must hold at least one character unless length is zero, which gives an empty text.
// A character that stands twice in the alphabet comes up twice as often, as CR and LF do in the
// line end test.
std::string random_text(generator& g, int length, const std::string& alphabet) {
    std::string s;
    for (int i = 0; i < length; ++i)
        s += alphabet[static_cast<size_t>(between(g, 0, static_cast<int>(alphabet.size()) - 1))];
    return s;
}

// Within this namespace a bare show means this overload for views, which is why strings are passed
// to harness::show by its full name.
std::string show(text_view t) {
    return harness::show(std::string(reinterpret_cast<const char*>(t.chars), t.length));
}

// ---------------------------------------------------------------------------
// The byte kernels, tier by tier

// The kernels of each tier; a tier without a version of its own takes the
// narrower one.
struct tier_case {
    const char* name;
    kernel_tier tier;
    // Sets one bit for each byte that ends a line, in words of 64 bits, and returns whether a byte
    // 26 was among them.
    bool (*marks)(const byte*, int, uint64_t*);
    int (*search)(text_view needle, text_view s, bool any_case);
    // Takes a bare pointer because it looks at 32 bytes from p, however short the text is; the
    // caller must have that many to read.
    index_pair (*first_two)(const byte* p, byte c);
    int (*leading_chars)(text_view s, byte c);
    int (*leading_digits)(text_view s);
    bool (*letters)(text_view s);
    bool (*same_texts)(text_view a, text_view b);
    int (*texts_order)(text_view a, text_view b);
    // For this and leading_fields, false means the line is not the kernel's. The tests compare the
    // places and quoted only after a true, so nothing is asked of them otherwise.
    bool (*first_field)(text_view line, field_place& field, bool& quoted);
    bool (*leading_fields)(text_view line, int count, field_place* places, bool& quoted);
    bool (*holds)(const name_set& names, text_view name);
};
// The rows of the table are filled by position, so the names here must stay in the order of the
// fields from first_two to holds. A kernel added to tier_case needs its place here too, or the
// ones after it land in the wrong fields.
#define SHORT_TEXT_KERNELS(tier)                                                                  \
    short_texts::first_two_indexes_32<tier::masks>, short_texts::leading_chars_16<tier::masks>,   \
        short_texts::leading_digits_16<tier::masks>, short_texts::letters_only<tier::masks>,      \
        short_texts::short_texts_equal<tier::masks>, short_texts::short_texts_order<tier::masks>, \
        short_texts::find_first_field_16<tier::masks>,                                            \
        short_texts::find_leading_fields<tier::masks>, names::holds_name<tier::masks>
// A row may name functions the processor cannot run. Its tier must pass tier_available before one
// of its pointers is called.
const tier_case tiers[] = {
    {"portable", kernel_tier::portable, portable::mark_line_stops, portable::find_text,
     SHORT_TEXT_KERNELS(portable)},
#if defined(TOOLKIT_X86_TIERS)
    {"sse2", kernel_tier::sse2, sse2::mark_line_stops, sse2::find_text, SHORT_TEXT_KERNELS(sse2)},
    {"avx2", kernel_tier::avx2, avx2::mark_line_stops, avx2::find_text, SHORT_TEXT_KERNELS(sse2)},
#endif
};
#undef SHORT_TEXT_KERNELS

// The tiers this processor has; the others are said and passed over.
std::vector<const tier_case*> available_tiers() {
    // The pointers lead into the constant table above, which lives as long as the program, so a
    // test can ask once and keep the list for all its rounds.
    std::vector<const tier_case*> available;
    for (const auto& t : tiers) {
        if (tier_available(t.tier))
            available.push_back(&t);
        else
            std::printf("tier %s: not available on this processor, not tested\n", t.name);
    }
    return available;
}

TEST(ByteKernels, LineEndMarksOfEveryTier) {
    generator g(11);
    for (const auto& t : tiers) {
        if (!tier_available(t.tier)) {
            std::printf("tier %s: not available on this processor, not tested\n", t.name);
            continue;
        }
        for (int round = 0; round < 3000; ++round) {
            // Lengths from 0 to 700 take from no word of marks at all up to eleven, and most of
            // them end inside a word.
            int n = between(g, 0, 700);
            // The bytes past n, up to the next 64, are read: none of them ends a line.
            std::string text = random_text(g, n, std::string("ab\r\n\x1a\x0d\x8d\x0a\x9a", 9));
            padded p(text + std::string(64, 'x'));
            // One word more than the kernel should write. The filling of 0xDEADBEEF shows two
            // mistakes: a word that the kernel skips or only ORs into, and a write past the last
            // word.
            std::vector<uint64_t> marks((n + 63) / 64 + 1, 0xDEADBEEF), plain(marks.size(), 0);
            bool eof = false;
            for (int i = 0; i < (n + 63) / 64 * 64; ++i) {
                byte c = p.bytes[static_cast<size_t>(i)];
                // Byte i belongs to bit i % 64 of word i / 64: a CR at place 70 sets bit 6 of word
                // 1. The loop runs to the end of the last block of 64, as the kernel does, and the
                // 'x' bytes there add no mark.
                plain[static_cast<size_t>(i / 64)] |=
                    static_cast<uint64_t>(c == 13 || c == 10 || c == 26) << (i % 64);
                eof = eof || c == 26;
            }
            plain.back() = 0xDEADBEEF;  // the word after the last is not touched
            bool said = t.marks(p.bytes.data(), n, marks.data());
            ASSERT_EQ(marks, plain) << t.name << " " << show(p.view());
            ASSERT_EQ(said, eof) << t.name << " " << show(p.view());
        }
    }
}

TEST(ByteKernels, TextSearchOfEveryTierAsPlaceByPlace) {
    generator g(12);
    for (const auto& t : tiers) {
        if (!tier_available(t.tier)) {
            std::printf("tier %s: not available on this processor, not tested\n", t.name);
            continue;
        }
        for (int round = 0; round < 20000; ++round) {
            // Few letters, so that needles are found; quotes, as in the
            // quoted names that pick the filter bytes another way.
            const std::string alphabet = round % 2 ? "aAbBzZ\"" : "abcyzABCYZ\"\xe1\xc1@`[{";
            // In the second alphabet @ and `, [ and {, and the bytes c1 and e1 differ by 0x20,
            // just as A and a do. A kernel that folds case by that bit alone would take some of
            // them for equal where the plain rule does not.
            std::string s = random_text(g, between(g, 0, 300), alphabet);
            std::string needle = random_text(g, between(g, 1, 40), alphabet);
            // Long needles hardly ever turn up by chance, so every third round writes the needle
            // into the text at a random place, both ends included. The condition keeps the needle
            // from reaching past the text.
            if (round % 3 == 0 && s.size() >= needle.size() && !s.empty())
                s.replace(static_cast<size_t>(between(g, 0, static_cast<int>(s.size() - needle.size()))),
                          needle.size(), needle);
            padded ps(s), pn(needle);
            // The same pair is searched both ways, since a planted needle must be found by the
            // exact search while the other may find an earlier place that differs in case.
            for (bool any_case : {false, true}) {
                int want = find_text_plainly(pn.view(), ps.view(), any_case);
                int got = t.search(pn.view(), ps.view(), any_case);
                ASSERT_EQ(got, want) << t.name << (any_case ? " any case " : " exact ")
                                     << show(pn.view()) << " in " << show(ps.view());
            }
        }
    }
}

TEST(ByteKernels, SixteenByteMasksOfEveryTier) {
    generator g(13);
    for (int round = 0; round < 20000; ++round) {
        byte p[16];
        for (byte& b : p)
            b = static_cast<byte>(round % 4 == 0 ? between(g, 0, 255) : "09/:, \"\xb0"[between(g, 0, 7)]);
        byte c = static_cast<byte>(between(g, 0, 255));
        // A random byte is seldom among the sixteen, so every second round takes one that is there
        // and the mask has at least one bit set.
        if (round % 2)
            c = p[between(g, 0, 15)];
        unsigned bytes = 0, digits = 0;
        for (int i = 0; i < 16; ++i) {
            // Bit i stands for byte i, the first byte lowest: a match at places 0 and 3 gives 1 +
            // 8 = 9.
            bytes |= static_cast<unsigned>(p[i] == c) << i;
            digits |= static_cast<unsigned>(p[i] >= '0' && p[i] <= '9') << i;
        }
        ASSERT_EQ(portable::byte_bits_16(p, c), bytes);
        ASSERT_EQ(portable::digit_bits_16(p), digits);
#if defined(TOOLKIT_X86_TIERS)
        ASSERT_EQ(sse2::byte_bits_16(p, c), bytes);
        ASSERT_EQ(sse2::digit_bits_16(p), digits);
#endif
        // The extra byte leaves room for the copy to start one further on in odd rounds, so that
        // two neighbouring addresses are tried for both source and target. The 64 source bytes
        // count upward modulo 256 and all differ, so a byte put in the wrong place shows.
        byte copy[64 + 1] = {}, from[64 + 1];
        for (int i = 0; i < 65; ++i)
            from[i] = static_cast<byte>(round + i);
        copy_64_bytes(copy + round % 2, from + round % 2);
        ASSERT_EQ(std::memcmp(copy + round % 2, from + round % 2, 64), 0);
    }
}

TEST(ByteKernels, PaddedNumbersOfEveryTierAsParseIntReadsThem) {
    generator g(14);
    for (int round = 0; round < 50000; ++round) {
        auto field = [&] {
            // The usual form is up to six digits set to the right in six columns, as \"   123\".
            // No digits at all gives six blanks.
            std::string digits = random_text(g, between(g, 0, 6), "0123456789");
            std::string f = std::string(6 - digits.size(), ' ') + digits;
            // One field in four gets a strange character. Three of four times it comes from the
            // short list, whose index 8 is the zero byte that ends the literal; / and : are the
            // neighbours of the digits, and b0 is the digit 0 with its high bit set.
            if (between(g, 0, 3) == 0)  // anything at all in one place
                f[static_cast<size_t>(between(g, 0, 5))] =
                    static_cast<char>(between(g, 0, 3) ? " 0/:+-\t\xb0"[between(g, 0, 8)] : between(g, 0, 255));
            return f;
        };
        // The two fields lie at fixed places: two bytes of x, six of the first field from 2 to 7,
        // five between them, and the second from 13. The pointers below depend on these widths.
        padded p("xx" + field() + "yyyxx" + field());
        const byte* a = p.bytes.data() + 2;
        const byte* b = p.bytes.data() + 13;
        int32_t want_first = 0, want_second = 0;
        // The plain rule decides whether the pair is taken as a whole. When it refuses, the
        // numbers are left out of the comparison, so a kernel may leave anything in them.
        bool want = padded_numbers_plainly(a, b, want_first, want_second);
        int32_t first = -1, second = -1;
        ASSERT_EQ(portable::padded_numbers(a, b, first, second), want) << show(p.view());
        if (want) {
            ASSERT_EQ(first, want_first) << show(p.view());
            ASSERT_EQ(second, want_second) << show(p.view());
        }
#if defined(TOOLKIT_X86_TIERS)
        ASSERT_EQ(sse2::padded_numbers(a, b, first, second), want) << show(p.view());
        if (want) {
            ASSERT_EQ(first, want_first) << show(p.view());
            ASSERT_EQ(second, want_second) << show(p.view());
        }
#endif
    }
}

// ---------------------------------------------------------------------------
// The kernels of short texts, tier by tier

// A text of the characters the kernels tell apart and those about their
// edges, and a byte at random now and then.
std::string edgy_text(generator& g, int length) {
    static const std::string edges =
        std::string("09/:, \"\x1f@AZ[`az{", 15) + "\x7f\x80\xc1\xe1\xff";
    std::string s;
    for (int i = 0; i < length; ++i)
        s += between(g, 0, 9) == 0
                 ? static_cast<char>(between(g, 0, 255))
                 : edges[static_cast<size_t>(between(g, 0, static_cast<int>(edges.size()) - 1))];
    return s;
}

// Runs of one kind with a stop of another, at every place about 16.
std::string run_text(generator& g, const std::string& kind, int length) {
    std::string s = random_text(g, length, kind);
    // Half of the texts get one character from a fixed set at a random place, which ends the run
    // there. For a run of digits the 9 in the set changes nothing, so such a text remains a full
    // run.
    if (length > 0 && between(g, 0, 1) == 0)
        s[static_cast<size_t>(between(g, 0, length - 1))] = "x \"/9,"[between(g, 0, 5)];
    return s;
}

TEST(ShortTextKernels, EveryTierAsThePlainRules) {
    generator g(15);
    for (const tier_case* t : available_tiers()) {
        for (int round = 0; round < 40000; ++round) {
            // Every third length is held between 14 and 18, close about the 16 bytes a kernel
            // takes at once, where a mask cut one bit too short or too long shows.
            int length = round % 3 == 0 ? between(g, 14, 18) : between(g, 0, 24);
            std::string text = round % 2 ? edgy_text(g, length)
                                         : run_text(g, round % 4 ? "0123456789" : " ", length);
            // This replaces the text made above, for letters_only would hardly meet a text of
            // letters otherwise. run_text still breaks half of them with a stop.
            if (round % 5 == 0)
                text = run_text(g, "abcxyzABCXYZ", length);
            // What stands past the text's end must not count.
            padded p(text, static_cast<byte>(between(g, 0, 255)));
            text_view s = p.view();
            ASSERT_EQ(t->leading_chars(s, ' '), leading_chars_16_plainly(s, ' '))
                << t->name << show(s);
            ASSERT_EQ(t->leading_chars(s, '0'), leading_chars_16_plainly(s, '0'))
                << t->name << show(s);
            ASSERT_EQ(t->leading_digits(s), leading_digits_16_plainly(s)) << t->name << show(s);
            // The 32 characters from the text's start, whatever stands there.
            for (byte c : {',', '"', ' '}) {
                // The window runs past the end of the text, which has 24 characters at most, into
                // the fill. The fill is a random byte, so it can be c itself, and both sides must
                // then count it.
                index_pair fast = t->first_two(s.chars, c),
                           plain = first_two_indexes_32_plainly(s.chars, c);
                ASSERT_EQ(fast.first, plain.first) << t->name << show(s);
                ASSERT_EQ(fast.second, plain.second) << t->name << show(s);
            }
            ASSERT_EQ(t->letters(s), letters_only_plainly(s)) << t->name << show(s);
            // The same text with other bytes after it, one that differs in
            // a place, and one of another length.
            std::string other = text;
            // One in three turns a single bit, the smallest difference there can be, in a text of
            // the same length. Of the rest, a third get a new length from 0 to 20, either cut
            // short or lengthened with their own first character. What remains is equal and must
            // compare so despite the other fill.
            if (between(g, 0, 2) == 0 && !other.empty())
                other[static_cast<size_t>(between(g, 0, length - 1))] ^=
                    static_cast<char>(1 << between(g, 0, 7));
            else if (between(g, 0, 2) == 0)
                other.resize(static_cast<size_t>(between(g, 0, 20)), text.empty() ? 'x' : text[0]);
            padded q(other, static_cast<byte>(between(g, 0, 255)));
            ASSERT_EQ(t->same_texts(s, q.view()), short_texts_equal_plainly(s, q.view()))
                << t->name << show(s) << " against " << show(q.view());
            ASSERT_EQ(t->texts_order(s, q.view()), short_texts_order_plainly(s, q.view()))
                << t->name << show(s) << " against " << show(q.view());
            // The order is asked both ways, since a kernel that finds the first difference rightly
            // may still take the sign from the wrong side.
            ASSERT_EQ(t->texts_order(q.view(), s), short_texts_order_plainly(q.view(), s))
                << t->name << show(q.view()) << " against " << show(s);
        }
    }
}

// A line of fields: bare, quoted or of another kind, of any length.
std::string random_fields(generator& g) {
    int count = between(g, 0, 8);
    // Whole lines of one kind are made on purpose; with each field drawn on its own, long lines
    // that are all bare or all quoted would be rare.
    int quoting = between(g, 0, 2);  // all bare, all quoted, either
    std::string line;
    for (int k = 0; k < count; ++k) {
        // Only the first field reaches 17 characters, or 19 with its quotes, since
        // find_first_field_16 looks at that one and has to meet fields on both sides of 16.
        std::string field = random_text(g, between(g, 0, k == 0 ? 17 : 12), "AB12 /.");
        bool quote = quoting == 1 || (quoting == 2 && between(g, 0, 1) == 0);
        if (quote)
            field = "\"" + field + "\"";
        // The place runs from 0 to the field's size, so the quote can also land before the first
        // or after the last character, and an empty bare field becomes a lone quote.
        if (between(g, 0, 15) == 0)  // a quote inside, or one alone
            field.insert(static_cast<size_t>(between(g, 0, static_cast<int>(field.size()))), "\"");
        line += (k > 0 ? "," : "") + field;
    }
    // A long tail of commas and quotes puts more field ends, and quotes in odd places, behind the
    // regular fields.
    if (between(g, 0, 3) == 0)
        line += "," + random_text(g, between(g, 0, 70), "x,\" 9");
    return line;
}

TEST(ShortTextKernels, LeadingFieldsOfEveryTierAsThePlainRule) {
    generator g(16);
    for (const tier_case* t : available_tiers()) {
        for (int round = 0; round < 40000; ++round) {
            padded p(random_fields(g),
                     round % 2 ? ',' : '"');  // past the end: what would part fields
            text_view line = p.view();
            // A count of 64 is the most the two arrays below hold, so count must not go above it.
            // Such a round asks for more fields than the usual line has; the others ask for 1 to
            // 7.
            int count = round % 50 == 0 ? 64 : between(g, 1, 7);
            field_place fast[64], plain[64];
            bool fast_quoted = false, plain_quoted = false;
            bool found = find_leading_fields_plainly(line, count, plain, plain_quoted);
            ASSERT_EQ(t->leading_fields(line, count, fast, fast_quoted), found)
                << t->name << " " << count << " fields of " << show(line);
            // The places are compared only for a line that both took. After a refusal they may be
            // partly filled or not set at all.
            for (int k = 0; found && k < count; ++k) {
                ASSERT_EQ(fast[k].at, plain[k].at)
                    << t->name << " field " << k << " of " << show(line);
                ASSERT_EQ(fast[k].length, plain[k].length)
                    << t->name << " field " << k << " of " << show(line);
            }
            ASSERT_TRUE(!found || fast_quoted == plain_quoted) << t->name << show(line);
            // A second kernel is tried on the same line. The quoted flags are used again, which
            // does no harm because they are compared only after both sides said true and have set
            // them.
            field_place first{-1, -1}, first_plain{-1, -1};
            found = find_first_field_16_plainly(line, first_plain, plain_quoted);
            ASSERT_EQ(t->first_field(line, first, fast_quoted), found) << t->name << show(line);
            if (found) {
                ASSERT_EQ(first.at, first_plain.at) << t->name << show(line);
                ASSERT_EQ(first.length, first_plain.length) << t->name << show(line);
                ASSERT_EQ(fast_quoted, plain_quoted) << t->name << show(line);
            }
        }
    }
}

TEST(ShortTextKernels, NameSetOfEveryTierHoldsWhatWasAdded) {
    generator g(17);
    static name_set names;  // large: not on the stack
    const auto available = available_tiers();
    for (int round = 0; round < 40; ++round) {
        // Few names, a few thousand (the set grows), or more than its room.
        int count = round % 10 == 9 ? 20000
                    : round % 2     ? between(g, 1000, 4000)
                                    : between(g, 0, 30);
        std::vector<std::string> added;
        std::vector<bool> taken;
        // The set is static and keeps the names of the round before, so it must be emptied before
        // the test's own count of room starts again at 0.
        clear_names(names);
        int room = 0;
        for (int i = 0; i < count; ++i) {
            // One name in ten may have up to 300 characters, which brings in names past the 255
            // that the set takes. Another one in ten repeats an earlier name, to show that a
            // second adding costs no room.
            int length = between(g, 0, 9) == 0 ? between(g, 0, 300) : between(g, 0, 18);
            std::string name = i > 0 && between(g, 0, 9) == 0
                                   ? added[static_cast<size_t>(between(g, 0, i - 1))]
                                   : random_text(g, length, "ABCIMT\"1 ");
            padded p(name);
            // A name takes its length and one more from the room, so \"IBM\" costs 4 and the empty
            // name 1. After a long name is refused for want of room, a shorter one can still fit.
            bool fits =
                name.size() <= 255 && room + 1 + static_cast<int>(name.size()) <= name_set_room;
            // The first place a name was added speaks for the later ones too. Room is only ever
            // used up within a round, so a name once refused for its length or for room is refused
            // again.
            bool held = std::find(added.begin(), added.end(), name) != added.end() &&
                        taken[static_cast<size_t>(std::find(added.begin(), added.end(), name) -
                                                  added.begin())];
            // A name already held is accepted even when the set has no room left, since nothing
            // has to be stored.
            ASSERT_EQ(add_name(names, p.view()), fits || held) << show(p.view());
            if (fits && !held)
                room += 1 + static_cast<int>(name.size());
            added.push_back(name);
            taken.push_back(fits || held);
        }
        // Every name added, and names near them, in every tier.
        for (int n = 0; n < 2000; ++n) {
            // Two keys in three are names that were offered, the refused ones among them, which
            // must not be found. The rest are random and mostly absent.
            std::string key =
                added.empty() || between(g, 0, 2) == 0
                    ? random_text(g, between(g, 0, 18), "ABCIMT\"1 ")
                    : added[static_cast<size_t>(between(g, 0, static_cast<int>(added.size()) - 1))];
            // Without its last character a key is the beginning of a held name, and a lookup that
            // compares too few bytes or leaves out the length would find it.
            if (between(g, 0, 4) == 0 && !key.empty())
                key.pop_back();
            padded p(key, static_cast<byte>(between(g, 0, 255)));
            // The answer comes from the test's own lists, not from the set, so the plain lookup is
            // checked as well as the fast ones.
            bool want = false;
            for (size_t i = 0; i < added.size(); ++i)
                want = want || (taken[i] && added[i] == key);
            ASSERT_EQ(holds_name_plainly(names, p.view()), want) << show(p.view());
            for (const tier_case* t : available)
                ASSERT_EQ(t->holds(names, p.view()), want) << t->name << " " << show(p.view());
        }
    }
}

// digits_value and fraction_in_64ths have one version for every tier.
TEST(ShortTextKernels, DigitsAndFractionsAsThePlainRules) {
    generator g(18);
    for (int round = 0; round < 20000; ++round) {
        int length = between(g, 0, 16);
        // First some blanks, perhaps none, then digits up to the length: length 5 with 3 blanks
        // gives \"   42\". All blanks and the empty text come up too.
        std::string text = std::string(static_cast<size_t>(between(g, 0, length)), ' ');
        text += random_text(g, length - static_cast<int>(text.size()), "0123456789");
        padded p(text, static_cast<byte>(between(g, 0, 255)));
        ASSERT_EQ(digits_value_at_once(p.view()), digits_value_plainly(p.view())) << show(p.view());
    }
    // Every fraction of two digits over two, and its neighbours: leading
    // zeros, blanks, a character more or less.
    auto check = [](const std::string& text, int length) {
        // The length is given apart from the text, so a check can leave off the last character or
        // take in one of the fill. With length 4, \"3/8\" is seen as \"3/8/\".
        padded p(text, '/');
        text_view s(p.bytes.data(), length);
        ASSERT_EQ(fraction_in_64ths_at_once(s), fraction_in_64ths_plainly(s)) << show(s);
    };
    for (int numerator = 0; numerator < 130; ++numerator)
        for (int denominator = 0; denominator < 130; ++denominator) {
            // Running both numbers past 99 takes in fractions with three digits on either side,
            // and the zeros give denominators of 0, on which the two versions must also agree.
            std::string fraction = std::to_string(numerator) + "/" + std::to_string(denominator);
            for (const std::string& text :
                 {fraction, "0" + fraction, fraction + " ", " " + fraction,
                  std::to_string(numerator) + "/0" + std::to_string(denominator)})
                for (int cut = -1; cut <= 1; ++cut)
                    check(text, static_cast<int>(text.size()) + cut);
        }
    for (int round = 0; round < 20000; ++round) {
        std::string text = random_text(g, between(g, 0, 9), "0123468/ x");
        check(text, static_cast<int>(text.size()));
    }
    // A length below zero is a case of its own: the fast version must answer as the plain one does
    // and not take it for a large number.
    check("3/8", -1);
    // The meaning itself, on texts with room after them.
    auto in_64ths = [](const char* text) { return fraction_in_64ths(padded(text).view()); };
    // Three eighths are 24 of 64 parts. A whole such as 2/2 gives -1 and not 64. The padded made
    // in the lambda lives until its return expression is done, long enough for the call that reads
    // the view.
    EXPECT_EQ(in_64ths("3/8"), 24);
    EXPECT_EQ(in_64ths("63/64"), 63);
    EXPECT_EQ(in_64ths("0/1"), 0);
    EXPECT_EQ(in_64ths("2/2"), -1);
}

// ---------------------------------------------------------------------------
// winnower: whether a line is picked

TEST(ToolKernels, WinnowerLookupAnswersAsTheRule) {
    generator g(21);
    const std::string name_chars = "ABCIMTGE1.-";
    static control_table table;  // large: not on the stack
    static name_set names;
    int answered = 0, total = 0;
    for (int round = 0; round < 300; ++round) {
        table.count = between(g, 0, 6);
        std::vector<std::string> listed;
        for (int e = 0; e < table.count; ++e) {
            // An entry is a row of names parted by single quotes, so ABC and IBM give \"ABC\"IBM\"
            // in one text. A count of 0 leaves a lone quote, and a name may itself be empty.
            std::string entry = "\"";
            int count = between(g, 0, 12);
            for (int i = 0; i < count; ++i) {
                std::string name = random_text(g, between(g, 0, 10), name_chars);
                listed.push_back(name);
                entry += name + "\"";
            }
            // The names of a replaced entry stay in listed, though the table may no longer hold
            // them. That is harmless, because the plain rule is asked about the table itself.
            if (between(g, 0, 9) == 0)  // a line of another kind
                entry = random_text(g, between(g, 0, 30), name_chars + "\" ");
            text_assign(table.entries[e], text_view(reinterpret_cast<const byte*>(entry.data()),
                                                    static_cast<int>(entry.size())));
        }
        // The index is built from the finished table and has to be made anew each round, or it
        // would answer for the names of the table before.
        index_names(names, table);
        for (int n = 0; n < 300; ++n) {
            std::string key = listed.empty() || between(g, 0, 2) == 0
                                  ? random_text(g, between(g, 0, 12), name_chars)
                                  : listed[static_cast<size_t>(between(g, 0, static_cast<int>(listed.size()) - 1))];
            // Cases 0 to 2 make a quoted key, one with a quote only in front, and one with a blank
            // inside; the other half of the draws leave the key bare.
            switch (between(g, 0, 5)) {
                case 0:
                    key = "\"" + key + "\"";
                    break;
                case 1:
                    key = "\"" + key;  // one quote only
                    break;
                case 2:
                    key = key + " x";  // a blank in the key
                    break;
                default:
                    break;
            }
            std::string line = between(g, 0, 9) == 0 ? key + " 12 3/8" : key + ",\"12/21/26\",\"1\"";
            padded p(line);
            // A negative answer hands the line back to the plain rule, 1 means picked, and 0 is a
            // firm no that must be as right as a yes.
            int fast = picked_by_name(names, p.view());
            bool plain = is_picked_plainly(p.view(), table);
            ++total;
            if (fast < 0)
                continue;
            ++answered;
            ASSERT_EQ(fast == 1, plain) << show(p.view()) << " against " << table.count << " lines";
        }
    }
    // The usual key is the kernel's: most lines are answered by it.
    EXPECT_GT(answered, total / 2);
}

// ---------------------------------------------------------------------------
// todecimal: what a line of a quote listing gives

std::string plain_texts(text_view line) {
    byte progress[text_room], listing[text_room];
    // The plain way in two steps: convert_line finds the name's length, the value and whether the
    // line is listed at all, and the put functions write the texts from these. A line that is not
    // listed leaves nothing after the bar.
    conversion c = convert_line(line);
    std::string out(reinterpret_cast<const char*>(progress),
                    static_cast<size_t>(put_progress_text(line, c.name_length, progress)));
    out += "|";
    if (c.listed)
        out.append(reinterpret_cast<const char*>(listing),
                   static_cast<size_t>(put_listing_line(line, c.name_length, c.value, listing)));
    return out;
}

// "" when the kernel does not take the line.
std::string fast_texts(text_view line) {
    byte progress[text_room], listing[text_room];
    int progress_length = 0, listing_length = 0;
    // An empty string can stand for a refusal because a line that was taken gives at least the
    // bar.
    if (!convert_usual_line(line, progress, progress_length, listing, listing_length))
        return "";
    return std::string(reinterpret_cast<const char*>(progress), static_cast<size_t>(progress_length)) +
           "|" + std::string(reinterpret_cast<const char*>(listing), static_cast<size_t>(listing_length));
}

std::string quoted_line(const std::string& name, const std::string& price, const std::string& tail) {
    return "\"" + name + "\",\"12/21/26\",\"" + price + "\"" + tail;
}

TEST(ToolKernels, TodecimalUsualLineAsTheRule) {
    generator g(31);
    int answered = 0, total = 0;
    // ASSERT_EQ leaves only this lambda when it fails, so the loops go on and one wrong table
    // entry does not hide the next. The fill is random, to show that the texts do not depend on
    // what follows the line.
    auto check = [&](const std::string& line) {
        padded p(line, static_cast<byte>(between(g, 0, 255)));
        std::string fast = fast_texts(p.view());
        ++total;
        if (fast.empty())
            return;
        ++answered;
        ASSERT_EQ(fast, plain_texts(p.view())) << harness::show(line);
    };
    // Every fraction of the kernel's table, and its neighbours, with every
    // length of dollars: a wrong entry shows here.
    for (int denominator = 0; denominator <= 130; ++denominator)
        for (int numerator = 0; numerator <= denominator + 1; ++numerator)
            for (const char* dollars : {"", "1", "12", "0", "305", "999999", "1234567"}) {
                // For a denominator of 64 the numerators run from 0 to 65, past a whole, so
                // improper fractions are met too. With no dollars the price is the bare fraction,
                // \"3/8\"; with 12 it is \"12 3/8\".
                std::string fraction = std::to_string(numerator) + "/" + std::to_string(denominator);
                std::string price = std::string(dollars) + (dollars[0] ? " " : "") + fraction;
                check(quoted_line("IBM", price, ",\"+3/8\",\"810\""));
                check(quoted_line("IBM", std::string(dollars), ",\"0\",\"1\""));
            }
    // Every other form the price and the line can take.
    const std::string digits = "0123456789";
    for (int round = 0; round < 40000; ++round) {
        std::string name = random_text(g, between(g, 0, 22), "ABCXYZ");
        std::string price;
        // Four of ten prices take an unusual form: digits alone, a fraction with parts that may be
        // empty, a decimal point, or any mixture. The other six have dollars from 1 to 480 and a
        // denominator that is a power of two from 1 to 128, though the numerator may be the
        // larger.
        switch (between(g, 0, 9)) {
            case 0:
                price = random_text(g, between(g, 0, 8), digits);
                break;
            case 1:
                price = random_text(g, between(g, 0, 7), digits) + " " +
                        random_text(g, between(g, 0, 3), digits) + "/" +
                        random_text(g, between(g, 0, 3), digits);
                break;
            case 2:
                price = random_text(g, between(g, 0, 4), digits) + "." +
                        random_text(g, between(g, 0, 3), digits);
                break;
            case 3:
                price = random_text(g, between(g, 0, 12), digits + " /.-+$x");
                break;
            default:
                price = std::to_string(between(g, 1, 480)) + " " +
                        std::to_string(between(g, 1, 63)) + "/" +
                        std::to_string(1 << between(g, 0, 7));
                break;
        }
        std::string tail = between(g, 0, 3) == 0 ? random_text(g, between(g, 0, 120), ",\"0123 ")
                                                  : ",\"+1/8\",\"" + random_text(g, 3, digits) + "\"";
        std::string line = quoted_line(name, price, tail);
        // Taking out one character can join two fields, unbalance the quotes or just shorten a
        // number. The line has quotes and commas of its own, so there is something to take out
        // even with an empty name and price.
        if (between(g, 0, 9) == 0)  // a broken line of the listing
            line.erase(static_cast<size_t>(between(g, 0, static_cast<int>(line.size()) - 1)), 1);
        check(line);
    }
    // Every common price of the table, at least, is the kernel's.
    EXPECT_GT(answered, 20000) << total;
}

// ---------------------------------------------------------------------------
// risefind: the value of a line

TEST(ToolKernels, RisefindUsualValueAsTheRule) {
    generator g(41);
    int answered = 0, total = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string line = "\"" + random_text(g, between(g, 0, 20), "ABC") + "\"";
        // The line is cut or filled with blanks to a length from 0 to 40, so the quoted name may
        // lose its end and some lines stop before the value's place.
        line.resize(static_cast<size_t>(between(g, 0, 40)), ' ');
        std::string value = random_text(g, between(g, 0, 3), " ") +
                            random_text(g, between(g, 0, 10), round % 5 ? "0123456789" : "01 -+$xA");
        // The value begins at index 31. Lines shorter than that have none and remain as they are;
        // one of just 31 characters gets it right at its end.
        if (line.size() >= 31)
            line = line.substr(0, 31) + value;
        padded p(line, static_cast<byte>(between(g, 0, 255)));
        int32_t fast = usual_line_value(p.view());
        ++total;
        if (fast < 0)
            continue;
        ++answered;
        // Lines answered with a negative number are left to line_value; for the rest the fast
        // value must be the very number it gives.
        ASSERT_EQ(fast, line_value(p.view())) << harness::show(line);
    }
    EXPECT_GT(answered, total / 10);
}

// ---------------------------------------------------------------------------
// gaintotal: the two value fields of a line

TEST(ToolKernels, GaintotalUsualFieldsAsTheRule) {
    generator g(51);
    int answered = 0, total = 0;
    for (int round = 0; round < 100000; ++round) {
        auto field = [&] {
            // Four of six fields are digits set to the right in six columns. One in six holds any
            // characters, and one in six is digits without blanks, often too short, which moves
            // what follows to the left.
            switch (between(g, 0, 5)) {
                case 0:
                    return random_text(g, 6, "0123456789 -+$\tA");
                case 1:
                    return random_text(g, between(g, 0, 6), "0123456789");
                default: {
                    std::string digits = random_text(g, between(g, 0, 6), "0123456789");
                    return std::string(6 - digits.size(), ' ') + digits;
                }
            }
        };
        // With a first field of six characters, the fields begin at index 27 and at 27 + 6 + 5 =
        // 38.
        std::string line = random_text(g, 27, "STOCK 0123/") + field() + random_text(g, 5, " x") +
                           field() + random_text(g, between(g, 0, 3), " 9");
        // One line in ten gets a random length up to 50, so that it can end before, within or
        // after either field.
        line.resize(static_cast<size_t>(between(g, 0, 9) == 0 ? between(g, 0, 50) : line.size()),
                    ' ');
        padded p(line, static_cast<byte>(between(g, 0, 255)));
        int32_t first = 0, second = 0;
        ++total;
        if (!usual_fields(p.view(), first, second))
            continue;
        ++answered;
        ASSERT_EQ(first, field_value(p.view(), first_column)) << harness::show(line);
        ASSERT_EQ(second, field_value(p.view(), second_column)) << harness::show(line);
    }
    EXPECT_GT(answered, total / 4);
}

// ---------------------------------------------------------------------------
// linecut: the lines ahead up to the next that holds the text

// The file linecut's loop writes of content, with or without its fast way.
std::string cut(const harness::scratch& dir, const std::string& content, const std::string& search,
                bool fast) {
    // The two files are static and serve all calls in turn, so each call opens them and closes
    // them again before it returns.
    static line_file input, output;
    dir.put("in", content);
    open_read(input, text_view(reinterpret_cast<const byte*>(dir.at("in").data()),
                               static_cast<int>(dir.at("in").size())));
    open_write(output, text_view(reinterpret_cast<const byte*>(dir.at("out").data()),
                                 static_cast<int>(dir.at("out").size())));
    text_view needle(reinterpret_cast<const byte*>(search.data()), static_cast<int>(search.size()));
    cut_lines(input, output, needle, fast, place{0, 0});
    close_file(input);
    close_file(output);
    // The helper returns a string, so it can use EXPECT but not ASSERT, which needs a void
    // function. The output is read back after its file is closed.
    EXPECT_EQ(io_result(), 0);
    return dir.get("out");
}

TEST(ToolKernels, LinecutRunsOfLinesAsLineByLine) {
    char* argv[] = {const_cast<char*>("test"), nullptr};
    // The linecut functions are called here without a main of their own, so the run is started
    // once before the first file is opened.
    start_run(1, argv);
    generator g(61);
    harness::scratch dir;
    const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n", "\x1a"};
    for (int round = 0; round < 400; ++round) {
        // The text searched for may be empty and has at most four characters, from letters the
        // lines share, so matches are frequent and the runs between them vary in length.
        std::string search = random_text(g, between(g, 0, 4), "ibIBm #");
        std::string content;
        // Most rounds have up to 60 lines, while every twentieth may have 40000, enough to carry
        // runs across whatever blocks the file is read in.
        int lines = between(g, 0, round % 20 == 0 ? 40000 : 60);
        for (int i = 0; i < lines; ++i) {
            content += random_text(g, between(g, 0, round % 7 == 0 ? 300 : 40), "aibmIBM x#");
            // Nearly all lines end in CR LF. The rest draw from the whole list, with lone and
            // doubled CR, LF before CR and the byte 26, where the fast way must stop or go on just
            // as the loop by lines does.
            content += ends[between(g, 0, 100) < 95 ? 0 : between(g, 0, 5)];
        }
        // Each call writes the input anew and returns its own copy of the output, so it does not
        // matter which of the two the compiler runs first.
        ASSERT_EQ(cut(dir, content, search, true), cut(dir, content, search, false))
            << harness::show(search) << " in " << content.size() << " bytes";
    }
}

// revalue: the held stock of each symbol of a run over prices, found at the
// cursor as in the table: in a listing's order day after day, in runs of
// one symbol and at random, symbols past 16 characters among them; the
// stocks in their symbols' order, each one's new index told.
TEST(ToolKernels, RevalueHeldStocksFoundAtTheCursorAsInTheTable) {
    auto view = [](const std::string& s) {
        // The view borrows the string's own bytes, without the room that padded adds, so the
        // string must outlive it and stay unchanged.
        return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
    };
    generator g(71);
    const std::string symbol_chars = "ABZab.1\xc3";
    int found = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> symbols;
        for (int i = between(g, 0, 300); i > 0; --i)
            symbols.push_back(random_text(g, between(g, 1, i % 10 == 0 ? 32 : 5), symbol_chars));
        // Sorted and without doubles, so that each symbol is entered once at most and the list can
        // serve below as a listing in order.
        std::sort(symbols.begin(), symbols.end());
        symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
        // Two of three held, entered in another order than the symbols'.
        std::vector<std::string> held;
        for (const std::string& symbol : symbols)
            if (between(g, 0, 2) != 0)
                held.push_back(symbol);
        std::shuffle(held.begin(), held.end(), g);
        revalue::stock_table table;
        for (const std::string& symbol : held)
            revalue::enter_stock(table, view(symbol));
        // index_of[i] is the place after sorting of the stock entered as number i. If B was
        // entered first and A second, it holds 1 and 0.
        std::vector<int> index_of = revalue::order_stocks(table);
        for (size_t i = 0; i < held.size(); ++i)
            ASSERT_EQ(show(table.stocks[static_cast<size_t>(index_of[i])].symbol),
                      show(view(held[i])));
        // Each symbol must come strictly before the next, which rules out doubles as well as a
        // wrong order.
        for (size_t i = 1; i < table.stocks.size(); ++i)
            ASSERT_LT(short_texts_order_plainly(table.stocks[i - 1].symbol, table.stocks[i].symbol),
                      0);
        // Days of the listing, then runs of one symbol, and symbols at random.
        std::vector<std::string> run;
        // A day goes through all symbols, not just the held ones, so the cursor has to pass over
        // about a third that the table lacks. Where one day ends and the next begins, it has to go
        // back from the last symbol to the first.
        for (int day = between(g, 1, 3); day > 0; --day)
            run.insert(run.end(), symbols.begin(), symbols.end());
        for (int i = 0; i < 200 && !symbols.empty(); ++i) {
            int pick = between(g, 0, static_cast<int>(symbols.size()) - 1);
            run.insert(run.end(), static_cast<size_t>(between(g, 1, 3)),
                       symbols[static_cast<size_t>(pick)]);
            // A random symbol is mostly in neither list, and can fall before the first stock,
            // between two or after the last.
            if (between(g, 0, 3) == 0)
                run.push_back(random_text(g, between(g, 1, 18), symbol_chars));
        }
        // One cursor serves the whole run and carries its place from symbol to symbol. It starts
        // fresh with each table, since a place in one table means nothing in the next.
        revalue::stock_cursor cursor;
        for (const std::string& symbol : run) {
            int at_cursor = revalue::next_stock(table, cursor, view(symbol));
            ASSERT_EQ(at_cursor, revalue::find_stock(table, view(symbol))) << harness::show(symbol);
            found += at_cursor >= 0;
        }
    }
    // Symbols that are not held give a negative index on both sides, so without this count the
    // test could pass with hardly a stock found.
    EXPECT_GT(found, 10000);
}

}  // namespace

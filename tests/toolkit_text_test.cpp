// Bounded strings, the text operations and the command-line splitting.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "internal.h"

namespace {

// Checks bounded-string operations, text searches and command-line splitting, mostly by tables of
// cases whose results str turns back into std::string. The two position searches are also compared
// with a plain std::string search on random texts laid against the edges of inaccessible memory.
// The Params tests hand an argv to start_run and then read the words through param_count and
// param_str, so start_run has to come first.
std::string str(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), t.length);
}

// text_assign cuts to the capacity of its target, so a longer s would lose its end without notice.
line255 text(const std::string& s) {
    line255 t;
    text_assign(t, text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size())));
    return t;
}

struct copy_case {
    const char* s;
    int index, count;
    const char* expected;
};

// Positions count from 1. An index below 1 is raised to 1 and the count stays whole, so -5 for 2
// gives "AB"; text_delete treats such an index differently.
TEST(TextCopy, TakesAtMostCountCharactersFromIndex) {
    const copy_case cases[] = {
        {"ABCDEF", 0, 3, "ABC"}, {"ABCDEF", 7, 1, ""},           {"ABCDEF", 5, 100, "EF"},
        {"ABCDEF", 2, -1, ""},   {"ABCDEF", -5, 2, "AB"},        {"ABCDEF", 6, 1, "F"},
        {"", 1, 1, ""},          {"ABCDEF", 1, 32767, "ABCDEF"},
    };
    for (auto& c : cases)
        EXPECT_EQ(str(text_copy(c.s, c.index, c.count)), c.expected)
            << c.s << " from " << c.index << " for " << c.count;
}

TEST(TextPos, FindsFirstOccurrenceExactly) {
    struct pos_case {
        const char* needle;
        const char* s;
        int expected;
    };
    // An empty needle is at 1 in any text that has characters, but 0, not found, in an empty one.
    // In the last case the quote that closes IBM, at 5, also opens the match.
    const pos_case cases[] = {
        {"", "ABC", 1},
        {"", "", 0},
        {"CD", "ABCDCD", 3},
        {"abc", "ABC", 0},
        {"ABCD", "ABC", 0},
        {"C", "ABC", 3},
        {"\"T\"", "\"IBM\"T\"GE\"", 5},
    };
    for (auto& c : cases)
        EXPECT_EQ(text_pos(c.needle, c.s), c.expected) << c.needle << " in " << c.s;
}

// The searches beside text_pos: an index from 0, -1 for none, the empty
// needle at 0 of every text.
TEST(TextIndex, CountsFromZeroAndFindsTheEmptyNeedleAtTheStart) {
    struct index_case {
        const char* needle;
        const char* s;
        int expected;
    };
    const index_case cases[] = {
        {"", "abc", 0},      {"", "", 0},   {"BC", "abcbc", 1}, {"x", "abc", -1},
        {"abcd", "abc", -1}, {"a", "", -1}, {"[", "{", -1},     {"\"t\"", "\"IBM\"T\"", 4},
    };
    for (auto& c : cases)
        EXPECT_EQ(text_index_any_case(c.needle, c.s), c.expected) << c.needle << " in " << c.s;
    // char_index compares exact bytes, unlike the any-case search above: 'C' is not found in
    // "abc".
    EXPECT_EQ(char_index("abcabc", 'c'), 2);
    EXPECT_EQ(char_index("abc", 'C'), -1);
    EXPECT_EQ(char_index("", 'a'), -1);
}

TEST(TextPosAnyCase, FoldsOnlyTheLettersAToZ) {
    struct pos_case {
        const char* needle;
        const char* s;
        int expected;
    };
    // The first match wins whatever its case: position 5 is "LTS", not the later "Lts", although
    // neither equals the needle byte for byte.
    const pos_case cases[] = {
        {"", "abc", 1},
        {"", "", 0},
        {"\"lts\"", "\"A\",\"LTS\",\"Lts\"", 5},
        {"LtS", "xltsx", 2},
        {"[", "{", 0},         // '[' and '{' differ only in bit 0x20
        {"@", "`", 0},         // so do '@' and '`'
        {"\xc9", "\xe9", 0},  // a byte above 127 is no letter
        {"Z", "az", 2},
        {"abcd", "ABC", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(text_pos_any_case(c.needle, c.s), c.expected) << c.needle << " in " << c.s;
}

// The first 1-based position of needle in s by the definition, 0 if none.
int naive_pos(const std::string& needle, const std::string& s) {
    // std::string::find reports an empty needle at 0 even in an empty string, which would become 1
    // here; text_pos gives 0 for that pair.
    if (s.empty())
        return 0;
    size_t at = s.find(needle);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Folding both needle and text with char_upcase turns the any-case search into a plain one. The
// CharUpcase test checks that function for all 256 codes.
std::string upcased(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(char_upcase(static_cast<byte>(c)));
    return s;
}

// Texts up to 600 bytes (a search window is longer than a bounded string) of
// few distinct bytes, so that near misses and repeats abound, and needles
// mostly cut from the text, some with their letter case changed.  Each text
// stands once at the end of a page followed by an inaccessible page and once
// at the start of a page after one, so that a read past either end faults.
TEST(TextPos, AgreesWithThePlainSearchOnRandomTexts) {
    long page = sysconf(_SC_PAGESIZE);
    // Of the three pages only the middle one stays accessible. The outer two lose all access, so a
    // stray read past either edge ends the test at once.
    auto* pages = static_cast<byte*>(
        mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(pages + 2 * page, page, PROT_NONE), 0);
    byte* page_start = pages + page;
    byte* page_end = pages + 2 * page;

    // The fixed seed makes a failure repeatable. The remainder in below keeps the sequence
    // independent of how a library implements its distributions.
    std::mt19937 random(12345);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::string alphabet = "aAbB\"\",,xX[{@`\xe9\xc9";
    for (int round = 0; round < 20000; ++round) {
        // One text in four may reach 599 bytes, the others at most 69. With a needle of up to 40
        // bytes, both fit in a page of 4096 without overlapping.
        int length = below(4) == 0 ? below(600) : below(70);
        std::string s;
        // Two rounds in three draw from only the first six characters, a, A, b, B and the quote
        // twice, which makes repeats far more frequent.
        for (int i = 0; i < length; ++i)
            s += alphabet[below(static_cast<int>(alphabet.size()) - (round % 3 == 0 ? 0 : 10))];
        std::string needle;
        if (!s.empty() && below(3) != 0) {
            int from = below(length);
            // substr stops at the end of s, so the needle may come out shorter than asked, but not
            // empty, since from is below length.
            needle = s.substr(from, 1 + below(below(4) == 0 ? 40 : 6));
            // Flipping bit 0x20 changes the case of a letter but also turns '[' into '{' and a
            // quote into another byte, pairs that the any-case search must keep apart.
            for (auto& c : needle)
                if (below(3) == 0)
                    c = static_cast<char>(c ^ 0x20);
        } else {
            // This branch can leave the needle empty, which puts that special case into the random
            // run too.
            for (int i = below(8); i > 0; --i)
                needle += alphabet[below(static_cast<int>(alphabet.size()))];
        }
        int want = naive_pos(needle, s), want_any_case = naive_pos(upcased(needle), upcased(s));
        int needle_length = static_cast<int>(needle.size());
        for (bool at_end : {true, false}) {
            byte* text = at_end ? page_end - length : page_start;
            // Needle and text take opposite ends. The first pass catches reads after the text or
            // before the needle, the second reads before the text or after the needle.
            byte* pattern = at_end ? page_start : page_end - needle_length;
            std::memcpy(text, s.data(), s.size());
            std::memcpy(pattern, needle.data(), needle.size());
            text_view sv(text, length), nv(pattern, needle_length);
            ASSERT_EQ(text_pos(nv, sv), want) << '"' << needle << "\" in \"" << s << '"';
            ASSERT_EQ(text_pos_any_case(nv, sv), want_any_case)
                << '"' << needle << "\" in \"" << s << '"';
        }
    }
    munmap(pages, 3 * page);
}

TEST(TextDelete, RemovesThePositionsThatExist) {
    struct delete_case {
        int index, count;
        const char* expected;
    };
    // Positions before 1 use up part of the count: -2 for 4 covers -2 to 1 and removes only "A",
    // where text_copy would have started afresh at 1.
    const delete_case cases[] = {
        {0, 3, "CDEF"},    {3, 2, "ABEF"},  {7, 1, "ABCDEF"}, {2, 0, "ABCDEF"},
        {2, -4, "ABCDEF"}, {4, 100, "ABC"}, {-2, 4, "BCDEF"}, {1, 32767, ""},
    };
    for (auto& c : cases) {
        line255 s = text("ABCDEF");
        text_delete(s, c.index, c.count);
        EXPECT_EQ(str(s), c.expected) << "at " << c.index << " for " << c.count;
    }
}

TEST(TextInsert, JoinsAndCutsToCapacity) {
    struct insert_case {
        int index;
        const char* expected;
    };
    // An index below 1 inserts at the front, and one past the end appends.
    for (auto c : {insert_case{0, "XYABC"}, insert_case{4, "ABCXY"}, insert_case{2, "AXYBC"},
                   insert_case{99, "ABCXY"}}) {
        line255 s = text("ABC");
        text_insert("XY", s, c.index);
        EXPECT_EQ(str(s), c.expected) << "at " << c.index;
    }
    // The joined text "AXYBC" has five characters and the capacity is 4, so the tail of the old
    // text is lost, not the inserted part.
    bstring<4> small;
    text_assign(small, "ABC");
    text_insert("XY", small, 2);
    EXPECT_EQ(str(small), "AXYB");
    line255 full = text(std::string(250, 'a'));
    text_insert("0123456789", full, 1);
    EXPECT_EQ(str(full), "0123456789" + std::string(245, 'a'));
}

TEST(BoundedString, AssignmentKeepsTheFirstCapacityCharacters) {
    bstring<20> name;
    text_assign(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(str(name), "ABCDEFGHIJKLMNOPQRST");
    // The string is already full, so appending changes neither its length nor its text.
    text_append(name, "more");
    EXPECT_EQ(text_length(name), 20);
    EXPECT_TRUE(text_equal(name, "ABCDEFGHIJKLMNOPQRST"));
    EXPECT_FALSE(text_equal(name, "abcdefghijklmnopqrst"));
    EXPECT_FALSE(text_equal(name, "ABCDEFGHIJKLMNOPQRS"));
}

TEST(CharUpcase, ChangesOnlyAToZ) {
    for (int c = 0; c < 256; ++c) {
        int expected = (c >= 'a' && c <= 'z') ? c - 32 : c;
        EXPECT_EQ(char_upcase(static_cast<byte>(c)), expected) << c;
    }
}

TEST(TextChar, IndexOutsideCapacityStopsWithRangeCheck) {
    bstring<8> s;
    text_assign(s, "IBM");
    // Index 0 reads the length, 3 for "IBM", and characters start at 1. Indexes 9 and -1 lie
    // outside 0 to 8 and stop the run.
    EXPECT_EQ(text_char(s, 0, place{0, 1}), 3);
    EXPECT_EQ(text_char(s, 3, place{0, 1}), 'M');
    // Only the exit code is tested: the child's standard output is not redirected here, so the
    // message does not reach the stream that the death test reads.
    EXPECT_EXIT(text_char(s, 9, place{0x0000, 0x0123}), testing::ExitedWithCode(201), "");
    EXPECT_EXIT(text_char(s, -1, place{0x0000, 0x0123}), testing::ExitedWithCode(201), "");
}

struct param_case {
    std::vector<std::string> argv;
    std::vector<std::string> expected;
};

TEST(Params, SplitOnEveryCodeUpTo32) {
    // Splitting also happens inside a single argument, and a quote does not hold words together.
    // Bytes above 127 are no separators, although as signed char they would compare below 32. The
    // octal \001 ends after three digits, whereas \x01 would swallow the "c" that follows.
    const param_case cases[] = {
        {{"   two", "  words  "}, {"two", "words"}},
        {{"\"IBM 12", "x"}, {"\"IBM", "12", "x"}},
        {{"a\tb\001c"}, {"a", "b", "c"}},
        {{"", "   "}, {}},
        {{"\xe9t\xe9"}, {"\xe9t\xe9"}},
    };
    for (auto& c : cases) {
        // The pointers refer to strings owned by cases, which outlives the calls that read them.
        std::vector<char*> argv{const_cast<char*>("tool")};
        for (auto& a : c.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        // The closing null is part of the array but not of the count, hence size() - 1 below.
        argv.push_back(nullptr);
        start_run(static_cast<int>(argv.size()) - 1, argv.data());
        ASSERT_EQ(param_count(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(str(param_str(static_cast<int>(i) + 1)), c.expected[i]);
        // A number past the last word, or a negative one, gives empty text and does not stop the
        // run.
        EXPECT_EQ(str(param_str(static_cast<int>(c.expected.size()) + 1)), "");
        EXPECT_EQ(str(param_str(-1)), "");
    }
}

TEST(Params, ArgumentIsKeptTo255Characters) {
    std::string long_name(300, 'n');
    char* argv[] = {const_cast<char*>("tool"), long_name.data(), nullptr};
    start_run(2, argv);
    EXPECT_EQ(str(param_str(1)), std::string(255, 'n'));
}

}  // namespace

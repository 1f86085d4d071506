// risefind through the built program: groups by the first 12 characters,
// rises over the line just before, values of any width, its messages and
// exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"

namespace {

using harness::crlf;
using lines = std::vector<std::string>;

// The leading blank and the two blanks after the mark are part of the message, since the console
// output is compared byte for byte.
const std::string no_argument = " ERROR!  I need the name of the file to analyze";

// The name appears as it was typed, so a listing called !NOSUCH keeps its mark in the message.
std::string not_found(const std::string& name) {
    return "  Error !  " + name + " was not found in the current dir.";
}

// A line as todecimal writes it: the name in 20 columns, 11 blanks, the
// value right-aligned in at least 4 columns from column 32.
std::string priced(const std::string& name, int value) {
    // A minus sign counts towards the width. Values wider than 4 grow to the right from column 32,
    // so 10025 fills columns 32 to 36 while 5 stands in column 35.
    std::string v = std::to_string(value);
    if (v.size() < 4)
        v = std::string(4 - v.size(), ' ') + v;
    // The name must have at most 20 characters: the subtraction is unsigned, so a longer one would
    // wrap to a huge count and make the string constructor throw.
    return name + std::string(20 - name.size(), ' ') + std::string(11, ' ') + v;
}

// The name in 20 columns and 11 blanks, then any value text from column 32.
std::string with_value(const std::string& name, const std::string& value_text) {
    // Columns count from 1, so 31 characters stand before the value. The name may have at most 31
    // characters, for the same unsigned reason as in priced.
    return name + std::string(31 - name.size(), ' ') + value_text;
}

// Both lists hold lines without their ends; crlf adds those when the files are made and compared.
struct rise_case {
    const char* what;
    lines input;
    lines written;
};

// In the first case 1250 rises over 1237, the second 1250 and 1200 do not rise, and 1225 is
// written because it is compared with 1200, not with the highest value so far.
TEST(Risefind, KeepsEachGroupsFirstLineAndItsRises) {
    // Padded to 20 columns, both names differ within the first 12 characters, and the value in
    // column 32 has no part in the key.
    const std::string cat = "\"CAT\"", dis = "\"DIS\"";
    // In the 12-character case the key is the quote and ABCDEFGHIJK, so the digit behind them does
    // not separate the lines. The empty line in between accounts for three empty lines in the
    // output: its own separator, the line itself, and the separator of the group after it.
    const rise_case cases[] = {
        {"a rise is over the line just before",
         {priced(cat, 1237), priced(cat, 1250), priced(cat, 1250), priced(cat, 1200),
          priced(cat, 1225)},
         {"", priced(cat, 1237), priced(cat, 1250), priced(cat, 1225)}},
        {"each group begins with an empty line",
         {priced(cat, 100), priced(cat, 99), priced(dis, 5), priced(dis, 6)},
         {"", priced(cat, 100), "", priced(dis, 5), priced(dis, 6)}},
        {"a key that comes back starts a new group",
         {priced(cat, 10), priced(dis, 50), priced(cat, 5), priced(cat, 9)},
         {"", priced(cat, 10), "", priced(dis, 50), "", priced(cat, 5), priced(cat, 9)}},
        {"values of five digits and more are read whole",
         {priced(cat, 9950), priced(cat, 10025), priced(cat, 12337), priced(cat, 12336),
          priced(cat, 214748364)},
         {"", priced(cat, 9950), priced(cat, 10025), priced(cat, 12337), priced(cat, 214748364)}},
        {"lines agreeing in 12 characters are one group",
         {priced("\"ABCDEFGHIJK1\"", 10), priced("\"ABCDEFGHIJK2\"", 20),
          priced("\"ABCDEFGHIJK3\"", 15)},
         {"", priced("\"ABCDEFGHIJK1\"", 10), priced("\"ABCDEFGHIJK2\"", 20)}},
        {"keys differ in letter case and blanks",
         {priced("\"cat\"", 1), priced("\"CAT\"", 1), priced(" \"CAT\"", 1)},
         {"", priced("\"cat\"", 1), "", priced("\"CAT\"", 1), "", priced(" \"CAT\"", 1)}},
        {"an empty first line is passed over", {"", priced(cat, 7)}, {"", priced(cat, 7)}},
        {"an empty line in between is a group of its own",
         {priced(cat, 7), "", priced(cat, 8)},
         {"", priced(cat, 7), "", "", "", priced(cat, 8)}},
        {"a line shorter than 12 characters is its own key",
         {"AB", "AB", "ABC"},
         {"", "AB", "", "ABC"}},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("L", crlf(c.input));
        auto r = harness::run(dir, "risefind", {"L"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_BYTES("", r.out) << c.what;
        EXPECT_BYTES(crlf(c.written), dir.get("!L")) << c.what;
        // The listing is only read, so its bytes must be the same after the run.
        EXPECT_BYTES(crlf(c.input), dir.get("L")) << c.what;
        EXPECT_EQ(dir.names(), (lines{"!L", "L"})) << c.what;
    }
}

// The first line has the value 0, so the second is written only if its text is read as a number
// above 0. Zero, negative and unreadable texts all look alike here.
TEST(Risefind, ValueTextIsColumn32ToTheEndWithoutTrailingBlanks) {
    struct value_case {
        std::string value_text;  // from column 32
        bool rises;              // over a line whose value is 0
    };
    // 2147483647 is the largest value accepted, and one more is unreadable. Blanks around the
    // digits do no harm, but a tab on either side spoils the number.
    const value_case cases[] = {
        {" 550", true},  {"550", true},   {"1", true},          {"  550   ", true},
        {"$10", true},   {"12337", true}, {"2147483647", true}, {"    ", false},
        {"", false},     {"0", false},    {"-5", false},        {"-2147483647", false},
        {"12.5", false}, {"5 x", false},  {"5x", false},        {"2147483648", false},
        {"\t5", false},  {"5\t", false},
    };
    const std::string first = with_value("\"X\"", "0");
    for (auto& c : cases) {
        harness::scratch dir;
        // An empty text gives 31 characters here, which the next step replaces with a line of 30,
        // ending two columns before the value would start.
        std::string line = with_value("\"X\"", c.value_text);
        // A short line whose value text is empty is cut by its own length.
        if (c.value_text.empty())
            line = "\"X\"" + std::string(27, ' ');
        dir.put("L", crlf({first, line}));
        auto r = harness::run(dir, "risefind", {"L"});
        EXPECT_EQ(r.status, 0) << '"' << c.value_text << '"';
        // The first line opens the group and is written whatever its value; the second is expected
        // with its trailing blanks, which are dropped for reading the number but not for copying.
        lines expected{"", first};
        if (c.rises)
            expected.push_back(line);
        EXPECT_BYTES(crlf(expected), dir.get("!L")) << '"' << c.value_text << '"';
    }
}

// Each value is pinned by its neighbours: a rise over one less, no rise to
// the same value, a rise to one more.  Lines ended by CR LF and by a lone LF
// (read another way) give the same values.
TEST(Risefind, ValuesAreReadExactly) {
    struct exact_case {
        std::string value_text;
        int value;
    };
    // The largest value is 2147483646 because the test also writes value + 1, which must fit an
    // int. The last text needs its explicit length of 2, or the string would end before the NUL
    // and be a plain 5. Unreadable texts are listed with the value 0.
    const exact_case cases[] = {
        {"550", 550},           {"  550", 550},           {"550   ", 550},
        {"7", 7},               {"       7", 7},          {"12345678", 12345678},
        {"00000042", 42},       {"123456789", 123456789}, {"2147483646", 2147483646},
        {"  00012345678", 12345678}, {"1 2", 0},          {"9\x80", 0},
        {"\xB9", 0},            {std::string("5\0", 2), 0},
    };
    const std::string k = "\"K\"";
    for (const char* line_end : {"\r\n", "\n"}) {
        for (auto& c : cases) {
            // For 550 the values are 549, 550, 550 and 551, and the third line must be missing
            // from the output. For an unreadable text they are -1, the text, 0 and 1; the first
            // three all count 0, so only the opening line and the 1 are written.
            lines input{priced(k, c.value - 1), with_value(k, c.value_text), priced(k, c.value),
                        priced(k, c.value + 1)};
            lines written{"", input[0]};
            if (c.value != 0)
                written.push_back(input[1]);
            written.push_back(input[3]);
            std::string file;
            for (auto& line : input)
                file += line + line_end;
            harness::scratch dir;
            dir.put("L", file);
            auto r = harness::run(dir, "risefind", {"L"});
            EXPECT_EQ(r.status, 0) << c.value_text;
            // The output has CR LF ends even when the input has lone LFs.
            EXPECT_BYTES(crlf(written), dir.get("!L")) << c.value_text << " ended by "
                                                       << (line_end[0] == '\r' ? "CR LF" : "LF");
        }
    }
}

TEST(Risefind, ANegativeOrUnreadableValueCountsZeroForTheNextLine) {
    // -5 counts 0, so 1 is a rise over it; 12.5 counts 0, so 3 is too.
    const std::string k = "\"K\"";
    // The opening 10 matters: if the -5 line left it standing as the value to beat, the 1 after it
    // would not be written.
    lines input{priced(k, 10), with_value(k, "-5"), priced(k, 1), with_value(k, "12.5"),
                priced(k, 3)};
    harness::scratch dir;
    dir.put("L", crlf(input));
    auto r = harness::run(dir, "risefind", {"L"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(crlf({"", priced(k, 10), priced(k, 1), priced(k, 3)}), dir.get("!L"));
}

TEST(Risefind, ReadsAnyLineEndsAndCopiesLinesAsRead) {
    struct file_case {
        const char* what;
        std::string bytes;
        std::string written;
    };
    // The second line is a rise over the first, so it is missing from the output only if it was
    // not read.
    const std::string a = priced("\"A\"", 5), b = priced("\"A\"", 6);
    // If the byte-order mark counted in the key, the two lines would fall into different groups
    // with an empty line between them. The 45 characters cut from the long line must not turn up
    // as a line of their own.
    const file_case cases[] = {
        {"an empty listing", "", ""},
        {"LF line ends", a + "\n" + b + "\n", crlf({"", a, b})},
        {"lone CR, no end on the last line", a + "\r" + b, crlf({"", a, b})},
        {"Ctrl-Z ends the listing", a + "\r\n\x1a" + b + "\r\n", crlf({"", a})},
        {"a byte-order mark before the first line is no part of its key",
         "\xEF\xBB\xBF" + a + "\r\n" + b + "\r\n", crlf({"", a, b})},
        {"a long line is copied as its first 255 characters", std::string(300, 'y') + "\r\n",
         crlf({"", std::string(255, 'y')})},
        {"bytes are copied unchanged", std::string("\"\xE9\x01\"") + "\r\n",
         crlf({"", "\"\xE9\x01\""})},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("L", c.bytes);
        // An older output must be replaced completely; with the empty listing this shows that the
        // file is emptied even when no line is written.
        dir.put("!L", "an older rise listing\r\n");
        auto r = harness::run(dir, "risefind", {"L", "ignored"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_BYTES("", r.out) << c.what;
        EXPECT_BYTES(c.written, dir.get("!L")) << c.what;
        EXPECT_EQ(dir.names(), (lines{"!L", "L"})) << c.what;
    }
}

TEST(Risefind, RunOnTodecimalsOutputWritesANameWithTwoMarks) {
    harness::scratch dir;
    // The prices become hundredths: 99 1/2 gives 9950 and 100 1/4 gives 10025. The 100 gives
    // 10000, which is no rise and drops out.
    dir.put("H",
            crlf({"\"MMM\",\"12/08/26\",\"99 1/2\"", "\"MMM\",\"12/09/26\",\"100 1/4\"",
                  "\"MMM\",\"12/10/26\",\"100\"", "GE,2026-12-09,20.25", "GE,2026-12-10,20.50"}));
    // The second program reads the file this one writes, so the test cannot go on without it.
    ASSERT_EQ(harness::run(dir, "todecimal", {"H"}).status, 0);
    // The mark is put before the name as given, so !H leads to !!H.
    auto r = harness::run(dir, "risefind", {"!H"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(crlf({"", priced("\"MMM\"", 9950), priced("\"MMM\"", 10025), "",
                       priced("GE", 2025), priced("GE", 2050)}),
                 dir.get("!!H"));
    EXPECT_EQ(dir.names(), (lines{"!!H", "!H", "H"}));
}

TEST(Risefind, OwnMessagesEndWithStatusOneAndCreateNothing) {
    struct message_case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    };
    const message_case cases[] = {
        {"no argument", {}, crlf({no_argument})},
        {"a missing listing", {"!NOSUCH"}, crlf({not_found("!NOSUCH")})},
        {"a directory", {"D"}, crlf({not_found("D")})},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        // The directory is made in every case, so it must be the one entry left at the end.
        ASSERT_EQ(mkdir(dir.at("D").c_str(), 0755), 0);
        auto r = harness::run(dir, "risefind", c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_BYTES(c.out, r.out) << c.what;
        EXPECT_EQ(dir.names(), (lines{"D"})) << c.what;
    }
}

TEST(Risefind, AnOutputThatCannotBeCreatedStopsTheRun) {
    harness::scratch dir;
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    // The mark goes before the whole argument, giving !sub/L, and there is no directory !sub to
    // hold that file.
    dir.put("sub/L", crlf({priced("\"A\"", 1)}));
    auto r = harness::run(dir, "risefind", {"sub/L"});
    // The exit status is the number shown in the stop's message.
    EXPECT_EQ(r.status, 3);
    EXPECT_BYTES("Runtime error 003 at 0000:00C0.\r\n", r.out);
    EXPECT_EQ(dir.names(), (lines{"sub"}));
}

TEST(Risefind, HelpAndVersionAloneEndAtOnce) {
    harness::scratch dir;
    auto help = harness::run(dir, "risefind", {"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this checks the first
    // line and leaves the rest of the help text free to change.
    EXPECT_EQ(help.out.rfind("usage: risefind LISTING\r\n", 0), 0u) << harness::show(help.out);
    auto version = harness::run(dir, "risefind", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("risefind ", 0), 0u) << harness::show(version.out);
    EXPECT_TRUE(dir.names().empty());
    // With a second argument a file of that name is read.
    dir.put("--version", crlf({priced("\"A\"", 1)}));
    // The extra argument turns --version into an ordinary listing name, and the output gets its
    // mark in the usual way.
    auto file = harness::run(dir, "risefind", {"--version", "x"});
    EXPECT_EQ(file.status, 0);
    EXPECT_BYTES(crlf({"", priced("\"A\"", 1)}), dir.get("!--version"));
}

}  // namespace

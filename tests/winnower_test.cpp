// winnower through the built program: console texts, !PICKED and exit status.
#include <gtest/gtest.h>

#include <random>

#include "harness.h"

namespace {

using harness::crlf;
using lines = std::vector<std::string>;

const lines& intro = harness::winnower_intro;
const lines& credits = harness::credits;
const std::string control_message = "  Error, RoRoruda.lst file not found.  See the docs.";
const std::string argument_message =
    "  Error!  I need the name of the stock quote file to use to extract from.";
// The expected last line of !PICKED after a completed run. The tests append it to the lines they
// expect, so it stands there alone when nothing is picked.
const std::string marker = "\"ZZZZ\"";

// The console of a completed run: introduction, the line of dots, credits.
std::string completed(const std::string& dots = "") {
    // Without dots the middle line is still expected, as an empty line between introduction and
    // credits.
    return crlf(intro) + dots + "\r\n" + crlf(credits);
}

// The control list is given as raw bytes, so a case can choose its own line ends or begin with a
// byte-order mark. The quotes and the picked lines get CR LF from the test.
struct pick_case {
    const char* what;
    std::string control;  // RORORUDA.LST
    lines quotes;
    lines picked;  // without the end marker
};

TEST(Winnower, PicksTheLinesWhoseKeyStandsInTheControlList) {
    // One line, "IBM"T"GE", in which neighbouring names share a quote: its four quotes delimit
    // three names. So the key "T" with its quotes is found, the bare key B is not, as "B" stands
    // nowhere, and M"T is found as it is, across the end of IBM.
    const std::string ibm_t_ge = crlf({"\"IBM\"T\"GE\""});
    const pick_case cases[] = {
        {"quoted names",
         ibm_t_ge,
         {"\"ATT\",\"12 3/8\"", "\"GE\",\"5\"", "\"GEN\",\"1\"", "\"IBM\",\"7 1/2\"",
          "\"T\",\"2\""},
         {"\"GE\",\"5\"", "\"IBM\",\"7 1/2\"", "\"T\",\"2\""}},
        {"a key without comma is the text before the first blank",
         ibm_t_ge,
         {"\"IBM\" 12 3/8", "\"GE\"", "\"T\"x 1"},
         {"\"IBM\" 12 3/8"}},
        {"letter case counts", ibm_t_ge, {"\"ibm\",\"1\"", "\"Ge\",\"1\""}, {}},
        {"empty keys pick nothing", ibm_t_ge, {"", ",\"IBM\"", " \"IBM\"", "\"IBM\"x"}, {}},
        {"plain symbols are looked up as whole names",
         ibm_t_ge,
         {"symbol,date,price", "B,2026-12-21,1.5", "GE,2026-12-21,20.25", "GEN,x,1",
          "IBM,2026-12-21,150.25", "T,2026-12-21,17", "BM,x,1", "M\"T,x,1"},
         {"GE,2026-12-21,20.25", "IBM,2026-12-21,150.25", "T,2026-12-21,17", "M\"T,x,1"}},
        {"a name on two control lines is written once",
         crlf({"\"IBM\"T\"", "\"GE\"IBM\"", "\"IBM\"IBM\""}),
         {"\"IBM\",\"1\"", "\"T\",\"2\""},
         {"\"IBM\",\"1\"", "\"T\",\"2\""}},
        {"names of every length are told apart whole",
         crlf({"\"ABCDEFG\"ABCDEFGH\"ABCDEFGHI\"LONGNAMEOFTWENTY1234\"\xC4\"\"X"}),
         {"\"ABCDEFG\",1", "\"ABCDEFGH\",2", "\"ABCDEFGHI\",3", "\"LONGNAMEOFTWENTY1234\",4",
          "\"\xC4\",5", "\"\",6", "ABCDEFGH,7", "ABCDEFGHI,8", "LONGNAMEOFTWENTY1234,9",
          "\"ABCDEF\",0", "\"BCDEFGH\",0", "\"ABCDEFGHIJ\",0", "\"LONGNAMEOFTWENTY123\",0",
          "ABCDEFGHIJ,0", "ABCDEFGHX,0", "\"ABCDEFGX\",0", "X,0"},
         {"\"ABCDEFG\",1", "\"ABCDEFGH\",2", "\"ABCDEFGHI\",3", "\"LONGNAMEOFTWENTY1234\",4",
          "\"\xC4\",5", "\"\",6", "ABCDEFGH,7", "ABCDEFGHI,8", "LONGNAMEOFTWENTY1234,9"}},
        {"an empty control list picks nothing", "", {"\"IBM\",\"1\"", ""}, {}},
        {"a byte-order mark before either file's first line is no part of it",
         "\xEF\xBB\xBF" + ibm_t_ge,
         {"\xEF\xBB\xBF\"IBM\",\"1\"", "\"T\",\"2\"", "\xEF\xBB\xBF\"GE\",\"3\""},
         {"\"IBM\",\"1\"", "\"T\",\"2\""}},
        {"control list with LF line ends",
         "\"IBM\"\n\"T\"\n",
         {"\"IBM\",1", "\"T\",2"},
         {"\"IBM\",1", "\"T\",2"}},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("RORORUDA.LST", c.control);
        dir.put("QUOTES", crlf(c.quotes));
        auto r = harness::run(dir, "winnower", {"QUOTES"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_BYTES(completed(), r.out) << c.what;
        // A copy, as the cases are const and the marker has to be added.
        lines expected = c.picked;
        expected.push_back(marker);
        EXPECT_BYTES(crlf(expected), dir.get("!PICKED")) << c.what;
        // The quote listing must come through the run unchanged.
        EXPECT_BYTES(crlf(c.quotes), dir.get("QUOTES")) << c.what;
    }
}

// The rule itself, for a key: it stands in a control line as it is, or, when
// it holds no double quote, between two double quotes.
bool stands_in(const std::string& key, const lines& control) {
    // Without this an empty key would be sought as two double quotes side by side, which a control
    // line holds wherever it has an empty name.
    if (key.empty())
        return false;
    // The added quotes make a bare key match whole names only: AB is sought as "AB" and not found
    // in "ABB". A key that has a quote already, such as "AB with an opening one alone, also
    // matches the beginning of "ABB".
    std::string sought = key.find('"') == std::string::npos ? '"' + key + '"' : key;
    for (auto& entry : control)
        if (entry.find(sought) != std::string::npos)
            return true;
    return false;
}

// Thousands of names and keys of two letters only, so that keys are often a
// name's beginning, end or middle, or a name with a letter more, and the
// lookup meets every kind of near miss; each line's fate is checked against
// the rule above.
TEST(Winnower, PicksExactlyTheKeysThatStandInTheControlList) {
    // The fixed seed repeats the same data from run to run with one standard library. Another
    // library may spread the lengths differently, so no exact count of picked lines can be
    // expected below.
    std::mt19937 random(20261222);
    // A word of 0 to longest letters, each A or B. Each call draws from the shared generator, so
    // adding or reordering calls changes all the data after them.
    auto word = [&](int longest) {
        std::string w(std::uniform_int_distribution<int>(0, longest)(random), 'A');
        for (auto& c : w)
            c = "AB"[random() % 2];
        return w;
    };
    lines control;
    // Fifty lines are as many as a control list may have; the last test of this file shows the
    // stop at 51.
    for (int i = 0; i < 50; ++i) {
        std::string entry = "\"";
        // Each word brings its closing quote, which also opens the next name. The last word is
        // added at 239 characters at most and brings at most 12, so an entry never exceeds 251.
        while (entry.size() < 240)
            entry += word(11) + '"';
        control.push_back(entry);
    }
    lines quotes, picked;
    for (int i = 0; i < 20000; ++i) {
        // Up to 14 letters, while names have at most 11, so some keys are longer than any name.
        std::string key = word(14);
        // A quarter of the keys are fully quoted, a quarter have only the opening quote, and half
        // are bare. An empty word thus gives two quotes, one quote or an empty key.
        switch (random() % 4) {
            case 0:
                key = '"' + key + '"';
                break;
            case 1:
                key = '"' + key;
                break;
            default:
                break;
        }
        // The running number makes each line unique, so a wrongly picked or dropped line shows
        // even when its key occurs again. Its quotes come after the comma and so are no part of
        // the key.
        std::string line = key + ",\"" + std::to_string(i) + "\"";
        quotes.push_back(line);
        if (stands_in(key, control))
            picked.push_back(line);
    }
    // Both outcomes must be well represented, between a tenth and nine tenths of the 20000 lines,
    // or the comparison would prove little.
    ASSERT_GT(picked.size(), 2000u);
    ASSERT_LT(picked.size(), 18000u);
    harness::scratch dir;
    dir.put("RORORUDA.LST", crlf(control));
    dir.put("QUOTES", crlf(quotes));
    auto r = harness::run(dir, "winnower", {"QUOTES"});
    EXPECT_EQ(r.status, 0);
    picked.push_back(marker);
    EXPECT_EQ("", harness::difference(crlf(picked), dir.get("!PICKED")));
}

TEST(Winnower, LongLineIsWrittenAsItsFirst255Characters) {
    harness::scratch dir;
    dir.put("RORORUDA.LST", crlf({"\"IBM\""}));
    // 406 characters: the first 255 are the six of "IBM", with its comma and 249 of the x's.
    std::string line = "\"IBM\"," + std::string(400, 'x');
    dir.put("QUOTES", crlf({line}));
    auto r = harness::run(dir, "winnower", {"QUOTES"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(crlf({line.substr(0, 255), marker}), dir.get("!PICKED"));
}

TEST(Winnower, LongFileNameIsUsedWhole) {
    harness::scratch dir;
    dir.put("RORORUDA.LST", crlf({"\"T\""}));
    const std::string name(120, 'q');  // two names that agree in their first 79 characters
    dir.put(name, crlf({"\"T\",1"}));
    // The second file holds a different line, so a name cut to 79 characters would show as "T",2
    // in !PICKED.
    dir.put(name.substr(0, 79), crlf({"\"T\",2"}));
    auto r = harness::run(dir, "winnower", {name});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(crlf({"\"T\",1", marker}), dir.get("!PICKED"));
}

TEST(Winnower, FindsTheControlListInAnyLetterCase) {
    for (const char* name : {"RORORUDA.LST", "rororuda.lst", "RoRoRuDa.LsT"}) {
        // A new directory for each spelling, so that only one control list is there to be found.
        harness::scratch dir;
        dir.put(name, crlf({"\"T\""}));
        dir.put("Q", crlf({"\"T\",1", "\"U\",2"}));
        auto r = harness::run(dir, "winnower", {"Q"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_BYTES(crlf({"\"T\",1", marker}), dir.get("!PICKED")) << name;
    }
}

TEST(Winnower, ShowsADotBeforeEveryThousandthLine) {
    struct dot_case {
        int lines;
        std::string dots;
    };
    // The cases stand on both sides of the first step, 999 and 1000, and 2500 shows that a begun
    // thousand gives no dot.
    for (auto c : {dot_case{0, ""}, dot_case{999, ""}, dot_case{1000, "."}, dot_case{2500, ".."}}) {
        harness::scratch dir;
        dir.put("RORORUDA.LST", crlf({"\"T\""}));
        std::string quotes;
        for (int i = 0; i < c.lines; ++i)
            quotes += "\"X\",1\r\n";
        dir.put("Q", quotes);
        auto r = harness::run(dir, "winnower", {"Q"});
        EXPECT_EQ(r.status, 0);
        EXPECT_BYTES(completed(c.dots), r.out) << c.lines << " lines";
        EXPECT_BYTES(crlf({marker}), dir.get("!PICKED"));
    }
}

TEST(Winnower, OwnMessagesEndWithStatusOneAndTouchNothing) {
    struct message_case {
        const char* what;
        bool control_list;
        std::vector<std::string> args;
        std::string out;
    };
    // The case with neither shows the order of the checks: the missing control list is reported
    // before the missing argument.
    const message_case cases[] = {
        {"no argument", true, {}, crlf(intro) + crlf({"", argument_message})},
        {"two arguments", true, {"Q", "R"}, crlf(intro) + crlf({"", argument_message})},
        {"no control list", false, {"Q"}, crlf(intro) + crlf({control_message})},
        {"neither", false, {}, crlf(intro) + crlf({control_message})},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        if (c.control_list)
            dir.put("RORORUDA.LST", crlf({"\"T\""}));
        dir.put("Q", crlf({"\"T\",1"}));
        // Old content makes even an emptied file noticeable.
        dir.put("!PICKED", "old");
        auto r = harness::run(dir, "winnower", c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_BYTES(c.out, r.out) << c.what;
        EXPECT_EQ(dir.get("!PICKED"), "old") << c.what;
    }
}

TEST(Winnower, RefusesToPickFromThePickedFileItself) {
    harness::scratch dir;
    dir.put("RORORUDA.LST", crlf({"\"T\""}));
    const std::string picked = crlf({"\"T\",1", marker});
    dir.put("!PICKED", picked);
    // The second spelling names the same file by another path, so comparing the argument's text
    // with !PICKED would not be enough.
    for (const char* name : {"!PICKED", "./!PICKED"}) {
        auto r = harness::run(dir, "winnower", {name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_BYTES(
            crlf(intro) + crlf({"", "  Error!  The stock quote file cannot be !PICKED itself."}),
            r.out);
        EXPECT_EQ(dir.get("!PICKED"), picked) << name;
    }
}

TEST(Winnower, StopsLeaveThePickedFileUntouched) {
    struct stop_case {
        const char* what;
        std::string control;
        bool quotes;
        std::string message;
        int status;
    };
    std::string fifty, fifty_one;
    for (int i = 0; i < 50; ++i)
        fifty += "\"N" + std::to_string(i) + "\"\r\n";
    // The 51st line is empty, yet it counts towards the limit.
    fifty_one = fifty + "\r\n";
    const stop_case cases[] = {
        {"missing quote listing", crlf({"\"T\""}), false, "Runtime error 002 at 0000:0115.\r\n", 2},
        {"51 control lines", fifty_one, true, "Runtime error 201 at 0000:0150.\r\n", 201},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("RORORUDA.LST", c.control);
        if (c.quotes)
            dir.put("Q", crlf({"\"T\",1"}));
        dir.put("!PICKED", "old");
        auto r = harness::run(dir, "winnower", {"Q"});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_BYTES(crlf(intro) + c.message, r.out) << c.what;
        EXPECT_EQ(dir.get("!PICKED"), "old") << c.what;
    }
    // The other side of the limit: fifty lines are accepted and the last one is in use, as N49 is
    // picked and N50, which no line names, is not.
    harness::scratch dir;
    dir.put("RORORUDA.LST", fifty);
    dir.put("Q", crlf({"\"N49\",1", "\"N50\",1"}));
    auto r = harness::run(dir, "winnower", {"Q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(crlf({"\"N49\",1", marker}), dir.get("!PICKED"));
}

}  // namespace

// linecut through the built program, its two answers given on the standard
// input: the dialogue, the rewritten file, the backup and the exit status.
#include <gtest/gtest.h>

#include "harness.h"
#include "settings.h"
#include "toolkit.h"

namespace {

using harness::crlf;
using harness::difference;
using lines = std::vector<std::string>;

const std::string question = "What file do you want to work with ?\r\n";

std::string dialogue(const std::string& backup) {
    return question +
           crlf({" Remember this program removes the entire line the word(s) are found in !",
                 " This program makes a backup of your file with this name  \" " + backup + " \" ",
                 "", " Enter the word(s) contained in the lines you want removed."}) +
           "-> ";
}

std::string completed(const std::string& backup) {
    const std::string indent(44, ' ');
    return dialogue(backup) +
           crlf({"", "Working", "Finished !\a", "", "",
                 " Please send any comments or suggestons to:", indent + setting_author,
                 indent + setting_street, indent + setting_city});
}

// Runs linecut on PORT.TXT with that content and search text; a normal run
// shows the whole dialogue and keeps the content as the backup.  Returns the
// rewritten file.
std::string cut(const std::string& content, const std::string& search) {
    harness::scratch dir;
    dir.put("PORT.TXT", content);
    harness::run_options answers;
    answers.input = "PORT.TXT\n" + search + "\n";
    auto r = harness::run(dir, "linecut", {}, answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(completed("PORT.bak"), r.out);
    EXPECT_EQ("", difference(content, dir.get("PORT.bak"))) << "the backup";
    return dir.get("PORT.TXT");
}

struct cut_case {
    const char* what;
    std::string search;
    lines kept;
    lines removed;  // put after the kept lines into the file, then shuffled in
};

// The file holds the kept and the removed lines interleaved, in that order.
void expect_cuts(const cut_case& c) {
    lines file;
    size_t k = 0, r = 0;
    while (k < c.kept.size() || r < c.removed.size()) {
        if (k < c.kept.size())
            file.push_back(c.kept[k++]);
        if (r < c.removed.size())
            file.push_back(c.removed[r++]);
    }
    EXPECT_EQ("", difference(crlf(c.kept), cut(crlf(file), c.search))) << c.what;
    // The same lines between others are read another way than a file's
    // first and last lines.
    const std::string filler(32, '~');
    lines padded{filler}, kept{filler};
    padded.insert(padded.end(), file.begin(), file.end());
    kept.insert(kept.end(), c.kept.begin(), c.kept.end());
    for (int i = 0; i < 3; ++i) {
        padded.push_back(filler);
        kept.push_back(filler);
    }
    EXPECT_EQ("", difference(crlf(kept), cut(crlf(padded), c.search)))
        << c.what << " (between others)";
}

TEST(Linecut, NormalRunShowsTheDialogueAndRewritesTheFile) {
    harness::scratch dir;
    const std::string content = crlf({"HOLDINGS", "IBM        100", "T          500", "ibm 2"});
    dir.put("PORT.TXT", content);
    dir.put("PORT.bak", "older backup");
    harness::run_options answers;
    answers.input = "PORT.TXT\r\nibm\r\n";
    auto r = harness::run(dir, "linecut", {"ignored", "arguments"}, answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(completed("PORT.bak"), r.out);
    EXPECT_BYTES(crlf({"HOLDINGS", "T          500"}), dir.get("PORT.TXT"));
    EXPECT_BYTES(content, dir.get("PORT.bak"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"}));
}

TEST(Linecut, RemovesEveryLineThatHoldsTheTextLettersAToZInEitherCase) {
    const cut_case cases[] = {
        {"letter case of a to z aside", "ibm", {"I B M", "IB", "T 500"}, {"IBM", "Ibm", "xiBmx"}},
        {"typed in capitals", "IBM", {"I B M"}, {"ibm", "IBM 100"}},
        {"digits and signs as typed", "10%", {"10 %", "1O%"}, {"up 10%"}},
        {"letters beyond a to z in their own case",
         "\xc3\xa9t\xe9",
         {"\xc3\x89T\xc9", "ETE"},
         {"\xc3\xa9T\xe9", "x\xc3\xa9t\xe9"}},
        {"blanks between the words count",
         "two words",
         {"two  words", "twowords"},
         {"TWO WORDS", "a two words b"}},
        {"leading and trailing blanks count", " ibm ", {"ibm", " ibm", "ibm "}, {"x IBM y"}},
        {"a text in no line", "zzz", {"IBM", "", "T"}, {}},
        {"a text longer than every line", "a longer search text", {"a longer", "search text"}, {}},
        // Pressing Enter removes nothing.
        {"empty text", "", {"IBM", "", "T", ""}, {}},
        {"empty file", "ibm", {}, {}},
        {"empty lines stay", "ibm", {"", "", "T"}, {"ibm"}},
        {"a text at the start or the end of a line", "m", {"IBX", "X"}, {"IBM", "m", "Mx"}},
    };
    for (auto& c : cases)
        expect_cuts(c);
}

// The lines kept are written as they stood, each with the line end it had;
// a last line without one stays so.
TEST(Linecut, KeptLinesKeepTheirLineEnds) {
    struct end_case {
        const char* what;
        std::string content;
        std::string kept;
    };
    const end_case cases[] = {
        {"LF lines stay LF", "IBM\nT\nGE\n", "T\nGE\n"},
        {"CR lines stay CR", "IBM\rT\rGE\r", "T\rGE\r"},
        {"CR LF lines stay CR LF", "IBM\r\nT\r\nGE\r\n", "T\r\nGE\r\n"},
        {"mixed", "IBM\nT\nGE\r\rKO\r\nibm", "T\nGE\r\rKO\r\n"},
        {"a last line without a line end", "IBM\r\nT", "T"},
        {"LF CR", "T\n\rIBM\n", "T\n\r"},
        {"Ctrl-Z ends the file", "T\r\n\x1aIBM\r\nGE\r\n", "T\r\n"},
        {"a line cut by Ctrl-Z", "T\r\nGE\x1a\r\n", "T\r\nGE"},
        // A UTF-8 byte-order mark stays at the start, whatever becomes of
        // the first line.
        {"a byte-order mark, its line removed", "\xEF\xBB\xBFIBM\r\nT\r\n", "\xEF\xBB\xBFT\r\n"},
        {"a byte-order mark, its line kept", "\xEF\xBB\xBFT\r\nibm\r\n", "\xEF\xBB\xBFT\r\n"},
    };
    for (auto& c : cases)
        EXPECT_BYTES(c.kept, cut(c.content, "ibm")) << c.what;
    // Pressing Enter gives the file back as it was, up to a Ctrl-Z.
    for (auto& c : cases)
        EXPECT_BYTES(c.content.substr(0, c.content.find('\x1a')), cut(c.content, "")) << c.what;
}

// Long runs of lines are kept as they stand, up to the next line that holds
// the text: lone CRs and LFs, a CR right before a CR LF and a last line cut
// by Ctrl-Z among some 20 000 lines of every length, over several reads of
// the file.
TEST(Linecut, LinesOfEveryEndAmongLongRunsOfLines) {
    unsigned seed = 2026;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    std::string content, kept;
    for (int i = 0; i < 20000; ++i) {
        std::string line(next(70), static_cast<char>('a' + i % 26));
        if (!line.empty() && next(50) == 0)
            line.replace(next(static_cast<unsigned>(line.size())), 1, "#");
        unsigned end = next(200);
        std::string ending = end == 0 ? "\n" : end == 1 ? "\r" : end == 2 ? "\r\r\n" : "\r\n";
        content += line + ending;
        // A CR before a CR LF ends the line; an empty line follows it.
        if (line.find('#') == std::string::npos)
            kept += line + (end == 2 ? "\r" : ending);
        if (end == 2)
            kept += "\r\n";
    }
    content +=
        "last\x1a"
        "#after\r\n";
    kept += "last";
    EXPECT_EQ("", difference(kept, cut(content, "#")));
}

// Lines longer than a bounded string are searched in pieces of 255 characters;
// a match may stand across the pieces anywhere in the line.
TEST(Linecut, LinesOfAnyLengthAreTestedWholeAndCopiedWhole) {
    auto line_with = [](size_t length, size_t at, const std::string& text) {
        std::string line(length, 'x');
        line.replace(at - 1, text.size(), text);
        return line;
    };
    std::string long_text;  // 255 letters
    for (int i = 0; i < 255; ++i)
        long_text += static_cast<char>('a' + (i * 7) % 26);
    std::string near_miss = long_text;
    near_miss[254] = '#';
    std::string upper_text = long_text;
    for (auto& ch : upper_text)
        ch = static_cast<char>(ch - 32);
    const size_t big = 100000;
    const cut_case cases[] = {
        {"in the first piece",
         "ibm",
         {std::string(big, 'x'), std::string(300, 'y')},
         {line_with(big, 1, "IBM"), line_with(300, 100, "ibm")}},
        {"across the first two pieces",
         "ibm",
         {line_with(600, 254, "i-bm"), line_with(600, 255, "IB")},
         {line_with(600, 253, "ibm"), line_with(600, 254, "iBm"), line_with(600, 255, "IBM")}},
        {"across later pieces and at the end",
         "ibm",
         {line_with(big, big - 1, "IB")},
         {line_with(big, 255 * 300 - 1, "IBM"), line_with(big, big - 2, "ibm"),
          line_with(big, 65535, "ibm")}},
        {"a text of 255 characters",
         long_text,
         {line_with(big, 300, near_miss), line_with(2000, 10, long_text.substr(1))},
         {line_with(big, 200, upper_text), line_with(big, big - 254, long_text),
          line_with(600, 1, long_text), long_text}},
        {"a text of one character", "#", {std::string(big, 'x')}, {line_with(big, 256, "#")}},
        {"empty text", "", {std::string(big, 'x'), "", line_with(big, 256, "ibm")}, {}},
    };
    for (auto& c : cases)
        expect_cuts(c);
}

TEST(Linecut, LongLinesWithLfAndAcrossReadsOfTheFile) {
    const std::string across_reads(65535, 'w');  // its CR LF spans two reads
    const std::string long_line(70000, 'k');
    const std::string giant(file_buffer_size + 5000, 'g');  // longer than a read
    EXPECT_EQ(
        "",
        difference(crlf({across_reads, "T", across_reads + "T"}),
                   cut(crlf({across_reads, "IBM", "T", across_reads + "T", across_reads + "ibm"}),
                       "ibm")));
    EXPECT_EQ("", difference(long_line + "\n" + long_line + "\r",
                             cut(long_line + "\n" + long_line + "ibm\n" + long_line + "\r" + "ibm",
                                 "ibm")));
    EXPECT_EQ("", difference(giant + "\n" + giant + "\r\n",
                             cut(giant + "\n" + giant + "ibm" + giant + "\n" + giant + "\r\n" +
                                     "ibm" + giant,
                                 "ibm")));
}

TEST(Linecut, SearchTextKeepsItsFirst255Characters) {
    const std::string typed = std::string(255, 's') + "TAIL";
    const std::string first_255(255, 's');
    EXPECT_BYTES(crlf({std::string(254, 's') + "x"}),
                 cut(crlf({"x" + first_255 + "x", std::string(254, 's') + "x"}), typed));
}

// The typed name is used whole: a name longer than 14 characters never
// reaches the file named by its first 14.
TEST(Linecut, TypedNameIsUsedWhole) {
    struct name_case {
        std::string typed;
        std::string backup;
    };
    const name_case cases[] = {
        {"PORTFOLIO-2026-DECEMBER.TXT", "PORTFOLIO-2026-DECEMBER.bak"},
        {"MY PORTFOLIO.TXT", "MY PORTFOLIO.bak"},
        {std::string(200, 'P') + ".TXT", std::string(200, 'P') + ".bak"},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put(c.typed, crlf({"IBM", "T"}));
        const std::string cut_name = c.typed.substr(0, 14);
        dir.put(cut_name, "the file of the first 14 characters");
        harness::run_options answers;
        answers.input = c.typed + "\n" + "ibm\n";
        auto r = harness::run(dir, "linecut", {}, answers);
        EXPECT_EQ(r.status, 0) << c.typed;
        EXPECT_BYTES(completed(c.backup), r.out);
        EXPECT_BYTES(crlf({"T"}), dir.get(c.typed));
        EXPECT_BYTES(crlf({"IBM", "T"}), dir.get(c.backup));
        EXPECT_EQ(dir.get(cut_name), "the file of the first 14 characters");
        EXPECT_EQ(dir.names().size(), 3u) << c.typed;

        harness::scratch empty;
        empty.put(cut_name, "the file of the first 14 characters");
        r = harness::run(empty, "linecut", {}, answers);
        EXPECT_EQ(r.status, 1) << c.typed;
        EXPECT_BYTES(question + " Error !" + c.typed + " not found.    Program halting.\a\r\n",
                     r.out);
        EXPECT_EQ(empty.names(), std::vector<std::string>{cut_name});
        EXPECT_EQ(empty.get(cut_name), "the file of the first 14 characters");
    }
}

// At the end of the standard input every answer is empty: no file name means
// no file, and no search text removes nothing.
TEST(Linecut, AnswersMissingFromTheInputAreEmpty) {
    for (std::string input : {"PORT.TXT", "PORT.TXT\n", "PORT.TXT\r\n\r\n"}) {
        harness::scratch dir;
        dir.put("PORT.TXT", crlf({"IBM", "", "T"}));
        harness::run_options answers;
        answers.input = input;
        auto r = harness::run(dir, "linecut", {}, answers);
        EXPECT_EQ(r.status, 0) << harness::show(input);
        EXPECT_BYTES(completed("PORT.bak"), r.out);
        EXPECT_BYTES(crlf({"IBM", "", "T"}), dir.get("PORT.TXT"));
        EXPECT_BYTES(crlf({"IBM", "", "T"}), dir.get("PORT.bak"));
    }
}

// A full disk stops the run and leaves the file as it was, and an older
// backup too; the next run, with room, goes through.
TEST(Linecut, FullDiskStopsAndLeavesTheFileAsItWas) {
    struct full_case {
        const char* what;
        std::string content;
        std::string message;
    };
    std::string few, many;
    for (int i = 0; i < 60; ++i)
        few += "line " + std::to_string(i) + " of the file\r\n";
    while (many.size() < 2 * file_buffer_size)
        many += "line of the file\r\n";
    const std::string long_line = std::string(file_buffer_size + 5000, 'L') + "\r\n";
    const full_case cases[] = {
        {"the last block fails at the close", few, "Runtime error 101 at 0000:028D.\r\n"},
        {"a full buffer fails at a line", many, "Runtime error 101 at 0000:01E9.\r\n"},
        {"a full buffer fails in a long line", long_line, "Runtime error 101 at 0000:01E9.\r\n"},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("PORT.TXT", c.content);
        dir.put("PORT.bak", "older backup");
        harness::run_options limited;
        limited.input = "PORT.TXT\nibm\n";
        limited.file_size_limit = 1000;
        auto r = harness::run(dir, "linecut", {}, limited);
        EXPECT_EQ(r.status, 101) << c.what;
        EXPECT_BYTES(dialogue("PORT.bak") + crlf({"", "Working"}) + c.message, r.out) << c.what;
        EXPECT_EQ("", difference(c.content, dir.get("PORT.TXT"))) << c.what;
        EXPECT_EQ(dir.get("PORT.bak"), "older backup") << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"})) << c.what;
        limited.file_size_limit = -1;
        r = harness::run(dir, "linecut", {}, limited);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ("", difference(c.content, dir.get("PORT.bak"))) << c.what;
    }
}

}  // namespace

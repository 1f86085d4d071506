// linecut in a real terminal: each prompt shows before its answer is typed,
// and a break before the second answer leaves every file as it was.
#include <gtest/gtest.h>

#include "harness.h"
#include "settings.h"

namespace {

using harness::crlf;
using rows = std::vector<std::string>;

// Drives linecut by keystrokes in a terminal over a scratch directory, then checks the screen
// rows, the exit status and the files left behind. The tests wait for a prompt's text before
// sending keys, which proves that the prompt comes out ahead of its answer. Expected rows are
// built from first_question and second_question, and former is the content of PORT.TXT wherever a
// test creates that file.
const std::string former = crlf({"HOLDINGS", "IBM        100", "T          500", "ibm 2"});

std::string linecut_command() { return "'" + harness::tool_path("linecut") + "'"; }

// The first rows of the screen, as many as expected.
rows top(const harness::terminal& t, size_t count) {
    rows screen = t.screen();
    // A screen with fewer rows than count is padded with empty ones, so an expected "" also
    // matches a row that is not there.
    screen.resize(count);
    return screen;
}

const rows first_question = {"What file do you want to work with ?"};

// The rows are given without trailing blanks: the prompt is written as "-> " but compared here as
// "->".
rows second_question(const std::string& typed_name, const std::string& backup) {
    return {"What file do you want to work with ?",
            typed_name,
            " Remember this program removes the entire line the word(s) are found in !",
            " This program makes a backup of your file with this name  \" " + backup + " \"",
            "",
            " Enter the word(s) contained in the lines you want removed.",
            "->"};
}

TEST(LinecutTerminal, EachPromptShowsBeforeItsAnswerIsTyped) {
    harness::scratch dir;
    dir.put("PORT.TXT", former);
    harness::terminal t(dir, linecut_command());

    ASSERT_TRUE(t.wait_for("What file"));
    EXPECT_EQ(top(t, 3), (rows{first_question[0], "", ""}));
    // Column, then row, both counted from one: the question fills row 1 and its line break leaves
    // the cursor at the start of row 2.
    EXPECT_EQ(t.cursor(), std::make_pair(1, 2));
    t.keys("PORT.TXT", true);
    t.keys("Enter");

    ASSERT_TRUE(t.wait_for("->"));
    EXPECT_EQ(top(t, 8), [] {
        rows expected = second_question("PORT.TXT", "PORT.bak");
        expected.push_back("");
        return expected;
    }());
    // Column 4 shows that the blank after "->" was written, which the row comparison cannot tell.
    EXPECT_EQ(t.cursor(), std::make_pair(4, 7));
    // Nothing is changed while the second question waits.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PORT.TXT"});
    t.keys("ibm", true);
    t.keys("Enter");

    ASSERT_EQ(t.wait_exit(), 0);
    const std::string indent(44, ' ');
    rows expected = second_question("PORT.TXT", "PORT.bak");
    expected.back() = "-> ibm";
    // The empty row before "Working" exists only in a terminal: the echoed Enter ends the "-> ibm"
    // row, and the program's own line break then leaves one blank.
    for (const std::string& row :
         {std::string(""), std::string("Working"), std::string("Finished !"), std::string(""),
          std::string(""), std::string(" Please send any comments or suggestons to:"),
          indent + setting_author, indent + setting_street, indent + setting_city})
        expected.push_back(row);
    EXPECT_EQ(top(t, expected.size()), expected);
    EXPECT_EQ(dir.get("PORT.TXT"), crlf({"HOLDINGS", "T          500"}));
    EXPECT_EQ(dir.get("PORT.bak"), former);
}

TEST(LinecutTerminal, NotFoundMessageShowsRightAfterTheFirstAnswer) {
    harness::scratch dir;
    harness::terminal t(dir, linecut_command());
    ASSERT_TRUE(t.wait_for("What file"));
    t.keys("NOPE.TXT", true);
    t.keys("Enter");
    ASSERT_EQ(t.wait_exit(), 1);
    // The empty fourth row shows that the second question is not asked once the file is missing.
    EXPECT_EQ(top(t, 4), (rows{first_question[0], "NOPE.TXT",
                               " Error !NOPE.TXT not found.    Program halting.", ""}));
    EXPECT_TRUE(dir.names().empty());
}

// Ctrl-C before the second answer is complete: exit status 255, no message,
// and neither the file nor its older backup is touched.
TEST(LinecutTerminal, BreakBeforeTheSecondAnswerLeavesEveryFileAsItWas) {
    struct break_case {
        const char* what;
        bool answer_first;
        const char* typed_before_break;
    };
    const break_case cases[] = {
        {"at the first prompt", false, "PORT"},
        {"at the second prompt", true, ""},
        {"while the second answer is typed", true, "ib"},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        dir.put("PORT.TXT", former);
        dir.put("PORT.bak", "older backup\r\n");
        harness::terminal t(dir, linecut_command());
        ASSERT_TRUE(t.wait_for("What file")) << c.what;
        if (c.answer_first) {
            t.keys("PORT.TXT", true);
            t.keys("Enter");
            ASSERT_TRUE(t.wait_for("->")) << c.what;
        }
        // Waiting for the typed text to appear makes sure the break arrives after it; with nothing
        // typed there is no echo to wait for.
        if (*c.typed_before_break != '\0') {
            t.keys(c.typed_before_break, true);
            ASSERT_TRUE(t.wait_for(c.typed_before_break)) << c.what;
        }
        t.keys("C-c");
        EXPECT_EQ(t.wait_exit(), 255) << c.what;
        for (auto& row : t.screen())
            EXPECT_EQ(row.find("Runtime error"), std::string::npos) << c.what << ": " << row;
        // The exact list of names also rules out a leftover work file.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"})) << c.what;
        EXPECT_EQ(dir.get("PORT.TXT"), former) << c.what;
        EXPECT_EQ(dir.get("PORT.bak"), "older backup\r\n") << c.what;
    }
}

}  // namespace

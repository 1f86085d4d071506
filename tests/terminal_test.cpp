// todecimal and risefind in a real terminal (tmux at 80x25): what a person
// sees after the screen control, and that none of it reaches a redirected
// standard output or a terminal that cannot take it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"

namespace {

using harness::crlf;
using lines = std::vector<std::string>;

constexpr double generous = 20;  // seconds; a loaded machine is slow, never this slow

std::string tool(const std::string& name) { return "'" + harness::tool_path(name) + "'"; }

// Fills the screen first, so that a clear can be seen.
const std::string fill_screen =
    "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; "
    "do echo \"old text $i\"; done; ";

// The screen once it equals expected (blank rows dropped at the end), or as
// it stands when the wait runs out.
lines settled_screen(const harness::terminal& t, const lines& expected) {
    lines rows;
    for (double waited = 0; waited < generous; waited += 0.05) {
        rows = t.screen();
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        if (rows == expected)
            break;
        usleep(50000);
    }
    return rows;
}

std::pair<int, int> settled_cursor(const harness::terminal& t, std::pair<int, int> expected) {
    std::pair<int, int> at;
    for (double waited = 0; waited < generous; waited += 0.05) {
        at = t.cursor();
        if (at == expected)
            break;
        usleep(50000);
    }
    return at;
}

std::string progress(const std::string& name) { return name + std::string(9, ' '); }

std::string listing_line(const std::string& name, const std::string& value) {
    return name + std::string(31 - name.size(), ' ') + value;
}

std::string joined(const lines& rows) {
    std::string s;
    for (auto& r : rows)
        s += r + "|\n";
    return s;
}

TEST(Terminal, MessagesStandOnRowOneOfACleanScreen) {
    struct message_case {
        std::string command;
        std::string message;
    };
    const message_case cases[] = {
        {tool("todecimal"), " ERROR!  I need the name of the file to convert to decimil"},
        {tool("todecimal") + " NOSUCH", "  Error !  NOSUCH was not found in the current dir."},
        {tool("risefind"), " ERROR!  I need the name of the file to analyze"},
        {tool("risefind") + " NOSUCH", "  Error !  NOSUCH was not found in the current dir."},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        harness::terminal t(dir, fill_screen + c.command);
        EXPECT_EQ(t.wait_exit(generous), 1) << c.command;
        EXPECT_EQ(joined(settled_screen(t, {c.message})), joined({c.message})) << c.command;
        EXPECT_EQ(settled_cursor(t, {1, 2}), std::make_pair(1, 2)) << c.command;
    }
}

TEST(Terminal, TodecimalShowsEveryNameOnRow12) {
    harness::scratch dir;
    // The second name is shorter by more than 9 characters: the end of the
    // first stays visible behind it.
    dir.put("Q", crlf({"\"ABCDEFGHIJKLMNOPQR\",\"1\",\"12\"", "no comma here",
                       "\"XY\",\"1\",\"12 3/8\""}));
    harness::terminal t(dir, fill_screen + tool("todecimal") + " Q");
    EXPECT_EQ(t.wait_exit(generous), 0);
    lines expected(12);
    expected[11] = progress("\"XY\"") + "MNOPQR\"";
    EXPECT_EQ(joined(settled_screen(t, expected)), joined(expected));
    EXPECT_EQ(settled_cursor(t, {1, 13}), std::make_pair(1, 13));
    EXPECT_BYTES(
        crlf({listing_line("\"ABCDEFGHIJKLMNOPQR\"", "1200"), listing_line("\"XY\"", "1237")}),
        dir.get("!Q"));
}

TEST(Terminal, EmptyListingsLeaveACleanScreen) {
    for (const char* name : {"todecimal", "risefind"}) {
        harness::scratch dir;
        dir.put("L", "");
        harness::terminal t(dir, fill_screen + tool(name) + " L");
        EXPECT_EQ(t.wait_exit(generous), 0) << name;
        EXPECT_EQ(joined(settled_screen(t, {})), "") << name;
        EXPECT_EQ(settled_cursor(t, {1, 1}), std::make_pair(1, 1)) << name;
        EXPECT_EQ(dir.get("!L"), "") << name;
    }
}

TEST(Terminal, RisefindShowsNothingButAClearedScreen) {
    harness::scratch dir;
    const lines listing{listing_line("\"A\"", "   5"), listing_line("\"A\"", "   6")};
    dir.put("L", crlf(listing));
    harness::terminal t(dir, fill_screen + tool("risefind") + " L");
    EXPECT_EQ(t.wait_exit(generous), 0);
    EXPECT_EQ(joined(settled_screen(t, {})), "");
    EXPECT_EQ(settled_cursor(t, {1, 1}), std::make_pair(1, 1));
    EXPECT_BYTES(crlf({"", listing[0], listing[1]}), dir.get("!L"));
}

// With the standard output on a file or a pipe, the file gets the progress
// texts and nothing else, though the program runs on a terminal.
TEST(Terminal, ARedirectedOutputGetsOnlyTheTexts) {
    for (const char* redirect : {" > out", " | cat > out"}) {
        harness::scratch dir;
        dir.put("Q", crlf({"\"A\",\"1\",\"12\"", "x", "B,2026-12-21,1.5"}));
        harness::terminal t(dir, tool("todecimal") + " Q" + redirect);
        EXPECT_EQ(t.wait_exit(generous), 0) << redirect;
        EXPECT_BYTES(crlf({progress("\"A\""), progress(""), progress("B")}), dir.get("out"))
            << redirect;
        EXPECT_BYTES(crlf({listing_line("\"A\"", "1200"), listing_line("B", " 150")}),
                     dir.get("!Q"))
            << redirect;
    }
}

// A terminal type that cannot take the control sequences gets none: the
// screen is not cleared and the names follow the text before them.
TEST(Terminal, NothingIsSentWithoutAUsableTerminalType) {
    for (const char* term : {"TERM=dumb", "env -u TERM", "TERM="}) {
        harness::scratch dir;
        dir.put("Q", crlf({"\"A\",\"1\",\"12\"", "\"B\",\"1\",\"13\""}));
        dir.put("L", "");
        std::string command = std::string("echo before; ") + term + " " + tool("todecimal") +
                              " Q; " + term + " " + tool("risefind") + " L; echo after";
        harness::terminal t(dir, command);
        EXPECT_EQ(t.wait_exit(generous), 0) << term;
        lines expected{"before", "\"A\"", "\"B\"", "after"};
        EXPECT_EQ(joined(settled_screen(t, expected)), joined(expected)) << term;
    }
}

}  // namespace

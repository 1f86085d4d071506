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

// Built up by appending: g++ 12 at -O3 warns falsely about "'" + std::string.
std::string tool(const std::string& name) {
    std::string quoted(1, '\'');
    quoted += harness::tool_path(name);
    quoted += '\'';
    return quoted;
}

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

// What drawing every progress row leaves is found by a second terminal that
// is sent exactly those bytes: the clear, then for each row the cursor to row
// 12, the text and a line end, then whatever followed the rows (a stop's
// message).  progress_output is what a redirected standard output got.
std::string every_row_drawn(const std::string& progress_output) {
    std::string stream = "\033[0m\033[H\033[2J";
    size_t start = 0;
    for (size_t end; (end = progress_output.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        std::string row = progress_output.substr(start, end - start);
        if (row.rfind("Runtime error", 0) != 0)
            stream += "\033[12;1H";
        stream += row + "\r\n";
    }
    return stream;
}

// A name of count letters c between double quotes.
std::string quoted(size_t count, int c) {
    std::string name(1, '"');
    name.append(count, static_cast<char>(c));
    name += '"';
    return name;
}

struct screen_state {
    lines rows;
    std::pair<int, int> cursor;
};

// The screens of both terminals once they agree, or as they stand when the
// wait runs out.
std::pair<screen_state, screen_state> settled_pair(const harness::terminal& a,
                                                   const harness::terminal& b) {
    screen_state x, y;
    for (double waited = 0; waited < generous; waited += 0.05) {
        x = {a.screen(), a.cursor()};
        y = {b.screen(), b.cursor()};
        if (x.rows == y.rows && x.cursor == y.cursor)
            break;
        usleep(50000);
    }
    return {x, y};
}

void expect_same_screen(const harness::terminal& tool_terminal,
                        const harness::terminal& every_row_terminal, const std::string& what) {
    auto [shown, drawn] = settled_pair(tool_terminal, every_row_terminal);
    EXPECT_EQ(joined(shown.rows), joined(drawn.rows)) << what;
    EXPECT_EQ(shown.cursor, drawn.cursor) << what;
}

// Many names, so that the row is drawn from its copy in memory: the screen
// ends cell for cell as drawing every row leaves it, ends of longer names
// before included, and a redirected standard output still gets every row.
// A name with a code that is not a printable character (a tab, codes above
// 126, a control sequence that makes the terminal insert) must not spoil it.
TEST(Terminal, ManyRowsEndAsDrawingEveryRowLeavesThem) {
    struct rows_case {
        const char* what;
        std::vector<std::string> odd_names;  // put among the generated names
        int columns = 80;
        int rows = 25;
    };
    const rows_case cases[] = {
        {"printable names", {}},
        {"a tab and codes above 126", {"\"T\tAB\"", "\"\xc3\xa9t\xe9\""}},
        {"a control sequence in a name", {"\"\033[4hINS\""}},
        {"a screen too small for row 12", {}, 40, 10},
    };
    for (auto& c : cases) {
        harness::scratch dir;
        std::string quotes;
        std::vector<std::string> rows;
        unsigned seed = 7;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1103515245 + 12345;
            int length = static_cast<int>(seed >> 16) % 12;
            std::string name = i == 3 ? "\"LONGEST-NAME-OF-ALL\""
                                      : quoted(static_cast<size_t>(length), 'A' + i % 26);
            if (!c.odd_names.empty() && i % 5000 == 4999)
                name = c.odd_names[static_cast<size_t>(i / 5000) % c.odd_names.size()];
            if (i % 997 == 0) {
                quotes += "no comma\r\n";
                rows.push_back(progress(""));
                continue;
            }
            quotes += name + ",\"1\",\"12 3/8\"\r\n";
            rows.push_back(progress(name.substr(0, 20)));
        }
        quotes += "\"Z\",\"1\",\"5\"\r\n";
        rows.push_back(progress("\"Z\""));
        dir.put("Q", quotes);

        auto redirected = harness::run(dir, "todecimal", {"Q"});
        ASSERT_EQ(redirected.status, 0) << c.what;
        EXPECT_EQ(redirected.out, crlf(rows)) << c.what;
        std::string listing = dir.get("!Q");
        dir.put("STREAM", every_row_drawn(redirected.out));

        harness::terminal shown(dir, fill_screen + tool("todecimal") + " Q", c.columns, c.rows);
        harness::terminal drawn(dir, fill_screen + "cat STREAM", c.columns, c.rows);
        EXPECT_EQ(shown.wait_exit(generous), 0) << c.what;
        EXPECT_EQ(drawn.wait_exit(generous), 0) << c.what;
        expect_same_screen(shown, drawn, c.what);
        EXPECT_BYTES(listing, dir.get("!Q")) << c.what;
    }
}

// A stop after many rows: the pending row is drawn before the stop's message,
// which stands where drawing every row leaves the cursor.
TEST(Terminal, AStopMessageFollowsTheLastRow) {
    harness::scratch dir;
    std::string quotes;
    for (int i = 0; i < 20000; ++i)
        quotes += quoted(static_cast<size_t>(1 + (i * 7) % 15), 'a' + i % 26) + ",\"1\",\"" +
                  std::to_string(i) + "\"\r\n";
    dir.put("Q", quotes);
    // The file-size limit stops the run while the listing is written; through
    // a pipe the progress rows and the message are not limited.
    harness::terminal piped(dir, "(ulimit -f 8; exec " + tool("todecimal") + " Q) | cat > out");
    ASSERT_EQ(piped.wait_exit(generous), 0);
    std::string out = dir.get("out");
    ASSERT_NE(out.find("Runtime error 101 at 0000:03A6."), std::string::npos) << out.substr(0, 200);
    std::string listing = dir.get("!Q");
    dir.put("STREAM", every_row_drawn(out));

    harness::terminal shown(dir, fill_screen + "ulimit -f 8; " + tool("todecimal") + " Q");
    harness::terminal drawn(dir, fill_screen + "cat STREAM");
    EXPECT_EQ(shown.wait_exit(generous), 101);
    EXPECT_EQ(drawn.wait_exit(generous), 0);
    expect_same_screen(shown, drawn, "full disk");
    EXPECT_BYTES(listing, dir.get("!Q"));
}

// While the input waits, the rows read so far are on the screen; the break
// key then ends the run and leaves them there.
TEST(Terminal, TheBreakKeyLeavesTheLastRowShown) {
    harness::scratch dir;
    std::string quotes;
    for (int i = 0; i < 5000; ++i)
        quotes += quoted(static_cast<size_t>(1 + (i * 5) % 12), 'a' + i % 26) + ",\"1\",\"12\"\r\n";
    dir.put("Q", quotes);
    auto redirected = harness::run(dir, "todecimal", {"Q"});
    ASSERT_EQ(redirected.status, 0);
    dir.put("STREAM", every_row_drawn(redirected.out));
    harness::terminal drawn(dir, fill_screen + "cat STREAM");
    EXPECT_EQ(drawn.wait_exit(generous), 0);
    // The lines come through a named pipe that stays open, so that the run
    // waits for more when the break comes; the terminal echoes nothing of it.
    harness::terminal shown(dir, "mkfifo F; (cat Q; sleep 60) > F & stty -echo; " + fill_screen +
                                     tool("todecimal") + " F");
    expect_same_screen(shown, drawn, "waiting for input");
    shown.keys("C-c");
    EXPECT_EQ(shown.wait_exit(generous), 255);
    expect_same_screen(shown, drawn, "break");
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

// pricechart -t in a real terminal (tmux): the lines take the terminal's
// width, 80 or 42 columns, without wrapping, and draw their sparklines in
// block characters in a UTF-8 locale and in ASCII in any other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "harness.h"

namespace {

using lines = std::vector<std::string>;

constexpr double generous = 20;  // seconds; a loaded machine is slow, never this slow

std::string history() {
    std::ifstream in(std::string(TOOLS_SOURCE_DIR) + "/samples/HISTORY.TXT", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The screen's rows down to the last that is not blank, once the command
// has ended.
lines final_screen(const harness::terminal& t, int& status) {
    status = t.wait_exit(generous);
    lines rows = t.screen();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Cells of a row: each UTF-8 sequence is one.
int cells(const std::string& row) {
    int n = 0;
    for (unsigned char c : row)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string joined(const lines& rows) {
    std::string s;
    for (const auto& r : rows)
        s += r + "|\n";
    return s;
}

const std::string block_chars[] = {"\xE2\x96\x81", "\xE2\x96\x82", "\xE2\x96\x83", "\xE2\x96\x84",
                                   "\xE2\x96\x85", "\xE2\x96\x86", "\xE2\x96\x87", "\xE2\x96\x88"};

// CAT's ten closes on eight levels, from its low of 213 7/8 to its high of
// 214 5/8: 0 0 2 5 6 4 6 7 6 7.
const int cat_levels[] = {0, 0, 2, 5, 6, 4, 6, 7, 6, 7};

std::string cat_sparkline(bool utf8) {
    std::string s;
    for (int level : cat_levels)
        s += utf8 ? block_chars[level] : std::string(1, "_,.-~=*#"[level]);
    return s;
}

TEST(PricechartTerminal, LinesAsWideAsTheTerminal) {
    struct terminal_case {
        int columns;
        const char* locale;
        bool utf8;
        std::string args;
    };
    const terminal_case cases[] = {
        {80, "C.UTF-8", true, ""}, {42, "C.UTF-8", true, ""},  {80, "C", false, ""},
        {42, "C", false, ""},      {80, "C", false, " -w 60"},
    };
    for (const terminal_case& c : cases) {
        std::string what = std::to_string(c.columns) + " columns, LC_ALL=" + c.locale + c.args;
        harness::scratch dir;
        dir.put("HISTORY.TXT", history());
        harness::terminal t(dir,
                            std::string("LC_ALL=") + c.locale + " '" +
                                harness::tool_path("pricechart") + "' -t" + c.args + " HISTORY.TXT",
                            c.columns);
        int status = -1;
        lines rows = final_screen(t, status);
        EXPECT_EQ(status, 0) << what;
        ASSERT_EQ(rows.size(), 8u) << what << ":\n" << joined(rows);
        int width = c.args.empty() ? c.columns : 60;
        for (const std::string& row : rows)
            EXPECT_EQ(cells(row), width) << what << ": " << row;
        // The first row: CAT with its dates where they leave the sparkline 8
        // cells, one cell a day at 42 columns; the other symbols padded to
        // its width.
        if (width == 42) {
            EXPECT_EQ(rows[0], "CAT " + cat_sparkline(c.utf8) + " $213.875 -> $214.625 +0.35%")
                << what;
        } else if (width == 80) {
            EXPECT_EQ(rows[0].rfind("CAT 2026-12-08..2026-12-21 ", 0), 0u) << what;
        } else {
            EXPECT_EQ(rows[0].find("2026"), std::string::npos) << what << ": " << rows[0];
        }
        EXPECT_EQ(rows[1].rfind("DIS ", 0), 0u) << what;
        EXPECT_EQ(rows[2].rfind("GE  ", 0), 0u) << what;
        std::string all = joined(rows);
        EXPECT_EQ(all.find(c.utf8 ? "#" : "\xE2\x96"), std::string::npos)
            << what << ": the other character set";
        EXPECT_NE(all.find(c.utf8 ? block_chars[7] : "#"), std::string::npos) << what;
        EXPECT_EQ(dir.names(), lines{"HISTORY.TXT"}) << what << ": -t alone writes no chart";
    }
}

}  // namespace

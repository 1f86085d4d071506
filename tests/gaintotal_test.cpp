// gaintotal through the built program: the rewritten file, its closing lines,
// the backup, the console and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "toolkit.h"

namespace {

using harness::crlf;
using harness::difference;
using lines = std::vector<std::string>;

std::string right(const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A holdings line: the first field in columns 28 to 33, the second in 39 to 44.
std::string row(const std::string& first, const std::string& second) {
    return std::string("STOCK        100  03/14/23") + " " + first + "     " + second;
}

std::string row(long first, long second) {
    return row(right(std::to_string(first), 6), right(std::to_string(second), 6));
}

std::string totals_line(const std::string& first, const std::string& second) {
    return "Totals                      " + first + "      " + second;
}

// Runs gaintotal on a file of that content; a successful run prints nothing
// and leaves the content as the backup.  Returns the rewritten file.
std::string totalled(const std::string& content) {
    harness::scratch dir;
    dir.put("PORT.TXT", content);
    auto r = harness::run(dir, "gaintotal", {"PORT.TXT"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES("", r.out);
    EXPECT_EQ("", difference(content, dir.get("PORT.bak"))) << "the backup";
    return dir.get("PORT.TXT");
}

TEST(Gaintotal, ClosingLinesGiveTotalsDifferenceAndPercentOfTheFirstTotal) {
    struct total_case {
        lines rows;
        lines closing;
    };
    lines big_first_and_second;  // totals beyond 32 bits
    for (int i = 0; i < 2200; ++i)
        big_first_and_second.push_back(row(999999, 999999));
    for (int i = 0; i < 2200; ++i)
        big_first_and_second.push_back(row(0, 999999));
    const total_case cases[] = {
        {{}, {totals_line("0", "0"), "0  total loss/gain"}},
        {{row(60, 75), row(40, 25)}, {totals_line("100", "100"), "0  total loss/gain"}},
        {{row(100, 100), row(20, 50)},
         {totals_line("120", "150"), "30  total loss/gain", "25.0 percentage gain"}},
        {{row(150, 120)},
         {totals_line("150", "120"), "-30  total loss/gain", "20.0 percentage LOST"}},
        {{row(3000, 3001)},
         {totals_line("3000", "3001"), "1  total loss/gain", ".0 percentage gain"}},
        {{row(200, 201)}, {totals_line("200", "201"), "1  total loss/gain", ".5 percentage gain"}},
        {{row(-200, 100)},
         {totals_line("-200", "100"), "300  total loss/gain", "150.0 percentage gain"}},
        {{row(-200, -300)},
         {totals_line("-200", "-300"), "-100  total loss/gain", "50.0 percentage LOST"}},
        {{row(100, -50)},
         {totals_line("100", "-50"), "-150  total loss/gain", "150.0 percentage LOST"}},
        {{row(5, 0)}, {totals_line("5", "0"), "-5  total loss/gain", "100.0 percentage LOST"}},
        // No percentage of a first total of 0, and no stop.
        {{row(0, 5)}, {totals_line("0", "5"), "5  total loss/gain"}},
        {{row(5, 10), row(-5, 0)}, {totals_line("0", "10"), "10  total loss/gain"}},
        // 3 000 000 x 1000 does not fit in 32 bits.
        {{row(999999, 999999), row(1, 999999), row(0, 999999), row(0, 999999), row(0, 4)},
         {totals_line("1000000", "4000000"), "3000000  total loss/gain", "300.0 percentage gain"}},
        {big_first_and_second,
         {totals_line("2199997800", "4399995600"), "2199997800  total loss/gain",
          "100.0 percentage gain"}},
    };
    for (auto& c : cases) {
        lines expected = c.rows;
        expected.insert(expected.end(), c.closing.begin(), c.closing.end());
        EXPECT_EQ("", difference(crlf(expected), totalled(crlf(c.rows)))) << c.closing[0];
    }
}

TEST(Gaintotal, FieldsReadAsNumbersOrCountZero) {
    struct field_case {
        std::string line;
        const char* first;
        const char* second;
    };
    const std::string short_prefix(27, 'x');
    const field_case cases[] = {
        {row("    12", "   -12"), "12", "-12"},
        {row("12    ", "  12.5"), "0", "0"},
        {row("      ", "   $FF"), "0", "255"},
        {row("  +007", " 1 2 3"), "7", "0"},
        {row("    12", " 1 2 3"), "12", "0"},
        {row("12 345", "   777"), "0", "777"},
        {row("999999", "-99999"), "999999", "-99999"},
        {"", "0", "0"},
        {"short line", "0", "0"},
        {short_prefix + "  7", "7", "0"},              // ends inside the first field
        {short_prefix + "    12     12", "12", "12"},  // ends inside the second field
        {short_prefix + "    12     " + "    34" + "99999", "12", "34"},  // nor past column 44
        {short_prefix + "\t    1     1", "0", "1"},                       // a tab is not skipped
        {short_prefix + "1", "1", "0"},
        {short_prefix + "     9", "9", "0"},
        {short_prefix + "  +7", "7", "0"},
        {short_prefix + "   1 2", "0", "0"},
        {short_prefix + "    12     5", "12", "5"},
        {short_prefix + "    12       -5", "12", "-5"},
        {short_prefix + "    12     $1", "12", "1"},
        {short_prefix + "    12     7 ", "12", "0"},
        {short_prefix + "    12     34", "12", "34"},
        {short_prefix + "    12     345", "12", "345"},
        {short_prefix + "    12     3456", "12", "3456"},
        {short_prefix + "    12     34567", "12", "34567"},
        {short_prefix + "12", "12", "0"},
        {short_prefix + "123", "123", "0"},
    };
    // Lines ended by CR LF, between others, are read another way than the
    // first or last line of a file or lines ended by a lone LF: each case is
    // read in all three.  The closing lines take the line end of the file's
    // first line.
    const std::string filler = "no value on this line, long enough to be read ahead";
    for (const char* line_end : {"\r\n", "\n"}) {
        for (bool last : {true, false}) {
            for (auto& c : cases) {
                lines rows{c.line};
                if (!last)
                    rows = {filler, c.line, filler, filler};
                std::string content;
                for (auto& r : rows)
                    content += r + line_end;
                const std::string expected = content + totals_line(c.first, c.second) + line_end;
                EXPECT_BYTES(expected, totalled(content).substr(0, expected.size()))
                    << c.line << (line_end[0] == '\n' ? " ended by LF" : "")
                    << (last ? " as the last line" : "");
            }
        }
    }
}

// Every line is copied whole with the line end it had; a last line without
// one, and the closing lines, get the line end of the first line (CR LF
// when it has none).
TEST(Gaintotal, LinesAreCopiedWholeWithTheirLineEnds) {
    const std::string values = row(10, 20);
    struct copy_case {
        const char* what;
        std::string content;
        std::string copied;
        const char* closing_end;
        int rows_with_values;
    };
    const std::string tail_300(300 - values.size(), 'y');
    const std::string tail_long(100000 - values.size(), 'z');
    const std::string across_reads(65535, 'w');             // its CR LF spans two reads of the file
    const std::string giant(file_buffer_size + 1000, 'g');  // longer than a read
    const std::string long_line = values + std::string(211, 'a');
    const copy_case cases[] = {
        {"255 characters", crlf({long_line}), crlf({long_line}), "\r\n", 1},
        {"300 characters", crlf({values + tail_300, values}), crlf({values + tail_300, values}),
         "\r\n", 2},
        {"100 000 characters", crlf({values + tail_long, "", values + tail_long}),
         crlf({values + tail_long, "", values + tail_long}), "\r\n", 2},
        {"longer than a read", crlf({values + giant, values}), crlf({values + giant, values}),
         "\r\n", 2},
        {"line end across reads", crlf({across_reads, values, across_reads + values}),
         crlf({across_reads, values, across_reads + values}), "\r\n", 1},
        {"LF lines stay LF", values + "\n" + values + "\n", values + "\n" + values + "\n", "\n", 2},
        {"CR lines stay CR", values + "\r" + values + "\r", values + "\r" + values + "\r", "\r", 2},
        {"mixed, the first line's end for the last", values + "\n" + values + "\r\n" + values,
         values + "\n" + values + "\r\n" + values + "\n", "\n", 3},
        {"a CR LF file without a last line end", crlf({values}) + values, crlf({values, values}),
         "\r\n", 2},
        {"one line and no line end", values, crlf({values}), "\r\n", 1},
        {"a giant last line without a line end", values + "\n" + values + giant,
         values + "\n" + values + giant + "\n", "\n", 2},
        {"Ctrl-Z ends the file", crlf({values}) + "\x1a" + crlf({values}), crlf({values}), "\r\n",
         1},
    };
    for (auto& c : cases) {
        const std::string first = std::to_string(10 * c.rows_with_values);
        const std::string second = std::to_string(20 * c.rows_with_values);
        const std::string end = c.closing_end;
        const std::string expected = c.copied + totals_line(first, second) + end + first +
                                     "  total loss/gain" + end + "100.0 percentage gain" + end;
        EXPECT_EQ("", difference(expected, totalled(c.content))) << c.what;
    }
}

// The closing lines of an earlier run are never counted: at the end of the
// file they are replaced, so that a second run gives the file of the first;
// anywhere else they are copied as they stand.  A "Totals" line that no
// difference line follows is an ordinary line.
TEST(Gaintotal, ClosingLinesOfAnEarlierRunAreNotCounted) {
    const lines holdings = {row(100, 100), row(20, 50)};
    const lines closing = {totals_line("120", "150"), "30  total loss/gain",
                           "25.0 percentage gain"};
    auto with = [](lines a, const lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct rerun_case {
        const char* what;
        lines content;
        lines expected;
    };
    // Five-digit totals fall into both value columns of the totals line.
    const lines big = {row(60000, 70000), row(50000, 60000)};
    const lines big_closing = {totals_line("110000", "130000"), "20000  total loss/gain",
                               "18.1 percentage gain"};
    const rerun_case cases[] = {
        {"a second run", with(holdings, closing), with(holdings, closing)},
        {"a second run of five-digit totals", with(big, big_closing), with(big, big_closing)},
        {"equal totals, no percentage line",
         {row(5, 5), totals_line("5", "5"), "0  total loss/gain"},
         {row(5, 5), totals_line("5", "5"), "0  total loss/gain"}},
        {"a run after a line was removed",
         with({row(100, 100)}, closing),
         {row(100, 100), totals_line("100", "100"), "0  total loss/gain"}},
        {"a block inside the file is copied, not counted",
         with(with(holdings, closing), {row(1, 2)}),
         with(with(with(holdings, closing), {row(1, 2)}),
              {totals_line("121", "152"), "31  total loss/gain", "25.6 percentage gain"})},
        {"a lone Totals line is counted",
         {row(1, 1), totals_line("12345", "1"), row(1, 1)},
         {row(1, 1), totals_line("12345", "1"), row(1, 1), totals_line("12347", "3"),
          "-12344  total loss/gain", "99.9 percentage LOST"}},
        {"a lone Totals line at the end is counted",
         {row(1, 1), totals_line("12345", "1")},
         {row(1, 1), totals_line("12345", "1"), totals_line("12346", "2"),
          "-12344  total loss/gain", "99.9 percentage LOST"}},
        {"a difference line that is not exact",
         {row(1, 2), totals_line("1", "2"), "1 total loss/gain"},
         {row(1, 2), totals_line("1", "2"), "1 total loss/gain", totals_line("1", "2"),
          "1  total loss/gain", "100.0 percentage gain"}},
        {"an empty line after the block", with(with(holdings, closing), {""}),
         with(with(with(holdings, closing), {""}), closing)},
    };
    for (auto& c : cases) {
        EXPECT_EQ("", difference(crlf(c.expected), totalled(crlf(c.content)))) << c.what;
        // Run once more on the result: it stays.
        EXPECT_EQ("", difference(crlf(c.expected), totalled(crlf(c.expected)))) << c.what;
    }
}

// A UTF-8 byte-order mark that an editor put before the first line stays
// where it stood, and the first line's columns count from after it; the
// closing lines of an earlier run after it are replaced as ever.
TEST(Gaintotal, AByteOrderMarkIsKeptAndShiftsNoColumn) {
    const std::string mark = "\xEF\xBB\xBF";
    const lines holdings = {"IBM        100  03/14/23     4252       4081",
                            "T          500  06/01/21     7969      10813"};
    const lines closing = {totals_line("12221", "14894"), "2673  total loss/gain",
                           "21.8 percentage gain"};
    lines all = holdings;
    all.insert(all.end(), closing.begin(), closing.end());
    EXPECT_BYTES(mark + crlf(all), totalled(mark + crlf(holdings)));
    EXPECT_BYTES(mark + crlf(all), totalled(mark + crlf(all)));
    EXPECT_BYTES(mark + crlf({totals_line("0", "0"), "0  total loss/gain"}), totalled(mark));
}

TEST(Gaintotal, FurtherArgumentsChangeNothing) {
    harness::scratch dir;
    dir.put("PORT.TXT", crlf({row(1, 2)}));
    dir.put("OTHER", "other");
    auto r = harness::run(dir, "gaintotal", {"PORT.TXT", "OTHER", "THIRD"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES("", r.out);
    EXPECT_BYTES(
        crlf({row(1, 2), totals_line("1", "2"), "1  total loss/gain", "100.0 percentage gain"}),
        dir.get("PORT.TXT"));
    EXPECT_EQ(dir.get("OTHER"), "other");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"OTHER", "PORT.TXT", "PORT.bak"}));
}

// A full disk stops the run and leaves the file as it was, and an older
// backup too; the next run, with room, goes through.
TEST(Gaintotal, FullDiskStopsAndLeavesTheFileAsItWas) {
    struct full_case {
        const char* what;
        int rows;
        std::string message;
    };
    const full_case cases[] = {
        {"the last block fails at the close", 40, "Runtime error 101 at 0000:02B1.\r\n"},
        {"a full buffer fails at a line", file_buffer_size / 40,
         "Runtime error 101 at 0000:0134.\r\n"},
    };
    for (auto& c : cases) {
        lines rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(row(i, 2 * i));
        const std::string content = crlf(rows);
        harness::scratch dir;
        dir.put("PORT.TXT", content);
        dir.put("PORT.bak", "older backup");
        harness::run_options limited;
        limited.file_size_limit = 1000;
        auto r = harness::run(dir, "gaintotal", {"PORT.TXT"}, limited);
        EXPECT_EQ(r.status, 101) << c.what;
        EXPECT_BYTES(c.message, r.out) << c.what;
        EXPECT_EQ("", difference(content, dir.get("PORT.TXT"))) << c.what;
        EXPECT_EQ(dir.get("PORT.bak"), "older backup") << c.what;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"})) << c.what;
        r = harness::run(dir, "gaintotal", {"PORT.TXT"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ("", difference(content, dir.get("PORT.bak"))) << c.what;
    }
}

}  // namespace

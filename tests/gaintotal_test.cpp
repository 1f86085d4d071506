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
    // read in all three.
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
                rows.push_back(totals_line(c.first, c.second));
                const std::string expected = crlf(rows);
                EXPECT_BYTES(expected, totalled(content).substr(0, expected.size()))
                    << c.line << (line_end[0] == '\n' ? " ended by LF" : "")
                    << (last ? " as the last line" : "");
            }
        }
    }
}

TEST(Gaintotal, LinesAreCopiedWholeWhateverTheirLengthAndLineEnd) {
    const std::string values = row(10, 20);
    struct copy_case {
        const char* what;
        std::string content;
        lines copied;
        int rows_with_values;
    };
    const std::string tail_300(300 - values.size(), 'y');
    const std::string tail_long(100000 - values.size(), 'z');
    const std::string across_reads(65535, 'w');  // its CR LF spans two reads of the file
    const copy_case cases[] = {
        {"255 characters",
         crlf({values + std::string(211, 'a')}),
         {values + std::string(211, 'a')},
         1},
        {"256 characters",
         crlf({values + std::string(212, 'a')}),
         {values + std::string(212, 'a')},
         1},
        {"300 characters", crlf({values + tail_300, values}), {values + tail_300, values}, 2},
        {"100 000 characters",
         crlf({values + tail_long, "", values + tail_long}),
         {values + tail_long, "", values + tail_long},
         2},
        {"line end across reads",
         crlf({across_reads, values, across_reads + values}),
         {across_reads, values, across_reads + values},
         1},
        {"LF and lone CR line ends",
         values + "\n" + values + "\r" + values,
         {values, values, values},
         3},
        {"long lines with LF",
         values + tail_long + "\n" + values + "\n",
         {values + tail_long, values},
         2},
        {"Ctrl-Z ends the file", crlf({values}) + "\x1a" + crlf({values}), {values}, 1},
    };
    for (auto& c : cases) {
        const std::string first = std::to_string(10 * c.rows_with_values);
        const std::string second = std::to_string(20 * c.rows_with_values);
        lines expected = c.copied;
        expected.push_back(totals_line(first, second));
        expected.push_back(first + "  total loss/gain");
        expected.push_back("100.0 percentage gain");
        EXPECT_EQ("", difference(crlf(expected), totalled(c.content))) << c.what;
    }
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

// A full disk stops the run; the rewritten file keeps the complete 128-byte
// blocks that reached it, and the former content is whole under the backup.
TEST(Gaintotal, FullDiskStopsWithTheFormerContentUnderTheBackupName) {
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
        harness::run_options limited;
        limited.file_size_limit = 1000;
        auto r = harness::run(dir, "gaintotal", {"PORT.TXT"}, limited);
        EXPECT_EQ(r.status, 101) << c.what;
        EXPECT_BYTES(c.message, r.out) << c.what;
        EXPECT_BYTES(content, dir.get("PORT.bak")) << c.what;
        EXPECT_BYTES(content.substr(0, 896), dir.get("PORT.TXT")) << c.what;
    }
}

// Ctrl-C while a large file is rewritten: exit status 255, no message, the
// former content whole under the backup name.
TEST(Gaintotal, BreakInTheMiddleOfALargeFileLosesNothing) {
    harness::scratch dir;
    std::string content;
    const std::string line = row(1, 2) + "\r\n";
    while (content.size() < 30'000'000)
        content += line;
    dir.put("PORT.TXT", content);
    std::string out_path = dir.path + ".out";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || chdir(dir.path.c_str()) != 0)
            _exit(127);
        dup2(out, 1);
        std::string program = harness::tool_path("gaintotal");
        execl(program.c_str(), program.c_str(), "PORT.TXT", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the first output has reached the new file, the run is under way.
    struct stat st {};
    for (int waited = 0; waited < 10000; ++waited) {
        if (stat(dir.at("PORT.TXT").c_str(), &st) == 0 && st.st_size > 0 && dir.has("PORT.bak"))
            break;
        usleep(100);
    }
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    struct stat out_st {};
    EXPECT_EQ(stat(out_path.c_str(), &out_st), 0);
    EXPECT_EQ(out_st.st_size, 0);
    unlink(out_path.c_str());
    EXPECT_EQ("", difference(content, dir.get("PORT.bak"))) << "the backup";
    std::string part = dir.get("PORT.TXT");
    EXPECT_LT(part.size(), content.size());
    EXPECT_EQ(part.size() % 128, 0u);
    EXPECT_TRUE(content.compare(0, part.size(), part) == 0) << "the new file is no prefix";
}

}  // namespace

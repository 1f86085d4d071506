// Line files: line ends, Ctrl-Z, long lines, result codes and what a stop
// leaves in a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "toolkit.h"

namespace {

std::string str(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), t.length);
}

text_view view(const std::string& s) {
    return text_view(reinterpret_cast<const byte*>(s.data()), static_cast<int>(s.size()));
}

class LineFiles : public testing::Test {
protected:
    harness::scratch dir;
    line_file f;

    void SetUp() override {
        char* argv[] = {const_cast<char*>("test"), nullptr};
        start_run(1, argv);
        io_result();
    }
    void TearDown() override {
        if (f.mode != file_mode::closed)
            close_file(f);
        io_result();
    }

    // Every line of the named file as read at capacity 255.
    std::vector<std::string> lines_of(const std::string& bytes) {
        dir.put("in", bytes);
        open_read(f, view(dir.at("in")));
        EXPECT_EQ(io_result(), 0);
        std::vector<std::string> lines;
        while (!at_eof(f)) {
            line255 s;
            read_line(f, s);
            lines.push_back(str(s));
            if (lines.size() > 5000)
                break;
        }
        EXPECT_EQ(io_result(), 0);
        return lines;
    }
};

using lines = std::vector<std::string>;

TEST_F(LineFiles, EveryKindOfLineEndEndsALine) {
    struct case_ {
        std::string bytes;
        lines expected;
    };
    const case_ cases[] = {
        {"AB\r\nCD\rEF", {"AB", "CD", "EF"}},
        {"AB\nCD\n", {"AB", "CD"}},
        {"AB\n\rCD", {"AB", "", "CD"}},
        {"AB\r\r\nCD\r\n", {"AB", "", "CD"}},
        {"AB\r\n\r\nCD\r\n", {"AB", "", "CD"}},
        {"AB\r\n\x1a"
         "CD\r\n",
         {"AB"}},
        {"AB\x1a"
         "CD",
         {"AB"}},
        {"\x1a", {}},
        {"", {}},
        {"\r\n", {""}},
        {std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(lines_of(c.bytes), c.expected) << harness::show(c.bytes);
        close_file(f);
    }
}

// Many lines in one chunk, of lengths about the 64 bytes that the reading
// takes at once, with every kind of line end: read as the rules say.
TEST_F(LineFiles, ManyShortLinesWithMixedLineEnds) {
    const char* ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
    std::string bytes;
    lines expected;
    unsigned seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        size_t length = 58 + (seed >> 16) % 10;  // 58 to 67 characters
        std::string line(length, static_cast<char>('a' + i % 26));
        line[0] = static_cast<char>('0' + i % 10);
        std::string end = ends[(seed >> 8) % 5];
        bytes += line + end;
        expected.push_back(line);
        if (end == "\n\r" || end == "\r\r\n")
            expected.push_back("");
    }
    bytes +=
        "tail\x1a"
        "after";
    expected.push_back("tail");
    EXPECT_EQ(lines_of(bytes), expected);
}

// A view is given only for a whole line of at most 255 characters whose
// line end stands in the buffer; anything else is left to read_line_part.
TEST_F(LineFiles, LineViewsStopWhereTheBufferedLinesEnd) {
    std::string long_line(300, 'x');
    dir.put("in", "AB\r\nCD\nEF\r" + long_line +
                      "\r\nGH\x1a"
                      "IJ");
    open_read(f, view(dir.at("in")));
    ASSERT_FALSE(at_eof(f));  // fills the buffer
    std::vector<std::pair<std::string, bool>> seen;
    text_view line(nullptr, 0);
    bool crlf = false;
    while (read_line_view(f, line, crlf))
        seen.emplace_back(str(line), crlf);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"AB", true}, {"CD", false}, {"EF", false}}));
    EXPECT_EQ(read_ahead(f).length, 300 + 2 + 3 + 2);
    line255 s;
    EXPECT_FALSE(read_line_part(f, s));
    EXPECT_EQ(text_length(s), 255);
    EXPECT_TRUE(read_line_part(f, s));
    ASSERT_TRUE(read_line_view(f, line, crlf));
    EXPECT_EQ(str(line), "GH");
    EXPECT_FALSE(read_line_view(f, line, crlf));
    EXPECT_TRUE(at_eof(f));
}

// The CR LF lines before a limit come whole, their line ends with them, and
// stop before any other line end; reading goes on after them.  Unwatched
// line ends give none.
TEST_F(LineFiles, CrLfLinesBeforeALimitComeAtOnce) {
    std::string runs;
    for (int i = 0; i < 200; ++i)
        runs += std::string(static_cast<size_t>(i % 37), 'a') + "\r\n";
    const std::string tail = "end of the limit line\r\nmore\r\n";
    // Another line end leaves the 64 bytes of the buffer it stands in and the
    // line that reaches into them: at most 64 + 38 bytes of the lines before.
    const size_t all = runs.size(), near = runs.size() - 64 - 38;
    struct case_ {
        const char* what;
        std::string before;  // ahead of the line that holds the limit
        bool watched;
        size_t least, most;  // how much of before comes at once
    };
    const case_ cases[] = {
        {"CR LF lines only", runs, true, all, all},
        {"a lone LF among them", runs + "x\n" + runs, true, near, all},
        {"a lone CR among them", runs + "x\r" + runs, true, near, all},
        {"a CR before a CR LF", runs + "x\r\r\n" + runs, true, near, all},
        {"a Ctrl-Z after them", runs + "x\x1a", true, near, all},
        {"line ends not watched", runs, false, 0, 0},
    };
    for (const auto& c : cases) {
        dir.put("in", c.before + tail);
        open_read(f, view(dir.at("in")));
        if (c.watched)
            watch_line_ends(f);
        ASSERT_FALSE(at_eof(f)) << c.what;  // fills the buffer
        text_view ahead = read_ahead(f);
        const byte* limit = ahead.chars + c.before.size() + 4;  // inside the limit line
        std::string taken = str(read_crlf_lines_before(f, limit));
        EXPECT_GE(taken.size(), c.least) << c.what;
        EXPECT_LE(taken.size(), c.most) << c.what;
        EXPECT_EQ(taken, c.before.substr(0, taken.size())) << c.what;
        if (!taken.empty()) {
            EXPECT_EQ(taken.substr(taken.size() - 2), "\r\n") << c.what;
        }
        // What is left reads as the lines after the ones taken.
        std::string rest;
        while (!at_eof(f)) {
            line255 s;
            read_line(f, s);
            rest += str(s) + "|";
        }
        std::string expected;
        for (const std::string& line : lines_of(c.before.substr(taken.size()) + tail))
            expected += line + "|";
        EXPECT_EQ(rest, expected) << c.what;
        close_file(f);
    }
}

TEST_F(LineFiles, LongLineIsCutAndTheNextLineFollows) {
    std::string line(300, 'x');
    EXPECT_EQ(lines_of(line + "\r\nnext\r\n"), (lines{std::string(255, 'x'), "next"}));
}

TEST_F(LineFiles, CarriageReturnAtTheEndOfAChunkStillPairsWithItsLineFeed) {
    // The CR is the last byte of the first chunk read, its LF the first of the next.
    std::string first(file_buffer_size - 1, 'a');
    EXPECT_EQ(lines_of(first + "\r\nnext\r\n"), (lines{std::string(255, 'a'), "next"}));
}

TEST_F(LineFiles, AtEofIsTrueAfterALastLineWithoutLineEnd) {
    dir.put("in", "AB");
    open_read(f, view(dir.at("in")));
    line255 s;
    EXPECT_FALSE(at_eof(f));
    read_line(f, s);
    EXPECT_EQ(str(s), "AB");
    EXPECT_TRUE(at_eof(f));
    read_line(f, s);
    EXPECT_EQ(str(s), "");
    EXPECT_EQ(io_result(), 0);
}

TEST_F(LineFiles, LineReadInPartsTellsWhereTheLineEnds) {
    std::string big(600, 'y');
    dir.put("in", big + "\r\n" + std::string(255, 'z') + "\nlast");
    open_read(f, view(dir.at("in")));
    line255 s;
    std::vector<std::pair<int, bool>> parts;
    while (!at_eof(f)) {
        bool ended = read_line_part(f, s);
        parts.emplace_back(text_length(s), ended);
    }
    EXPECT_EQ(parts, (std::vector<std::pair<int, bool>>{
                         {255, false}, {255, false}, {90, true}, {255, true}, {4, true}}));
}

TEST_F(LineFiles, OffsetTakenBeforeALineReadsItAgain) {
    dir.put("in", "one\r\ntwo\r\nthree");
    open_read(f, view(dir.at("in")));
    line255 s;
    read_line(f, s);
    uint64_t mark = read_offset(f);
    EXPECT_EQ(mark, 5u);
    read_line(f, s);
    read_line(f, s);
    seek_read(f, mark);
    read_line(f, s);
    EXPECT_EQ(str(s), "two");
}

TEST_F(LineFiles, FailedOpensLeaveTheSystemCode) {
    dir.put("plain", "x");
    struct case_ {
        std::string name;
        uint16_t code;
    };
    const case_ cases[] = {
        {dir.at("missing"), 2},
        {dir.at("nodir/file"), 3},
        {dir.at("plain/file"), 3},
        {dir.path, 5},
    };
    for (auto& c : cases) {
        open_read(f, view(c.name));
        EXPECT_EQ(f.mode, file_mode::closed);
        EXPECT_EQ(io_result(), c.code) << c.name;
        EXPECT_EQ(io_result(), 0);
    }
    open_write(f, view(dir.path));
    EXPECT_EQ(io_result(), 5);
    open_write(f, view(dir.at("nodir/file")));
    EXPECT_EQ(io_result(), 3);
}

TEST_F(LineFiles, OperationsOnTheWrongStateSetTheirCodes) {
    close_file(f);
    EXPECT_EQ(io_result(), 103);
    line255 s;
    read_line(f, s);
    EXPECT_EQ(io_result(), 104);
    EXPECT_FALSE(at_eof(f));
    EXPECT_EQ(io_result(), 104);
    write_text(f, "x");
    EXPECT_EQ(io_result(), 105);
    write_line(f);
    EXPECT_EQ(io_result(), 105);
}

TEST_F(LineFiles, PendingCodeMakesReadsAndWritesDoNothing) {
    dir.put("in", "AB\r\n");
    open_read(f, view(dir.at("missing")));  // probed, not followed by io_result
    open_read(f, view(dir.at("in")));
    line255 s;
    read_line(f, s);
    EXPECT_EQ(str(s), "");
    EXPECT_FALSE(at_eof(f));
    EXPECT_EQ(io_result(), 2);
    read_line(f, s);
    EXPECT_EQ(str(s), "AB");
}

TEST_F(LineFiles, RenameNeverReplacesAFile) {
    dir.put("a", "first");
    dir.put("b", "second");
    open_read(f, view(dir.at("a")));
    close_file(f);
    rename_file(f, view(dir.at("b")));
    EXPECT_EQ(io_result(), 5);
    EXPECT_EQ(dir.get("a"), "first");
    EXPECT_EQ(dir.get("b"), "second");
    rename_file(f, view(dir.at("c")));
    EXPECT_EQ(io_result(), 0);
    EXPECT_EQ(str(f.name), dir.at("c"));
    EXPECT_FALSE(dir.has("a"));
    erase_file(f);
    EXPECT_EQ(io_result(), 0);
    EXPECT_FALSE(dir.has("c"));
    erase_file(f);
    EXPECT_EQ(io_result(), 2);
}

TEST_F(LineFiles, WriteLineIsCrLfAndNothingElseEndsALine) {
    open_write(f, view(dir.at("out")));
    write_text(f, "AB");
    write_char(f, 'C');
    write_int(f, -5, 4);
    write_line(f);
    write_line(f);
    close_file(f);
    EXPECT_EQ(io_result(), 0);
    EXPECT_EQ(dir.get("out"), "ABC  -5\r\n\r\n");
}

TEST_F(LineFiles, NameWithANulByteOpensNothing) {
    dir.put("in", "x");
    std::string name = dir.at("in") + std::string("\0tail", 5);
    open_read(f, view(name));
    EXPECT_EQ(f.mode, file_mode::closed);
    EXPECT_NE(io_result(), 0);
}

// What a stop leaves: the complete 128-byte blocks of an open output file,
// and the stop message on the standard output after what console_out held.
TEST_F(LineFiles, StopKeepsCompleteBlocksAndPrintsTheMessage) {
    std::string out_name = dir.at("stdout");
    auto body = [&] {
        int fd = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        char* argv[] = {const_cast<char*>("test"), nullptr};
        start_run(1, argv);
        open_write(f, view(dir.at("out")));
        write_text(f, view(std::string(300, 'w')));
        write_text(console_out, "before");
        write_line(console_out);
        stop_run(0x0105, place{0x0000, 0x0190});
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(5), "");
    EXPECT_EQ(dir.get("out"), std::string(256, 'w'));
    EXPECT_EQ(dir.get("stdout"), "before\r\nRuntime error 005 at 0000:0190.\r\n");
}

TEST_F(LineFiles, CheckStopsWithThePendingCode) {
    auto body = [&] {
        open_read(f, view(dir.at("missing")));
        check(place{0x0002, 0xABCD});
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(2), "");
}

}  // namespace

// Line files: line ends, Ctrl-Z, long lines, result codes and what a stop
// leaves in a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "internal.h"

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
        if (mode_of(f) != file_mode::closed)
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

// Each line as next_line gives it: its text, its line end and whether it
// is whole; a line that is not whole shows as "<first part>...".
std::string shown(const line_text& line) {
    static const char* ends[] = {"crlf", "lf", "cr", "none"};
    std::string text = str(line.text);
    // The line end of a line that is not whole is not known yet.
    if (!line.whole)
        return "<" + std::to_string(text.size()) + ">...";
    return text + "|" + ends[static_cast<int>(line.end)];
}

// The lines of bytes as the rules say: CR LF, a lone CR and a lone LF end a
// line, a Ctrl-Z ends the file, a last line may have no line end.
lines model_lines(const std::string& bytes) {
    lines out;
    size_t i = 0, n = bytes.size();
    while (i < n && bytes[i] != '\x1a') {
        size_t j = i;
        while (j < n && bytes[j] != '\r' && bytes[j] != '\n' && bytes[j] != '\x1a')
            ++j;
        std::string text = bytes.substr(i, j - i);
        bool whole = text.size() <= static_cast<size_t>(file_buffer_size);
        std::string part = "<" + std::to_string(file_buffer_size) + ">...";
        if (j == n || bytes[j] == '\x1a') {
            out.push_back(whole ? text + "|none" : part);
            break;
        }
        if (!whole) {
            out.push_back(part);
            i = j + (bytes[j] == '\r' && j + 1 < n && bytes[j + 1] == '\n' ? 2 : 1);
            continue;
        }
        if (j == n || bytes[j] == '\x1a') {
            out.push_back(text + "|none");
            break;
        }
        if (bytes[j] == '\n') {
            out.push_back(text + "|lf");
            i = j + 1;
        } else if (j + 1 < n && bytes[j + 1] == '\n') {
            out.push_back(text + "|crlf");
            i = j + 2;
        } else {
            out.push_back(text + "|cr");
            i = j + 1;
        }
    }
    return out;
}

class Cursor : public LineFiles {
protected:
    line_file out;

    lines lines_read(const std::string& bytes) {
        dir.put("in", bytes);
        open_read(f, view(dir.at("in")));
        EXPECT_EQ(io_result(), 0);
        lines seen;
        line_text line;
        while (next_line(f, line))
            seen.push_back(shown(line));
        EXPECT_EQ(io_result(), 0);
        close_file(f);
        return seen;
    }
};

TEST_F(Cursor, EachLineComesWithTheLineEndItHad) {
    struct case_ {
        std::string bytes;
        lines expected;
    };
    const case_ cases[] = {
        {"AB\r\nCD\rEF\nGH", {"AB|crlf", "CD|cr", "EF|lf", "GH|none"}},
        {"AB\n\rCD\r", {"AB|lf", "|cr", "CD|cr"}},
        {"AB\r\r\n", {"AB|cr", "|crlf"}},
        {"AB\x1a"
         "CD\r\n",
         {"AB|none"}},
        {"AB\r\n\x1a"
         "CD",
         {"AB|crlf"}},
        {"", {}},
        {"\n", {"|lf"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_read(c.bytes), c.expected) << harness::show(c.bytes);
}

// Lines of every length about the 64 marks taken at once, and about the
// chunks' ends, with every kind of line end: as the rules say.
TEST_F(Cursor, LinesOfAnyLengthAcrossChunksAreSeenWhole) {
    const char* ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n", ""};
    unsigned seed = 2024;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3; ++round) {
        std::string bytes;
        while (bytes.size() < 3 * static_cast<size_t>(file_buffer_size)) {
            unsigned r = next() >> 8;
            size_t length = r % 16 == 0 ? r % 70000 : r % 16 == 1 ? 55 + r % 12 : r % 90;
            bytes += std::string(length, static_cast<char>('a' + r % 26));
            bytes += ends[(next() >> 8) % 6];
        }
        if (round == 1)  // a CR last in the first chunk, its LF first in the next
            bytes.replace(file_buffer_size - 1, 2, "\r\n");
        if (round == 2)
            bytes += "last";
        lines seen = lines_read(bytes), expected = model_lines(bytes);
        EXPECT_EQ(seen.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < seen.size() && i < expected.size(); ++i)
            if (seen[i] != expected[i]) {
                ADD_FAILURE() << "round " << round << " line " << i << ": "
                              << harness::show(seen[i].substr(0, 200)) << " against "
                              << harness::show(expected[i].substr(0, 200));
                break;
            }
    }
}

// A line longer than a chunk: its first chunk's worth is given, not whole,
// and the next line follows; copy_lines copies it whole with its line end.
TEST_F(Cursor, LineLongerThanAChunkComesAsItsFirstPart) {
    const std::string giant = std::string(2 * file_buffer_size + 77, 'g');
    for (std::string end : {"\r\n", "\n", "\r", ""}) {
        std::string bytes = "a\r\n" + giant + end + "after\r\n";
        if (end.empty())
            bytes = "a\r\n" + giant;
        EXPECT_EQ(lines_read(bytes), model_lines(bytes)) << harness::show(end);
        dir.put("in", bytes);
        open_read(f, view(dir.at("in")));
        open_write(out, view(dir.at("out")));
        line_text line;
        std::vector<int> ends_copied;
        while (next_line(f, line))
            ends_copied.push_back(static_cast<int>(copy_lines(out, f, line)));
        close_file(f);
        close_file(out);
        EXPECT_EQ(io_result(), 0);
        EXPECT_EQ(dir.get("out"), bytes) << harness::show(end);
        EXPECT_EQ(ends_copied[1], static_cast<int>(end == "\r\n" ? line_end::crlf
                                                   : end == "\n"  ? line_end::lf
                                                   : end == "\r"  ? line_end::cr
                                                                   : line_end::none));
    }
}

// A text is found anywhere in a long line, across the parts it is read in;
// a line that does not hold it is then still copied whole.
TEST_F(Cursor, LongLineIsSearchedWholeAndCopiedWhole) {
    std::string giant(2 * file_buffer_size + 300, 'x');
    struct case_ {
        size_t at;  // where "Needle" stands in the giant line, npos for nowhere
        bool found;
    };
    const case_ cases[] = {
        {0, true},
        {file_buffer_size - 3, true},   // across the end of the first part
        {2 * file_buffer_size - 2, true},
        {giant.size() - 6, true},
        {std::string::npos, false},
    };
    for (const auto& c : cases) {
        std::string line_text_ = giant;
        if (c.at != std::string::npos)
            line_text_.replace(c.at, 6, "neEDLE");
        std::string bytes = "first\r\n" + line_text_ + "\r\nlast\r\n";
        dir.put("in", bytes);
        open_read(f, view(dir.at("in")));
        open_write(out, view(dir.at("out")));
        line_text line;
        std::vector<bool> held;
        while (next_line(f, line)) {
            bool holds = line_holds_any_case(f, line, "Needle");
            held.push_back(holds);
            if (!holds)
                copy_lines(out, f, line);
        }
        close_file(f);
        close_file(out);
        EXPECT_EQ(io_result(), 0);
        EXPECT_EQ(held, (std::vector<bool>{false, c.found, false})) << c.at;
        EXPECT_EQ(dir.get("out"), c.found ? "first\r\nlast\r\n" : bytes) << c.at;
    }
    // The empty needle is in every line, the empty one too.
    dir.put("in", "a\r\n\r\n");
    open_read(f, view(dir.at("in")));
    line_text line;
    while (next_line(f, line))
        EXPECT_TRUE(line_holds_any_case(f, line, ""));
    close_file(f);
}

// The lines ahead that end before a place are taken as one run and copied
// as they stand, line ends and all; a Ctrl-Z ends them, and so does a CR
// whose LF stands at the place or is not yet seen.
TEST_F(Cursor, LinesAheadAreCopiedUpToTheLineThatHoldsAPlace) {
    struct case_ {
        std::string bytes;
        size_t place;  // in the bytes
        std::string copied;
        std::string run;  // as shown; empty: none
    };
    const case_ cases[] = {
        {"ab\r\ncd\nef\rgh\r\n", 10, "ab\r\ncd\nef\r", "ab\r\ncd\nef|cr"},
        {"ab\r\ncd\nef\rgh\r\n", 7, "ab\r\ncd\n", "ab\r\ncd|lf"},
        {"ab\r\ncd\r\n", 1, "", ""},
        {"ab\r\ncd\x1a\r\nef\r\n", 12, "ab\r\n", "ab|crlf"},
        {"ab\r\ncd\r\n", 8, "ab\r\ncd\r\n", "ab\r\ncd|crlf"},
        {"ab\r\ncd\r\n", 7, "ab\r\n", "ab|crlf"},
        {"ab\r\ncd\r", 7, "ab\r\n", "ab|crlf"},
    };
    for (const auto& c : cases) {
        dir.put("in", c.bytes);
        open_read(f, view(dir.at("in")));
        open_write(out, view(dir.at("out")));
        ASSERT_FALSE(at_eof(f));
        text_view ahead = lines_ahead(f);
        line_text run;
        if (next_lines_before(f, ahead.chars + c.place, run)) {
            EXPECT_EQ(shown(run), c.run) << harness::show(c.bytes) << " before " << c.place;
            copy_lines(out, f, run);
        } else {
            EXPECT_EQ(c.run, "") << harness::show(c.bytes) << " before " << c.place;
        }
        close_file(out);
        EXPECT_EQ(dir.get("out"), c.copied) << harness::show(c.bytes) << " before " << c.place;
        // Reading goes on after them.
        lines rest;
        line_text line;
        while (next_line(f, line))
            rest.push_back(shown(line));
        EXPECT_EQ(rest, model_lines(c.bytes.substr(c.copied.size())));
        close_file(f);
        EXPECT_EQ(io_result(), 0);
    }
}

// A file read as text ends after the last whole line before its first NUL
// byte, wherever that stands: in the bytes read ahead when stop_at_nul is
// called, or in a later chunk; a Ctrl-Z before it ends the file first.
TEST_F(Cursor, ATextEndsBeforeTheLineOfItsFirstNul) {
    std::string many;
    while (many.size() < 2 * static_cast<size_t>(file_buffer_size))
        many += "IBM,2026-12-21,150.25\r\n";
    struct case_ {
        const char* what;
        std::string bytes;
        size_t kept;  // the bytes read as lines
        bool nul;
    };
    const case_ cases[] = {
        {"in the first line", std::string("PK\x03\x04\0\0\r\nab\r\n", 12), 0, true},
        {"in the third line", std::string("ab\r\ncd\nef\0gh\r\n", 14), 7, true},
        {"after a CR", std::string("ab\r\0\n", 5), 3, true},
        {"in a later chunk", many + std::string("x\0y\r\nz\r\n", 8), many.size(), true},
        {"after a Ctrl-Z", std::string("ab\r\n\x1a\0\r\n", 8), 4, false},
        {"none", many, many.size(), false},
    };
    for (const auto& c : cases) {
        dir.put("in", c.bytes);
        open_read(f, view(dir.at("in")));
        at_eof(f);  // the first bytes are read ahead
        stop_at_nul(f);
        lines seen;
        line_text line;
        while (next_line(f, line))
            seen.push_back(shown(line));
        EXPECT_EQ(nul_read(f), c.nul) << c.what;
        close_file(f);
        EXPECT_EQ(io_result(), 0);
        EXPECT_EQ(seen, model_lines(c.bytes.substr(0, c.kept))) << c.what;
    }
}

// A UTF-8 byte-order mark at the start is passed over, and only there; the
// bytes of a file come as they stand, across its chunks.
TEST_F(Cursor, AByteOrderMarkIsPassedOverAndBytesComeAsTheyStand) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::pair<std::string, lines> cases[] = {
        {mark + "ab\r\ncd", {"ab|crlf", "cd|none"}},
        {mark, {}},
        {"\xEF\xBB", {"\xEF\xBB|none"}},
        {"ab\r\n" + mark + "cd\r\n", {"ab|crlf", mark + "cd|crlf"}},
    };
    for (const auto& [bytes, expected] : cases) {
        dir.put("in", bytes);
        open_read(f, view(dir.at("in")));
        EXPECT_EQ(pass_byte_order_mark(f), bytes.rfind(mark, 0) == 0) << harness::show(bytes);
        lines seen;
        line_text line;
        while (next_line(f, line))
            seen.push_back(shown(line));
        close_file(f);
        EXPECT_EQ(seen, expected) << harness::show(bytes);
    }
    // From a pipe that gives one byte at a time, the mark is still seen.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        for (char c : mark + "ab\r\n") {
            (void)!write(fds[1], &c, 1);
            usleep(2000);
        }
        _exit(0);
    }
    close(fds[1]);
    open_read(f, view("/dev/fd/" + std::to_string(fds[0])));
    EXPECT_TRUE(pass_byte_order_mark(f));
    line_text line;
    ASSERT_TRUE(next_line(f, line));
    EXPECT_EQ(shown(line), "ab|crlf");
    close_file(f);
    close(fds[0]);
    waitpid(child, nullptr, 0);

    std::string bytes;
    for (int i = 0; bytes.size() < 3 * static_cast<size_t>(file_buffer_size); ++i)
        bytes += static_cast<char>(i * 7 % 251);
    dir.put("in", bytes);
    open_read(f, view(dir.at("in")));
    std::string taken;
    text_view chunk("");
    while (next_bytes(f, chunk))
        taken += str(chunk);
    close_file(f);
    EXPECT_EQ(io_result(), 0);
    EXPECT_TRUE(taken == bytes) << taken.size() << " bytes of " << bytes.size();
}

// Reading a pipe that delivers a few bytes at a time gives the same lines.
TEST_F(Cursor, SlowPipeGivesTheSameLines) {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += std::string(static_cast<size_t>(i % 97), 'p') + (i % 3 ? "\r\n" : "\n");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        for (size_t at = 0; at < bytes.size(); at += 1000)
            write_all(fds[1], reinterpret_cast<const byte*>(bytes.data()) + at,
                      std::min<size_t>(1000, bytes.size() - at));
        _exit(0);
    }
    close(fds[1]);
    open_read(f, view("/dev/fd/" + std::to_string(fds[0])));
    lines seen;
    line_text line;
    while (next_line(f, line))
        seen.push_back(shown(line));
    close_file(f);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(seen, model_lines(bytes));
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
        EXPECT_EQ(mode_of(f), file_mode::closed);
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
    EXPECT_EQ(str(name_of(f)), dir.at("c"));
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

// Texts of every length about the short ones that go in by fixed moves,
// and longer, each standing at the end of a page before one that cannot be
// read (or 16 bytes before it), written as texts, texts of five parts,
// characters and lines with every line end: the file gets what was
// written, across the ends of the chunks passed on.
TEST_F(LineFiles, WrittenTextsAndLinesGoOutAsTheyStand) {
    long page = sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<byte*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    byte* page_end = pages + page;
    const char* ends[] = {"\r\n", "\n", "\r", ""};
    std::mt19937 random(2026);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    open_write(f, view(dir.at("out")));
    std::string expected;
    while (expected.size() < 3 * static_cast<size_t>(file_buffer_size)) {
        int kind = below(5);
        // Parts of up to 17 characters, each to be read as far as the page
        // lets it: 16 bytes from its start when the text has room after it.
        int part_lengths[5];
        int length = kind == 4 ? 0 : below(4) == 0 ? below(300) : below(70);
        for (int& n : part_lengths) {
            n = below(18);
            length += kind == 4 ? n : 0;
        }
        std::string text;
        for (int i = 0; i < length; ++i)
            text += static_cast<char>('a' + below(26));
        byte* at = page_end - length - 16 * below(2);
        std::memcpy(at, text.data(), text.size());
        text_view t(at, length);
        int end = below(4);
        switch (kind) {
            case 0:
                write_text(f, t);
                expected += text;
                break;
            case 1:
                write_line(f, t, static_cast<line_end>(end));
                expected += text + ends[end];
                break;
            case 2:
                write_line(f, t);
                expected += text + "\r\n";
                break;
            case 4: {
                text_view parts[5] = {t, t, t, t, t};
                for (int i = 0, from = 0; i < 5; from += part_lengths[i++])
                    parts[i] = text_view(at + from, part_lengths[i],
                                         static_cast<int>(page_end - (at + from)));
                write_text(f, {parts[0], parts[1], parts[2], parts[3], parts[4]});
                expected += text;
                break;
            }
            default:
                write_char(f, static_cast<byte>('A' + end));
                write_line(f);
                expected += std::string(1, static_cast<char>('A' + end)) + "\r\n";
        }
    }
    close_file(f);
    EXPECT_EQ(io_result(), 0);
    std::string written = dir.get("out");
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected)
        << "the first difference is at "
        << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first -
               written.begin();
    munmap(pages, 2 * page);
}

TEST_F(LineFiles, NameWithANulByteOpensNothing) {
    dir.put("in", "x");
    std::string name = dir.at("in") + std::string("\0tail", 5);
    open_read(f, view(name));
    EXPECT_EQ(mode_of(f), file_mode::closed);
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

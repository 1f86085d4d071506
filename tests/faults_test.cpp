// Real faults through the built programs: a full disk, a directory or nothing
// where a file is expected, too many open files, input that cannot be read,
// access denied, and the break key in the middle of a file and at a blocked
// open.  Every case states the console text, the exit status and what each
// file of the directory holds afterwards; a case for another tool is a row.
#include "faults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "harness.h"
#include "settings.h"
#include "toolkit.h"

namespace {

using harness::crlf;
using lines = std::vector<std::string>;

const std::string winnower_intro = crlf(harness::winnower_intro);
const std::string listprep_intro = crlf(harness::listprep_intro);
const std::string credits = crlf(harness::credits);
const std::string control_message = crlf({"  Error, RoRoruda.lst file not found.  See the docs."});
const std::string tickers_message = crlf({"  Error, input file not found.  See the docs."});

std::string stop(int code, const char* place) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", code);
    return std::string("Runtime error ") + digits + " at " + place + ".\r\n";
}

// ---------------------------------------------------------------------------
// The directory of a run, before and after

struct entry {
    enum kind_t { file, directory, fifo, link } kind;
    std::string name;
    std::string content;  // a file's bytes, a link's target
    mode_t mode = 0644;
};

entry file(const std::string& name, const std::string& content, mode_t mode = 0644) {
    return {entry::file, name, content, mode};
}
entry directory(const std::string& name) { return {entry::directory, name, "", 0755}; }
entry fifo(const std::string& name) { return {entry::fifo, name, "", 0644}; }
entry link(const std::string& name, const std::string& target) {
    return {entry::link, name, target, 0777};
}

void set_up(const harness::scratch& dir, const std::vector<entry>& entries) {
    for (auto& e : entries) {
        std::string path = dir.at(e.name);
        switch (e.kind) {
            case entry::file:
                dir.put(e.name, e.content);
                chmod(path.c_str(), e.mode);
                break;
            case entry::directory:
                mkdir(path.c_str(), e.mode);
                break;
            case entry::fifo:
                mkfifo(path.c_str(), e.mode);
                break;
            case entry::link:
                if (symlink(e.content.c_str(), path.c_str()) != 0)
                    ADD_FAILURE() << "symlink " << path;
                break;
        }
    }
}

// Each entry of the directory by name: what kind it is and what it holds.
using listing = std::map<std::string, std::string>;

std::string as_listed(const entry& e) {
    switch (e.kind) {
        case entry::file:
            return "file " + harness::show(e.content);
        case entry::directory:
            return "directory";
        case entry::fifo:
            return "fifo";
        case entry::link:
            return "link to " + e.content;
    }
    return "";
}

listing list(const harness::scratch& dir) {
    listing l;
    for (auto& name : dir.names()) {
        std::string path = dir.at(name);
        struct stat st {};
        lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlink(path.c_str(), target, sizeof target);
            l[name] = "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            l[name] = "directory";
        } else if (S_ISFIFO(st.st_mode)) {
            l[name] = "fifo";
        } else {
            l[name] = "file " + harness::show(dir.get(name));
        }
    }
    return l;
}

// What the directory holds after a run that changed only the given files.
listing after(const std::vector<entry>& entries,
              const std::map<std::string, std::string>& changed) {
    listing l;
    for (auto& e : entries)
        l[e.name] = as_listed(e);
    for (auto& [name, bytes] : changed)
        l[name] = "file " + harness::show(bytes);
    return l;
}

std::string with_dir(std::string arg, const harness::scratch& dir) {
    size_t at = arg.find("{dir}");
    if (at != std::string::npos)
        arg.replace(at, 5, dir.path);
    return arg;
}

// ---------------------------------------------------------------------------
// A fault case: the directory, the fault, and everything the run leaves

struct fault {
    std::string answers = "";  // the standard input (linecut's two answers)
    long file_size_limit = -1;
    long open_files_limit = -1;
    bool unprivileged = false;  // as nobody, so that modes deny access
    mode_t dir_mode = 0;        // the directory's own mode, when not 0
    bool console_closed = false;
    bool directory_removed = false;  // the run starts in a directory that is then removed
};

struct fault_case {
    std::string what;
    const char* tool;
    lines args;
    std::vector<entry> entries;
    fault how;
    std::string out;  // the console text, ending in the stop message after a stop
    int status;
    std::map<std::string, std::string> changed;  // the files that the run writes, as they end
};

faults::launch launch_for(const harness::scratch& dir, const char* tool, const lines& args) {
    faults::launch l;
    l.dir = dir.path;
    l.program = harness::tool_path(tool);
    for (auto& a : args)
        l.args.push_back(with_dir(a, dir));
    return l;
}

// A copy of the tool that nobody may run: the build tree can lie below a
// directory that only root may enter (a clone in a fresh mktemp -d).
std::string program_nobody_reaches(const std::string& program) {
    namespace fs = std::filesystem;
    static const fs::path place = [] {
        std::string pattern = (fs::temp_directory_path() / "tools-exec-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return fs::path();
        chmod(pattern.c_str(), 0755);
        static const std::string removed = pattern;
        std::atexit([] { fs::remove_all(removed); });
        return fs::path(pattern);
    }();
    fs::path copy = place / fs::path(program).filename();
    if (!fs::exists(copy))
        fs::copy_file(program, copy);
    return copy.string();
}

void check_case(const fault_case& c) {
    SCOPED_TRACE(std::string(c.tool) + ": " + c.what);
    harness::scratch dir;
    set_up(dir, c.entries);
    faults::launch l = launch_for(dir, c.tool, c.args);
    l.file_size_limit = c.how.file_size_limit;
    l.open_files_limit = c.how.open_files_limit;
    l.unprivileged = c.how.unprivileged;
    l.console_closed = c.how.console_closed;
    l.input = c.how.answers;
    if (c.how.unprivileged) {
        l.program = program_nobody_reaches(l.program);
        chmod(dir.path.c_str(), 0777);
    }
    if (c.how.dir_mode != 0)
        chmod(dir.path.c_str(), c.how.dir_mode);
    if (c.how.directory_removed) {
        l.dir = dir.at("gone");
        l.directory_removed = true;
        mkdir(l.dir.c_str(), 0755);
    }
    auto e = faults::run(l);
    chmod(dir.path.c_str(), 0700);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, c.status);
    EXPECT_BYTES(c.out, e.out);
    EXPECT_EQ(list(dir), after(c.entries, c.changed));
}

// The output of a run without a fault, for what a fault leaves of it.
std::string clean_output(const char* tool, const lines& args, const std::vector<entry>& entries,
                         const std::string& output, const std::string& answers = "") {
    harness::scratch dir;
    set_up(dir, entries);
    auto l = launch_for(dir, tool, args);
    l.input = answers;
    auto e = faults::run(l);
    EXPECT_EQ(e.status, 0) << tool << " without a fault";
    return dir.get(output);
}

// ---------------------------------------------------------------------------
// Data

const std::string control = crlf({"\"IBM\"T\"GE\""});

// Quote lines, one in every so many for IBM (picked) and the others for ATT,
// each filled up to the width.
std::string quotes(int count, int width = 0, int every = 2) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        std::string line = std::string(i % every == 0 ? "\"IBM\"" : "\"ATT\"") +
                           ",\"12/21/26\",\"" + std::to_string(100 + i) + " 3/8\",\"+1/8\",\"" +
                           std::to_string(7 * i) + "\"";
        if (static_cast<int>(line.size()) < width)
            line += "," + std::string(static_cast<size_t>(width) - line.size() - 1, 'x');
        s += line + "\r\n";
    }
    return s;
}

// Names of four characters: 50 of them fill a control-list line of 253 bytes.
std::string tickers(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::to_string(1000 + i % 9000) + "\r\n";
    return s;
}

const std::vector<entry> winnower_files = {
    file("RORORUDA.LST", control), file("QUOTES", quotes(40)), file("!PICKED", "old picks\r\n")};
const std::vector<entry> listprep_files = {file("RORORUDA", crlf({"IBM", "T", "GE"})),
                                           file("RORORUDA.LST", "old\r\n")};

// todecimal shows the name of every line read (its text before the first
// comma, which every line here has), and 9 blanks.
std::string progress(const std::string& listing, size_t count = std::string::npos) {
    std::string shown;
    for (auto& line : faults::lines_of(listing)) {
        if (count-- == 0)
            break;
        shown += line.substr(0, std::min<size_t>(line.find(','), 20)) + "         \r\n";
    }
    return shown;
}

// The number of output lines written up to the one whose write meets a full
// disk at limit.  Output reaches the file a write buffer at a time, so that
// is the line that overflows the buffer in which the limit falls; none (npos:
// the fault comes at the close) when the output ends within that buffer.
size_t lines_up_to_the_fault(const std::string& output, long limit) {
    size_t block_end = (static_cast<size_t>(limit) / file_buffer_size + 1) * file_buffer_size;
    size_t count = 0;
    for (size_t at = 0; at < output.size();) {
        at = output.find("\r\n", at) + 2;
        ++count;
        if (at > block_end)
            return count;
    }
    return std::string::npos;
}

// A decimal price listing in which every line is a stock of its own, so
// that risefind writes each of them.
std::string prices(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        std::string line = "\"S" + std::to_string(10000 + i) + "\"";
        line.resize(31, ' ');
        s += line + std::to_string(1000 + i) + "\r\n";
    }
    return s;
}

// A file of two value columns (28 to 33 and 39 to 44), as gaintotal totals it.
std::string holdings(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "STOCK        100  03/14/23 %6d     %6d", 100 + i,
                      90 + 2 * i);
        s += std::string(line) + "\r\n";
    }
    return s;
}

const std::string linecut_answers = "PORT.TXT\r\n#\r\n";  // no line holds "#"
const std::string linecut_question = "What file do you want to work with ?\r\n";
const std::string linecut_dialogue =
    linecut_question +
    crlf({" Remember this program removes the entire line the word(s) are found in !",
          " This program makes a backup of your file with this name  \" PORT.bak \" ", "",
          " Enter the word(s) contained in the lines you want removed."}) +
    "-> ";
const std::string linecut_working = linecut_dialogue + crlf({"", "Working"});

// The entries with one replaced (or added) by name.
std::vector<entry> with(std::vector<entry> entries, const entry& changed) {
    for (auto& e : entries)
        if (e.name == changed.name) {
            e = changed;
            return entries;
        }
    entries.push_back(changed);
    return entries;
}

std::vector<entry> without(std::vector<entry> entries, const std::string& name) {
    std::erase_if(entries, [&](const entry& e) { return e.name == name; });
    return entries;
}

// ---------------------------------------------------------------------------
// A full disk

// A file-size limit lets the first bytes of the output reach the file; the
// failing write stops the run with 101 and the file keeps its complete
// 128-byte blocks.  /dev/full takes nothing.  An output smaller than the
// write buffer meets the fault at its close; a large one while it is written.
TEST(Faults, FullDiskLeavesCompleteBlocksOfTheOutput) {
    std::vector<fault_case> cases;

    auto small = winnower_files;
    std::string picked = clean_output("winnower", {"QUOTES"}, small, "!PICKED");
    ASSERT_LT(picked.size(), static_cast<size_t>(file_buffer_size));
    for (long limit : {0L, 1L, 127L, 128L, 129L, 300L, static_cast<long>(picked.size()) - 1})
        cases.push_back({"small output, file size limit " + std::to_string(limit),
                         "winnower",
                         {"QUOTES"},
                         small,
                         {.file_size_limit = limit},
                         winnower_intro + stop(101, "0000:02D6"),
                         101,
                         {{"!PICKED", faults::complete_blocks(picked, limit)}}});
    cases.push_back({"small output, file size limit just large enough",
                     "winnower",
                     {"QUOTES"},
                     small,
                     {.file_size_limit = static_cast<long>(picked.size())},
                     winnower_intro + "\r\n" + credits,
                     0,
                     {{"!PICKED", picked}}});
    cases.push_back({"small output to /dev/full",
                     "winnower",
                     {"QUOTES"},
                     with(small, link("!PICKED", "/dev/full")),
                     {},
                     winnower_intro + stop(101, "0000:02D6"),
                     101,
                     {}});

    // All lines picked, so that every limit below is met while the picks are
    // written.  The first write comes when the picks fill the write buffer:
    // the progress dots of the lines begun until then come before the stop.
    const int large_lines = 3 * file_buffer_size / 252 + 1;
    auto large = with(winnower_files, file("QUOTES", quotes(large_lines, 250, 1)));
    std::string large_picked = clean_output("winnower", {"QUOTES"}, large, "!PICKED");
    ASSERT_GT(large_picked.size(), 3u * file_buffer_size);
    const std::string dots_before_first_write((file_buffer_size / 252 + 1) / 1000, '.');
    for (long limit : {1000L, 65536L, 65736L, 100000L})
        cases.push_back({"large output, file size limit " + std::to_string(limit),
                         "winnower",
                         {"QUOTES"},
                         large,
                         {.file_size_limit = limit},
                         winnower_intro + dots_before_first_write + stop(101, "0000:0262"),
                         101,
                         {{"!PICKED", faults::complete_blocks(large_picked, limit)}}});
    cases.push_back({"large output to /dev/full",
                     "winnower",
                     {"QUOTES"},
                     with(large, link("!PICKED", "/dev/full")),
                     {},
                     winnower_intro + dots_before_first_write + stop(101, "0000:0262"),
                     101,
                     {}});

    for (long limit : {0L, 5L})
        cases.push_back({"small control list, file size limit " + std::to_string(limit),
                         "listprep",
                         {},
                         listprep_files,
                         {.file_size_limit = limit},
                         listprep_intro + stop(101, "0000:0226"),
                         101,
                         {{"RORORUDA.LST", ""}}});
    cases.push_back({"small control list to /dev/full",
                     "listprep",
                     {},
                     with(listprep_files, link("RORORUDA.LST", "/dev/full")),
                     {},
                     listprep_intro + stop(101, "0000:0226"),
                     101,
                     {}});
    auto many = with(listprep_files, file("RORORUDA", tickers(60000)));
    std::string long_list = clean_output("listprep", {}, many, "RORORUDA.LST");
    ASSERT_GT(long_list.size(), static_cast<size_t>(file_buffer_size));
    for (long limit : {1000L, 65535L})
        cases.push_back({"long control list, file size limit " + std::to_string(limit),
                         "listprep",
                         {},
                         many,
                         {.file_size_limit = limit},
                         listprep_intro + stop(101, "0000:01D0"),
                         101,
                         {{"RORORUDA.LST", faults::complete_blocks(long_list, limit)}}});
    cases.push_back({"long control list to /dev/full",
                     "listprep",
                     {},
                     with(many, link("RORORUDA.LST", "/dev/full")),
                     {},
                     listprep_intro + stop(101, "0000:01D0"),
                     101,
                     {}});

    // todecimal shows every line's name before its output line is written:
    // the console tells how far the run came.
    for (int count : {40, 3000}) {
        std::string listing = quotes(count);
        std::vector<entry> entries = {file("QUOTES", listing)};
        std::string decimal = clean_output("todecimal", {"QUOTES"}, entries, "!QUOTES");
        for (long limit : {0L, 129L, 1000L, 70000L, static_cast<long>(decimal.size()) - 1}) {
            if (limit >= static_cast<long>(decimal.size()))
                continue;  // no fault
            size_t shown = lines_up_to_the_fault(decimal, limit);
            bool at_close = shown == std::string::npos;
            cases.push_back(
                {std::to_string(count) + " lines, file size limit " + std::to_string(limit),
                 "todecimal",
                 {"QUOTES"},
                 entries,
                 {.file_size_limit = limit},
                 progress(listing, shown) + stop(101, at_close ? "0000:03E0" : "0000:03A6"),
                 101,
                 {{"!QUOTES", faults::complete_blocks(decimal, limit)}}});
        }
        size_t shown = lines_up_to_the_fault(decimal, 0);
        cases.push_back({std::to_string(count) + " lines to /dev/full",
                         "todecimal",
                         {"QUOTES"},
                         with(entries, link("!QUOTES", "/dev/full")),
                         {},
                         progress(listing, shown) +
                             stop(101, shown == std::string::npos ? "0000:03E0" : "0000:03A6"),
                         101,
                         {}});
    }
    for (int count : {40, 3000}) {
        std::vector<entry> entries = {file("PRICES", prices(count))};
        std::string rises = clean_output("risefind", {"PRICES"}, entries, "!PRICES");
        for (long limit : {0L, 1000L, 70000L}) {
            if (limit >= static_cast<long>(rises.size()))
                continue;
            bool at_close = lines_up_to_the_fault(rises, limit) == std::string::npos;
            cases.push_back(
                {std::to_string(count) + " lines, file size limit " + std::to_string(limit),
                 "risefind",
                 {"PRICES"},
                 entries,
                 {.file_size_limit = limit},
                 stop(101, at_close ? "0000:01E1" : "0000:0173"),
                 101,
                 {{"!PRICES", faults::complete_blocks(rises, limit)}}});
        }
    }

    // The in-place tools: the file and every other stays as it was.
    for (int count : {20, 3000}) {
        std::string former = holdings(count);
        std::vector<entry> entries = {file("PORT.TXT", former)};
        std::string totalled = clean_output("gaintotal", {"PORT.TXT"}, entries, "PORT.TXT");
        std::string cut = clean_output("linecut", {}, entries, "PORT.TXT", linecut_answers);
        for (long limit : {0L, 500L, 65535L}) {
            if (limit >= static_cast<long>(cut.size()))
                continue;
            bool at_close = lines_up_to_the_fault(totalled, limit) == std::string::npos;
            cases.push_back(
                {std::to_string(count) + " lines, file size limit " + std::to_string(limit),
                 "gaintotal",
                 {"PORT.TXT"},
                 entries,
                 {.file_size_limit = limit},
                 stop(101, at_close ? "0000:02B1" : "0000:0134"),
                 101,
                 {}});
            at_close = lines_up_to_the_fault(cut, limit) == std::string::npos;
            cases.push_back(
                {std::to_string(count) + " lines, file size limit " + std::to_string(limit),
                 "linecut",
                 {},
                 entries,
                 {.answers = linecut_answers, .file_size_limit = limit},
                 linecut_working + stop(101, at_close ? "0000:028D" : "0000:01E9"),
                 101,
                 {}});
        }
    }

    for (auto& c : cases)
        check_case(c);
}

// A standard output that the shell opened with >> keeps what it held: the
// failed write cuts back only the bytes of the run that make no complete
// block, counted from where the file ends.
TEST(Faults, FullDiskKeepsWhatAnAppendedOutputHeld) {
    harness::scratch dir;
    std::string earlier(5000, 'e');
    dir.put("progress.log", earlier);
    std::string listing, progress;
    for (int i = 0; i < 400; ++i) {
        listing += "\"IBM\",\"12/21/26\",\"40 13/16\",\"+3/8\",\"810\"\r\n";
        progress += "\"IBM\"         \r\n";
    }
    dir.put("QUOTES", listing);
    // The shell counts the limit in blocks of 512 bytes: 6144 in all, of which
    // 1144 reach the file in the run; the 1024 of complete blocks stay, and
    // the stop message follows them.
    harness::shell_result r =
        harness::shell(dir, "ulimit -f 12; todecimal QUOTES >> progress.log; echo \"status $?\"");
    EXPECT_EQ(r.out, "status 101\n");
    EXPECT_BYTES(earlier + progress.substr(0, 1024) + "Runtime error 101 at 0000:03E0.\r\n",
                 dir.get("progress.log"));
}

// ---------------------------------------------------------------------------
// Names that do not lead to a usable file

TEST(Faults, DirectoryOrMissingPathWhereAFileIsExpected) {
    const fault_case cases[] = {
        {"the quote listing is a directory",
         "winnower",
         {"QUOTES"},
         with(winnower_files, directory("QUOTES")),
         {},
         winnower_intro + stop(5, "0000:0115"),
         5,
         {}},
        {"!PICKED is a directory",
         "winnower",
         {"QUOTES"},
         with(winnower_files, directory("!PICKED")),
         {},
         winnower_intro + stop(5, "0000:019A"),
         5,
         {}},
        {"the control list is a directory",
         "winnower",
         {"QUOTES"},
         with(winnower_files, directory("RORORUDA.LST")),
         {},
         winnower_intro + control_message,
         1,
         {}},
        {"the quote listing in a missing directory",
         "winnower",
         {"nowhere/QUOTES"},
         winnower_files,
         {},
         winnower_intro + stop(3, "0000:0115"),
         3,
         {}},
        {"a path through a file",
         "winnower",
         {"QUOTES/QUOTES"},
         winnower_files,
         {},
         winnower_intro + stop(3, "0000:0115"),
         3,
         {}},
        {"the ticker list is a directory",
         "listprep",
         {},
         with(listprep_files, directory("RORORUDA")),
         {},
         listprep_intro + tickers_message,
         1,
         {}},
        {"RORORUDA.LST is a directory",
         "listprep",
         {},
         with(listprep_files, directory("RORORUDA.LST")),
         {},
         listprep_intro + stop(5, "0000:00E2"),
         5,
         {}},
        {"the ticker list in a missing directory",
         "listprep",
         {"nowhere/RORORUDA"},
         listprep_files,
         {},
         listprep_intro + tickers_message,
         1,
         {}},
        {"the quote listing is a directory",
         "todecimal",
         {"QUOTES"},
         {directory("QUOTES")},
         {},
         crlf({"  Error !  QUOTES was not found in the current dir."}),
         1,
         {}},
        {"!QUOTES is a directory",
         "todecimal",
         {"QUOTES"},
         {file("QUOTES", quotes(4)), directory("!QUOTES")},
         {},
         stop(5, "0000:00C7"),
         5,
         {}},
        {"the price listing is a directory",
         "risefind",
         {"PRICES"},
         {directory("PRICES")},
         {},
         crlf({"  Error !  PRICES was not found in the current dir."}),
         1,
         {}},
        {"!PRICES is a directory",
         "risefind",
         {"PRICES"},
         {file("PRICES", prices(4)), directory("!PRICES")},
         {},
         stop(5, "0000:00C0"),
         5,
         {}},
        {"the file is a directory",
         "gaintotal",
         {"PORT.TXT"},
         {directory("PORT.TXT")},
         {},
         " Error !PORT.TXT is not a regular file.    Program halting.\a\r\n",
         1,
         {}},
        {"the file is a directory",
         "linecut",
         {},
         {directory("PORT.TXT")},
         {.answers = linecut_answers},
         linecut_question + " Error !PORT.TXT is not a regular file.    Program halting.\a\r\n",
         1,
         {}},
        // The control list cannot be created where the current directory was.
        {"the current directory was removed",
         "listprep",
         {"{dir}/RORORUDA"},
         listprep_files,
         {.directory_removed = true},
         listprep_intro + stop(3, "0000:00E2"),
         3,
         {}},
    };
    for (auto& c : cases)
        check_case(c);
}

// ---------------------------------------------------------------------------
// Too many open files, unreadable input, access denied, no console

TEST(Faults, SystemRefusalsStopWithTheirCodes) {
    const std::string picked = clean_output("winnower", {"QUOTES"}, winnower_files, "!PICKED");
    const std::string list = crlf({"\"IBM\"T\"GE\""});
    // The program loader needs one descriptor beside the three standard ones,
    // so 4 is the lowest limit that runs a tool at all: the first file opens.
    const fault_case cases[] = {
        {"no descriptor for the quote listing",
         "winnower",
         {"QUOTES"},
         winnower_files,
         {.open_files_limit = 4},
         winnower_intro + stop(4, "0000:0115"),
         4,
         {}},
        {"one descriptor more suffices, the control list being closed first",
         "winnower",
         {"QUOTES"},
         winnower_files,
         {.open_files_limit = 5},
         winnower_intro + "\r\n" + credits,
         0,
         {{"!PICKED", picked}}},
        {"no descriptor for RORORUDA.LST",
         "listprep",
         {},
         listprep_files,
         {.open_files_limit = 4},
         listprep_intro + stop(4, "0000:00E2"),
         4,
         {}},

        // Reading memory at address 0 fails: an input that opens but cannot be read.
        {"a quote listing that cannot be read",
         "winnower",
         {"/proc/self/mem"},
         winnower_files,
         {},
         winnower_intro + stop(161, "0000:01C3"),
         161,
         {{"!PICKED", ""}}},
        {"a control list that cannot be read",
         "winnower",
         {"QUOTES"},
         with(winnower_files, link("RORORUDA.LST", "/proc/self/mem")),
         {},
         winnower_intro + stop(161, "0000:0142"),
         161,
         {}},
        {"a ticker list that cannot be read",
         "listprep",
         {"/proc/self/mem"},
         listprep_files,
         {},
         listprep_intro + stop(161, "0000:0108"),
         161,
         {{"RORORUDA.LST", ""}}},

        {"a quote listing no one may read",
         "winnower",
         {"QUOTES"},
         with(winnower_files, file("QUOTES", quotes(40), 0)),
         {.unprivileged = true},
         winnower_intro + stop(5, "0000:0115"),
         5,
         {}},
        {"a control list no one may read",
         "winnower",
         {"QUOTES"},
         with(winnower_files, file("RORORUDA.LST", control, 0)),
         {.unprivileged = true},
         winnower_intro + control_message,
         1,
         {}},
        {"a read-only !PICKED",
         "winnower",
         {"QUOTES"},
         with(winnower_files, file("!PICKED", "old picks\r\n", 0444)),
         {.unprivileged = true},
         winnower_intro + stop(5, "0000:019A"),
         5,
         {}},
        {"a directory no one may write",
         "winnower",
         {"QUOTES"},
         without(winnower_files, "!PICKED"),
         {.unprivileged = true, .dir_mode = 0555},
         winnower_intro + stop(5, "0000:019A"),
         5,
         {}},
        {"a ticker list no one may read",
         "listprep",
         {},
         with(listprep_files, file("RORORUDA", "IBM\r\n", 0)),
         {.unprivileged = true},
         listprep_intro + tickers_message,
         1,
         {}},
        {"a read-only RORORUDA.LST",
         "listprep",
         {},
         with(listprep_files, file("RORORUDA.LST", "old\r\n", 0444)),
         {.unprivileged = true},
         listprep_intro + stop(5, "0000:00E2"),
         5,
         {}},

        {"no descriptor for !QUOTES",
         "todecimal",
         {"QUOTES"},
         {file("QUOTES", quotes(4))},
         {.open_files_limit = 4},
         stop(4, "0000:00C7"),
         4,
         {}},
        {"no descriptor for !PRICES",
         "risefind",
         {"PRICES"},
         {file("PRICES", prices(4))},
         {.open_files_limit = 4},
         stop(4, "0000:00C0"),
         4,
         {}},
        {"a quote listing that cannot be read",
         "todecimal",
         {"QUOTES"},
         {link("QUOTES", "/proc/self/mem")},
         {},
         stop(161, "0000:00EC"),
         161,
         {{"!QUOTES", ""}}},
        {"a price listing that cannot be read",
         "risefind",
         {"PRICES"},
         {link("PRICES", "/proc/self/mem")},
         {},
         stop(161, "0000:00E5"),
         161,
         {{"!PRICES", ""}}},
        {"a quote listing no one may read",
         "todecimal",
         {"QUOTES"},
         {file("QUOTES", quotes(4), 0)},
         {.unprivileged = true},
         crlf({"  Error !  QUOTES was not found in the current dir."}),
         1,
         {}},
        {"a read-only !QUOTES",
         "todecimal",
         {"QUOTES"},
         {file("QUOTES", quotes(4)), file("!QUOTES", "old\r\n", 0444)},
         {.unprivileged = true},
         stop(5, "0000:00C7"),
         5,
         {}},
        {"a read-only !PRICES",
         "risefind",
         {"PRICES"},
         {file("PRICES", prices(4)), file("!PRICES", "old\r\n", 0444)},
         {.unprivileged = true},
         stop(5, "0000:00C0"),
         5,
         {}},
        {"a file no one may read",
         "gaintotal",
         {"PORT.TXT"},
         {file("PORT.TXT", holdings(3), 0)},
         {.unprivileged = true},
         stop(103, "0001:0012"),
         103,
         {}},
        {"a file no one may read",
         "linecut",
         {},
         {file("PORT.TXT", holdings(3), 0)},
         {.answers = linecut_answers, .unprivileged = true},
         linecut_question + stop(103, "0001:0012"),
         103,
         {}},
        // The new content's temporary file cannot be made beside the file.
        {"a directory no one may write",
         "gaintotal",
         {"PORT.TXT"},
         {file("PORT.TXT", holdings(3))},
         {.unprivileged = true, .dir_mode = 0555},
         stop(5, "0001:0062"),
         5,
         {}},
        {"a directory no one may write",
         "linecut",
         {},
         {file("PORT.TXT", holdings(3))},
         {.answers = linecut_answers, .unprivileged = true, .dir_mode = 0555},
         linecut_dialogue + stop(5, "0001:0062"),
         5,
         {}},

        // A console that is closed takes nothing, and a file opened in its
        // place must not receive the console's text.
        {"no console",
         "winnower",
         {"QUOTES"},
         winnower_files,
         {.console_closed = true},
         "",
         0,
         {{"!PICKED", picked}}},
        {"no console",
         "listprep",
         {},
         listprep_files,
         {.console_closed = true},
         "",
         0,
         {{"RORORUDA.LST", list}}},
        {"no console",
         "todecimal",
         {"QUOTES"},
         {file("QUOTES", quotes(4))},
         {.console_closed = true},
         "",
         0,
         {{"!QUOTES",
           clean_output("todecimal", {"QUOTES"}, {file("QUOTES", quotes(4))}, "!QUOTES")}}},
        {"no console",
         "gaintotal",
         {"PORT.TXT"},
         {file("PORT.TXT", holdings(3))},
         {.console_closed = true},
         "",
         0,
         {{"PORT.TXT",
           clean_output("gaintotal", {"PORT.TXT"}, {file("PORT.TXT", holdings(3))}, "PORT.TXT")},
          {"PORT.bak", holdings(3)}}},
        // With no standard input there is no answer to read: nothing is touched.
        {"no console",
         "linecut",
         {},
         {file("PORT.TXT", holdings(3))},
         {.console_closed = true},
         "",
         162,
         {}},
    };
    for (auto& c : cases)
        check_case(c);
}

// ---------------------------------------------------------------------------
// The break key

// A tool reading a FIFO, fed in parts and then stopped with Ctrl-C while it
// waits for the rest.
struct break_case {
    const char* tool;
    lines args;
    std::vector<entry> entries;  // the FIFO among them
    const char* fifo;
    std::vector<std::string> parts;  // written one after the other; the last ends in a partial line
    std::string out;                 // the console text at the break
    const char* output;
    std::string output_after;
};

void check_break(const break_case& c) {
    SCOPED_TRACE(c.tool);
    harness::scratch dir;
    set_up(dir, c.entries);
    auto p = faults::start(launch_for(dir, c.tool, c.args));
    int writer = faults::open_fifo_writer(dir.at(c.fifo));
    ASSERT_GE(writer, 0) << "the tool did not open its FIFO";
    for (auto& part : c.parts) {
        ASSERT_TRUE(faults::write_all(writer, part));
        ASSERT_TRUE(faults::wait_asleep(p, SYS_read, writer)) << "the tool did not wait for more";
    }
    kill(p.pid, SIGINT);
    auto e = faults::finish(p);
    close(writer);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 255);
    EXPECT_BYTES(c.out, e.out);
    EXPECT_EQ(list(dir), after(c.entries, {{c.output, c.output_after}}));
}

TEST(Faults, BreakInTheMiddleOfALargeFile) {
    // Lines of 60 bytes, every second one picked: the picks pass the write
    // buffer's size, so part of them has reached the file before the break.
    std::string first = quotes(5000, 60), second = quotes(5000, 60);
    std::string picks;
    for (auto& line : faults::lines_of(first + second))
        if (line.compare(0, 5, "\"IBM\"") == 0)
            picks += line + "\r\n";
    ASSERT_GT(picks.size(), static_cast<size_t>(file_buffer_size));
    check_break({"winnower",
                 {"QUOTES"},
                 {file("RORORUDA.LST", control), fifo("QUOTES")},
                 "QUOTES",
                 {first, second + "\"IBM\",\"12"},
                 // 10001 lines begun: a dot before every thousandth.
                 winnower_intro + std::string(10, '.'),
                 "!PICKED",
                 faults::complete_blocks(picks, static_cast<long>(picks.size()))});

    // 3000 names close 60 control-list lines; the names of the next one are
    // still being gathered when the break comes.
    std::string names = tickers(3000);
    std::string closed = clean_output("listprep", {}, {file("RORORUDA", names)}, "RORORUDA.LST");
    closed.resize(closed.size() - 3);  // without the last line, a lone double quote
    ASSERT_EQ(closed.size(), 60u * 253);
    check_break({"listprep",
                 {},
                 {fifo("RORORUDA")},
                 "RORORUDA",
                 {names.substr(0, 7000), names.substr(7000) + "1234\r\n55"},
                 listprep_intro,
                 "RORORUDA.LST",
                 faults::complete_blocks(closed, static_cast<long>(closed.size()))});

    // The lines read so far are converted and shown; the partial one is not.
    std::string listing = quotes(4000) + quotes(4000);
    std::string decimal =
        clean_output("todecimal", {"QUOTES"}, {file("QUOTES", listing)}, "!QUOTES");
    ASSERT_GT(decimal.size(), static_cast<size_t>(file_buffer_size));
    check_break({"todecimal",
                 {"QUOTES"},
                 {fifo("QUOTES")},
                 "QUOTES",
                 {listing.substr(0, 40000), listing.substr(40000) + "\"IBM\",\"12/2"},
                 progress(listing),
                 "!QUOTES",
                 faults::complete_blocks(decimal, static_cast<long>(decimal.size()))});

    std::string listed = prices(8000);
    std::string rises = clean_output("risefind", {"PRICES"}, {file("PRICES", listed)}, "!PRICES");
    ASSERT_GT(rises.size(), static_cast<size_t>(file_buffer_size));
    check_break({"risefind",
                 {"PRICES"},
                 {fifo("PRICES")},
                 "PRICES",
                 {listed.substr(0, 50000), listed.substr(50000) + "\"S1"},
                 "",
                 "!PRICES",
                 faults::complete_blocks(rises, static_cast<long>(rises.size()))});
}

// Ctrl-C while linecut waits for an answer: nothing is changed, not even
// after the first answer, which names the file.
TEST(Faults, BreakAtAPrompt) {
    struct prompt_case {
        const char* what;
        std::string typed;  // the answers given before the break
        std::string out;
    };
    const prompt_case cases[] = {
        {"the file's name", "", linecut_question},
        {"the search text", "PORT.TXT\r\n", linecut_dialogue},
        {"the search text, half typed", "PORT.TXT\r\nIB", linecut_dialogue},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        harness::scratch dir;
        std::vector<entry> entries = {file("PORT.TXT", holdings(3)), file("PORT.bak", "older\r\n"),
                                      fifo("typed")};
        set_up(dir, entries);
        // Held open for writing from the start, so that the tool's reads wait.
        int writer = open(dir.at("typed").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        auto l = launch_for(dir, "linecut", {});
        l.stdin_path = dir.at("typed");
        auto p = faults::start(l);
        ASSERT_TRUE(faults::write_all(writer, c.typed));
        ASSERT_TRUE(faults::wait_asleep(p, SYS_read, writer))
            << "linecut did not wait for an answer";
        kill(p.pid, SIGINT);
        auto e = faults::finish(p);
        close(writer);
        EXPECT_EQ(e.signal, 0);
        EXPECT_EQ(e.status, 255);
        EXPECT_BYTES(c.out, e.out);
        EXPECT_EQ(list(dir), after(entries, {}));
    }
}

// A FIFO without its other end keeps the open waiting: the break must end
// the run there as anywhere else, with nothing changed.
TEST(Faults, BreakWhileAnOpenWaits) {
    struct open_case {
        const char* what;
        const char* tool;
        std::vector<entry> entries;
        lines args;
        std::string out;
    };
    const open_case cases[] = {
        {"the control list",
         "winnower",
         with(winnower_files, fifo("RORORUDA.LST")),
         {"QUOTES"},
         winnower_intro},
        {"the quote listing",
         "winnower",
         with(winnower_files, fifo("QUOTES")),
         {"QUOTES"},
         winnower_intro},
        {"!PICKED", "winnower", with(winnower_files, fifo("!PICKED")), {"QUOTES"}, winnower_intro},
        {"the ticker list", "listprep", with(listprep_files, fifo("RORORUDA")), {}, listprep_intro},
        {"RORORUDA.LST",
         "listprep",
         with(listprep_files, fifo("RORORUDA.LST")),
         {},
         listprep_intro},
        {"the quote listing", "todecimal", {fifo("QUOTES")}, {"QUOTES"}, ""},
        {"!QUOTES", "todecimal", {file("QUOTES", quotes(4)), fifo("!QUOTES")}, {"QUOTES"}, ""},
        {"the price listing", "risefind", {fifo("PRICES")}, {"PRICES"}, ""},
        {"!PRICES", "risefind", {file("PRICES", prices(4)), fifo("!PRICES")}, {"PRICES"}, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + ": " + c.what);
        harness::scratch dir;
        set_up(dir, c.entries);
        auto p = faults::start(launch_for(dir, c.tool, c.args));
        ASSERT_TRUE(faults::wait_asleep(p, SYS_openat)) << "the tool did not wait in the open";
        kill(p.pid, SIGINT);
        auto e = faults::finish(p);
        EXPECT_EQ(e.signal, 0);
        EXPECT_EQ(e.status, 255);
        EXPECT_BYTES(c.out, e.out);
        EXPECT_EQ(list(dir), after(c.entries, {}));
    }
}

// An input whose name is removed while it is read is still read to its end.
TEST(Faults, InputRemovedWhileItIsReadIsReadWhole) {
    harness::scratch dir;
    set_up(dir, {file("RORORUDA.LST", control), fifo("QUOTES")});
    auto p = faults::start(launch_for(dir, "winnower", {"QUOTES"}));
    int writer = faults::open_fifo_writer(dir.at("QUOTES"));
    ASSERT_GE(writer, 0);
    std::string all = quotes(10);
    ASSERT_TRUE(faults::write_all(writer, all.substr(0, 100)));
    ASSERT_TRUE(faults::wait_asleep(p, SYS_read, writer));
    ASSERT_EQ(unlink(dir.at("QUOTES").c_str()), 0);
    ASSERT_TRUE(faults::write_all(writer, all.substr(100)));
    close(writer);
    auto e = faults::finish(p);
    EXPECT_EQ(e.status, 0);
    EXPECT_BYTES(winnower_intro + "\r\n" + credits, e.out);
    std::string picks;
    for (auto& line : faults::lines_of(all))
        if (line.compare(0, 5, "\"IBM\"") == 0)
            picks += line + "\r\n";
    EXPECT_BYTES(picks + "\"ZZZZ\"\r\n", dir.get("!PICKED"));
}

}  // namespace

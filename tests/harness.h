// Runs the built tools in a scratch directory and compares exact bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings.h"

namespace harness {

/// A fresh directory under the system's temporary directory, removed at the end.
struct scratch {
    std::string path;
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    std::string at(const std::string& name) const { return path + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const;
    std::string get(const std::string& name) const;
    bool has(const std::string& name) const;
    /// Names of the directory's entries, sorted.
    std::vector<std::string> names() const;
};

struct run_options {
    std::string input;             // bytes on the standard input
    long file_size_limit = -1;     // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
    long open_files_limit = -1;    // RLIMIT_NOFILE
    std::vector<std::string> env;  // extra NAME=value entries
    std::vector<std::string> wrapper;  // a command the tool runs under (strace ...)
    bool capture_err = false;      // standard error to run_result::err, not to the test's
};

struct run_result {
    std::string out;  // everything written to the standard output
    int status = -1;  // exit status, or -1 when the run died by a signal
    int signal = 0;   // the signal that ended the run, if any
    std::string err;  // what was written to standard error, with capture_err
};

/// Path of a built tool.
std::string tool_path(const std::string& tool);

/// Runs tool with args in dir; the standard output goes to a file.
run_result run(const scratch& dir, const std::string& tool, const std::vector<std::string>& args,
               const run_options& options = {});

/// The wrapper that runs a tool under strace, making the system calls of
/// fsync, link and rename fail as inject says ("fsync:error=EIO").
std::vector<std::string> strace_injecting(const std::string& inject);

/// What a command of the shell gave: its standard output and error together,
/// and its exit status.
struct shell_result {
    std::string out;
    int status = -1;
};

/// Runs a command of the shell in dir, the built tools first on the PATH
/// (for the real clients the tests read the tools' output with, and for
/// pipelines of the tools).
shell_result shell(const scratch& dir, const std::string& command);

/// Whether the shell finds a program of that name.
bool installed(const char* program);

/// A readable dump of bytes: printable characters as they are, others as <hex>.
std::string show(const std::string& bytes);

/// The lines joined, each ended by CR LF.
std::string crlf(const std::vector<std::string>& lines);

/// Where two long texts first differ, readably; empty when they are equal.
std::string difference(const std::string& expected, const std::string& actual);

/// The introductions that winnower and listprep show first, and the credits
/// both show at the end of a completed run, as lines.
inline const std::vector<std::string> winnower_intro = {
    "",
    "  This program extracts stocks (that are listed in RORORUDA.LST) in ",
    "  order to keep track of a specific portfolio.  After the stocks are",
    "  selected they are saved to a file named \"!Picked\"  which can be easily",
    "  vazezavd (with VAZEZAV.EXE) to a more current listing of stock quotes.",
    "",
};
inline const std::vector<std::string> listprep_intro = {
    "",
    "  The purpose of this utility is to convert a list of stocks to the format",
    "  needed for the control file for \"Winnower.exe\". You can use various portfolio",
    "  lists by putting the name of the list on the command line.  If no file is",
    "  listed on the command line this program looks for for a file named \"RORORUDA\"",
    "",
};
inline const std::vector<std::string> credits = {
    std::string(" This program written by ") + setting_author + ", publisher of " +
        setting_collection,
    " Zorodada cd rom collection.",
};

}  // namespace harness

/// Byte-exact comparison with a readable dump of both sides on a mismatch.
#define EXPECT_BYTES(expected, actual) EXPECT_EQ(harness::show(expected), harness::show(actual))

namespace harness {

/// A program running in a real terminal: a private tmux server at 80x25.
struct terminal {
    std::string socket;
    std::string status_file;  // the command's exit status, once it has ended
    terminal(const scratch& dir, const std::string& command_line, int columns = 80, int rows = 25);
    ~terminal();
    terminal(const terminal&) = delete;
    terminal& operator=(const terminal&) = delete;

    /// Types keys as tmux send-keys takes them ("Enter", "C-c", or literal text with literal=true).
    void keys(const std::string& keys, bool literal = false) const;
    /// The screen as a person sees it: one string per row, trailing blanks dropped.
    std::vector<std::string> screen() const;
    /// The cursor's column and row, counted from 1.
    std::pair<int, int> cursor() const;
    /// Waits (up to the timeout) until the screen holds text; true when it does.
    bool wait_for(const std::string& text, double seconds = 10) const;
    /// Waits until the command has ended and returns its exit status (-1 on timeout).
    int wait_exit(double seconds = 10) const;
};

}  // namespace harness

// Running the built tools under real faults, and the rules that every run
// must keep whatever it is given.  Shared by the fault and soak tests and the
// fuzz targets, so it depends on nothing but the system, the standard
// library and the toolkit's loop that writes a buffer out (no test
// framework).
#pragma once

#include <dirent.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "internal.h"

namespace faults {

// ---------------------------------------------------------------------------
// Files

inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The first complete 128-byte blocks of bytes, as many as a file of size
/// limit can hold: what a stop leaves of an output whose writing failed there.
inline std::string complete_blocks(const std::string& bytes, long limit) {
    return bytes.substr(0, static_cast<size_t>(limit) / 128 * 128);
}

// ---------------------------------------------------------------------------
// Running a tool

struct launch {
    std::string dir;  // the run's current directory
    std::string program;
    std::vector<std::string> args;
    std::string input;               // bytes on the standard input
    std::string stdin_path;          // or a file (or FIFO) opened as the standard input
    long file_size_limit = -1;       // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
    long open_files_limit = -1;      // RLIMIT_NOFILE
    bool console_closed = false;     // the standard input and output are closed
    bool unprivileged = false;       // run as nobody, so that file modes deny even root
    bool directory_removed = false;  // dir is removed once the run is in it
    unsigned timeout = 10;           // seconds until a run counts as hung (SIGALRM kills it)
};

struct process {
    pid_t pid = -1;
    int out = -1;  // read end of the standard output
    std::string output;
};

struct ending {
    std::string out;  // everything the run wrote to its standard output
    int status = -1;  // exit status, or -1 when the run died by a signal
    int signal = 0;   // the signal that ended it
};

inline constexpr uid_t nobody = 65534;

namespace detail {

inline int bytes_on_fd(const std::string& bytes) {
    int fd = static_cast<int>(syscall(SYS_memfd_create, "stdin", 0));
    if (fd >= 0) {
        ::write_all(fd, reinterpret_cast<const byte*>(bytes.data()), bytes.size());
        lseek(fd, 0, SEEK_SET);
    }
    return fd;
}

inline void set_limit(int resource, long value) {
    rlimit lim{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    setrlimit(resource, &lim);
}

// Ends a child that could not start the tool, by the system call alone.
[[noreturn]] inline void give_up() {
    syscall(SYS_exit_group, 127);
    __builtin_unreachable();
}

[[noreturn]] inline void child(const launch& l, int in, int out_write, char** argv, char** envp) {
    if (l.console_closed) {
        close(0);
        close(1);
    } else {
        dup2(in, 0);
        dup2(out_write, 1);
    }
    // Nothing of the test's own descriptors reaches the tool.
    syscall(SYS_close_range, 3U, ~0U, 0U);
    if (chdir(l.dir.c_str()) != 0)
        give_up();
    if (l.directory_removed && rmdir(l.dir.c_str()) != 0)
        give_up();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (l.unprivileged && geteuid() == 0) {
        // The system calls themselves: the library's wrappers would try to
        // change the whole (shared) process.
        if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setgid, nobody) != 0 ||
            syscall(SYS_setuid, nobody) != 0)
            give_up();
    }
    if (l.file_size_limit >= 0) {
        signal(SIGXFSZ, SIG_IGN);
        set_limit(RLIMIT_FSIZE, l.file_size_limit);
    }
    if (l.open_files_limit >= 0)
        set_limit(RLIMIT_NOFILE, l.open_files_limit);
    alarm(l.timeout);
    execve(argv[0], argv, envp);
    give_up();
}

// vfork, so that starting a run costs the same however large the test
// process has grown; the child only makes system calls until the exec.
__attribute__((noinline)) inline pid_t spawn(const launch& l, int in, int out_write, char** argv,
                                             char** envp) {
    pid_t pid = vfork();
    if (pid == 0)
        child(l, in, out_write, argv, envp);
    return pid;
}

// A machine short of processes for a moment refuses the start; it is tried
// again rather than taken for the tool's failure.
inline pid_t spawn_patiently(const launch& l, int in, int out_write, char** argv, char** envp) {
    pid_t pid = -1;
    for (int attempt = 0; attempt < 200 && pid < 0; ++attempt) {
        pid = spawn(l, in, out_write, argv, envp);
        if (pid < 0)
            usleep(10000);
    }
    return pid;
}

inline void drain(process& p) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(p.out, buffer, sizeof buffer);
        if (n <= 0)
            return;
        p.output.append(buffer, static_cast<size_t>(n));
    }
}

inline double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The system call the process sleeps in, or -1 while it runs (or is gone).
inline long sleeping_in(pid_t pid) {
    auto text = read_file("/proc/" + std::to_string(pid) + "/syscall");
    if (!text || text->empty() || (*text)[0] < '0' || (*text)[0] > '9')
        return -1;
    return std::strtol(text->c_str(), nullptr, 10);
}

}  // namespace detail

/// Starts the tool in the background, its standard output on a pipe.
inline process start(const launch& l) {
    std::vector<std::string> argv_text{l.program};
    argv_text.insert(argv_text.end(), l.args.begin(), l.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text{"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TOOLKIT_TIER"})
        if (const char* value = std::getenv(passed))
            env_text.push_back(std::string(passed) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int in = l.stdin_path.empty() ? detail::bytes_on_fd(l.input)
                                  : open(l.stdin_path.c_str(), O_RDONLY | O_NONBLOCK);
    if (!l.stdin_path.empty() && in >= 0)
        fcntl(in, F_SETFL, 0);  // a FIFO opens at once; its reads then wait
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return {};
    process p;
    p.pid = detail::spawn_patiently(l, in, pipe_fds[1], argv.data(), envp.data());
    close(pipe_fds[1]);
    if (in >= 0)
        close(in);
    p.out = pipe_fds[0];
    fcntl(p.out, F_SETFL, O_NONBLOCK);
    return p;
}

/// Waits until the process sleeps in the given system call (SYS_read,
/// SYS_openat) and, with a FIFO writer given, has taken every byte written
/// to it.  False when that does not happen within the time.
inline bool wait_asleep(process& p, long system_call, int fifo_writer = -1, double seconds = 10) {
    int settled = 0;
    for (double end = detail::now() + seconds; detail::now() < end;) {
        detail::drain(p);
        int unread = 0;
        if (fifo_writer >= 0 && ioctl(fifo_writer, FIONREAD, &unread) != 0)
            return false;
        // Asleep with nothing left to take, twice in a row: it is waiting.
        if (unread == 0 && detail::sleeping_in(p.pid) == system_call) {
            if (++settled == 2)
                return true;
        } else {
            settled = 0;
        }
        usleep(2000);
    }
    return false;
}

/// Collects the rest of the output and the way the run ended.  A run that
/// outlives its timeout by far is killed and reported as ended by SIGKILL.
inline ending finish(process& p, double seconds = 30) {
    ending e;
    if (p.pid < 0) {
        close(p.out);
        e.out = "<the tool could not be started>";
        return e;
    }
    double end = detail::now() + seconds;
    for (;;) {
        pollfd fd{p.out, POLLIN, 0};
        int left = static_cast<int>((end - detail::now()) * 1000);
        if (left <= 0) {
            kill(p.pid, SIGKILL);
            break;
        }
        if (poll(&fd, 1, left) < 0 && errno != EINTR)
            break;
        char buffer[65536];
        ssize_t n = read(p.out, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n > 0)
            p.output.append(buffer, static_cast<size_t>(n));
    }
    close(p.out);
    int wstatus = 0;
    while (waitpid(p.pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus))
        e.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        e.signal = WTERMSIG(wstatus);
    e.out = p.output;
    p.pid = -1;
    return e;
}

inline ending run(const launch& l) {
    process p = start(l);
    return finish(p);
}

/// Opens the writing end of a FIFO once the tool has opened it for reading;
/// -1 when it does not within the time.
inline int open_fifo_writer(const std::string& path, double seconds = 10) {
    for (double end = detail::now() + seconds; detail::now() < end; usleep(1000)) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, 0);
            return fd;
        }
        if (errno != ENXIO)
            return -1;
    }
    return -1;
}

inline bool write_all(int fd, const std::string& bytes) {
    return ::write_all(fd, reinterpret_cast<const byte*>(bytes.data()), bytes.size()) ==
           bytes.size();
}

// ---------------------------------------------------------------------------
// The rules every run keeps

/// Codes a run can stop with (the break's 255 is not among them: nothing in
/// these checks presses Ctrl-C).
inline bool is_stop_code(int status) {
    return (status >= 2 && status <= 5) || status == 101 || (status >= 103 && status <= 105) ||
           (status >= 150 && status <= 162) || status == 200 || status == 201;
}

/// The stop message for a code: "Runtime error NNN at SSSS:OOOO." CR LF.
inline bool is_stop_message(const std::string& text, int code) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", code & 0xFF);
    const std::string head = std::string("Runtime error ") + digits + " at ";
    if (text.size() != head.size() + 12 || text.compare(0, head.size(), head) != 0)
        return false;
    for (size_t i = 0; i < 9; ++i) {
        char c = text[head.size() + i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (i == 4 ? c != ':' : !hex)
            return false;
    }
    return text.compare(head.size() + 9, 3, ".\r\n") == 0;
}

/// Empty when the run ended in one of the allowed ways: a normal end (0), an
/// end after the tool's own message (1), or a stop whose message closes the
/// console output.  Otherwise what was wrong.
inline std::string ending_rule(const ending& e) {
    if (e.signal != 0)
        return "died by signal " + std::to_string(e.signal) +
               (e.signal == SIGALRM || e.signal == SIGKILL ? " (hung)" : "");
    const size_t message_length = 33;  // "Runtime error NNN at SSSS:OOOO." CR LF
    bool stop_message = e.out.size() >= message_length &&
                        e.out.compare(e.out.size() - message_length, 14, "Runtime error ") == 0;
    if (e.status == 0 || e.status == 1)
        return stop_message ? "a stop message after exit status " + std::to_string(e.status) : "";
    if (!is_stop_code(e.status))
        return "exit status " + std::to_string(e.status);
    if (!stop_message || !is_stop_message(e.out.substr(e.out.size() - message_length), e.status))
        return "exit status " + std::to_string(e.status) + " without its stop message";
    return "";
}

/// Empty when bytes are lines ended by CR LF holding no CR, LF or Ctrl-Z, the
/// last one possibly cut off (complete says whether it must be ended).
inline std::string lines_rule(const std::string& bytes, bool complete) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 26)
            return "a Ctrl-Z at byte " + std::to_string(i);
        if (c == '\r' && (i + 1 < bytes.size() ? bytes[i + 1] != '\n' : complete))
            return "a CR without LF at byte " + std::to_string(i);
        if (c == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return "an LF without CR at byte " + std::to_string(i);
    }
    if (complete && !bytes.empty() && bytes.back() != '\n')
        return "the last line has no line end";
    return "";
}

/// The lines of bytes as the line files read them, each cut to capacity: CR
/// LF, a lone CR and a lone LF end a line, Ctrl-Z ends the file, a last line
/// without line end counts.
inline std::vector<std::string> lines_of(const std::string& bytes, size_t capacity = 255) {
    std::vector<std::string> lines;
    size_t end = bytes.find('\x1a');
    if (end == std::string::npos)
        end = bytes.size();
    size_t i = 0;
    while (i < end) {
        size_t stop = bytes.find_first_of("\r\n", i);
        if (stop == std::string::npos || stop > end)
            stop = end;
        lines.push_back(bytes.substr(i, std::min(stop - i, capacity)));
        i = stop;
        if (i < end && bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n')
            i += 2;
        else if (i < end)
            ++i;
    }
    return lines;
}

// ---------------------------------------------------------------------------
// The tools, as the rules see them

/// How each tool takes its input and where it writes.
struct tool_profile {
    const char* tool;
    bool answers;         // the file name (and a search text) come on the standard input
    const char* input;    // the name under which the input is given
    const char* output;   // the file written; for in-place tools the input itself
    const char* backup;   // in-place tools: the backup name, else nullptr
    const char* control;  // a second input (winnower's control list), or nullptr
};

inline const tool_profile profiles[] = {
    {"winnower", false, "QUOTES", "!PICKED", nullptr, "RORORUDA.LST"},
    {"listprep", false, "RORORUDA", "RORORUDA.LST", nullptr, nullptr},
    {"todecimal", false, "QUOTES", "!QUOTES", nullptr, nullptr},
    {"risefind", false, "PRICES", "!PRICES", nullptr, nullptr},
    {"gaintotal", false, "PORT.TXT", "PORT.TXT", "PORT.bak", nullptr},
    {"linecut", true, "PORT.TXT", "PORT.TXT", "PORT.bak", nullptr},
};

/// The tools with Unix conventions that are run whole in the same way: the
/// input is their first argument and the control their second (revalue's
/// holdings and its quote file); messages go to standard error.
inline const tool_profile unix_profiles[] = {
    {"revalue", false, "PORT.TXT", "PORT.TXT", "PORT.TXT.bak", "QUOTES"},
};

/// The files of one run as they were before it and after it.
struct run_files {
    std::string input;    // before
    std::string control;  // before (only with a control list)
    std::optional<std::string> backup;  // before (in-place tools: an older backup)
    std::optional<std::string> input_after, control_after, output_after, backup_after;
    bool temporary_left = false;  // a temporary file of a rewrite is still there
};

inline std::optional<std::string> file_in(const std::string& dir, const char* name) {
    if (name == nullptr)
        return std::nullopt;
    return read_file(dir + "/" + name);
}

inline run_files files_after(const tool_profile& p, const std::string& dir, run_files f) {
    f.input_after = file_in(dir, p.input);
    f.control_after = file_in(dir, p.control);
    f.output_after = file_in(dir, p.output);
    f.backup_after = file_in(dir, p.backup);
    f.temporary_left = false;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, ".rewrite-", 9) == 0 ||
                std::strncmp(e->d_name, ".backup-", 8) == 0)
                f.temporary_left = true;
        closedir(d);
    }
    return f;
}

/// Empty when the files after the run keep the rules, else what broke.  The
/// run's standard output was not a file, and there was no fault: every stop
/// here comes from the data.
///  - a tool that writes another file leaves its inputs untouched; its output
///    is lines ended by CR LF, cut to complete 128-byte blocks after a stop;
///  - an in-place tool leaves the file and an older backup as they were
///    unless it ends normally, and then the former content is under the
///    backup name and the file holds lines without a Ctrl-Z; it never leaves
///    a temporary file.
inline std::string files_rule(const tool_profile& p, const ending& e, const run_files& f) {
    bool normal = e.status == 0 && e.signal == 0;
    bool stopped = is_stop_code(e.status);
    if (p.backup == nullptr) {
        if (f.input_after != f.input)
            return std::string("the input ") + p.input + " changed";
        if (p.control != nullptr && f.control_after != f.control)
            return std::string("the control list ") + p.control + " changed";
        if (f.output_after) {
            const std::string& out = *f.output_after;
            if (stopped && out.size() % 128 != 0)
                return std::string(p.output) + " holds " + std::to_string(out.size()) +
                       " bytes after a stop, not whole 128-byte blocks";
            std::string broken = lines_rule(out, normal);
            if (!broken.empty())
                return std::string(p.output) + ": " + broken;
        } else if (normal) {
            return std::string("no ") + p.output + " after a normal end";
        }
        return "";
    }
    if (f.temporary_left)
        return "a temporary file of the rewrite is left";
    if (p.control != nullptr && f.control_after != f.control)
        return std::string("the control file ") + p.control + " changed";
    if (!normal) {
        if (f.output_after != f.input)
            return std::string(p.output) + " changed in a run that did not end normally";
        if (f.backup_after != f.backup)
            return std::string(p.backup) + " changed in a run that did not end normally";
        return "";
    }
    if (f.backup_after != f.input)
        return "the former content is not under the backup name after a normal end";
    if (!f.output_after)
        return std::string("no ") + p.output + " after a normal end";
    if (f.output_after->find('\x1a') != std::string::npos)
        return std::string(p.output) + " holds a Ctrl-Z after a normal end";
    return "";
}

/// files_rule for an in-place tool with Unix conventions, which may end with
/// status 1 after its rewrite (revalue: a holding without a price): a run
/// either leaves the file and an older backup as they were, or puts the
/// former content under the backup name; a normal end always does.
inline std::string unix_files_rule(const tool_profile& p, const ending& e, const run_files& f) {
    if (e.signal != 0 || (e.status != 0 && e.status != 1))
        return "ended with status " + std::to_string(e.status) + ", signal " +
               std::to_string(e.signal);
    bool untouched = f.output_after == f.input && f.backup_after == f.backup;
    if (e.status == 1 && untouched && !f.temporary_left &&
        (p.control == nullptr || f.control_after == f.control))
        return "";
    ending normal = e;
    normal.status = 0;
    return files_rule(p, normal, f);
}

}  // namespace faults

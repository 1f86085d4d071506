/*
 * Gives tests a throwaway directory, runs the built tools in it and hands back their output, exit
 * status and the files they left. A test fills a scratch directory, starts a tool there through
 * run or shell, then reads the results and compares them byte for byte; the directory goes when
 * its scratch object does. The terminal class instead holds a program in a private tmux server,
 * sends it keys and polls its screen. Failures to set up a directory, an input file or a terminal
 * throw, while a tool's own failure comes back as a status.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {


scratch::scratch() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the directory then lands in /tmp and not in the root.
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tools-test-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable copy ended by a NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = buffer.data();
}

scratch::~scratch() {
    // A test may have taken permissions away inside the directory, and rm could not empty such a
    // subdirectory, so they are given back first. The result is ignored because a destructor
    // should not throw.
    std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) {
    }
}

void scratch::put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + at(name));
}

std::string scratch::get(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    // A missing file yields a marker text rather than an exception, so a comparison fails and
    // shows which name was absent.
    if (!in)
        return "<missing " + name + ">";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool scratch::has(const std::string& name) const {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as present even when its target is
    // gone.
    return lstat(at(name).c_str(), &st) == 0;
}

std::vector<std::string> scratch::names() const {
    std::vector<std::string> result;
    DIR* d = opendir(path.c_str());
    if (d == nullptr)
        return result;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            result.push_back(n);
    }
    closedir(d);
    // readdir promises no order; sorting lets a test compare with a fixed list.
    std::sort(result.begin(), result.end());
    return result;
}

namespace {

// What a command of the shell writes on its standard output, and its status.
shell_result command_output(const std::string& command) {
    shell_result r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

shell_result shell(const scratch& dir, const std::string& command) {
    // The braces put the error output of the whole command into the captured text. The newline
    // before the closing brace ends the command even if its last line is a shell comment.
    return command_output("cd '" + dir.path + "' && PATH='" + TOOLS_BIN_DIR + "':$PATH && { " +
                          command + "\n} 2>&1");
}

bool installed(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string tool_path(const std::string& tool) { return std::string(TOOLS_BIN_DIR) + "/" + tool; }

run_result run(const scratch& dir, const std::string& tool, const std::vector<std::string>& args,
               const run_options& options) {
    // The three stream files lie beside the scratch directory, not in it, so names() lists only
    // what the test and the tool put there.
    std::string in_path = dir.path + "/../" + std::string(basename(dir.path.c_str())) + ".stdin";
    std::string out_path = dir.path + "/../" + std::string(basename(dir.path.c_str())) + ".stdout";
    std::string err_path = dir.path + "/../" + std::string(basename(dir.path.c_str())) + ".stderr";
    {
        std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
        in.write(options.input.data(), static_cast<std::streamsize>(options.input.size()));
    }
    std::string program = tool_path(tool);
    // With a wrapper, its words come first, then the tool's path, then the arguments, and
    // wrapper[0] is what gets executed. Since execve searches no PATH, wrapper[0] has to be a
    // path.
    std::vector<std::string> argv_text = options.wrapper;
    argv_text.push_back(program);
    if (!options.wrapper.empty())
        program = options.wrapper[0];
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers refer into argv_text, which must not change until the child has started; the
    // same holds for envp and env_text.
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The tool gets a fixed environment instead of the caller's, so locale and PATH do not vary
    // between machines.
    std::vector<std::string> env_text{"PATH=/usr/bin:/bin", "LC_ALL=C"};
    // The processor tier the suite runs under reaches the tools.
    // (unless the test sets its own).
    bool own_tier = std::any_of(options.env.begin(), options.env.end(), [](const std::string& e) {
        return e.rfind("TOOLKIT_TIER=", 0) == 0;
    });
    if (const char* tier = std::getenv("TOOLKIT_TIER"); tier != nullptr && !own_tier)
        env_text.push_back(std::string("TOOLKIT_TIER=") + tier);
    env_text.insert(env_text.end(), options.env.begin(), options.env.end());
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves the forked copy without running the test process's exit handlers or
        // flushing its buffers a second time.
        if (in < 0 || out < 0 || chdir(dir.path.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
        if (options.capture_err) {
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0)
                _exit(127);
            dup2(err, 2);
            close(err);
        }
        if (options.file_size_limit >= 0) {
            // An ignored signal stays ignored across execve, so a write past the limit fails with
            // an error instead of killing the tool. The limit is per file and covers the captured
            // output too.
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (options.open_files_limit >= 0) {
            rlimit lim{static_cast<rlim_t>(options.open_files_limit),
                       static_cast<rlim_t>(options.open_files_limit)};
            // Set after the redirections, so that they cannot fail from it. Descriptors 0 to 2
            // count: a limit of 4 leaves the tool only number 3.
            setrlimit(RLIMIT_NOFILE, &lim);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    run_result result;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        result.signal = WTERMSIG(wstatus);
    std::ifstream out(out_path, std::ios::binary);
    std::ostringstream all;
    all << out.rdbuf();
    result.out = all.str();
    if (options.capture_err) {
        std::ifstream err(err_path, std::ios::binary);
        std::ostringstream err_all;
        err_all << err.rdbuf();
        result.err = err_all.str();
        unlink(err_path.c_str());
    }
    unlink(in_path.c_str());
    unlink(out_path.c_str());
    return result;
}

std::vector<std::string> strace_injecting(const std::string& inject) {
    // Meant to be placed before a command, as run does with options.wrapper. The trace itself goes
    // to /dev/null, which keeps it out of the tool's error output.
    return {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e",
            "trace=fsync,link,linkat,rename,renameat,renameat2", "-e", "inject=" + inject};
}


std::string show(const std::string& bytes) {
    std::string s;
    char hex[8];
    // Unsigned, so that a byte such as EF prints as <EF> and is not sign-extended. A literal '<'
    // is escaped too, as <3C>, which keeps it distinct from an escape.
    for (unsigned char c : bytes) {
        if (c == '\n') {
            s += "<0A>\n";
        } else if (c >= 32 && c < 127 && c != '<') {
            s += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            s += hex;
        }
    }
    return s;
}

std::string difference(const std::string& expected, const std::string& actual) {
    if (expected == actual)
        return "";
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // Shows up to 20 bytes before the mismatch: a difference at byte 50 prints bytes 30 to 69 of
    // each side. If one text is a prefix of the other, the mismatch is at the shorter one's
    // length.
    size_t from = at < 20 ? 0 : at - 20;
    std::string report = "sizes " + std::to_string(expected.size());
    report += " and " + std::to_string(actual.size());
    report += ", first difference at byte " + std::to_string(at);
    report += ": expected \"" + show(expected.substr(from, 40));
    report += "\", got \"" + show(actual.substr(from, 40)) + "\"";
    return report;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines)
        s += l + "\r\n";
    return s;
}

}  // namespace harness

namespace harness {

namespace {

// Makes one shell word of any text: a single quote closes the word, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string capture_output(const std::string& command) { return command_output(command).out; }

int terminal_count = 0;

}  // namespace

// The command runs under sh; when it ends its status is left in a file and
// the pane stays as it was, so that the screen can still be read.
terminal::terminal(const scratch& dir, const std::string& command_line, int columns, int rows) {
    // Process id and counter together keep the socket names of terminals alive at the same time
    // apart, also between test programs running in parallel.
    socket = "tools-test-" + std::to_string(getpid()) + "-" + std::to_string(++terminal_count);
    status_file = dir.path + "/../" + socket + ".status";
    // The semicolon before echo records the status of a failing command as well. The script is
    // quoted again as a whole below, so its inner quotes survive the outer shell.
    std::string script = "cd " + quote(dir.path) + " && " + command_line + "; echo $? > " +
                         quote(status_file) + "; sleep 600";
    std::string command = "tmux -L " + socket + " -f /dev/null new-session -d -x " +
                          std::to_string(columns) + " -y " + std::to_string(rows) + " " +
                          quote(script) + " && tmux -L " + socket +
                          " set-option -g remain-on-exit on >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("tmux did not start");
}

terminal::~terminal() {
    // Ends the private server, and with it the sleeping shell, before the status file is removed.
    std::string command = "tmux -L " + socket + " kill-server 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
    }
    unlink(status_file.c_str());
}

void terminal::keys(const std::string& k, bool literal) const {
    // With -l tmux types the text as it stands; without it, a word such as Enter is taken as the
    // name of a key.
    std::string command = "tmux -L " + socket + " send-keys " + (literal ? "-l " : "") + quote(k);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("tmux send-keys failed");
}

std::vector<std::string> terminal::screen() const {
    std::string text = capture_output("tmux -L " + socket + " capture-pane -p");
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Trailing blanks are dropped, so a row compares equal whatever the pane's width.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

std::pair<int, int> terminal::cursor() const {
    std::string text =
        capture_output("tmux -L " + socket + " display-message -p '#{cursor_x} #{cursor_y}'");
    int x = 0, y = 0;
    std::sscanf(text.c_str(), "%d %d", &x, &y);
    // tmux counts columns and rows from 0, callers get them from 1.
    return {x + 1, y + 1};
}

bool terminal::wait_for(const std::string& text, double seconds) const {
    // Only the sleeps are counted, not the time tmux takes, so the real wait can be longer than
    // asked. The text must stand within one row, and with 0 seconds the screen is not looked at.
    for (double waited = 0; waited < seconds; waited += 0.02) {
        for (auto& row : screen())
            if (row.find(text) != std::string::npos)
                return true;
        usleep(20000);
    }
    return false;
}

int terminal::wait_exit(double seconds) const {
    for (double waited = 0; waited < seconds; waited += 0.02) {
        std::ifstream in(status_file);
        int status = -1;
        // The shell creates the file before echo writes to it, so an empty file fails to parse and
        // is tried again.
        if (in >> status)
            return status;
        usleep(20000);
    }
    return -1;
}

}  // namespace harness

// One tool's whole run per fuzzed input.  A tool is one main routine over
// its own fixed variables that ends the process, so each input runs in a
// child forked from the fuzzer: the child starts with the tool's variables as
// they are at the start of a run, and hands its coverage back at its end
// (the _exit of every end is wrapped at link time).  The parent then checks
// the run against the rules of faults.h: the way it ended, the input
// untouched or the former content kept, and the output well formed.
//
// A fork of the sanitized fuzzer costs some milliseconds: about 200 runs a
// second per target (against 10 000 to 400 000 for the targets that run in
// process), some 50 000 runs in five minutes.
//
// The input: its first byte k, then k bytes of a second part, then the main
// file.  The second part is winnower's control list, linecut's search text,
// an older backup for gaintotal, or revalue's quote file; the main file is
// the tool's input (revalue's holdings).  A tool with Unix conventions gets
// its input and its second file as arguments, and its messages on standard
// error are kept to be shown with a sanitizer's report.
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faults.h"

int tool_main(int argc, char** argv);

extern "C" {
[[noreturn]] void __real__exit(int status);
[[noreturn]] void __wrap__exit(int status);
// The coverage counters of the whole program, as the linker bounds them.
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
// A sanitizer report in the child ends it with a status of its own.
const char* __asan_default_options() { return "exitcode=86:detect_leaks=0"; }
const char* __ubsan_default_options() { return "exitcode=86:print_stacktrace=1"; }
}

namespace {

constexpr int sanitizer_status = 86;

const faults::tool_profile* profile = nullptr;
bool unix_conventions = false;
int messages = -1;  // the standard error of a tool with Unix conventions
std::string work;  // the directory the runs take place in
uint8_t* shared_counters = nullptr;
size_t counter_count = 0;
bool in_child = false;

std::string path(const char* name) { return work + "/" + name; }

[[noreturn]] void run_in_child(const std::string& answers, int out) {
    in_child = true;
    __sanitizer_set_death_callback(nullptr);
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGALRM, SIGINT, SIGTERM})
        signal(s, SIG_DFL);
    if (chdir(work.c_str()) != 0)
        _exit(127);
    int in = faults::detail::bytes_on_fd(answers);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    if (unix_conventions)
        dup2(messages, STDERR_FILENO);
    alarm(5);
    char tool[32], input[32], second[32];
    std::snprintf(tool, sizeof tool, "%s", profile->tool);
    std::snprintf(input, sizeof input, "%s", profile->input);
    std::snprintf(second, sizeof second, "%s", unix_conventions ? profile->control : "");
    char* argv[] = {tool, input, second, nullptr};
    tool_main(unix_conventions ? 3 : profile->answers ? 1 : 2, argv);
    _exit(0);  // not reached: every tool ends through end_run or stop_run
}

void clear_work() {
    for (const char* name : {profile->input, profile->output, profile->backup, profile->control})
        if (name != nullptr)
            unlink(path(name).c_str());
}

[[noreturn]] void broken(const std::string& what, const faults::ending& e) {
    std::fprintf(stderr, "%s: %s\nconsole (%zu bytes): %.300s\n", profile->tool, what.c_str(),
                 e.out.size(), e.out.c_str());
    std::abort();
}

}  // namespace

extern "C" [[noreturn]] void __wrap__exit(int status) {
    if (in_child && shared_counters != nullptr)
        std::memcpy(shared_counters, __start___sancov_cntrs, counter_count);
    __real__exit(status);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (auto& p : faults::profiles)
        if (std::strcmp(p.tool, TOOL_NAME) == 0)
            profile = &p;
    for (auto& p : faults::unix_profiles)
        if (std::strcmp(p.tool, TOOL_NAME) == 0)
            profile = &p, unix_conventions = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-XXXXXX";
    if (profile == nullptr || mkdtemp(pattern.data()) == nullptr)
        std::abort();
    work = pattern;
    counter_count = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    void* shared =
        mmap(nullptr, counter_count + 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        std::abort();
    shared_counters = static_cast<uint8_t*>(shared);
    std::atexit([] {
        clear_work();
        rmdir(work.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t k = size > 0 ? data[0] : 0;
    if (k > size - (size > 0))
        k = size - (size > 0);
    std::string second(reinterpret_cast<const char*>(data) + (size > 0), k);
    std::string main_file(reinterpret_cast<const char*>(data) + (size > 0) + k,
                          size - (size > 0) - k);

    clear_work();
    faults::run_files before;
    before.input = main_file;
    faults::write_file(path(profile->input), main_file);
    std::string answers;
    if (profile->control != nullptr) {
        before.control = second;
        faults::write_file(path(profile->control), second);
    } else if (profile->answers) {
        answers = std::string(profile->input) + "\r\n" + second + "\r\n";
    } else if (profile->backup != nullptr && !second.empty()) {
        before.backup = second;
        faults::write_file(path(profile->backup), second);
    }

    int out = memfd_create("console", 0);
    messages = unix_conventions ? memfd_create("messages", 0) : -1;
    if (out < 0 || (unix_conventions && messages < 0))
        std::abort();
    std::memset(shared_counters, 0, counter_count);
    // A machine short of processes for a moment is no failure of the tool.
    pid_t pid = -1;
    for (int attempt = 0; attempt < 200 && pid < 0; ++attempt)
        if ((pid = fork()) < 0)
            usleep(10000);
    if (pid < 0) {
        std::fprintf(stderr, "%s: no process for the run, input skipped\n", profile->tool);
        close(out);
        return 0;
    }
    if (pid == 0)
        run_in_child(answers, out);
    // The fuzzer's own timer interrupts the wait now and then.
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    std::memcpy(__start___sancov_cntrs, shared_counters, counter_count);

    faults::ending e;
    if (WIFEXITED(wstatus))
        e.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        e.signal = WTERMSIG(wstatus);
    e.out = faults::read_file("/proc/self/fd/" + std::to_string(out)).value_or("");
    close(out);
    if (unix_conventions) {
        std::string said = faults::read_file("/proc/self/fd/" + std::to_string(messages)).value_or("");
        close(messages);
        if (e.status == sanitizer_status)
            std::fputs(said.c_str(), stderr);
    }
    if (e.status == sanitizer_status)
        broken("a sanitizer report (above)", e);
    faults::run_files after = faults::files_after(*profile, work, before);
    std::string rule = unix_conventions ? faults::unix_files_rule(*profile, e, after)
                                        : faults::ending_rule(e);
    if (rule.empty() && !unix_conventions)
        rule = faults::files_rule(*profile, e, after);
    if (!rule.empty())
        broken(rule, e);
    return 0;
}

// The runs of a tool in children forked from the fuzzer; see forked_run.h.
// This file names the coverage counters' bounds itself, so it is left out
// of the coverage: the instrumentation would take those names for its own.
#include "forked_run.h"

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

uint8_t* shared_counters = nullptr;
size_t counter_count = 0;
bool in_child = false;
std::string work;

[[noreturn]] void run_in_child(const std::string& dir, const std::vector<std::string>& args,
                               const std::string& input, int out, int messages) {
    in_child = true;
    __sanitizer_set_death_callback(nullptr);
    for (int s : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGALRM, SIGINT, SIGTERM})
        signal(s, SIG_DFL);
    if (chdir(dir.c_str()) != 0)
        _exit(127);
    int in = faults::detail::bytes_on_fd(input);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(messages, STDERR_FILENO);
    alarm(5);
    std::vector<std::string> texts = args;
    std::vector<char*> argv;
    for (auto& a : texts)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    tool_main(static_cast<int>(texts.size()), argv.data());
    _exit(0);  // not reached: every tool ends through end_run or stop_run
}

}  // namespace

extern "C" [[noreturn]] void __wrap__exit(int status) {
    if (in_child && shared_counters != nullptr)
        std::memcpy(shared_counters, __start___sancov_cntrs, counter_count);
    __real__exit(status);
}

namespace forked {

std::string begin_runs() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    work = pattern;
    counter_count = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    void* shared =
        mmap(nullptr, counter_count + 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        std::abort();
    shared_counters = static_cast<uint8_t*>(shared);
    std::atexit([] {
        std::string command = "rm -rf '" + work + "'";
        if (std::system(command.c_str()) != 0) {
        }
    });
    return work;
}

faults::ending run(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& input) {
    faults::ending e;
    // The standard error is kept, to be shown with a sanitizer's report.
    int out = memfd_create("console", 0), messages = memfd_create("messages", 0);
    if (out < 0 || messages < 0)
        std::abort();
    std::memset(shared_counters, 0, counter_count);
    // A machine short of processes for a moment is no failure of the tool.
    pid_t pid = -1;
    for (int attempt = 0; attempt < 200 && pid < 0; ++attempt)
        if ((pid = fork()) < 0)
            usleep(10000);
    if (pid < 0) {
        std::fprintf(stderr, "%s: no process for the run, input skipped\n", args[0].c_str());
        close(out);
        close(messages);
        e.status = 0;
        return e;
    }
    if (pid == 0)
        run_in_child(dir, args, input, out, messages);
    // The fuzzer's own timer interrupts the wait now and then.
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    std::memcpy(__start___sancov_cntrs, shared_counters, counter_count);
    if (WIFEXITED(wstatus))
        e.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        e.signal = WTERMSIG(wstatus);
    e.out = faults::read_file("/proc/self/fd/" + std::to_string(out)).value_or("");
    std::string said = faults::read_file("/proc/self/fd/" + std::to_string(messages)).value_or("");
    close(out);
    close(messages);
    if (e.status == sanitizer_status) {
        std::fputs(said.c_str(), stderr);
        broken(args[0].c_str(), "a sanitizer report (above)", e);
    }
    return e;
}

void broken(const char* tool, const std::string& what, const faults::ending& e) {
    std::fprintf(stderr, "%s: %s\nconsole (%zu bytes): %.300s\n", tool, what.c_str(), e.out.size(),
                 e.out.c_str());
    std::abort();
}

}  // namespace forked

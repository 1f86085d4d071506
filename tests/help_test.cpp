// --help and --version of every program: the usage text names both, and
// output that cannot be written is a failure said on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "harness.h"
#include "toolkit.h"

namespace {

const char* const programs[] = {"winnower", "listprep", "todecimal",
                                "risefind", "gaintotal", "linecut"};
// Those that follow Unix conventions: options of their own, LF lines.
const char* const unix_programs[] = {"pricedb", "pricechart", "revalue"};

struct ended {
    int status = -1;
    std::string err;
};

// Runs the program with its standard output on out_path, standard error kept.
ended run_to(const std::string& program, const std::string& argument, const char* out_path,
             const harness::scratch& dir) {
    std::string err_path = dir.at("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path, O_WRONLY);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0)
            _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::string path = harness::tool_path(program);
        execl(path.c_str(), path.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ended e;
    e.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    e.err = dir.get("stderr");
    return e;
}

TEST(Help, UsageNamesHelpAndVersion) {
    for (std::string program : programs) {
        harness::scratch dir;
        auto r = harness::run(dir, program, {"--help"});
        EXPECT_EQ(r.status, 0) << program;
        EXPECT_NE(r.out.find("       " + program + " --help | --version\r\n"), std::string::npos)
            << program << ": " << harness::show(r.out);
    }
}

TEST(Help, OutputThatCannotBeWrittenFails) {
    std::vector<std::string> all(std::begin(programs), std::end(programs));
    all.insert(all.end(), std::begin(unix_programs), std::end(unix_programs));
    for (const std::string& program : all)
        for (std::string argument : {"--help", "--version"}) {
            harness::scratch dir;
            auto e = run_to(program, argument, "/dev/full", dir);
            EXPECT_EQ(e.status, 1) << program << " " << argument;
            EXPECT_EQ(e.err, program + ": write error: No space left on device\n")
                << program << " " << argument;
            EXPECT_EQ(dir.names(), std::vector<std::string>{"stderr"});
        }
}

// TOOLKIT_TIER chooses the processor tier of the byte kernels; one that is
// unknown, or that the processor lacks, is said and fails the run.  A plain
// build has no tiers and does not look.
TEST(Help, ProcessorTierIsCheckedBeforeAnythingElse) {
    struct tier_case {
        std::string tier;
        bool available;
        std::string message;
    };
    bool wide = __builtin_cpu_supports("avx2");
    const tier_case cases[] = {
        {"portable", true, ""},
        {"sse2", true, ""},
        {"avx2", wide, "winnower: TOOLKIT_TIER=avx2: not available on this processor\n"},
        {"avx512", false, "winnower: TOOLKIT_TIER=avx512: unknown\n"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        harness::run_options options;
        options.env = {"TOOLKIT_TIER=" + c.tier};
        options.capture_err = true;
        auto r = harness::run(dir, "winnower", {"--version"}, options);
        bool accepted = c.available || !fast_kernels;
        EXPECT_EQ(r.status, accepted ? 0 : 1) << c.tier;
        EXPECT_EQ(r.err, accepted ? "" : c.message) << c.tier;
        EXPECT_EQ(r.out, accepted ? std::string("winnower ") + setting_version + "\r\n" : "")
            << c.tier;
    }
}

}  // namespace

// A tool's whole run per fuzzed input.  A tool is one main routine over
// its own fixed variables that ends the process, so each run takes place
// in a child forked from the fuzzer: the child starts with the tool's
// variables as they are at the start of a run, and hands its coverage back
// at its end (the _exit of every end is wrapped at link time).
//
// A fork of the sanitized fuzzer costs some milliseconds: about 200 runs a
// second per target (against 10 000 to 400 000 for the targets that run in
// process), some 50 000 runs in five minutes.
#pragma once

#include <string>
#include <vector>

#include "faults.h"

/// The tool's main routine, compiled in under this name.
int tool_main(int argc, char** argv);

namespace forked {

/// Makes the directory the runs take place in, removed at the fuzzer's
/// exit, and shares the coverage counters with the children.  Once, from
/// LLVMFuzzerInitialize.
std::string begin_runs();
/// Runs the tool's main routine in a child in dir with args (args[0] is the
/// tool's name) and input on its standard input; what it wrote to its
/// standard output and how it ended.  A sanitizer report in the child
/// stops the fuzzer.
faults::ending run(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& input);
/// Reports a broken rule and stops the fuzzer, which keeps the input.
[[noreturn]] void broken(const char* tool, const std::string& what, const faults::ending& e);

}  // namespace forked

// One tool's whole run per fuzzed input, in a child forked from the fuzzer
// (forked_run.h).  The parent checks the run against the rules of
// faults.h: the way it ended, the input untouched or the former content
// kept, and the output well formed.
//
// The input: its first byte k, then k bytes of a second part, then the main
// file.  The second part is winnower's control list, linecut's search text,
// or an older backup for gaintotal; the main file is the tool's input.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faults.h"
#include "forked_run.h"

namespace {

const faults::tool_profile* profile = nullptr;
std::string work;  // the directory the runs take place in

std::string path(const char* name) { return work + "/" + name; }

void clear_work() {
    for (const char* name : {profile->input, profile->output, profile->backup, profile->control})
        if (name != nullptr)
            unlink(path(name).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (auto& p : faults::profiles)
        if (std::strcmp(p.tool, TOOL_NAME) == 0)
            profile = &p;
    if (profile == nullptr)
        std::abort();
    work = forked::begin_runs();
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

    std::vector<std::string> args = {profile->tool};
    if (!profile->answers)
        args.push_back(profile->input);
    faults::ending e = forked::run(work, args, answers);
    std::string rule = faults::ending_rule(e);
    if (rule.empty())
        rule = faults::files_rule(*profile, e, faults::files_after(*profile, work, before));
    if (!rule.empty())
        forked::broken(profile->tool, rule, e);
    return 0;
}

// One tool's whole run per fuzzed input, in a child forked from the fuzzer
// (forked_run.h).  The parent checks the run against the rules of
// faults.h: the way it ended, the input untouched or the former content
// kept, and the output well formed.
//
// The input: its first byte k, then k bytes of a second part, then the main
// file.  The second part is winnower's control list, linecut's search text,
// an older backup for gaintotal, or revalue's quote file; the main file is
// the tool's input (revalue's holdings).  A tool with Unix conventions gets
// its input and its second file as arguments.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faults.h"
#include "forked_run.h"

namespace {

const faults::tool_profile* profile = nullptr;
bool unix_conventions = false;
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
    for (auto& p : faults::unix_profiles)
        if (std::strcmp(p.tool, TOOL_NAME) == 0)
            profile = &p, unix_conventions = true;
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
    if (unix_conventions)
        args.push_back(profile->control);
    faults::ending e = forked::run(work, args, answers);
    faults::run_files after = faults::files_after(*profile, work, before);
    std::string rule = unix_conventions ? faults::unix_files_rule(*profile, e, after)
                                        : faults::ending_rule(e);
    if (rule.empty() && !unix_conventions)
        rule = faults::files_rule(*profile, e, after);
    if (!rule.empty())
        forked::broken(profile->tool, rule, e);
    return 0;
}

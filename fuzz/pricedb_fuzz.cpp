// pricedb's whole run per fuzzed input, with its reader of quote files,
// price files and journals, in children forked from the fuzzer
// (forked_run.h).  Whatever the bytes, a run ends with status 0 or 1 and
// leaves the file it reads as it was; and:
//  - written to its standard output, what it writes is lines ended by LF
//    that, read again in the same format, give the same lines;
//  - with -u, a failed run leaves the file of prices and its older backup
//    as they were, a completed one keeps the former content as the backup,
//    and a second run with the same file read writes the same file again;
//    no temporary file is ever left.
//
// The input: its first byte picks the run (bits 0 and 1 the name of the
// file read, which makes it a journal or not; bit 2 -u; bits 3 and 4 the
// format), then as for the other tools: a byte k, k bytes of the file of
// prices that -u keeps (none when k is 0: -u makes it), then the file read.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "forked_run.h"

namespace {

std::string work;

std::string path(const std::string& name) { return work + "/" + name; }

const char* const read_names[] = {"q.csv", "prices.txt", "main.journal", "prices.beancount"};
const char* const formats[] = {"ledger", "beancount", "csv", "hledger"};

void clear_work() {
    if (DIR* d = opendir(work.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.'))
                unlink(path(e->d_name).c_str());
        closedir(d);
    }
}

bool temporary_left() {
    bool left = false;
    if (DIR* d = opendir(work.c_str())) {
        while (dirent* e = readdir(d))
            left = left || std::strncmp(e->d_name, ".rewrite-", 9) == 0 ||
                   std::strncmp(e->d_name, ".backup-", 8) == 0;
        closedir(d);
    }
    return left;
}

// Empty when the run ended as pricedb may end, else what was wrong.
std::string way_of_ending(const faults::ending& e) {
    if (e.signal != 0)
        return "died by signal " + std::to_string(e.signal);
    if (e.status != 0 && e.status != 1)
        return "exit status " + std::to_string(e.status);
    return "";
}

std::string lines_rule(const std::string& out) {
    if (!out.empty() && out.back() != '\n')
        return "the last line has no line end";
    if (out.find('\r') != std::string::npos)
        return "a CR in the output";
    return "";
}

// The output, written again by pricedb from a file of it named as the
// format's: the same lines.
std::string round_trip_rule(const std::vector<std::string>& format, const std::string& out) {
    if (out.empty() || out == "symbol,date,price\n")
        return "";
    std::string name = format[1] == "csv" ? "again.csv" : format[1] == "beancount" ? "again.bean"
                                                                               : "again.txt";
    faults::write_file(path(name), out);
    std::vector<std::string> args = {"pricedb", "-q"};
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(name);
    faults::ending again = forked::run(work, args, "");
    unlink(path(name).c_str());
    if (again.status != 0)
        return "its output read again ends with status " + std::to_string(again.status);
    return again.out == out ? "" : "its output read again gives other lines: " + again.out;
}

std::string update_rule(const std::vector<std::string>& args, const std::string& kept_name,
                        const faults::ending& e, const std::optional<std::string>& kept) {
    auto after = faults::read_file(path(kept_name));
    auto backup = faults::read_file(path(kept_name + ".bak"));
    if (temporary_left())
        return "a temporary file of the rewrite is left";
    if (!e.out.empty())
        return "-u wrote to the standard output";
    if (e.status != 0)
        return after == kept && !backup ? "" : "a failed -u changed the file of prices";
    if (!after)
        return "no file of prices after -u";
    if (backup != kept)
        return "the former file of prices is not the backup";
    faults::ending again = forked::run(work, args, "");
    auto twice = faults::read_file(path(kept_name));
    if (again.status != 0)
        return "-u run again ends with status " + std::to_string(again.status);
    return twice == after ? "" : "-u run again writes another file: " + twice.value_or("");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    work = forked::begin_runs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    unsigned pick = data[0];
    size_t k = data[1];
    if (k > size - 2)
        k = size - 2;
    std::string kept_bytes(reinterpret_cast<const char*>(data) + 2, k);
    std::string read_bytes(reinterpret_cast<const char*>(data) + 2 + k, size - 2 - k);

    clear_work();
    std::string read_name = read_names[pick & 3];
    bool update = (pick & 4) != 0;
    std::vector<std::string> format = {"-f", formats[(pick >> 3) & 3]};
    faults::write_file(path(read_name), read_bytes);
    std::optional<std::string> kept;
    const std::string kept_name = format[1] == "csv" ? "kept.csv" : "kept.journal";
    if (update && k > 0) {
        kept = kept_bytes;
        faults::write_file(path(kept_name), kept_bytes);
    }

    std::vector<std::string> args = {"pricedb", "-q"};
    if (update)
        args.insert(args.end(), {"-u", kept_name});
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(read_name);
    faults::ending e = forked::run(work, args, "");
    std::string rule = way_of_ending(e);
    if (rule.empty() && faults::read_file(path(read_name)) != read_bytes)
        rule = "the file read changed";
    if (rule.empty())
        rule = update ? update_rule(args, kept_name, e, kept) : lines_rule(e.out);
    if (rule.empty() && !update && e.status == 0)
        rule = round_trip_rule(format, e.out);
    if (!rule.empty())
        forked::broken("pricedb", rule, e);
    return 0;
}

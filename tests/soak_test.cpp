// Every built tool on a few hundred random and hostile inputs, from a fixed
// seed: NUL bytes, bytes above 127, lone CR and LF, Ctrl-Z, lines of 100 000
// characters, files without a line end, empty files, huge and signed
// numbers, "$" hex.  No run may die by a signal, hang, end with a status that
// is neither 0, 1 nor a stop code, or leave a file that breaks the rules of
// faults.h.  A failing input is kept for reproduction under the system's
// temporary directory.
#include <gtest/gtest.h>

#include <random>

#include "faults.h"
#include "harness.h"

namespace {

constexpr int runs_per_tool = 300;
constexpr unsigned seed = 20261221;

using faults::tool_profile;

// ---------------------------------------------------------------------------
// Hostile text

struct hostile {
    std::mt19937 random;

    explicit hostile(unsigned s) : random(s) {}

    int below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    bool one_in(int n) { return below(n) == 0; }

    template <size_t N>
    const char* pick(const char* const (&choices)[N]) {
        return choices[below(static_cast<int>(N))];
    }

    std::string number() {
        static const char* const numbers[] = {
            "0",          "7",          "-17",         "+17",         "+-5",   "--1",
            "65535",      "65536",      "-1",          "32767",       "32768", "-32768",
            "2147483647", "2147483648", "-2147483648", "99999999999", "$1F",   "$1f",
            "$",          "-$10",       "$FFFFFFFF",   "$100000000",  "12.5",  " 42",
            "42 ",        "",           "9999",        "10000",       "0000",  "$7FFFFFFF",
            "150.25",     ".5",         "12.",         "1.2.3",       "-0.5",  "99999999999.99"};
        return pick(numbers);
    }

    std::string price() {
        static const char* const fractions[] = {"",     " 1/8", " 3/8", " 1/2",  " 7/8",  " 0/0",
                                                " 1/0", " /8",  " 3/",  " 99/1", " -1/4", "/"};
        return number() + pick(fractions);
    }

    std::string name() {
        static const char* const names[] = {"IBM",
                                            "T",
                                            "GE",
                                            "ATT",
                                            "SILICON",
                                            "",
                                            " ",
                                            "A,B",
                                            "\"",
                                            "ibm",
                                            "KO",
                                            "X",
                                            "VERYLONGNAMEOFSTOCK",
                                            "\xe9\xff"};
        return pick(names);
    }

    char special() {
        static const char specials[] = {'\0', '\r', '\n', '\x1a', '"',    ',',    ' ',    '$', '-',
                                        '+',  '/',  '.',  '\t',   '\x7f', '\x80', '\xff', '0', '9'};
        return specials[below(sizeof specials)];
    }

    std::string noise(int length) {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += one_in(3) ? special() : static_cast<char>(below(256));
        return s;
    }

    // A line of the quote listing's kind: quoted name, comma-separated quoted fields.
    std::string quote_line() {
        std::string s = "\"" + name() + "\"";
        int fields = below(6);
        for (int i = 0; i < fields; ++i)
            s += std::string(",\"") + (i == 1 ? price() : number()) + "\"";
        return s;
    }

    // A line of a plain comma-separated listing: symbol, date, decimal price.
    std::string csv_line() {
        std::string s = name() + "," + (one_in(2) ? "2026-12-21" : number()) + "," + number();
        if (one_in(3))
            s += ",\"" + name() + ",\"\"x\"";  // a quoted field with a comma and a quote
        return s;
    }

    // A line with values at fixed columns, as the decimal price listing and
    // the file of two value columns have them.
    std::string column_line() {
        std::string s = "\"" + name() + "\"";
        for (int column : {28, 32, 39})
            if (!one_in(4)) {
                s.resize(static_cast<size_t>(column - 1), ' ');
                s += number();
            }
        return s;
    }

    std::string line() {
        switch (below(12)) {
            case 0:
                return "";
            case 1:
                return noise(below(300));
            case 2:
                return std::string(100000, one_in(2) ? 'x' : '"');
            case 3:
            case 4:
            case 5:
                return column_line();
            case 6:
            case 7:
                return csv_line();
            default:
                return quote_line();
        }
    }

    std::string line_end() {
        static const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", "\r\r\n"};
        return pick(ends);
    }

    // A whole file: mostly lines of the tools' kinds, with hostile ones among
    // them, mixed line ends, sometimes a Ctrl-Z or no end on the last line.
    std::string file() {
        switch (below(20)) {
            case 0:
                return "";
            case 1:
                return noise(below(3000));
            case 2:
                return std::string(100000, 'y');  // one line without a line end
            default:
                break;
        }
        std::string s;
        int count = below(40);
        bool long_line = false;
        for (int i = 0; i < count; ++i) {
            std::string l = line();
            if (l.size() > 1000 && (long_line || !one_in(2)))
                l = quote_line();
            long_line = long_line || l.size() > 1000;
            s += l;
            if (i + 1 < count || !one_in(4))
                s += line_end();
            if (one_in(60))
                s += '\x1a';
        }
        return s;
    }

    // A control list: lines of names between double quotes, sometimes
    // hostile, sometimes more than 50 lines.
    std::string control_list() {
        if (one_in(8))
            return file();
        std::string s;
        int count = one_in(10) ? 51 + below(3) : below(4);
        for (int i = 0; i < count; ++i) {
            int names = below(5);
            for (int k = 0; k < names; ++k)
                s += "\"" + name();
            s += "\"" + line_end();
        }
        return s;
    }

    std::string search_text() {
        switch (below(6)) {
            case 0:
                return "";
            case 1:
                return noise(below(20));
            case 2:
                return std::string(300, 'x');
            default:
                return name();
        }
    }
};

// ---------------------------------------------------------------------------
// Running one input

bool is_built(const char* tool) {
    harness::scratch dir;
    faults::launch l;
    l.dir = dir.path;
    l.program = harness::tool_path(tool);
    l.args = {"--version"};
    return faults::run(l).status == 0;
}

// Rules of single tools beyond those that every tool keeps.
std::string tool_rule(const tool_profile& p, const faults::ending& e, const faults::run_files& f) {
    if (e.status != 0 || !f.output_after)
        return "";
    auto written = faults::lines_of(*f.output_after);
    if (std::string(p.tool) == "winnower") {
        // The picked lines are lines of the listing in its order, then the end marker.
        if (written.empty() || written.back() != "\"ZZZZ\"")
            return "!PICKED does not end with the end marker";
        auto read = faults::lines_of(f.input);
        size_t at = 0;
        for (size_t i = 0; i + 1 < written.size(); ++i) {
            while (at < read.size() && read[at] != written[i])
                ++at;
            if (at++ >= read.size())
                return "!PICKED line " + std::to_string(i + 1) + " is no line of the listing";
        }
    }
    if (std::string(p.tool) == "listprep") {
        for (size_t i = 0; i < written.size(); ++i)
            if (written[i].empty() || written[i].back() != '"' || written[i].size() > 253)
                return "RORORUDA.LST line " + std::to_string(i + 1) + " is not a control line";
    }
    return "";
}

void keep_for_reproduction(const harness::scratch& dir, const std::string& where) {
    std::string command = "rm -rf '" + where + "' && mkdir -p '" + where + "' && cp -a '" +
                          dir.path + "/.' '" + where + "/'";
    if (std::system(command.c_str()) != 0) {
    }
}

// Empties the directory between runs (cheaper than a new one each time).
void clear(const harness::scratch& dir) {
    for (auto& name : dir.names())
        if (unlink(dir.at(name).c_str()) != 0)
            rmdir(dir.at(name).c_str());
}

void soak(const tool_profile& p) {
    unsigned tool_seed = seed;
    for (const char* c = p.tool; *c != '\0'; ++c)
        tool_seed = tool_seed * 31 + static_cast<unsigned char>(*c);
    hostile make(tool_seed);
    int stops = 0, messages = 0;
    harness::scratch dir;
    for (int n = 0; n < runs_per_tool; ++n) {
        clear(dir);
        faults::run_files before;
        before.input = make.file();
        dir.put(p.input, before.input);
        if (p.control != nullptr) {
            before.control = make.control_list();
            dir.put(p.control, before.control);
        }
        if (p.backup != nullptr && make.one_in(3)) {
            before.backup = make.file();  // an older backup
            dir.put(p.backup, *before.backup);
        }
        faults::launch l;
        l.dir = dir.path;
        l.program = harness::tool_path(p.tool);
        if (p.answers)
            l.input = std::string(p.input) + make.line_end() + make.search_text() + "\r\n";
        else
            l.args = {p.input};
        l.timeout = 10;
        auto e = faults::run(l);
        auto after = faults::files_after(p, dir.path, before);
        std::string broken = faults::ending_rule(e);
        if (broken.empty())
            broken = faults::files_rule(p, e, after);
        if (broken.empty())
            broken = tool_rule(p, e, after);
        if (!broken.empty()) {
            std::string kept = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/soak-" + p.tool + "-" + std::to_string(n);
            keep_for_reproduction(dir, kept);
            ADD_FAILURE() << p.tool << " run " << n << ": " << broken << "\n  files kept in "
                          << kept << "\n  console: " << harness::show(e.out.substr(0, 2000));
        }
        stops += faults::is_stop_code(e.status);
        messages += e.status == 1;
    }
    std::printf("%s: %d runs, %d stops, %d ends after a message\n", p.tool, runs_per_tool, stops,
                messages);
    // The inputs reach past the first checks: most runs do real work.
    EXPECT_LT(stops + messages, runs_per_tool / 2)
        << stops << " stops, " << messages << " message ends";
}

}  // namespace

namespace faults {
// The tool's name in the test's name and in messages.
void PrintTo(const tool_profile& p, std::ostream* out) { *out << p.tool; }
}  // namespace faults

namespace {

class Soak : public testing::TestWithParam<tool_profile> {};

TEST_P(Soak, HostileInputsKeepTheRules) {
    if (!is_built(GetParam().tool))
        GTEST_SKIP() << GetParam().tool << " is not built yet";
    soak(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tools, Soak, testing::ValuesIn(faults::profiles),
                         [](const testing::TestParamInfo<tool_profile>& info) {
                             return std::string(info.param.tool);
                         });

}  // namespace

// pricedb -u through the built program: the inputs' prices merged into a
// file of prices, sorted and written back in place; what is told, what
// stops the run, and what the faults of the rewrite leave.  Compared byte
// for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "faults.h"
#include "harness.h"
#include "quote_forms.h"

namespace {

using names = std::vector<std::string>;
using quote_forms::lines;

harness::run_result pricedb(const harness::scratch& dir, const names& args,
                            harness::run_options options = {}) {
    options.capture_err = true;
    return harness::run(dir, "pricedb", args, options);
}

const std::string kept_by_hand = lines({"; my prices", "", "P 2026-12-18 IBM 150.00 USD",
                                        "P 2026-12-17 KO 60.00 USD ; from the broker",
                                        "    ; a note on KO", "P 2026-12-18 IBM 151.00 USD",
                                        "P 2026/12/18 16:00:00 GE $90.00"});

// Sorted by date, bare symbol and currency, one price of each; the comments
// before the first price stay on top, a comment after a price moves with it,
// a price's own time and comment stay with it.
TEST(PricedbUpdate, MergesTheInputsSortedOnePriceADateSymbolAndCurrency) {
    harness::scratch dir;
    dir.put("prices.journal", kept_by_hand);
    dir.put("q.csv", lines({"IBM,2026-12-18,151", "KO,2026-12-21,61", "GE,2026-12-18,91"}));
    const std::string merged =
        lines({"; my prices", "", "P 2026-12-17 KO 60.00 USD ; from the broker", "    ; a note on KO",
               "P 2026/12/18 16:00:00 GE $90.00", "P 2026-12-18 GE 91.00 USD",
               "P 2026-12-18 IBM 151.00 USD", "P 2026-12-21 KO 61.00 USD"});
    auto r = pricedb(dir, {"-u", "prices.journal", "q.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES("", r.out);
    EXPECT_BYTES("pricedb: prices.journal: IBM 2026-12-18: 150.00 USD replaced by 151.00 USD\n"
                 "pricedb: prices.journal: 2 added, 1 replaced, 3 kept\n",
                 r.err);
    EXPECT_BYTES(merged, dir.get("prices.journal"));
    EXPECT_BYTES(kept_by_hand, dir.get("prices.journal.bak"));
    // Again with the same input: the same file, nothing added or replaced.
    auto again = pricedb(dir, {"-u", "prices.journal", "q.csv"});
    EXPECT_EQ(again.status, 0);
    EXPECT_BYTES("pricedb: prices.journal: 0 added, 0 replaced, 5 kept\n", again.err);
    EXPECT_BYTES(merged, dir.get("prices.journal"));
    EXPECT_BYTES(merged, dir.get("prices.journal.bak"));
}

// A price of the inputs replaces the file's; a later input's an earlier
// one's.  The line that goes is told, ten a run and then their count, and
// the comments after it follow the price that takes its place.
TEST(PricedbUpdate, APriceThatGoesIsToldAndItsCommentsStay) {
    harness::scratch dir;
    std::vector<std::string> file = {"P 2026-12-18 IBM 151.00 USD ; the old one", "  ; about it"};
    std::vector<std::string> input;
    for (int day = 1; day <= 12; ++day) {
        std::string date = std::string("2026-11-") + (day < 10 ? "0" : "") + std::to_string(day);
        file.push_back("P " + date + " KO 1.00 USD");
        input.push_back("KO," + date + ",2");
    }
    dir.put("prices.journal", lines(file));
    dir.put("a.csv", lines({"IBM,2026-12-18,152.5"}));
    dir.put("b.csv", lines(input));
    dir.put("c.csv", lines({"IBM,2026-12-18,153"}));
    auto r = pricedb(dir, {"-u", "prices.journal", "a.csv", "b.csv", "c.csv"});
    EXPECT_EQ(r.status, 0);
    std::string told;
    for (int day = 1; day <= 10; ++day)
        told += std::string("pricedb: prices.journal: KO 2026-11-") + (day < 10 ? "0" : "") +
                std::to_string(day) + ": 1.00 USD replaced by 2.00 USD\n";
    EXPECT_BYTES(told +
                     "pricedb: prices.journal: 4 more prices replaced\n"
                     "pricedb: prices.journal: 0 added, 14 replaced, 0 kept\n",
                 r.err);
    std::string after = dir.get("prices.journal");
    EXPECT_NE(after.find("P 2026-12-18 IBM 153.00 USD\n  ; about it\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("the old one"), std::string::npos) << after;
    // The two that went last: 151.00 of the file and 152.50 of a.csv.
    dir.put("prices.journal", lines(file));
    auto quiet = pricedb(dir, {"-q", "-u", "prices.journal", "a.csv", "b.csv", "c.csv"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_BYTES("pricedb: prices.journal: 14 prices replaced\n", quiet.err);
    EXPECT_BYTES(after, dir.get("prices.journal"));
}

// The format by the file's name: beancount's keeps its metadata with its
// prices.  CSV with -f csv, its header on top.  A file of CR LF lines gets
// its new lines with CR LF.
TEST(PricedbUpdate, EachFormatKeepsItsOwnLines) {
    struct format_case {
        std::string name;
        names args;
        std::string before, after;
    };
    const format_case cases[] = {
        {"prices.beancount",
         {},
         lines({"2026-12-21 price IBM 150.00 USD", "  source: \"the broker\"",
                "2026-12-17 price KO 60.00 USD"}),
         lines({"2026-12-17 price KO 60.00 USD", "2026-12-18 price KO 61.00 USD",
                "2026-12-21 price IBM 150.00 USD", "  source: \"the broker\""})},
        {"prices.csv",
         {"-f", "csv"},
         lines({"symbol,date,price", "KO,2026-12-17,60.00", "IBM,2026-12-21,150.00"}),
         lines({"symbol,date,price", "KO,2026-12-17,60.00", "KO,2026-12-18,61.00",
                "IBM,2026-12-21,150.00"})},
        {"new.csv", {"-f", "csv"}, "", lines({"symbol,date,price", "KO,2026-12-18,61.00"})},
        {"prices.dos",
         {},
         lines({"; prices", "P 2026-12-17 KO 60.00 USD"}, "\r\n"),
         lines({"; prices", "P 2026-12-17 KO 60.00 USD", "P 2026-12-18 KO 61.00 USD"}, "\r\n")},
        {"prices.journal",
         {},
         "P 2026-12-19 KO 62.00 USD",
         lines({"P 2026-12-18 KO 61.00 USD", "P 2026-12-19 KO 62.00 USD"})},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        if (!c.before.empty())
            dir.put(c.name, c.before);
        dir.put("ko.csv", lines({"Date,Close", "2026-12-18,61"}));
        names args = c.args;
        args.insert(args.end(), {"-q", "-u", c.name, "ko.csv"});
        auto r = pricedb(dir, args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_BYTES(c.after, dir.get(c.name)) << c.name;
        EXPECT_EQ(dir.has(c.name + ".bak"), !c.before.empty()) << c.name;
        // A second run changes nothing.
        auto again = pricedb(dir, args);
        EXPECT_BYTES(c.after, dir.get(c.name)) << c.name;
    }
}

// A line that is no price directive, or a directive that gives no price,
// stops the run: the file, its older backup and the directory as they were.
TEST(PricedbUpdate, ALineThatIsNoPriceStopsTheRunAndChangesNothing) {
    struct stop_case {
        std::vector<std::string> file;
        std::string told;
    };
    const stop_case cases[] = {
        {{"P 2026-12-17 KO 60.00 USD", "2026-12-18 * Buy", "    Assets:Stock  1 KO"},
         "prices.journal:2: not a price directive: -u keeps a file of prices"},
        {{"include other.journal"}, "prices.journal:1: not a price directive: -u keeps a file of prices"},
        {{"P 2026-12-17 KO 60.00 USD", "P 2026-13-01 KO 1 USD"},
         "prices.journal:2: not a date: \"2026-13-01\""},
        {{"P 2026-12-17 KO 1,000 USD"},
         "prices.journal:1: a comma that may mark thousands or decimals: \"1,000 USD\""},
    };
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("prices.journal", lines(c.file));
        dir.put("prices.journal.bak", "the older backup");
        dir.put("q.csv", "KO,2026-12-18,61\n");
        auto r = pricedb(dir, {"-u", "prices.journal", "q.csv"});
        EXPECT_EQ(r.status, 1) << c.told;
        EXPECT_BYTES("pricedb: " + c.told + "\n", r.err);
        EXPECT_BYTES(lines(c.file), dir.get("prices.journal"));
        EXPECT_EQ(dir.get("prices.journal.bak"), "the older backup");
        EXPECT_EQ(dir.names(), (names{"prices.journal", "prices.journal.bak", "q.csv"}));
    }
    // An input that cannot be read, or gives no price: nothing is changed.
    harness::scratch dir;
    dir.put("prices.journal", "P 2026-12-17 KO 60.00 USD\n");
    dir.put("q.csv", "KO,2026-12-18,61\n");
    dir.put("bad.csv", "KO,x,1\n");
    for (const names& inputs : {names{"q.csv", "missing.csv"}, names{"bad.csv", "q.csv"}}) {
        names args = {"-q", "-u", "prices.journal"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        auto r = pricedb(dir, args);
        EXPECT_EQ(r.status, 1) << inputs[1];
        EXPECT_NE(r.err.find("pricedb: prices.journal: not updated: an input could not be read\n"),
                  std::string::npos)
            << r.err;
        EXPECT_BYTES("P 2026-12-17 KO 60.00 USD\n", dir.get("prices.journal"));
        EXPECT_FALSE(dir.has("prices.journal.bak"));
    }
}

// A file that does not exist is made, with no backup; a symbolic link is
// followed and the file's mode kept; only a regular file is rewritten.
TEST(PricedbUpdate, ANewFileIsMadeAndOnlyARegularFileRewritten) {
    harness::scratch dir;
    dir.put("q.csv", "KO,2026-12-18,61\n");
    auto made = pricedb(dir, {"-q", "-u", "new.journal", "q.csv"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_BYTES("P 2026-12-18 KO 61.00 USD\n", dir.get("new.journal"));
    EXPECT_FALSE(dir.has("new.journal.bak"));

    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    dir.put("sub/kept.journal", "P 2026-12-17 KO 60.00 USD\n");
    ASSERT_EQ(chmod(dir.at("sub/kept.journal").c_str(), 0640), 0);
    ASSERT_EQ(symlink("sub/kept.journal", dir.at("link.journal").c_str()), 0);
    auto linked = pricedb(dir, {"-q", "-u", "link.journal", "q.csv"});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_BYTES("P 2026-12-17 KO 60.00 USD\nP 2026-12-18 KO 61.00 USD\n",
                 dir.get("sub/kept.journal"));
    EXPECT_BYTES("P 2026-12-17 KO 60.00 USD\n", dir.get("sub/kept.journal.bak"));
    struct stat st {};
    ASSERT_EQ(lstat(dir.at("link.journal").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(dir.at("sub/kept.journal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    auto directory = pricedb(dir, {"-u", "sub", "q.csv"});
    EXPECT_EQ(directory.status, 1);
    EXPECT_BYTES("pricedb: sub: not a regular file\n", directory.err);
    auto empty = pricedb(dir, {"-u", "", "q.csv"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(dir.names(), (names{"link.journal", "new.journal", "q.csv", "sub"}));
}

const std::string former = lines({"; prices", "P 2026-12-17 KO 60.00 USD"});

// A failure at each step of putting the new content in place, made by
// strace, and a file-size limit: before the former content takes the
// backup name every file is as it was; when the new content cannot take
// the file's name, the former content is also under the backup name.
TEST(PricedbUpdate, FaultsOfTheRewriteLeaveTheFileAndItsOlderBackup) {
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace (Debian package strace) is not installed";
    struct fault_case {
        const char* what;
        std::string inject;
        std::string told;
        bool backup_made;
    };
    const fault_case cases[] = {
        {"the sync", "fsync:error=EIO", "prices.journal: Input/output error", false},
        {"the link under a fresh name", "link,linkat:error=EPERM",
         "prices.journal: Operation not permitted", false},
        {"the rename over the backup", "rename,renameat,renameat2:error=EACCES:when=1",
         "prices.journal.bak: Permission denied", false},
        {"the rename over the file", "rename,renameat,renameat2:error=EACCES:when=2",
         "prices.journal: Permission denied", true},
        {"a file-size limit", "", "prices.journal: File too large", false},
    };
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "S" + std::to_string(i) + ",2026-12-18,1\n";
    for (const auto& c : cases) {
        harness::scratch dir;
        dir.put("prices.journal", former);
        dir.put("prices.journal.bak", "the older backup");
        dir.put("q.csv", c.inject.empty() ? many : "KO,2026-12-18,61\n");
        harness::run_options options;
        if (c.inject.empty())
            options.file_size_limit = 1000;
        else
            options.wrapper = harness::strace_injecting(c.inject);
        auto r = pricedb(dir, {"-q", "-u", "prices.journal", "q.csv"}, options);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_BYTES("pricedb: " + c.told + "\n", r.err) << c.what;
        EXPECT_BYTES(former, dir.get("prices.journal")) << c.what;
        EXPECT_BYTES(c.backup_made ? former : "the older backup", dir.get("prices.journal.bak"))
            << c.what;
        EXPECT_EQ(dir.names(), (names{"prices.journal", "prices.journal.bak", "q.csv"})) << c.what;
    }
}

// Ctrl-C, SIGTERM or SIGHUP while the inputs are read: the run ends by the
// signal, and the file and its older backup are as they were.
TEST(PricedbUpdate, ABreakLeavesTheFileAndItsOlderBackup) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        harness::scratch dir;
        dir.put("prices.journal", former);
        dir.put("prices.journal.bak", "the older backup");
        ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0600), 0);
        faults::launch l;
        l.dir = dir.path;
        l.program = harness::tool_path("pricedb");
        l.args = {"-u", "prices.journal", "fifo"};
        faults::process p = faults::start(l);
        int writer = faults::open_fifo_writer(dir.at("fifo"));
        ASSERT_GE(writer, 0);
        ASSERT_TRUE(faults::write_all(writer, "KO,2026-12-18,61\n"));
        ASSERT_TRUE(faults::wait_asleep(p, SYS_read, writer)) << signal_number;
        kill(p.pid, signal_number);
        faults::ending e = faults::finish(p);
        close(writer);
        EXPECT_EQ(e.signal, signal_number);
        EXPECT_BYTES(former, dir.get("prices.journal")) << signal_number;
        EXPECT_EQ(dir.get("prices.journal.bak"), "the older backup") << signal_number;
        EXPECT_EQ(dir.names(), (names{"fifo", "prices.journal", "prices.journal.bak"}));
    }
}

}  // namespace

// Rewriting a file in place with a backup, through both tools that do it:
// gaintotal takes the name from its argument, linecut from its first answer.
// Every case runs with both, since they share the steps and the messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "settings.h"

namespace {

using harness::crlf;

const char* const both_tools[] = {"gaintotal", "linecut"};

// Content without values and without the search text that linecut is given,
// so that each tool's rewrite is easy to tell.
const std::string former = crlf({"HOLDINGS", "no values here", ""});
const std::string search = "#";

std::string rewritten(const std::string& tool, const std::string& content) {
    if (tool == "linecut")
        return content;
    return content + crlf({"Totals                      0      0", "0  total loss/gain"});
}

harness::run_result rewrite(const harness::scratch& dir, const std::string& tool,
                            const std::string& name, harness::run_options options = {}) {
    if (tool == "linecut") {
        options.input = name + "\r\n" + search + "\r\n";
        return harness::run(dir, tool, {}, options);
    }
    if (name.empty())
        return harness::run(dir, tool, {}, options);
    return harness::run(dir, tool, {name}, options);
}

const std::string question = "What file do you want to work with ?\r\n";

// What linecut shows up to its second answer, with the backup name.
std::string linecut_dialogue(const std::string& backup) {
    return question +
           crlf({" Remember this program removes the entire line the word(s) are found in !",
                 " This program makes a backup of your file with this name  \" " + backup + " \" ",
                 "", " Enter the word(s) contained in the lines you want removed."}) +
           "-> ";
}

std::string linecut_completed(const std::string& backup) {
    const std::string indent(44, ' ');
    return linecut_dialogue(backup) +
           crlf({"", "Working", "Finished !\a", "", "",
                 " Please send any comments or suggestons to:", indent + setting_author,
                 indent + setting_street, indent + setting_city});
}

std::string completed(const std::string& tool, const std::string& backup) {
    return tool == "linecut" ? linecut_completed(backup) : "";
}

// The console of a run that ends before the file is moved: linecut has asked
// its first question only.
std::string early_end(const std::string& tool, const std::string& text) {
    return (tool == "linecut" ? question : "") + text;
}

// The console of a run that stops while the file is moved: linecut has asked
// both questions first.
std::string late_stop(const std::string& tool, const std::string& backup,
                      const std::string& message) {
    return (tool == "linecut" ? linecut_dialogue(backup) : "") + message;
}

std::string own_backup_message(const std::string& name) {
    return " Error !" + name + " is its own backup.    Program halting.\a\r\n";
}

TEST(Backup, FormerContentReplacesAnOlderBackup) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        dir.put("PORT.TXT", former);
        dir.put("PORT.bak", "older backup\r\n");
        auto r = rewrite(dir, tool, "PORT.TXT");
        EXPECT_EQ(r.status, 0) << tool;
        EXPECT_BYTES(completed(tool, "PORT.bak"), r.out) << tool;
        EXPECT_BYTES(former, dir.get("PORT.bak")) << tool;
        EXPECT_BYTES(rewritten(tool, former), dir.get("PORT.TXT")) << tool;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"})) << tool;
    }
}

TEST(Backup, SecondRunKeepsTheFirstRunsResultAsBackup) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        dir.put("PORT.TXT", former);
        ASSERT_EQ(rewrite(dir, tool, "PORT.TXT").status, 0) << tool;
        ASSERT_EQ(rewrite(dir, tool, "PORT.TXT").status, 0) << tool;
        EXPECT_BYTES(rewritten(tool, former), dir.get("PORT.bak")) << tool;
        EXPECT_BYTES(rewritten(tool, rewritten(tool, former)), dir.get("PORT.TXT")) << tool;
    }
}

TEST(Backup, BackupNameIsTheNameCutAtItsFirstDotWithBakAppended) {
    struct name_case {
        std::string name;
        std::string backup;
    };
    const std::string long_name(252, 'N');
    const name_case cases[] = {
        {"PORT.TXT", "PORT.bak"},       {"PORT.OLD.TXT", "PORT.bak"},         {"PORT", "PORT.bak"},
        {"port.txt", "port.bak"},       {"PORTFOLIO123", "PORTFOLIO123.bak"},  // the whole name,
                                                                               // not cut to 14
        {"PORT.BAK", "PORT.bak"},        // letter case tells the names apart
        {"sub.d/PORT.TXT", "sub.bak"},   // the first dot counts in a directory part too
        {long_name, long_name + ".ba"},  // cut to 255 characters
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            mkdir(dir.at("sub.d").c_str(), 0777);
            dir.put(c.name, former);
            auto r = rewrite(dir, tool, c.name);
            EXPECT_EQ(r.status, 0) << tool << " " << c.name;
            EXPECT_BYTES(completed(tool, c.backup), r.out) << tool << " " << c.name;
            EXPECT_BYTES(former, dir.get(c.backup)) << tool << " " << c.name;
            EXPECT_BYTES(rewritten(tool, former), dir.get(c.name)) << tool << " " << c.name;
        }
}

TEST(Backup, MissingFileGetsTheNotFoundMessageAndExitStatusOne) {
    for (std::string tool : both_tools)
        for (std::string name : {"NOPE.TXT", "nope"}) {
            harness::scratch dir;
            dir.put("NOPE.bak", "older backup");
            dir.put("nope.bak", "older backup");
            auto r = rewrite(dir, tool, name);
            EXPECT_EQ(r.status, 1) << tool << " " << name;
            EXPECT_BYTES(
                early_end(tool, " Error !" + name + " not found.    Program halting.\a\r\n"), r.out)
                << tool;
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"NOPE.bak", "nope.bak"})) << tool;
            EXPECT_EQ(dir.get("NOPE.bak"), "older backup") << tool;
        }
}

TEST(Backup, FileThatIsItsOwnBackupIsNotTouched) {
    struct own_case {
        const char* what;
        std::string name;
    };
    const own_case cases[] = {
        {"the backup name itself", "PORT.bak"},
        {"a hard link of its backup", "PORT.TXT"},
        {"a symbolic link to its backup", "LINK.TXT"},
        {"the backup a symbolic link to it", "DATA.TXT"},
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            dir.put("PORT.bak", former);
            ASSERT_EQ(link(dir.at("PORT.bak").c_str(), dir.at("PORT.TXT").c_str()), 0);
            dir.put("LINK.bak", former);
            ASSERT_EQ(symlink("LINK.bak", dir.at("LINK.TXT").c_str()), 0);
            dir.put("DATA.TXT", former);
            ASSERT_EQ(symlink("DATA.TXT", dir.at("DATA.bak").c_str()), 0);
            const std::vector<std::string> all = dir.names();

            auto r = rewrite(dir, tool, c.name);
            EXPECT_EQ(r.status, 1) << tool << ", " << c.what;
            EXPECT_BYTES(early_end(tool, own_backup_message(c.name)), r.out) << c.what;
            EXPECT_EQ(dir.names(), all) << tool << ", " << c.what;
            for (auto& name : all)
                EXPECT_BYTES(former, dir.get(name)) << tool << ", " << c.what << ": " << name;
            struct stat st {};
            ASSERT_EQ(lstat(dir.at("PORT.bak").c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u) << tool << ", " << c.what;
        }
}

TEST(Backup, NameThatDoesNotOpenStopsBeforeAnythingChanges) {
    struct open_case {
        const char* what;
        std::string name;
    };
    const open_case cases[] = {
        {"a missing directory in the path", "nodir/PORT.TXT"},
        {"a file used as a directory", "PORT.TXT/PORT.TXT"},
        {"a directory", "adir"},
        {"a directory with a dot", "adir.d"},
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            mkdir(dir.at("adir").c_str(), 0777);
            mkdir(dir.at("adir.d").c_str(), 0777);
            dir.put("PORT.TXT", former);
            dir.put("adir.bak", "older backup");
            dir.put("nodir.bak", "older backup");
            const std::vector<std::string> all = dir.names();
            auto r = rewrite(dir, tool, c.name);
            EXPECT_EQ(r.status, 103) << tool << ", " << c.what;
            EXPECT_BYTES(early_end(tool, "Runtime error 103 at 0001:0012.\r\n"), r.out)
                << tool << ", " << c.what;
            EXPECT_EQ(dir.names(), all) << tool << ", " << c.what;
            EXPECT_BYTES(former, dir.get("PORT.TXT")) << tool << ", " << c.what;
            EXPECT_EQ(dir.get("adir.bak"), "older backup") << tool << ", " << c.what;
            EXPECT_EQ(dir.get("nodir.bak"), "older backup") << tool << ", " << c.what;
        }
}

// The empty name is the standard input: it opens, but it cannot be moved.
TEST(Backup, EmptyNameStopsAtTheRenameAndKeepsAnOlderBackup) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        dir.put(".bak", "older backup");
        auto r = rewrite(dir, tool, "");
        EXPECT_EQ(r.status, 2) << tool;
        EXPECT_BYTES(late_stop(tool, ".bak", "Runtime error 002 at 0001:0046.\r\n"), r.out) << tool;
        EXPECT_EQ(dir.names(), std::vector<std::string>{".bak"}) << tool;
        EXPECT_EQ(dir.get(".bak"), "older backup") << tool;
    }
}

// A file of the backup name that does not open is no older backup: it is not
// erased, and the rename, which never replaces a file, stops the run.
TEST(Backup, BackupNameThatCannotBeReplacedStopsAtTheRename) {
    struct blocked_case {
        const char* what;
        bool needs_permission_checks;  // root reads every file
        void (*make)(const harness::scratch&);
    };
    const blocked_case cases[] = {
        {"a directory", false,
         [](const harness::scratch& d) { ASSERT_EQ(mkdir(d.at("PORT.bak").c_str(), 0777), 0); }},
        {"a dangling symbolic link", false,
         [](const harness::scratch& d) {
             ASSERT_EQ(symlink("gone", d.at("PORT.bak").c_str()), 0);
         }},
        {"a symbolic link to itself", false,
         [](const harness::scratch& d) {
             ASSERT_EQ(symlink("PORT.bak", d.at("PORT.bak").c_str()), 0);
         }},
        {"an unreadable file", true,
         [](const harness::scratch& d) {
             d.put("PORT.bak", "older backup");
             ASSERT_EQ(chmod(d.at("PORT.bak").c_str(), 0), 0);
         }},
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            if (c.needs_permission_checks && geteuid() == 0)
                continue;
            harness::scratch dir;
            dir.put("PORT.TXT", former);
            c.make(dir);
            auto r = rewrite(dir, tool, "PORT.TXT");
            EXPECT_EQ(r.status, 5) << tool << ", " << c.what;
            EXPECT_BYTES(late_stop(tool, "PORT.bak", "Runtime error 005 at 0001:0046.\r\n"), r.out)
                << tool << ", " << c.what;
            EXPECT_BYTES(former, dir.get("PORT.TXT")) << tool << ", " << c.what;
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"}))
                << tool << ", " << c.what;
        }
}

// The lowest descriptor free in a tool that this process starts: the tool
// gets its standard input and output from the harness and inherits every
// other descriptor of this process that stays open across exec.
int lowest_free_descriptor() {
    for (int fd = 2;; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC) != 0)
            return fd;
    }
}

// One free file descriptor: the file is moved to its backup name and
// reopened from there, and the create fails.
TEST(Backup, CreateFailureLeavesTheFormerContentUnderTheBackupName) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        dir.put("PORT.TXT", former);
        dir.put("PORT.bak", "older backup");
        harness::run_options one_more_file;
        one_more_file.open_files_limit = lowest_free_descriptor() + 1;
        auto r = rewrite(dir, tool, "PORT.TXT", one_more_file);
        EXPECT_EQ(r.status, 4) << tool;
        EXPECT_BYTES(late_stop(tool, "PORT.bak", "Runtime error 004 at 0001:0062.\r\n"), r.out)
            << tool;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"PORT.bak"}) << tool;
        EXPECT_BYTES(former, dir.get("PORT.bak")) << tool;
    }
}

}  // namespace

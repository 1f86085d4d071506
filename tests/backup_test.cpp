// Rewriting a file in place with a backup, through both tools that do it:
// gaintotal takes the name from its argument, linecut from its first answer.
// Every case runs with both, since they share the steps and the messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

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
    for (std::string tool : both_tools)
        for (mode_t older_mode : {0644, 0}) {  // an unreadable older backup is replaced too
            harness::scratch dir;
            dir.put("PORT.TXT", former);
            dir.put("PORT.bak", "older backup\r\n");
            chmod(dir.at("PORT.bak").c_str(), older_mode);
            auto r = rewrite(dir, tool, "PORT.TXT");
            EXPECT_EQ(r.status, 0) << tool;
            EXPECT_BYTES(completed(tool, "PORT.bak"), r.out) << tool;
            EXPECT_BYTES(former, dir.get("PORT.bak")) << tool;
            EXPECT_BYTES(rewritten(tool, former), dir.get("PORT.TXT")) << tool;
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"})) << tool;
        }
}

// gaintotal replaces the closing lines of its first run: a second run gives
// the same file, and the first run's result is the backup.
TEST(Backup, SecondRunKeepsTheFirstRunsResultAsBackup) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        dir.put("PORT.TXT", former);
        ASSERT_EQ(rewrite(dir, tool, "PORT.TXT").status, 0) << tool;
        ASSERT_EQ(rewrite(dir, tool, "PORT.TXT").status, 0) << tool;
        EXPECT_BYTES(rewritten(tool, former), dir.get("PORT.bak")) << tool;
        EXPECT_BYTES(rewritten(tool, former), dir.get("PORT.TXT")) << tool;
    }
}

// The backup stands beside the file: the directory part as it stands, the
// last part cut at its first "." that does not begin it.
TEST(Backup, BackupNameIsTheLastPartCutAtItsFirstDotWithBakAppended) {
    struct name_case {
        std::string name;
        std::string backup;
    };
    const std::string long_name(252, 'N');
    const name_case cases[] = {
        {"PORT.TXT", "PORT.bak"},
        {"PORT.OLD.TXT", "PORT.bak"},
        {"PORT", "PORT.bak"},
        {"port.txt", "port.bak"},
        {"PORTFOLIO123", "PORTFOLIO123.bak"},  // the whole name, not cut to 14
        {"PORT.BAK", "PORT.bak"},              // letter case tells the names apart
        {"sub.d/PORT.TXT", "sub.d/PORT.bak"},  // a dot in the directory part stays
        {"sub.d/PORT", "sub.d/PORT.bak"},
        {"./a/NOTES.TXT", "./a/NOTES.bak"},
        {"./--help", "./--help.bak"},
        {".notes.txt", ".notes.bak"},  // a first "." begins the name
        {".holdings", ".holdings.bak"},
        {long_name, long_name + ".ba"},  // cut to 255 characters
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            mkdir(dir.at("sub.d").c_str(), 0777);
            mkdir(dir.at("a").c_str(), 0777);
            dir.put(c.name, former);
            auto r = rewrite(dir, tool, c.name);
            EXPECT_EQ(r.status, 0) << tool << " " << c.name;
            EXPECT_BYTES(completed(tool, c.backup), r.out) << tool << " " << c.name;
            EXPECT_BYTES(former, dir.get(c.backup)) << tool << " " << c.name;
            EXPECT_BYTES(rewritten(tool, former), dir.get(c.name)) << tool << " " << c.name;
        }
}

// Two files of one name in two directories keep a backup each.
TEST(Backup, FilesOfOneNameInTwoDirectoriesKeepTheirOwnBackups) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        mkdir(dir.at("a").c_str(), 0777);
        mkdir(dir.at("b").c_str(), 0777);
        dir.put("a/NOTES.TXT", crlf({"the first file"}));
        dir.put("b/NOTES.TXT", crlf({"the second file"}));
        ASSERT_EQ(rewrite(dir, tool, "./a/NOTES.TXT").status, 0) << tool;
        ASSERT_EQ(rewrite(dir, tool, "./b/NOTES.TXT").status, 0) << tool;
        EXPECT_BYTES(crlf({"the first file"}), dir.get("a/NOTES.bak")) << tool;
        EXPECT_BYTES(crlf({"the second file"}), dir.get("b/NOTES.bak")) << tool;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a", "b"})) << tool;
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
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            dir.put("PORT.TXT", former);
            dir.put("nodir.bak", "older backup");
            const std::vector<std::string> all = dir.names();
            auto r = rewrite(dir, tool, c.name);
            EXPECT_EQ(r.status, 103) << tool << ", " << c.what;
            EXPECT_BYTES(early_end(tool, "Runtime error 103 at 0001:0012.\r\n"), r.out)
                << tool << ", " << c.what;
            EXPECT_EQ(dir.names(), all) << tool << ", " << c.what;
            EXPECT_BYTES(former, dir.get("PORT.TXT")) << tool << ", " << c.what;
            EXPECT_EQ(dir.get("nodir.bak"), "older backup") << tool << ", " << c.what;
        }
}

// Only a regular file is rewritten; for anything else a message, exit
// status 1, and nothing touched.  A link that leads nowhere is no file.
TEST(Backup, OnlyARegularFileIsRewritten) {
    struct kind_case {
        const char* what;
        std::string name;
        std::string message;
    };
    const kind_case cases[] = {
        {"a directory", "adir", "adir is not a regular file."},
        {"a directory with a dot", "adir.d", "adir.d is not a regular file."},
        {"a FIFO", "PIPE.TXT", "PIPE.TXT is not a regular file."},
        {"a device", "/dev/null", "/dev/null is not a regular file."},
        {"a link to a directory", "DIRLINK", "DIRLINK is not a regular file."},
        {"a dangling link", "DANGLING.TXT", "DANGLING.TXT not found."},
        {"a loop of links", "LOOP.TXT", "LOOP.TXT not found."},
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            mkdir(dir.at("adir").c_str(), 0777);
            mkdir(dir.at("adir.d").c_str(), 0777);
            ASSERT_EQ(mkfifo(dir.at("PIPE.TXT").c_str(), 0644), 0);
            ASSERT_EQ(symlink("adir", dir.at("DIRLINK").c_str()), 0);
            ASSERT_EQ(symlink("gone", dir.at("DANGLING.TXT").c_str()), 0);
            ASSERT_EQ(symlink("LOOP2.TXT", dir.at("LOOP.TXT").c_str()), 0);
            ASSERT_EQ(symlink("LOOP.TXT", dir.at("LOOP2.TXT").c_str()), 0);
            dir.put("adir.bak", "older backup");
            const std::vector<std::string> all = dir.names();
            auto r = rewrite(dir, tool, c.name);
            EXPECT_EQ(r.status, 1) << tool << ", " << c.what;
            EXPECT_BYTES(early_end(tool, " Error !" + c.name + " " +
                                             std::string(c.message).substr(c.name.size() + 1) +
                                             "    Program halting.\a\r\n"),
                         r.out)
                << tool << ", " << c.what;
            EXPECT_EQ(dir.names(), all) << tool << ", " << c.what;
            EXPECT_EQ(dir.get("adir.bak"), "older backup") << tool << ", " << c.what;
        }
}

// A symbolic link is followed to the file itself (a chain too, a relative
// target read from the link's directory): the link stays, the file is
// rewritten and backed up beside it, and linecut shows that backup name.
TEST(Backup, SymbolicLinkIsFollowedToTheFileItself) {
    for (std::string tool : both_tools) {
        harness::scratch dir;
        mkdir(dir.at("data").c_str(), 0777);
        mkdir(dir.at("links").c_str(), 0777);
        dir.put("data/PORT.TXT", former);
        ASSERT_EQ(symlink("../data/PORT.TXT", dir.at("links/FIRST").c_str()), 0);
        ASSERT_EQ(symlink("links/FIRST", dir.at("PORT.LNK").c_str()), 0);
        auto r = rewrite(dir, tool, "PORT.LNK");
        EXPECT_EQ(r.status, 0) << tool;
        EXPECT_BYTES(completed(tool, "links/../data/PORT.bak"), r.out) << tool;
        EXPECT_BYTES(rewritten(tool, former), dir.get("data/PORT.TXT")) << tool;
        EXPECT_BYTES(former, dir.get("data/PORT.bak")) << tool;
        char target[64] = {};
        EXPECT_GT(readlink(dir.at("PORT.LNK").c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "links/FIRST") << tool;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.LNK", "data", "links"})) << tool;
    }
}

// The rewritten file keeps the former file's permission bits, and, when
// root runs the tool, its owner and group.  Other hard links of the file
// keep the former content.
TEST(Backup, ModeAndOwnerAreKept) {
    for (std::string tool : both_tools)
        for (mode_t mode : {0600, 0640, 0444}) {
            harness::scratch dir;
            dir.put("PORT.TXT", former);
            ASSERT_EQ(chmod(dir.at("PORT.TXT").c_str(), mode), 0);
            ASSERT_EQ(link(dir.at("PORT.TXT").c_str(), dir.at("OTHER.NAME").c_str()), 0);
            bool as_root = geteuid() == 0;
            if (as_root) {
                ASSERT_EQ(chown(dir.at("PORT.TXT").c_str(), 65534, 65534), 0);
            }
            auto r = rewrite(dir, tool, "PORT.TXT");
            EXPECT_EQ(r.status, 0) << tool << " " << mode;
            struct stat st {};
            ASSERT_EQ(stat(dir.at("PORT.TXT").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode) << tool;
            if (as_root) {
                EXPECT_EQ(st.st_uid, 65534u) << tool;
                EXPECT_EQ(st.st_gid, 65534u) << tool;
            }
            EXPECT_BYTES(rewritten(tool, former), dir.get("PORT.TXT")) << tool;
            EXPECT_BYTES(former, dir.get("OTHER.NAME")) << tool;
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

// Only a file is replaced by the backup: a directory, or a link, of that
// name stops the run before anything is changed.
TEST(Backup, BackupNameThatCannotBeReplacedStopsTheRun) {
    struct blocked_case {
        const char* what;
        void (*make)(const harness::scratch&);
    };
    const blocked_case cases[] = {
        {"a directory",
         [](const harness::scratch& d) { ASSERT_EQ(mkdir(d.at("PORT.bak").c_str(), 0777), 0); }},
        {"a dangling symbolic link",
         [](const harness::scratch& d) {
             ASSERT_EQ(symlink("gone", d.at("PORT.bak").c_str()), 0);
         }},
        {"a symbolic link to itself",
         [](const harness::scratch& d) {
             ASSERT_EQ(symlink("PORT.bak", d.at("PORT.bak").c_str()), 0);
         }},
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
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

// Ctrl-C, SIGTERM or SIGHUP while a large file is rewritten, by either
// tool: exit status 255, no message, the file and its older backup as they
// were, nothing left beside them.
TEST(Backup, BreakInTheMiddleOfARewriteLeavesEveryFileAsItWas) {
    std::string content;
    while (content.size() < 30'000'000)
        content += "STOCK        100  03/14/23      1          2\r\n";
    for (std::string tool : both_tools)
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            harness::scratch dir;
            dir.put("PORT.TXT", content);
            dir.put("PORT.bak", "older backup");
            dir.put("answers", "PORT.TXT\n#\n");
            std::string out_path = dir.path + ".out";
            pid_t pid = fork();
            if (pid == 0) {
                int in = open(dir.at("answers").c_str(), O_RDONLY);
                int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (in < 0 || out < 0 || chdir(dir.path.c_str()) != 0)
                    _exit(127);
                dup2(in, 0);
                dup2(out, 1);
                std::string program = harness::tool_path(tool);
                if (tool == "linecut")
                    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
                else
                    execl(program.c_str(), program.c_str(), "PORT.TXT",
                          static_cast<char*>(nullptr));
                _exit(127);
            }
            // Once the temporary file of the new content is there, the rewrite
            // is under way.
            for (int waited = 0; waited < 20000 && dir.names().size() < 4; ++waited)
                usleep(100);
            kill(pid, signal_number);
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << tool << " " << signal_number;
            EXPECT_EQ(WEXITSTATUS(status), 255) << tool << " " << signal_number;
            // gaintotal says nothing; linecut had said its dialogue up to "Working".
            std::ifstream said(out_path, std::ios::binary);
            std::string console((std::istreambuf_iterator<char>(said)),
                                std::istreambuf_iterator<char>());
            unlink(out_path.c_str());
            EXPECT_EQ(console.find("Runtime error"), std::string::npos) << tool;
            EXPECT_TRUE(tool == "linecut" || console.empty()) << tool;
            EXPECT_TRUE(dir.get("PORT.TXT") == content) << tool << " " << signal_number;
            EXPECT_EQ(dir.get("PORT.bak"), "older backup") << tool << " " << signal_number;
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak", "answers"}))
                << tool << " " << signal_number;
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

// One free file descriptor: the file opens for reading, and the temporary
// file for the new content cannot be created.
TEST(Backup, CreateFailureLeavesEveryFileAsItWas) {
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
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"})) << tool;
        EXPECT_BYTES(former, dir.get("PORT.TXT")) << tool;
        EXPECT_EQ(dir.get("PORT.bak"), "older backup") << tool;
    }
}

// A failure at each step of putting the new content in place, made by
// strace: before the former content takes the backup name, every file is as
// it was; when the new content cannot take the file's name, the former
// content is also under the backup name.  No temporary file is ever left.
TEST(Backup, FailureAtEachStepOfTheCommitLeavesTheContentSomewhere) {
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace (Debian package strace) is not installed";
    struct step_case {
        const char* what;
        std::string inject;
        std::string message;  // after the tool's own place
        bool backup_made;
    };
    const step_case cases[] = {
        {"the sync", "fsync:error=EIO", "160 at ", false},
        {"the link under a fresh name", "link,linkat:error=EPERM", "005 at 0001:0046.", false},
        {"the rename over the backup", "rename,renameat,renameat2:error=EACCES:when=1",
         "005 at 0001:0046.", false},
        {"the rename over the file", "rename,renameat,renameat2:error=EACCES:when=2",
         "005 at 0001:0070.", true},
    };
    for (std::string tool : both_tools)
        for (auto& c : cases) {
            harness::scratch dir;
            dir.put("PORT.TXT", former);
            dir.put("PORT.bak", "older backup");
            harness::run_options traced;
            traced.wrapper = harness::strace_injecting(c.inject);
            auto r = rewrite(dir, tool, "PORT.TXT", traced);
            std::string place = tool == "gaintotal" ? "0000:02B1." : "0000:028D.";
            std::string message =
                "Runtime error " + c.message + (c.message.back() == ' ' ? place : "") + "\r\n";
            EXPECT_NE(r.status, 0) << tool << ", " << c.what;
            EXPECT_TRUE(r.out.size() >= message.size() &&
                        r.out.compare(r.out.size() - message.size(), message.size(), message) == 0)
                << tool << ", " << c.what << ": " << harness::show(r.out);
            EXPECT_BYTES(former, dir.get("PORT.TXT")) << tool << ", " << c.what;
            EXPECT_BYTES(c.backup_made ? former : "older backup", dir.get("PORT.bak"))
                << tool << ", " << c.what;
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"PORT.TXT", "PORT.bak"}))
                << tool << ", " << c.what;
        }
}

}  // namespace

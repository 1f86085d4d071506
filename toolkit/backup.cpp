// Rewriting a file in place.  The file is read under its own name and the
// new content is written to a temporary file beside it; only when that is
// complete, written out and synced does the former content take the backup
// name (in one step that replaces an older backup only as it lands) and the
// new content the file's name.  Whatever fails or stops the run on the way,
// the file stays as it was, and an older backup too until the last step but
// one.
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace {

// Places of the checks made here, the same in every tool.
constexpr place at_probe_close{0x0001, 0x0012};
constexpr place at_message_end{0x0001, 0x0020};
constexpr place at_backup{0x0001, 0x0046};
constexpr place at_reopen{0x0001, 0x0054};
constexpr place at_create{0x0001, 0x0062};
constexpr place at_replace{0x0001, 0x0070};

constexpr byte bel = 7;
// More links than this followed one after the other make a loop.
constexpr int most_links = 40;

// Probes the file, as the tools always have.
line_file probe;

// Why a name cannot be rewritten.
enum class refusal : byte { not_found, not_regular, own_backup };

// Ends the run for a name that cannot be rewritten: the six tools' message
// on the standard output, or "TOOL: NAME: reason" on standard error.
[[noreturn]] void refuse(text_view name, refusal why) {
    if (unix_tool != nullptr) {
        tell({name, ": ",
              why == refusal::not_found     ? "No such file or directory"
              : why == refusal::not_regular ? "not a regular file"
                                            : "is its own backup"});
        end_run(1);
    }
    write_text(console_out, " Error !");
    write_text(console_out, name);
    write_text(console_out, why == refusal::not_found     ? " not found.    Program halting."
                            : why == refusal::not_regular ? " is not a regular file.    Program halting."
                                                          : " is its own backup.    Program halting.");
    write_char(console_out, bel);
    write_line(console_out);
    check(at_message_end);
    end_run(1);
}

// The length of the directory part of name (up to and with its last "/").
int directory_length(text_view name) {
    int n = name.length;
    while (n > 0 && name.chars[n - 1] != '/')
        --n;
    return n;
}

// The name as the system takes it; false for one that cannot name a file.
bool path_of(text_view name, char (&path)[256]) {
    return name.length > 0 && system_name(name, path);
}

// The file a name leads to: a symbolic link is followed (a chain too, a
// relative target read from the link's directory) and the name of the
// file itself goes into file.  The result code of the way there: 0, 2 when
// the name leads to no file (a dangling link or a loop too), or the code of
// another failure (a missing directory, a name too long).
uint16_t follow_links(text_view name, text_target file, int& error) {
    text_assign(file, name);
    for (int hops = 0; hops <= most_links; ++hops) {
        char path[256];
        struct stat st {};
        text_view current(file.at + 1, file.at[0]);
        if (!path_of(current, path))
            return 2;
        if (lstat(path, &st) != 0)
            return code_for_errno(error = errno, io_action::open, current);
        if (!S_ISLNK(st.st_mode))
            return 0;
        char target[256];
        ssize_t n = readlink(path, target, sizeof target);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
            return code_for_errno(error = ENAMETOOLONG, io_action::open, current);
        byte joined[512];
        int length = 0;
        if (target[0] != '/') {
            length = directory_length(current);
            std::memcpy(joined, current.chars, static_cast<size_t>(length));
        }
        std::memcpy(joined + length, target, static_cast<size_t>(n));
        length += static_cast<int>(n);
        if (length > 255)
            return code_for_errno(error = ENAMETOOLONG, io_action::open, current);
        text_assign(file, text_view(joined, length));
    }
    return 2;
}

// A name in directory that no file has yet, made of prefix and random
// letters; it goes into name.
void fresh_name(text_view directory, const char* prefix, text_target name) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    byte random[6];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        static unsigned counter = 0;
        unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (byte& b : random)
            b = static_cast<byte>(seed = seed * 1103515245u + 12345u, seed >> 16);
    }
    byte text[255];
    int n = 0;
    for (int i = 0; i < directory.length && n < 255; ++i)
        text[n++] = directory.chars[i];
    for (const char* p = prefix; *p != '\0' && n < 255; ++p)
        text[n++] = static_cast<byte>(*p);
    for (byte b : random)
        if (n < 255)
            text[n++] = static_cast<byte>(letters[b % (sizeof letters - 1)]);
    text_assign(name, text_view(text, n));
}

// The mode bits and, for root, the owner of the former file, given to the
// new content before it takes the file's name; a new file gets the mode
// that the user's file-creation mask leaves.
void keep_mode_and_owner(int fd, text_view file) {
    char path[256];
    struct stat st {};
    if (!path_of(file, path) || stat(path, &st) != 0) {
        mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd, 0666 & ~mask) != 0)
            fail_with(errno, io_action::write, file);
        return;
    }
    if (geteuid() == 0)
        (void)!fchown(fd, st.st_uid, st.st_gid);
    if (fchmod(fd, st.st_mode & 07777) != 0)
        fail_with(errno, io_action::write, file);
}

// Only a file is ever replaced by the backup: anything else of that name
// (a directory, a link, a device) stays, and the code for it is pending.
bool backup_can_be_replaced(text_view backup) {
    char to[256];
    struct stat st {};
    if (!path_of(backup, to) || lstat(to, &st) != 0 || S_ISREG(st.st_mode))
        return true;
    fail_with(S_ISDIR(st.st_mode) ? EISDIR : EEXIST, io_action::rename, backup);
    return false;
}

// Step 1: the former content takes the backup name, as a hard link of the
// file under a fresh name renamed over the backup.  False, with the code
// pending and nothing changed, when it cannot.
bool move_former_content_to(text_view file, text_view backup) {
    char from[256], to[256];
    if (!path_of(file, from) || !path_of(backup, to)) {
        set_result(2, ENOENT);
        return false;
    }
    if (!backup_can_be_replaced(backup))
        return false;
    bstring<255> fresh;
    char fresh_path[256];
    text_view directory(backup.chars, directory_length(backup));
    for (int tries = 0;; ++tries) {
        fresh_name(directory, ".backup-", fresh);
        if (!path_of(fresh, fresh_path)) {
            set_result(3, ENAMETOOLONG);
            return false;
        }
        if (link(from, fresh_path) == 0)
            break;
        if (errno != EEXIST || tries == 100) {
            fail_with(errno, io_action::rename, file);
            return false;
        }
    }
    if (std::rename(fresh_path, to) != 0) {
        fail_with(errno, io_action::rename, backup);
        unlink(fresh_path);
        return false;
    }
    return true;
}

}  // namespace

void make_backup_name(text_view name, backup_rule rule, text_target backup) {
    backup.at[0] = 0;
    if (rule == backup_rule::none)
        return;
    int end = name.length;
    for (int i = directory_length(name) + 1; rule == backup_rule::first_dot && i < name.length; ++i)
        if (name.chars[i] == '.') {
            end = i;
            break;
        }
    text_assign(backup, text_view(name.chars, end));
    text_append(backup, ".bak");
}

namespace {

// The file a name leads to, and its backup name beside it; a name that
// cannot be rewritten ends the run.  A name that leads to no file ends it
// too, unless a new file may be made: then file is where it goes, and
// there is no backup name.
void prepare(text_view name, text_target file, text_target backup, backup_rule rule,
             bool may_be_new) {
    text_assign(file, name);
    make_backup_name(name, rule, backup);
    // An empty name names no file: begin_rewrite stops the run for it.
    if (name.length == 0)
        return;
    int error = ELOOP;
    uint16_t way = follow_links(name, file, error);
    text_view found(file.at + 1, file.at[0]);
    char path[256];
    struct stat st {};
    if (way == 2 && may_be_new && path_of(found, path) && lstat(path, &st) != 0) {
        backup.at[0] = 0;
        return;
    }
    if (way == 2)
        refuse(name, refusal::not_found);
    if (way == 0 && path_of(found, path) && stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        refuse(name, refusal::not_regular);
    // Any other failure of the way there or of the probe leaves the probe
    // closed: closing it then stops the run before anything is changed.  A
    // tool with Unix conventions names the failure of the probe itself.
    if (way == 0) {
        open_read(probe, found);
        if (unix_tool != nullptr)
            check(at_probe_close);
        if (io_result() == 2)
            refuse(name, refusal::not_found);
    }
    if (unix_tool != nullptr && way != 0) {
        fail_with(error, io_action::open, name);
        check(at_probe_close);
    }
    close_file(probe);
    check(at_probe_close);
    make_backup_name(found, rule, backup);
    text_view backup_name(backup.at + 1, backup.at[0]);
    // A name too long to take ".bak" whole would give a cut backup name.
    if (rule == backup_rule::whole_name && found.length + 4 > 255) {
        fail_with(ENAMETOOLONG, io_action::rename, found);
        check(at_backup);
    }
    if (rule != backup_rule::none && (text_equal(found, backup_name) || same_file(found, backup_name)))
        refuse(name, refusal::own_backup);
}

// A failure of the temporary file is the file's own, as a tool with Unix
// conventions names it: the user knows no temporary file.
void check_for(text_view file, place where) {
    if (result_code != 0)
        text_assign(result_name, file);
    check(where);
}

// A new temporary file beside the file, for its new content.
void open_new_content(text_view file, line_file& output) {
    text_view directory(file.chars, directory_length(file));
    bstring<255> temporary;
    for (int tries = 0;; ++tries) {
        fresh_name(directory, ".rewrite-", temporary);
        open_temporary(output, temporary);
        if (result_code != 5 || result_errno != EEXIST || tries == 100)
            break;
        io_result();
    }
    check_for(file, at_create);
}

}  // namespace

void prepare_rewrite(text_view name, text_target file, text_target backup, backup_rule rule) {
    prepare(name, file, backup, rule, false);
}

void prepare_replacement(text_view name, text_target file, text_target backup, backup_rule rule) {
    prepare(name, file, backup, rule, true);
}

void begin_rewrite(text_view file, text_view backup, line_file& input, line_file& output) {
    if (file.length == 0)
        stop_run(2, at_backup);
    // A backup name that cannot take the former content stops the run now,
    // before the work that would be in vain.
    if (!backup_can_be_replaced(backup))
        check(at_backup);
    open_read(input, file);
    check(at_reopen);
    open_new_content(file, output);
}

void begin_replacement(text_view file, text_view backup, line_file& output) {
    if (file.length == 0)
        stop_run(2, at_backup);
    if (backup.length > 0 && !backup_can_be_replaced(backup))
        check(at_backup);
    open_new_content(file, output);
}

void check_rewrite(text_view file, place where) { check_for(file, where); }

void commit_rewrite(line_file& output, text_view file, text_view backup, place at_close) {
    file_state& f = state_of(output);
    end_line_run(f);
    if (f.pending > 0 && result_code == 0)
        pass_on(f, f.pending);
    check_for(file, at_close);
    keep_mode_and_owner(f.fd, file);
    check_for(file, at_close);
    if (fsync(f.fd) != 0)
        fail_with(errno, io_action::write, f.name);
    check_for(file, at_close);
    bstring<255> temporary = f.name;
    close_file(output);
    check_for(file, at_close);
    // The file is still as it was: a break ends the run now, as anywhere.
    if (break_pending())
        break_stop();
    hold_breaks(true);
    if (backup.length > 0 && !move_former_content_to(file, backup)) {
        hold_breaks(false);
        check(at_backup);
    }
    char from[256], to[256];
    if (!path_of(temporary, from) || !path_of(file, to) || std::rename(from, to) != 0) {
        fail_with(errno, io_action::rename, file);
        hold_breaks(false);
        check(at_replace);
    }
    forget_temporary();
    hold_breaks(false);
    if (break_pending())
        break_stop();
}

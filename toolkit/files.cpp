// Line files: opening, closing, erasing and renaming named text files.  The
// reading of lines is in lines.cpp, the writing in writing.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

// Holds the run's pending result code and the life of a line file from opening to closing, erasing
// and renaming. An open call empties the file's state, asks the system for a descriptor, and only
// on success sets the mode and enters the file in a table of open files. Failures go through
// fail_with into the shared result code, which stays pending until it is taken or replaced. When
// that code appears or is cleared, the table is walked to switch the files' fast ways. Closing
// takes the file out of the table, then puts out what its buffer still holds.
uint16_t result_code = 0;
int result_errno = 0;
bstring<255> result_name;

// Builds the file_state inside the object's own raw room; state_of reads it back from there, and a
// static_assert in internal.h checks that it fits.
line_file::line_file() { new (state) file_state; }

line_file console_in;
line_file console_out;
line_file console_err;

namespace {

// The open files: a stop leaves the complete blocks of those open for
// writing, and a pending result code turns their fast ways off.
constexpr int max_open_files = 20;
file_state* open_files[max_open_files];

void add_open_file(file_state& f) {
    // The whole table is searched before a free slot is taken, because closing leaves gaps and the
    // file may stand after one.
    for (auto& o : open_files)
        if (o == &f)
            return;
    for (auto& o : open_files)
        if (o == nullptr) {
            o = &f;
            return;
        }
}

void drop_open_file(file_state& f) {
    for (auto& o : open_files)
        if (o == &f)
            o = nullptr;
}

void update_fast_ways() {
    for (auto* o : open_files)
        if (o != nullptr) {
            update_fast_end(*o);
            update_fast_write(*o);
        }
}

// An open can wait (a FIFO without its other end); the break key ends it.
int open_waiting(const char* path, int flags, mode_t mode = 0666) {
    // A signal that is not a break only interrupts the wait, so the open is tried again.
    for (;;) {
        int fd = open(path, flags, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
        if (break_pending())
            break_stop();
    }
}

// Opens f's name (a name that is not empty); -1 once the failure is set.
int open_named(const file_state& f, int flags, io_action action, mode_t mode = 0666) {
    char path[256];
    if (!system_name(f.name, path)) {
        // With ENOENT and an empty name the code is 2 for an open but 3 for a create.
        fail_with(ENOENT, action, "");
        return -1;
    }
    int fd = open_waiting(path, flags, mode);
    if (fd < 0)
        fail_with(errno, action, f.name);
    return fd;
}

// Leaves the mode alone: file_to_open has closed the file before, and the caller sets a mode only
// once it has a descriptor, so a failed open leaves the file closed.
void reset(file_state& f, text_view name) {
    text_assign(f.name, name);
    // With pos equal to fill there is nothing to take, and the carry area in front stays free for
    // a line begun in an earlier chunk.
    f.pos = f.fill = carry_size;
    f.pending = 0;
    f.passed = f.consumed = 0;
    f.line_tail = 0;
    f.whole_output = false;
    f.drained = f.read_failed = f.marked = f.long_line = f.long_cr = f.ctrl_z_seen = false;
    f.nul_stops = f.nul_seen = false;
    f.fast_end = -1;
    f.fast_write = false;
    f.device = f.standard = false;
    f.run_output = nullptr;
    f.run_start = f.run_end = f.run_limit = nullptr;
    f.fd = -1;
}

// The file, closed first if it is open, ready to be opened by name.
file_state& file_to_open(line_file& file, text_view name) {
    file_state& f = state_of(file);
    if (f.mode != file_mode::closed)
        close_file(file);
    reset(f, name);
    return f;
}

void open_console(line_file& file, int fd, file_mode mode, bool device) {
    file_state& f = state_of(file);
    reset(f, "");
    f.fd = fd;
    // These follow reset, which clears them.
    f.standard = true;
    f.mode = mode;
    f.device = device;
    update_fast_write(f);
    add_open_file(f);
}

}  // namespace

// A name holding a NUL byte cannot name any
// file: it must not be read as the shorter name before the NUL.
bool system_name(text_view name, char (&out)[256]) {
    // 255 characters and the closing NUL fill the 256 bytes exactly.
    if (name.length > 255 || std::memchr(name.chars, 0, static_cast<size_t>(name.length)) != nullptr)
        return false;
    std::memcpy(out, name.chars, static_cast<size_t>(name.length));
    out[name.length] = '\0';
    return true;
}

void set_result(uint16_t code, int error) {
    // Read before the code is overwritten, since only a change between none and some matters: 0 to
    // 5 updates the files, 5 to 2 does not.
    bool was_pending = result_code != 0;
    result_code = code;
    result_errno = error;
    result_name.at[0] = 0;
    if (was_pending != (code != 0))
        update_fast_ways();
}

uint16_t io_result() {
    uint16_t code = result_code;
    set_result(0, 0);
    return code;
}

void fail_with(int error, io_action action, text_view name) {
    // set_result empties result_name, so the name must be put in after it.
    set_result(code_for_errno(error, action, name), error);
    text_assign(result_name, name);
}

void file_open_consoles() {
    open_console(console_in, STDIN_FILENO, file_mode::reading, false);
    open_console(console_out, STDOUT_FILENO, file_mode::writing, isatty(STDOUT_FILENO) == 1);
    open_console(console_err, STDERR_FILENO, file_mode::writing, true);
}

void file_keep_complete_blocks() {
    for (auto* w : open_files)
        if (w != nullptr && w->mode == file_mode::writing) {
            end_line_run(*w);
            // Integer division drops the part block: with blocks of 128 bytes, 300 pending bytes
            // give 256.
            int blocks = w->pending / file_block_size * file_block_size;
            if (blocks > 0)
                pass_on(*w, blocks);
        }
}

file_mode mode_of(const line_file& f) { return state_of(f).mode; }

bool is_device(const line_file& f) { return state_of(f).device; }

text_view name_of(const line_file& f) { return state_of(f).name; }

void open_read(line_file& file, text_view name) {
    file_state& f = file_to_open(file, name);
    if (f.name.at[0] == 0) {
        f.fd = STDIN_FILENO;
        f.standard = true;
        f.mode = file_mode::reading;
        add_open_file(f);
        return;
    }
    int fd = open_named(f, O_RDONLY | O_CLOEXEC | O_NOCTTY, io_action::open);
    if (fd < 0)
        return;
    struct stat st {};
    // The system opens a directory for reading without complaint, so it is turned away here, with
    // code 5.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        fail_with(EISDIR, io_action::open, f.name);
        return;
    }
    f.fd = fd;
    f.mode = file_mode::reading;
    add_open_file(f);
}

namespace {

bstring<255> temporary_name;

}  // namespace

void open_temporary(line_file& file, text_view name) {
    file_state& f = file_to_open(file, name);
    if (f.name.at[0] == 0) {
        fail_with(ENOENT, io_action::create, "");
        return;
    }
    // O_EXCL makes a taken name fail with EEXIST, code 5, on which open_new_content tries another
    // name. Mode 0600 holds until keep_mode_and_owner sets the final one.
    int fd = open_named(f, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                        io_action::create, 0600);
    if (fd < 0)
        return;
    // Noted only after the file was created, so that remove_temporary cannot delete a file of that
    // name which this run did not make.
    temporary_name = f.name;
    f.fd = fd;
    f.mode = file_mode::writing;
    update_fast_write(f);
    add_open_file(f);
}

void forget_temporary() { temporary_name.at[0] = 0; }

void remove_temporary() {
    char path[256];
    if (temporary_name.at[0] != 0 && system_name(temporary_name, path))
        unlink(path);
    temporary_name.at[0] = 0;
}

void open_write(line_file& file, text_view name) {
    file_state& f = file_to_open(file, name);
    if (f.name.at[0] == 0) {
        f.fd = STDOUT_FILENO;
        f.standard = true;
    } else {
        f.fd = open_named(f, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, io_action::create);
        if (f.fd < 0)
            return;
    }
    f.device = isatty(f.fd) == 1;
    f.mode = file_mode::writing;
    update_fast_write(f);
    add_open_file(f);
}

void close_file(line_file& file) {
    file_state& f = state_of(file);
    if (f.mode == file_mode::closed) {
        set_result(103, 0);
        return;
    }
    // Out of the table first, so a result code set while the rest is written no longer touches
    // this file's fast ways.
    drop_open_file(f);
    if (f.mode == file_mode::writing) {
        end_line_run(f);
        if (f.pending > 0)
            pass_on(f, f.pending);
    } else if (f.run_output != nullptr) {
        // Another file's run still points into this buffer; its bytes must be put in before the
        // buffer is used again.
        end_line_run(*f.run_output);
    }
    // The mode is still needed here, as a failed close counts only for a file being written. The
    // name outlives the close, so the file can then be erased or renamed.
    if (!f.standard && close(f.fd) != 0 && f.mode == file_mode::writing)
        fail_with(errno, io_action::write, f.name);
    f.mode = file_mode::closed;
    f.fd = -1;
    f.marked = f.long_line = false;
    f.fast_end = -1;
    f.fast_write = false;
    f.pos = f.fill = carry_size;
}

void erase_file(line_file& file) {
    file_state& f = state_of(file);
    char path[256];
    if (!system_name(f.name, path)) {
        fail_with(ENOENT, io_action::erase, "");
        return;
    }
    if (unlink(path) != 0)
        fail_with(errno, io_action::erase, f.name);
}

void rename_file(line_file& file, text_view new_name) {
    file_state& f = state_of(file);
    bstring<255> target;
    text_assign(target, new_name);
    char from[256], to[256];
    if (!system_name(f.name, from)) {
        fail_with(ENOENT, io_action::rename, "");
        return;
    }
    if (!system_name(target, to)) {
        fail_with(ENOTDIR, io_action::rename, "");
        return;
    }
    constexpr unsigned no_replace = 1;  // RENAME_NOREPLACE
    // Fails with EEXIST when the new name is taken, where a plain rename would replace that file.
    long r = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, no_replace);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link fails
        // just as well when the new name is taken.
        r = link(from, to);
        // If the old name cannot be removed, the new link is taken back so that the file keeps
        // just its old name. The first error is saved because the second unlink may overwrite
        // errno.
        if (r == 0 && unlink(from) != 0) {
            int error = errno;
            unlink(to);
            errno = error;
            r = -1;
        }
    }
    if (r != 0) {
        fail_with(errno, io_action::rename, f.name);
        return;
    }
    f.name = target;
}

// Compares device and inode after following links, so two spellings or hard links of one file
// match. A name that leads to no file gives false, as for a backup not made yet.
bool same_file(text_view a, text_view b) {
    char first[256], second[256];
    if (!system_name(a, first) || !system_name(b, second))
        return false;
    struct stat x {
    }, y{};
    if (stat(first, &x) != 0 || stat(second, &y) != 0)
        return false;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

namespace {

bool equal_letter_case_aside(const char* a, text_view b) {
    int i = 0;
    for (; i < b.length; ++i) {
        byte x = static_cast<byte>(a[i]);
        if (x == 0 || char_upcase(x) != char_upcase(b.chars[i]))
            return false;
    }
    // Both must end together: "README.TXT" does not match "readme", since a '.' follows the sixth
    // letter.
    return a[i] == '\0';
}

bool exists(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0;
}

// Directory entries as the kernel lists them, read into a fixed buffer.
struct dirent_record {
    // The fields follow the layout of the kernel's getdents64 records; name is only the start of a
    // NUL-terminated text that runs on past the struct.
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

}  // namespace

// Tries the name as given, then in small letters, then against each entry of the current
// directory. Entries hold no "/", so a name with a directory part can be found only by the first
// two.
bool find_name_any_case(text_view name, text_target found) {
    char path[256];
    if (!system_name(name, path) || name.length == 0)
        return false;
    if (exists(path)) {
        text_assign(found, name);
        return true;
    }
    for (int i = 0; i < name.length; ++i)
        if (path[i] >= 'A' && path[i] <= 'Z')
            path[i] = static_cast<char>(path[i] + 32);
    if (exists(path)) {
        text_assign(found, text_view(reinterpret_cast<const byte*>(path), name.length));
        return true;
    }
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    static byte listing[32768];
    bool hit = false;
    for (;;) {
        long n = syscall(SYS_getdents64, dir, listing, sizeof listing);
        // 0 is the end of the directory and a negative value a failure; both end the search
        // without a hit.
        if (n <= 0)
            break;
        for (long at = 0; at < n && !hit;) {
            const auto* entry = reinterpret_cast<const dirent_record*>(listing + at);
            if (equal_letter_case_aside(entry->name, name)) {
                text_assign(found,
                            text_view(reinterpret_cast<const byte*>(entry->name), name.length));
                hit = true;
            }
            // Records differ in length, so each one tells where the next begins.
            at += entry->length;
        }
        if (hit)
            break;
    }
    close(dir);
    return hit;
}

// What a tool with Unix conventions leaves of a file it writes.  A write
// that fails half way (a full disk, a file-size limit) must not leave half
// a line that the next ">>" would glue onto: the file is cut back to the
// end of the last whole line written, or, for a file that is whole or
// nothing (a chart), to where the run began.  And what a run wrote to a
// regular file can be taken back, for a tool that writes ahead of knowing
// it may.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

namespace {

// The bytes after the last line end among the count at p, or -1 when
// there is no line end among them.
int64_t after_last_line_end(const byte* p, int count) {
    const void* last = memrchr(p, '\n', static_cast<size_t>(count));
    if (last == nullptr)
        return -1;
    return p + count - static_cast<const byte*>(last) - 1;
}

// Where f's next byte goes in its file, when the file is a regular one
// (others cannot be cut); -1 otherwise.
off_t regular_file_end(const file_state& f) {
    struct stat st {};
    if (f.device || f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // After a write, O_APPEND's too, the offset stands after its last byte.
    return lseek(f.fd, 0, SEEK_CUR);
}

}  // namespace

void cut_back_by(file_state& f, uint64_t back) {
    off_t end = back > 0 ? regular_file_end(f) : -1;
    // The failure is what the run tells: a cut that fails too adds nothing.
    if (end >= 0 && static_cast<uint64_t>(end) >= back)
        (void)!ftruncate(f.fd, end - static_cast<off_t>(back));
}

void note_passed(file_state& f, int count) {
    int64_t tail = after_last_line_end(f.chunk(), count);
    f.line_tail = tail >= 0 ? static_cast<uint64_t>(tail) : f.line_tail + static_cast<uint64_t>(count);
}

void cut_back_failed(file_state& f, int done) {
    int64_t tail = after_last_line_end(f.chunk(), done);
    uint64_t back = f.whole_output ? f.passed + static_cast<uint64_t>(done)
                    : tail >= 0    ? static_cast<uint64_t>(tail)
                                   : f.line_tail + static_cast<uint64_t>(done);
    cut_back_by(f, back);
    f.line_tail = 0;
}

void keep_output_whole(line_file& file) { state_of(file).whole_output = true; }

uint64_t output_mark(line_file& file) {
    file_state& f = state_of(file);
    end_line_run(f);
    return f.passed + static_cast<uint64_t>(f.pending);
}

bool can_take_back(line_file& file) {
    file_state& f = state_of(file);
    return f.mode == file_mode::writing && regular_file_end(f) >= 0;
}

void take_back_output(line_file& file, uint64_t mark) {
    file_state& f = state_of(file);
    end_line_run(f);
    if (result_code != 0)
        return;
    if (mark >= f.passed) {
        f.pending = static_cast<int>(mark - f.passed);
        return;
    }
    off_t end = regular_file_end(f);
    uint64_t back = f.passed - mark;
    if (end < 0 || static_cast<uint64_t>(end) < back) {
        fail_with(ESPIPE, io_action::write, f.name);
        return;
    }
    off_t cut = end - static_cast<off_t>(back);
    if (ftruncate(f.fd, cut) != 0 || lseek(f.fd, cut, SEEK_SET) != cut) {
        fail_with(errno, io_action::write, f.name);
        return;
    }
    f.passed = mark;
    f.pending = 0;
    f.line_tail = 0;
}

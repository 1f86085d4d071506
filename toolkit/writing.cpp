// Writing line files: texts and line ends collect in the buffer, which is
// passed on to the system a chunk at a time (a terminal gets every write at
// once).  Lines copied as they stand from an input's buffer are gathered as
// one run and put in with one copy.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

namespace {

constexpr byte cr = 13;
constexpr byte lf = 10;

// The first count bytes of the buffer have reached the file.
void drop_passed(file_state& f, int count) {
    f.passed += static_cast<uint64_t>(count);
    std::memmove(f.chunk(), f.chunk() + count, static_cast<size_t>(f.pending - count));
    f.pending -= count;
}

bool writing_allowed(file_state& f) {
    if (result_code != 0)
        return false;
    if (f.mode != file_mode::writing) {
        set_result(105, 0);
        return false;
    }
    return true;
}

void put(file_state& f, const byte* p, int n) {
    while (n > 0 && result_code == 0) {
        int room = chunk_size - f.pending;
        if (room == 0) {
            pass_on(f, f.pending);
            continue;
        }
        int k = n < room ? n : room;
        std::memcpy(f.chunk() + f.pending, p, static_cast<size_t>(k));
        f.pending += k;
        p += k;
        n -= k;
    }
}

// A terminal shows every write operation at once.
void end_write(file_state& f) {
    if (f.device && f.pending > 0 && result_code == 0)
        pass_on(f, f.pending);
}

// The usual write: a file, no run pending, room for 64 bytes.
bool fast_room(const file_state& f) {
    return fast_kernels && f.fast_write && f.pending <= chunk_size - 64;
}

}  // namespace

// Passes bytes on to the system.  On a failure the file keeps only the
// complete blocks of what reached it (a tool with Unix conventions: its
// whole lines), and the rest of the buffer is dropped.
void pass_on(file_state& f, int count) {
    int done = 0;
    while (done < count) {
        ssize_t w = write(f.fd, f.chunk() + done, static_cast<size_t>(count - done));
        if (break_pending()) {
            // The end of the run passes on what the buffer still holds: what
            // has just reached the file must not be passed on a second time.
            if (w > 0)
                done += static_cast<int>(w);
            drop_passed(f, done);
            break_stop();
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w < 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT) {
                fail_with(errno, io_action::write, f.name);
            } else {
                set_result(101, w < 0 ? errno : ENOSPC);
            }
            uint64_t reached = f.passed + static_cast<uint64_t>(done);
            if (unix_tool != nullptr) {
                cut_back_failed(f, done);
            } else if (reached % file_block_size != 0 && !f.device) {
                uint64_t kept = reached / file_block_size * file_block_size;
                // Not every file can be cut (a pipe); there is nothing more to do then.
                (void)!ftruncate(f.fd, static_cast<off_t>(kept));
            }
            f.passed = reached;
            f.pending = 0;
            return;
        }
        done += static_cast<int>(w);
    }
    if (unix_tool != nullptr)
        note_passed(f, count);
    drop_passed(f, count);
}

void update_fast_write(file_state& f) {
    f.fast_write =
        f.mode == file_mode::writing && !f.device && f.run_end == nullptr && result_code == 0;
}

void end_line_run(file_state& f) {
    if (f.run_end == nullptr)
        return;
    const byte* start = f.run_start;
    auto n = static_cast<int>(f.run_end - start);
    f.run_start = f.run_end = f.run_limit = nullptr;
    update_fast_write(f);
    put(f, start, n);
}

void add_to_run(file_state& out, file_state& in, const byte* p, int n) {
    // The usual case: the bytes follow the run, which still fits in the
    // buffer.  (A run begun stays unwritten while a failure is pending.)
    if (p == out.run_end && p + n < out.run_limit) {
        out.run_end = p + n;
        return;
    }
    if (!writing_allowed(out))
        return;
    if (p == out.run_end) {
        out.run_end = p + n;
    } else {
        end_line_run(out);
        out.run_start = p;
        out.run_end = p + n;
        // The run may grow up to where it would fill the buffer.
        out.run_limit = p + (chunk_size - out.pending);
        out.fast_write = false;
        in.run_output = &out;
    }
    // Put in once it fills the buffer, so that the file gets it as it would
    // line by line (and a failure shows at the line that met it).
    if (out.device || out.run_end >= out.run_limit)
        end_line_run(out);
    end_write(out);
}

// Kept out of write_text, so that its usual case saves no registers.
__attribute__((noinline)) void put_bytes(file_state& f, const byte* p, int n) {
    if (!writing_allowed(f))
        return;
    end_line_run(f);
    put(f, p, n);
    end_write(f);
}

void flush_console_out() {
    file_state& f = state_of(console_out);
    if (f.mode == file_mode::writing) {
        end_line_run(f);
        if (f.pending > 0)
            pass_on(f, f.pending);
    }
}

void write_text(line_file& file, text_view text) {
    file_state& f = state_of(file);
    // The usual case: a text that fits into the buffer of a file.
    if (f.fast_write && text.length > 0 &&
        text.length <= chunk_size - f.pending) {
        std::memcpy(f.chunk() + f.pending, text.chars, static_cast<size_t>(text.length));
        f.pending += text.length;
        return;
    }
    put_bytes(f, text.chars, text.length);
}

void write_char(line_file& f, byte c) { write_text(f, text_view(&c, 1)); }

void write_line(line_file& f) {
    static const byte line_end[2] = {cr, lf};
    write_text(f, text_view(line_end, 2));
}

void write_made_text(line_file& file, const byte* chars, int count) {
    file_state& f = state_of(file);
    if (fast_room(f)) {
        copy_64_bytes(f.chunk() + f.pending, chars);
        f.pending += count;
        return;
    }
    if (count > 0)
        write_text(file, text_view(chars, count));
}

byte* made_text_room(line_file& file) {
    file_state& f = state_of(file);
    return fast_room(f) ? f.chunk() + f.pending : nullptr;
}

void write_made(line_file& file, int count) { state_of(file).pending += count; }

void write_line_if(line_file& file, text_view text, bool keep) {
    file_state& f = state_of(file);
    // A line of at most 62 characters followed by its CR LF, as the read
    // buffer holds it: the 64 bytes from its start go in whether it is kept
    // or not, and only a kept one is counted, so that a run of lines kept
    // and dropped does not branch on which.
    if (fast_room(f) && text.length <= 62) {
        uint16_t ending;
        std::memcpy(&ending, text.chars + text.length, 2);
        if (ending == (cr | lf << 8)) {
            copy_64_bytes(f.chunk() + f.pending, text.chars);
            // A mask, as a compiler may turn a choice into a branch.
            f.pending += (text.length + 2) & -static_cast<int>(keep);
            return;
        }
    }
    if (!keep)
        return;
    write_text(file, text);
    write_line(file);
}

void write_text_ended(line_file& f, text_view text, line_end end) {
    static const byte ends[] = {cr, lf};
    write_text(f, text);
    switch (end) {
        case line_end::crlf:
            write_text(f, text_view(ends, 2));
            break;
        case line_end::lf:
            write_text(f, text_view(ends + 1, 1));
            break;
        case line_end::cr:
            write_text(f, text_view(ends, 1));
            break;
        case line_end::none:
            break;
    }
}

// Writing line files: texts and line ends collect in the buffer, which is
// passed on to the system a chunk at a time (a terminal gets every write at
// once).  A short text goes into the buffer of a file by one move of a
// fixed size; lines copied as they stand from an input's buffer are
// gathered as one run and put in with one copy.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "internal.h"

namespace {

constexpr byte cr = 13;
constexpr byte lf = 10;

// A text of at most this many characters, which can be read as many bytes
// from its start, goes in by one move of them all.
constexpr int short_text = 64;

// The bytes of each line end, in the order of line_end.
constexpr byte end_bytes[4][2] = {{cr, lf}, {lf, 0}, {cr, 0}, {0, 0}};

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

// The usual write: a file, no run pending, room for a short text.
bool short_room(const file_state& f) {
    return fast_kernels && f.fast_write && f.pending <= chunk_size - short_text;
}

// A text of at most most characters whose bytes can be read as far as one
// fixed move of short_text reaches.
bool is_short(text_view text, int most) { return text.length <= most && text.reach >= short_text; }

// A part of a text that goes in by one fixed move of short_part bytes,
// which the room after the buffer holds past a short text.
constexpr int short_part = 16;
static_assert(chunk_slack >= short_part, "a short part's move may reach past a short text");
bool is_short_part(text_view part) { return part.length <= short_part && part.reach >= short_part; }

}  // namespace

size_t write_all(int fd, const byte* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, p + done, n - done);
        if (w > 0)
            done += static_cast<size_t>(w);
        if (break_pending())
            return done;
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return done;
        if (w == 0) {
            errno = ENOSPC;
            return done;
        }
    }
    return done;
}

// Passes bytes on to the system.  On a failure the file keeps only the
// complete blocks of what reached it (a tool with Unix conventions: its
// whole lines), and the rest of the buffer is dropped.
void pass_on(file_state& f, int count) {
    auto done = static_cast<int>(write_all(f.fd, f.chunk(), static_cast<size_t>(count)));
    int error = errno;
    if (break_pending()) {
        // The end of the run passes on what the buffer still holds: what
        // has just reached the file must not be passed on a second time.
        drop_passed(f, done);
        break_stop();
    }
    if (done < count) {
        if (error != ENOSPC && error != EFBIG && error != EDQUOT)
            fail_with(error, io_action::write, f.name);
        else
            set_result(101, error);
        uint64_t reached = f.passed + static_cast<uint64_t>(done);
        if (unix_tool != nullptr) {
            cut_back_failed(f, done);
        } else {
            // Counted back from where the file ends, not from its start: a
            // standard output opened with >> keeps what it held before.
            cut_back_by(f, reached % file_block_size);
        }
        f.passed = reached;
        f.pending = 0;
        return;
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

namespace {

// What write_text does with a text that does not go in by one fixed move;
// kept out of it, so that its usual case is built into the tools' loops.
[[gnu::noinline]] void write_other_text(file_state& f, text_view text) {
    if (f.fast_write && text.length > 0 && text.length <= chunk_size - f.pending) {
        std::memcpy(f.chunk() + f.pending, text.chars, static_cast<size_t>(text.length));
        f.pending += text.length;
        return;
    }
    put_bytes(f, text.chars, text.length);
}

[[gnu::noinline]] void write_other_line(file_state& f, text_view text, line_end end) {
    write_other_text(f, text);
    if (end != line_end::none)
        put_bytes(f, end_bytes[static_cast<int>(end)], line_end_length(end));
}

}  // namespace

// Performance-critical (bench/run's todecimal and pricedb rows): a short
// text goes into the buffer of a file by one fixed move, without a call of
// memcpy, whose cost for so few bytes is that of the copy several times.
void write_text(line_file& file, text_view text) {
    file_state& f = state_of(file);
    if (short_room(f) && is_short(text, short_text)) {
        copy_64_bytes(f.chunk() + f.pending, text.chars);
        f.pending += text.length;
        return;
    }
    write_other_text(f, text);
}

// Performance-critical (bench/run's pricedb row): a text made of short
// parts goes in where it is to stand, each part by one fixed move.  Made
// elsewhere first and moved in at once, it would be read back while the
// small moves that made it are still being stored, which waits for them.
void write_text(line_file& file, std::initializer_list<text_view> parts) {
    file_state& f = state_of(file);
    int total = 0;
    bool short_parts = true;
    for (text_view part : parts) {
        total += part.length;
        short_parts = short_parts && is_short_part(part);
    }
    if (short_room(f) && short_parts && total <= short_text) {
        byte* to = f.chunk() + f.pending;
        for (text_view part : parts) {
            std::memcpy(to, part.chars, short_part);
            to += part.length;
        }
        f.pending += total;
        return;
    }
    for (text_view part : parts)
        write_text(file, part);
}

void write_char(line_file& f, byte c) { write_text(f, text_view(&c, 1)); }

void write_line(line_file& f) { write_text(f, text_view(end_bytes[0], 2)); }

// Performance-critical (bench/run's winnower and risefind rows, bench/micro's
// line_writing): a short text and its line end go in together, without a
// branch on either.
void write_line(line_file& file, text_view text, line_end end) {
    file_state& f = state_of(file);
    if (short_room(f) && is_short(text, short_text - 2)) {
        byte* to = f.chunk() + f.pending;
        copy_64_bytes(to, text.chars);
        std::memcpy(to + text.length, end_bytes[static_cast<int>(end)], 2);
        f.pending += text.length + line_end_length(end);
        return;
    }
    write_other_line(f, text, end);
}

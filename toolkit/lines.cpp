// Reading line files a line at a time.
//
// A file is read a chunk at a time into the room behind the carry area.
// The line that the end of a chunk cuts is moved in front of the next chunk
// before it is read, so every line is seen whole in one place: next_line
// gives a view of it there, never a copy.  A line longer than a chunk is the
// one exception: its first part is given, the rest streams past.
//
// The line ends of each chunk are marked (a bit per byte) as it comes in,
// so that the usual line, short and ending in CR LF, is taken from its
// marks with a few instructions.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

namespace {

constexpr byte cr = 13;
constexpr byte lf = 10;
constexpr byte ctrl_z = 26;
// The usual line: at most this long and ending in CR LF, taken from the
// marks of the 64 bytes from its start.
constexpr int usual_line_limit = 61;

bool is_line_stop(byte c) { return c == cr || c == lf || c == ctrl_z; }

void end_before_nul(file_state& f, int from);

bool reading_allowed(file_state& f) {
    if (result_code != 0)
        return false;
    if (f.mode != file_mode::reading) {
        set_result(104, 0);
        return false;
    }
    return true;
}

// Marks the line ends of the bytes from the word that holds from on.
void mark_from(file_state& f, int from) {
    if (!fast_kernels)
        return;
    int first_word = from / 64;
    if (mark_line_stops(f.area + first_word * 64, f.fill - first_word * 64, f.marks + first_word))
        f.ctrl_z_seen = true;
    f.marked = true;
    update_fast_end(f);
}

// Reads more of the file: after what the chunk holds when there is room,
// else into a fresh chunk, the bytes not yet taken moved in front of it.
// False when nothing more comes (the end, or a failure, which sets the
// result code), and when the bytes not yet taken cannot be moved: the line
// they begin is longer than a chunk.
bool read_more(file_state& f) {
    if (f.drained)
        return false;
    int chunk_end = carry_size + chunk_size;
    if (f.fill == chunk_end) {
        int part = f.fill - f.pos;
        if (f.pos < carry_size)
            return false;
        // Lines copied as they stand from this buffer go out before it moves.
        if (f.run_output != nullptr)
            end_line_run(*f.run_output);
        std::memmove(f.area + carry_size - part, f.area + f.pos, static_cast<size_t>(part));
        f.pos = carry_size - part;
        f.fill = carry_size;
        f.marked = false;
        f.fast_end = -1;
    }
    // A read may wait (a pipe, a terminal): what the screen owes is drawn
    // first, and a prompt shows before its answer is read.
    screen_finish();
    if (&f == &state_of(console_in))
        flush_console_out();
    for (;;) {
        ssize_t n = read(f.fd, f.area + f.fill, static_cast<size_t>(chunk_end - f.fill));
        if (break_pending())
            break_stop();
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (result_code == 0)
                fail_with(errno, io_action::read, f.name);
            f.read_failed = true;
        }
        if (n <= 0) {
            f.drained = true;
            return false;
        }
        // Bytes moved in front of the chunk are marked with it.
        int from = f.marked ? f.fill : f.pos;
        int fresh = f.fill;
        f.fill += static_cast<int>(n);
        f.consumed += static_cast<uint64_t>(n);
        mark_from(f, from);
        if (f.nul_stops)
            end_before_nul(f, fresh);
        return true;
    }
}

// Place of the first line end (CR, LF or Ctrl-Z) in area[from .. fill), or
// fill when there is none.
int first_stop(const file_state& f, int from) {
    if (!f.marked) {
        // A plain build, one byte after the other.
        int i = from;
        while (i < f.fill && !is_line_stop(f.area[i]))
            ++i;
        return i;
    }
    if (from >= f.fill)
        return f.fill;
    int w = from >> 6;
    uint64_t bits = f.marks[w] & (~uint64_t{0} << (from & 63));
    for (;;) {
        if (bits != 0) {
            int stop = w * 64 + __builtin_ctzll(bits);
            return stop < f.fill ? stop : f.fill;
        }
        if (++w * 64 >= f.fill)
            return f.fill;
        bits = f.marks[w];
    }
}

void give(file_state& f, line_text& line, int stop, line_end end, int next) {
    int length = stop - f.pos;
    line.text = text_view(f.area + f.pos, length, length > line_reach ? length : line_reach);
    line.end = end;
    line.whole = true;
    f.pos = next;
}

// The rest of a line that was not whole: passed over, or with copy, copied
// to out as it stands.  Gives its line end.
line_end pass_rest(file_state& f, file_state* copy) {
    f.long_line = false;
    update_fast_end(f);
    for (;;) {
        if (f.long_cr) {
            // The rest began after a CR at the end of a chunk.
            if (f.pos == f.fill && !read_more(f))
                return line_end::cr;
            f.long_cr = false;
            if (f.pos < f.fill && f.area[f.pos] == lf) {
                if (copy != nullptr)
                    put_bytes(*copy, &lf, 1);
                ++f.pos;
                return line_end::crlf;
            }
            return line_end::cr;
        }
        int stop = first_stop(f, f.pos);
        if (copy != nullptr)
            put_bytes(*copy, f.area + f.pos, stop - f.pos);
        if (stop < f.fill) {
            byte c = f.area[stop];
            f.pos = stop;
            if (c == ctrl_z)
                return line_end::none;
            if (copy != nullptr)
                put_bytes(*copy, &c, 1);
            ++f.pos;
            if (c == lf)
                return line_end::lf;
            f.long_cr = true;
            continue;
        }
        // Nothing of the line needs to stay: the next chunk is read whole.
        f.pos = f.fill;
        if (!read_more(f))
            return line_end::none;
    }
}

// A line that is longer than a chunk: its first chunk's worth is given, the
// rest is passed over by the next read (or copied, or searched).
void give_long_line(file_state& f, line_text& line) {
    line.text = text_view(f.area + f.pos, chunk_size);
    line.end = line_end::none;
    line.whole = false;
    f.pos += chunk_size;
    f.long_line = true;
    f.fast_end = -1;
}

// Out of the usual line's way, so that the line a tool reads into stays in
// registers.
[[gnu::noinline]] bool next_line_plainly(file_state& f, line_text& line) {
    if (!reading_allowed(f))
        return false;
    if (f.long_line)
        pass_rest(f, nullptr);
    // A failure to put in the lines copied from this buffer, when it moves
    // on, is pending for the next write to tell; the reading goes on.
    for (;;) {
        if (f.read_failed)
            return false;
        if (f.pos < f.fill) {
            if (f.area[f.pos] == ctrl_z)
                return false;
            int stop = first_stop(f, f.pos);
            if (stop < f.fill) {
                byte c = f.area[stop];
                if (c == ctrl_z) {
                    give(f, line, stop, line_end::none, stop);
                    return true;
                }
                if (c == lf) {
                    give(f, line, stop, line_end::lf, stop + 1);
                    return true;
                }
                // A CR: the LF that may follow must be in view, or the file ended.
                if (stop + 1 < f.fill) {
                    bool pair = f.area[stop + 1] == lf;
                    give(f, line, stop, pair ? line_end::crlf : line_end::cr, stop + (pair ? 2 : 1));
                    return true;
                }
                if (f.drained) {
                    give(f, line, stop, line_end::cr, stop + 1);
                    return true;
                }
            }
        }
        if (f.drained) {
            if (f.pos >= f.fill || f.read_failed)
                return false;
            give(f, line, f.fill, line_end::none, f.fill);
            return true;
        }
        if (!read_more(f) && !f.drained) {
            give_long_line(f, line);
            return true;
        }
    }
}

}  // namespace

// From a place with 64 bytes after it, while the marks hold, no long line
// is being passed and no failure is pending.
void update_fast_end(file_state& f) {
    f.fast_end = f.marked && !f.long_line && f.mode == file_mode::reading && result_code == 0
                     ? f.fill - 64
                     : -1;
}

// Performance-critical (bench/micro's read_line_loop, and every row of
// bench/run): every tool reads each line through it.  The usual line is
// taken from its marks in about 25 instructions; in a build with the
// kernels off each byte is looked at.
bool next_line(line_file& file, line_text& line) {
    file_state& f = state_of(file);
    int pos = f.pos;
    // The usual line, from the marks of the 64 bytes from its start: the
    // rest of their word and the start of the next, shifted as one double
    // word (a single instruction on most processors).
    if (fast_kernels && pos <= f.fast_end) {
        __extension__ using double_word = unsigned __int128;
        const uint64_t* m = f.marks + (pos >> 6);
        double_word both = static_cast<double_word>(m[1]) << 64 | m[0];
        auto marks = static_cast<uint64_t>(both >> (pos & 63));
        int length = __builtin_ctzll(marks | uint64_t{1} << 63);
        const byte* start = f.area + pos;
        uint16_t ending;
        std::memcpy(&ending, start + length, 2);
        if ((length <= usual_line_limit) & (ending == (cr | lf << 8))) {
            line.text = text_view(start, length, line_reach);
            line.end = line_end::crlf;
            line.whole = true;
            f.pos = pos + length + 2;
            return true;
        }
    }
    line_text other;
    bool got = next_line_plainly(f, other);
    line = other;
    return got;
}

bool at_eof(line_file& file) {
    file_state& f = state_of(file);
    if (!reading_allowed(f))
        return false;
    if (f.long_line)
        pass_rest(f, nullptr);
    while (f.pos >= f.fill && read_more(f)) {
    }
    return f.pos >= f.fill || f.area[f.pos] == ctrl_z;
}

void read_line(line_file& f, text_target s) {
    line_text line;
    if (next_line(f, line))
        text_assign(s, line.text);
    else
        s.at[0] = 0;
}

line_end copy_lines(line_file& out, line_file& in, const line_text& lines) {
    file_state& o = state_of(out);
    file_state& f = state_of(in);
    if (lines.whole) {
        add_to_run(o, f, lines.text.chars, lines.text.length + line_end_length(lines.end));
        return lines.end;
    }
    put_bytes(o, lines.text.chars, lines.text.length);
    if (!f.long_line)
        return line_end::none;
    return pass_rest(f, &o);
}

namespace {

// The rest of a long line searched, piece by piece: a match may reach from
// one piece into the next, so the last characters of the pieces before
// (one fewer than the needle has) are searched with the start of each.
bool rest_holds(file_state& f, text_view needle, text_view first_part) {
    byte window[2 * 255];
    int keep = needle.length - 1;
    int tail = first_part.length < keep ? first_part.length : keep;
    std::memcpy(window, first_part.chars + first_part.length - tail, static_cast<size_t>(tail));
    for (;;) {
        if (f.long_cr) {
            // Whatever follows the CR is no longer part of the line.
            pass_rest(f, nullptr);
            return false;
        }
        int stop = first_stop(f, f.pos);
        text_view piece(f.area + f.pos, stop - f.pos);
        int head = piece.length < keep ? piece.length : keep;
        std::memcpy(window + tail, piece.chars, static_cast<size_t>(head));
        if (find_text(needle, text_view(window, tail + head), true) >= 0 ||
            find_text(needle, piece, true) >= 0) {
            f.long_line = true;  // the rest is passed over by the next read
            f.fast_end = -1;
            return true;
        }
        int total = tail + piece.length;
        int new_tail = total < keep ? total : keep;
        if (piece.length >= new_tail) {
            std::memcpy(window, piece.chars + piece.length - new_tail, static_cast<size_t>(new_tail));
        } else {
            std::memmove(window, window + tail - (new_tail - piece.length),
                         static_cast<size_t>(new_tail - piece.length));
            std::memcpy(window + new_tail - piece.length, piece.chars,
                        static_cast<size_t>(piece.length));
        }
        tail = new_tail;
        if (stop < f.fill) {
            byte c = f.area[stop];
            f.pos = stop + (c == ctrl_z ? 0 : 1);
            if (c == cr)
                f.long_cr = true;
            else
                return false;
            continue;
        }
        f.pos = f.fill;
        if (!read_more(f))
            return false;
    }
}

}  // namespace

bool line_holds_any_case(line_file& in, line_text& line, text_view needle) {
    if (needle.length == 0)
        return true;
    if (find_text(needle, line.text, true) >= 0)
        return true;
    file_state& f = state_of(in);
    if (line.whole || !f.long_line)
        return false;
    // The line is read again from its start for whatever is done with it
    // next: the file was opened by name, so it can be.
    uint64_t start = f.consumed - static_cast<uint64_t>(f.fill - f.pos) -
                     static_cast<uint64_t>(line.text.length);
    if (rest_holds(f, needle, line.text))
        return true;
    if (f.run_output != nullptr)
        end_line_run(*f.run_output);
    if (lseek(f.fd, static_cast<off_t>(start), SEEK_SET) < 0) {
        fail_with(errno, io_action::read, f.name);
        return false;
    }
    f.pos = f.fill = carry_size;
    f.consumed = start;
    f.drained = f.marked = f.long_line = f.long_cr = false;
    f.fast_end = -1;
    // The line is longer than a chunk: it comes back as it came.
    while (read_more(f)) {
    }
    if (result_code != 0)
        return false;
    give_long_line(f, line);
    return false;
}

text_view lines_ahead(line_file& file) {
    file_state& f = state_of(file);
    if (result_code != 0 || f.mode != file_mode::reading || f.long_line)
        return text_view(f.area + f.pos, 0);
    return text_view(f.area + f.pos, f.fill - f.pos);
}

namespace {

// The place of the last line end before end and at from or after it; -1
// when there is none.
int last_stop_before(const file_state& f, int from, int end) {
    int i = end - 1;
    if (!f.marked) {
        while (i >= from && !is_line_stop(f.area[i]))
            --i;
        return i >= from ? i : -1;
    }
    while (i >= from) {
        int w = i >> 6;
        uint64_t bits = f.marks[w] & (~uint64_t{0} >> (63 - (i & 63)));
        if (bits != 0) {
            int stop = w * 64 + 63 - __builtin_clzll(bits);
            return stop >= from ? stop : -1;
        }
        i = w * 64 - 1;
    }
    return -1;
}

}  // namespace

bool next_lines_before(line_file& file, const byte* until, line_text& lines) {
    file_state& f = state_of(file);
    if (result_code != 0 || f.mode != file_mode::reading || f.long_line)
        return false;
    int end = static_cast<int>(until - f.area);
    end = end < f.fill ? end : f.fill;
    // A Ctrl-Z ends the file: nothing from it on is given.
    if (f.ctrl_z_seen || !f.marked) {
        const void* eof = std::memchr(f.area + f.pos, ctrl_z, static_cast<size_t>(end - f.pos));
        if (eof != nullptr)
            end = static_cast<int>(static_cast<const byte*>(eof) - f.area);
    }
    int stop = last_stop_before(f, f.pos, end);
    // A CR whose LF stands at until, or that is last in view and may yet be
    // followed by its LF, does not end its line before until.
    if (stop >= f.pos && f.area[stop] == cr &&
        (stop + 1 < f.fill ? f.area[stop + 1] == lf : !f.drained))
        stop = last_stop_before(f, f.pos, stop);
    if (stop < f.pos)
        return false;
    bool pair = f.area[stop] == lf && stop > f.pos && f.area[stop - 1] == cr;
    line_end last = pair ? line_end::crlf : f.area[stop] == lf ? line_end::lf : line_end::cr;
    give(f, lines, stop + 1 - line_end_length(last), last, stop + 1);
    return true;
}

// ---------------------------------------------------------------------------
// A file's bytes as they stand: its byte-order mark, a NUL byte, a text that
// parts its lines otherwise

namespace {

// The file ends after the last line end before the first NUL byte from
// area[from] on, unless a Ctrl-Z ends it before.
void end_before_nul(file_state& f, int from) {
    from = from > f.pos ? from : f.pos;
    const void* hit = std::memchr(f.area + from, 0, static_cast<size_t>(f.fill - from));
    if (hit == nullptr)
        return;
    int at = static_cast<int>(static_cast<const byte*>(hit) - f.area);
    if (std::memchr(f.area + f.pos, ctrl_z, static_cast<size_t>(at - f.pos)) != nullptr)
        return;
    int stop = last_stop_before(f, f.pos, at);
    f.fill = stop < 0 ? f.pos : stop + 1;
    f.drained = true;
    f.nul_seen = true;
    update_fast_end(f);
}

}  // namespace

text_view bytes_ahead(line_file& file, int count) {
    file_state& f = state_of(file);
    if (!reading_allowed(f) || f.long_line)
        return text_view(f.area + f.pos, 0);
    while (f.fill - f.pos < count && read_more(f)) {
    }
    return text_view(f.area + f.pos, f.fill - f.pos);
}

bool pass_byte_order_mark(line_file& file) {
    constexpr int n = sizeof utf8_byte_order_mark;
    text_view ahead = bytes_ahead(file, n);
    if (ahead.length < n || std::memcmp(ahead.chars, utf8_byte_order_mark, n) != 0)
        return false;
    state_of(file).pos += n;
    return true;
}

void stop_at_nul(line_file& file) {
    file_state& f = state_of(file);
    f.nul_stops = true;
    if (f.mode == file_mode::reading && !f.long_line)
        end_before_nul(f, f.pos);
}

bool nul_read(const line_file& file) { return state_of(file).nul_seen; }

bool next_bytes(line_file& file, text_view& bytes) {
    file_state& f = state_of(file);
    if (!reading_allowed(f) || f.long_line)
        return false;
    if (f.pos >= f.fill && !read_more(f))
        return false;
    bytes = text_view(f.area + f.pos, f.fill - f.pos);
    f.pos = f.fill;
    return true;
}

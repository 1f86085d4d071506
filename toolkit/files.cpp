// Line files: named text files read and written a line at a time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

uint16_t result_code = 0;
line_file console_in;
line_file console_out;

#if defined(TOOLKIT_WIDE_WAYS)
namespace {

// Asked once; a plain flag, as a guarded local static would bring in the
// whole C++ run-time library for this one question.
int wide_available = -1;

}  // namespace

bool wide_instructions() {
    if (wide_available < 0)
        wide_available = __builtin_cpu_supports("avx2") ? 1 : 0;
    return wide_available == 1;
}
#else
bool wide_instructions() { return false; }
#endif

namespace {

constexpr byte cr = 13;
constexpr byte lf = 10;
constexpr byte ctrl_z = 26;

// Files open for writing, so that a stop can leave their complete blocks.
constexpr int max_writers = 16;
line_file* writers[max_writers];

void add_writer(line_file& f) {
    for (auto& w : writers)
        if (w == nullptr) {
            w = &f;
            return;
        }
}

void drop_writer(line_file& f) {
    for (auto& w : writers)
        if (w == &f)
            w = nullptr;
}

void fail(int error, io_action action, text_view name) {
    result_code = code_for_errno(error, action, name);
}

// The name as the system takes it.  A name holding a NUL byte cannot name any
// file: it must not be read as the shorter name before the NUL.
bool system_name(text_view name, char (&out)[256]) {
    if (std::memchr(name.chars, 0, static_cast<size_t>(name.length)) != nullptr)
        return false;
    std::memcpy(out, name.chars, static_cast<size_t>(name.length));
    out[name.length] = '\0';
    return true;
}

void flush_console_out();
void mark_line_stops(line_file& f);

// An open can wait (a FIFO without its other end); the break key ends it.
int open_waiting(const char* path, int flags) {
    for (;;) {
        int fd = open(path, flags, 0666);
        if (fd >= 0 || errno != EINTR)
            return fd;
        if (break_pending())
            break_stop();
    }
}

// Refills the read buffer; false when nothing more comes.
bool refill(line_file& f) {
    if (f.drained)
        return false;
    // A read may wait (a pipe, a terminal): what the screen owes is drawn
    // first, and a prompt shows before its answer is read.
    screen_finish();
    if (&f == &console_in)
        flush_console_out();
    for (;;) {
        ssize_t n = read(f.fd, f.buffer, file_buffer_size);
        if (break_pending())
            break_stop();
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno, io_action::read, f.name);
        if (n <= 0) {
            f.drained = true;
            f.pos = f.fill = 0;
            return false;
        }
        f.pos = 0;
        f.fill = static_cast<int>(n);
        f.consumed += static_cast<uint64_t>(n);
        mark_line_stops(f);
        return true;
    }
}

bool have_input(line_file& f) { return f.pos < f.fill || refill(f); }

// An LF right after a CR belongs to the line end that the CR began.
void pass_lf_after_cr(line_file& f) {
    f.cr_seen = false;
    if (have_input(f) && f.buffer[f.pos] == lf)
        ++f.pos;
}

inline void finish_line_end(line_file& f) {
    if (f.cr_seen)
        pass_lf_after_cr(f);
}

bool is_line_stop(byte c) { return c == cr || c == lf || c == ctrl_z; }

#if defined(TOOLKIT_WIDE_WAYS)
// The same marks 32 bytes at a time, on a processor that has the wider
// instructions (nearly every one today).  When the line ends are watched,
// each 64 bytes whose LFs are not exactly the places after their CRs (the
// last CR of the 64 before included), or that hold a Ctrl-Z, are odd.
__attribute__((target("avx2"))) inline uint64_t hit_bits(__m256i hits) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hits)));
}

template <bool watched>
__attribute__((target("avx2"))) void mark_line_stops_wide(line_file& f) {
    int words = (f.fill + 63) / 64;
    const __m256i cr_bytes = _mm256_set1_epi8(static_cast<char>(cr));
    const __m256i lf_bytes = _mm256_set1_epi8(static_cast<char>(lf));
    const __m256i eof_bytes = _mm256_set1_epi8(static_cast<char>(ctrl_z));
    uint64_t carried_cr = 0, odd = 0;
    for (int w = 0; w < words; ++w) {
        const byte* p = f.buffer + w * 64;
        uint64_t bits = 0, crs = 0, lfs = 0, eofs = 0;
        for (int k = 0; k < 2; ++k) {
            __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            __m256i cr_hits = _mm256_cmpeq_epi8(chunk, cr_bytes);
            __m256i lf_hits = _mm256_cmpeq_epi8(chunk, lf_bytes);
            __m256i eof_hits = _mm256_cmpeq_epi8(chunk, eof_bytes);
            if constexpr (watched) {
                crs |= hit_bits(cr_hits) << (32 * k);
                lfs |= hit_bits(lf_hits) << (32 * k);
                eofs |= hit_bits(eof_hits) << (32 * k);
            } else {
                __m256i hits = _mm256_or_si256(_mm256_or_si256(cr_hits, lf_hits), eof_hits);
                bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hits)))
                        << (32 * k);
            }
        }
        if constexpr (watched) {
            bits = crs | lfs | eofs;
            uint64_t odd_word = (lfs ^ (crs << 1 | carried_cr)) | eofs;
            carried_cr = crs >> 63;
            odd |= static_cast<uint64_t>(odd_word != 0) << (w & 63);
            if ((w & 63) == 63 || w == words - 1) {
                f.odd_line_ends[w >> 6] = odd;
                odd = 0;
            }
        }
        f.line_stops[w] = bits;
    }
}

#endif

// Marks in f.line_stops every CR, LF and Ctrl-Z of the bytes just read, so
// that finding a line's end costs a few instructions instead of a scan.
void mark_line_stops(line_file& f) {
#if defined(TOOLKIT_WIDE_WAYS)
    if (wide_instructions()) {
        if (f.line_ends_watched)
            mark_line_stops_wide<true>(f);
        else
            mark_line_stops_wide<false>(f);
        return;
    }
#endif
    // Without the wider instructions the line ends are not looked at: every
    // 64 bytes count as odd.
    if (f.line_ends_watched)
        std::memset(f.odd_line_ends, 0xFF, sizeof f.odd_line_ends);
    int words = (f.fill + 63) / 64;
    for (int w = 0; w < words; ++w) {
        const byte* p = f.buffer + w * 64;
        uint64_t bits = 0;
#if defined(__SSE2__)
        const __m128i cr_bytes = _mm_set1_epi8(static_cast<char>(cr));
        const __m128i lf_bytes = _mm_set1_epi8(static_cast<char>(lf));
        const __m128i eof_bytes = _mm_set1_epi8(static_cast<char>(ctrl_z));
        for (int k = 0; k < 4; ++k) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr_bytes), _mm_cmpeq_epi8(chunk, lf_bytes)),
                _mm_cmpeq_epi8(chunk, eof_bytes));
            bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
                    << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i)
            bits |= static_cast<uint64_t>(is_line_stop(p[i])) << i;
#endif
        f.line_stops[w] = bits;
    }
}

// Distance from the read position to the first CR, LF or Ctrl-Z, or limit
// when there is none among the next limit bytes.
int line_stop_distance(const line_file& f, int limit) {
    int end = f.pos + limit;
    int w = f.pos >> 6;
    uint64_t bits = f.line_stops[w] & (~uint64_t{0} << (f.pos & 63));
    for (;;) {
        if (bits != 0) {
            int at = w * 64 + __builtin_ctzll(bits);
            return (at < end ? at : end) - f.pos;
        }
        if (++w * 64 >= end)
            return limit;
        bits = f.line_stops[w];
    }
}

// Passes the line end at the read position; a Ctrl-Z is never passed.  The
// LF after a CR is passed at once when it stands in the buffer, so that the
// next line can be taken without a look back.
void pass_line_end(line_file& f) {
    byte c = f.buffer[f.pos];
    if (c == ctrl_z)
        return;
    ++f.pos;
    f.cr_seen = (c == cr);
    if (f.cr_seen && f.pos < f.fill && f.buffer[f.pos] == lf) {
        ++f.pos;
        f.cr_seen = false;
    }
}

bool reading_allowed(line_file& f) {
    if (result_code != 0)
        return false;
    if (f.mode != file_mode::reading) {
        result_code = 104;
        return false;
    }
    return true;
}

// Takes characters of the current line into s.  With cut, the rest of a
// longer line is passed over; without, reading stops after capacity
// characters.  True when the line ended.
bool read_chars(line_file& f, text_target s, bool cut) {
    s.at[0] = 0;
    if (!reading_allowed(f))
        return true;
    finish_line_end(f);
    if (f.pos < f.fill) {
        // The usual case: the whole line stands in the buffer.
        const byte* start = f.buffer + f.pos;
        int avail = f.fill - f.pos;
        int n = line_stop_distance(f, avail);
        if (n < avail && (cut || n <= s.capacity)) {
            int keep = n < s.capacity ? n : s.capacity;
            std::memcpy(s.at + 1, start, static_cast<size_t>(keep));
            s.at[0] = static_cast<byte>(keep);
            f.pos += n;
            pass_line_end(f);
            return true;
        }
    }
    int taken = 0;
    while (have_input(f)) {
        const byte* start = f.buffer + f.pos;
        int avail = f.fill - f.pos;
        int room = s.capacity - taken;
        if (!cut && room == 0) {
            bool line_ends = is_line_stop(*start);
            if (line_ends)
                pass_line_end(f);
            s.at[0] = static_cast<byte>(taken);
            return line_ends;
        }
        int n = line_stop_distance(f, cut ? avail : (avail < room ? avail : room));
        int keep = n < room ? n : room;
        std::memcpy(s.at + 1 + taken, start, static_cast<size_t>(keep));
        taken += keep;
        f.pos += n;
        if (f.pos < f.fill && is_line_stop(f.buffer[f.pos])) {
            pass_line_end(f);
            break;
        }
    }
    s.at[0] = static_cast<byte>(taken);
    return true;
}

// The first count bytes of the buffer have reached the file.
void drop_passed(line_file& f, int count) {
    f.passed += static_cast<uint64_t>(count);
    std::memmove(f.buffer, f.buffer + count, static_cast<size_t>(f.pending - count));
    f.pending -= count;
}

// Passes bytes on to the system.  On a failure the file keeps only the
// complete blocks of what reached it, and the rest of the buffer is dropped.
void pass_on(line_file& f, int count) {
    int done = 0;
    while (done < count) {
        ssize_t w = write(f.fd, f.buffer + done, static_cast<size_t>(count - done));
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
            if (w < 0 && errno != ENOSPC && errno != EFBIG && errno != EDQUOT)
                fail(errno, io_action::write, f.name);
            else
                result_code = 101;
            uint64_t reached = f.passed + static_cast<uint64_t>(done);
            if (reached % file_block_size != 0 && !f.device) {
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
    drop_passed(f, count);
}

void flush_console_out() {
    if (console_out.mode == file_mode::writing && console_out.pending > 0)
        pass_on(console_out, console_out.pending);
}

bool writing_allowed(line_file& f) {
    if (result_code != 0)
        return false;
    if (f.mode != file_mode::writing) {
        result_code = 105;
        return false;
    }
    return true;
}

void put(line_file& f, const byte* p, int n) {
    while (n > 0 && result_code == 0) {
        int room = file_buffer_size - f.pending;
        if (room == 0) {
            pass_on(f, f.pending);
            continue;
        }
        int k = n < room ? n : room;
        std::memcpy(f.buffer + f.pending, p, static_cast<size_t>(k));
        f.pending += k;
        p += k;
        n -= k;
    }
}

// A terminal shows every write operation at once.
void end_write(line_file& f) {
    if (f.device && f.pending > 0 && result_code == 0)
        pass_on(f, f.pending);
}

void reset(line_file& f, text_view name) {
    text_assign(f.name, name);
    f.pos = f.fill = f.pending = 0;
    f.passed = f.consumed = 0;
    f.cr_seen = f.drained = false;
    f.device = f.standard = false;
    f.line_ends_watched = false;
    f.fd = -1;
}

}  // namespace

void file_open_consoles() {
    reset(console_in, "");
    console_in.fd = STDIN_FILENO;
    console_in.standard = true;
    console_in.mode = file_mode::reading;
    reset(console_out, "");
    console_out.fd = STDOUT_FILENO;
    console_out.standard = true;
    console_out.device = isatty(STDOUT_FILENO) == 1;
    console_out.mode = file_mode::writing;
}

void file_keep_complete_blocks() {
    for (auto* w : writers)
        if (w != nullptr && w->mode == file_mode::writing) {
            int blocks = w->pending / file_block_size * file_block_size;
            if (blocks > 0)
                pass_on(*w, blocks);
        }
}

void open_read(line_file& f, text_view name) {
    if (f.mode != file_mode::closed)
        close_file(f);
    reset(f, name);
    if (f.name.at[0] == 0) {
        f.fd = STDIN_FILENO;
        f.standard = true;
        f.mode = file_mode::reading;
        return;
    }
    char path[256];
    if (!system_name(f.name, path)) {
        result_code = 2;
        return;
    }
    int fd = open_waiting(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fail(errno, io_action::open, f.name);
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        result_code = 5;
        return;
    }
    f.fd = fd;
    f.mode = file_mode::reading;
}

void open_write(line_file& f, text_view name) {
    if (f.mode != file_mode::closed)
        close_file(f);
    reset(f, name);
    if (f.name.at[0] == 0) {
        f.fd = STDOUT_FILENO;
        f.standard = true;
    } else {
        char path[256];
        if (!system_name(f.name, path)) {
            result_code = 3;
            return;
        }
        int fd = open_waiting(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            fail(errno, io_action::create, f.name);
            return;
        }
        f.fd = fd;
    }
    f.device = isatty(f.fd) == 1;
    f.mode = file_mode::writing;
    add_writer(f);
}

void close_file(line_file& f) {
    if (f.mode == file_mode::closed) {
        result_code = 103;
        return;
    }
    if (f.mode == file_mode::writing) {
        if (f.pending > 0)
            pass_on(f, f.pending);
        drop_writer(f);
    }
    if (!f.standard && close(f.fd) != 0 && f.mode == file_mode::writing)
        fail(errno, io_action::write, f.name);
    f.mode = file_mode::closed;
    f.fd = -1;
}

bool at_eof(line_file& f) {
    // The usual case: a character stands in the buffer after a whole line end.
    if (result_code == 0 && f.mode == file_mode::reading && !f.cr_seen && f.pos < f.fill)
        return f.buffer[f.pos] == ctrl_z;
    if (!reading_allowed(f))
        return false;
    finish_line_end(f);
    if (!have_input(f))
        return true;
    return f.buffer[f.pos] == ctrl_z;
}

void read_line(line_file& f, text_target s) {
    // The usual line: it stands whole in the buffer with its line end, is
    // shorter than 63 characters and ends in CR LF, a lone CR or a lone LF.
    // It is copied in one fixed size; the bytes past its length are of no
    // account in s.
    if (result_code == 0 && f.mode == file_mode::reading && !f.cr_seen && s.capacity >= 64 &&
        f.pos + 64 <= f.fill) {
        int n = line_stop_distance(f, 64);
        const byte* start = f.buffer + f.pos;
        if (n < 63 && start[n] != ctrl_z) {
            std::memcpy(s.at + 1, start, 64);
            s.at[0] = static_cast<byte>(n);
            f.pos += n + (start[n] == cr && start[n + 1] == lf ? 2 : 1);
            return;
        }
    }
    read_chars(f, s, true);
}

bool read_line_part(line_file& f, text_target s) { return read_chars(f, s, false); }

namespace {

// A CR at the end of the buffer: the LF that may follow is not read yet.
bool lf_unseen(const line_file& f) { return f.cr_seen && f.pos >= f.fill; }

}  // namespace

bool read_line_view(line_file& f, text_view& line, bool& crlf) {
    if (!reading_allowed(f) || lf_unseen(f))
        return false;
    finish_line_end(f);
    int avail = f.fill - f.pos;
    if (avail <= 0 || f.buffer[f.pos] == ctrl_z)
        return false;
    int limit = avail < 256 ? avail : 256;
    int n = line_stop_distance(f, limit);
    // The line end, and after a CR the byte that may be its LF, stand in the buffer.
    if (n == limit || n + 1 == avail)
        return false;
    line = text_view(f.buffer + f.pos, n);
    f.pos += n;
    crlf = f.buffer[f.pos] == cr && f.buffer[f.pos + 1] == lf;
    if (crlf)
        f.pos += 2;
    else
        pass_line_end(f);
    return true;
}

void end_line_run(line_file& output, line_run& run) {
    if (run.length > 0)
        write_text(output, text_view(run.start, run.length));
    run.length = 0;
}

void copy_viewed_line(line_file& output, line_run& run, text_view line, bool crlf) {
    add_to_line_run(output, run, text_view(line.chars, line.length + (crlf ? 2 : 0)));
    if (!crlf) {
        end_line_run(output, run);
        write_line(output);
    }
}

text_view read_ahead(line_file& f) {
    if (!reading_allowed(f) || lf_unseen(f))
        return text_view(f.buffer, 0);
    finish_line_end(f);
    return text_view(f.buffer + f.pos, f.fill - f.pos);
}

void watch_line_ends(line_file& f) {
    f.line_ends_watched = true;
    // What the buffer already holds was not looked at.
    std::memset(f.odd_line_ends, 0xFF, sizeof f.odd_line_ends);
}

namespace {

// The first of the 64-byte pieces of f's buffer from the one at from on
// whose line ends are odd, as a place: where it begins (the end of the
// buffer's bytes when there is none).
int first_odd_line_end(const line_file& f, int from) {
    int piece = from >> 6;
    int last_piece = (f.fill - 1) >> 6;
    uint64_t odd = f.odd_line_ends[piece >> 6] & (~uint64_t{0} << (piece & 63));
    for (int w = piece >> 6;;) {
        if (odd != 0) {
            int at = (w * 64 + __builtin_ctzll(odd)) * 64;
            return at < f.fill ? at : f.fill;
        }
        if (++w > last_piece >> 6)
            return f.fill;
        odd = f.odd_line_ends[w];
    }
}

// The place of the last line end mark before end and at from or after it;
// -1 when there is none.
int last_line_stop_before(const line_file& f, int from, int end) {
    int w = (end - 1) >> 6;
    uint64_t bits = f.line_stops[w] & ~(~uint64_t{0} << ((end - 1) & 63) << 1);
    for (;;) {
        if (bits != 0) {
            int at = w * 64 + 63 - __builtin_clzll(bits);
            return at >= from ? at : -1;
        }
        if (--w < from >> 6)
            return -1;
        bits = f.line_stops[w];
    }
}

}  // namespace

text_view read_crlf_lines_before(line_file& f, const byte* limit) {
    text_view none(f.buffer + f.pos, 0);
    if (result_code != 0 || f.mode != file_mode::reading || !f.line_ends_watched || f.cr_seen ||
        limit <= f.buffer + f.pos)
        return none;
    int end = static_cast<int>(limit - f.buffer);
    end = end < f.fill ? end : f.fill;
    int odd = first_odd_line_end(f, f.pos);
    end = end < odd ? end : odd;
    if (end <= f.pos)
        return none;
    // Up to end every line end is CR LF: the last mark is the LF of one,
    // or the CR of one whose LF lies at end or after it.
    int stop = last_line_stop_before(f, f.pos, end);
    if (stop >= 0 && f.buffer[stop] == cr)
        stop = stop - 1 >= f.pos ? last_line_stop_before(f, f.pos, stop) : -1;
    if (stop < 0)
        return none;
    text_view lines(f.buffer + f.pos, stop + 1 - f.pos);
    f.pos = stop + 1;
    return lines;
}

uint64_t read_offset(line_file& f) {
    if (f.mode == file_mode::reading)
        finish_line_end(f);
    return f.consumed - static_cast<uint64_t>(f.fill - f.pos);
}

void seek_read(line_file& f, uint64_t offset) {
    if (!reading_allowed(f))
        return;
    if (lseek(f.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        fail(errno, io_action::read, f.name);
        return;
    }
    f.pos = f.fill = 0;
    f.consumed = offset;
    f.cr_seen = f.drained = false;
}

namespace {

// Kept out of write_text, so that its usual case saves no registers.
__attribute__((noinline)) void write_text_in_pieces(line_file& f, text_view text) {
    if (!writing_allowed(f))
        return;
    put(f, text.chars, text.length);
    end_write(f);
}

}  // namespace

void write_text(line_file& f, text_view text) {
    // The usual case: a text that fits into the buffer of a file.
    if (result_code == 0 && f.mode == file_mode::writing && !f.device && text.length > 0 &&
        text.length <= file_buffer_size - f.pending) {
        std::memcpy(f.buffer + f.pending, text.chars, static_cast<size_t>(text.length));
        f.pending += text.length;
        return;
    }
    write_text_in_pieces(f, text);
}

// A text put straight into the buffer may begin at its very end and reach
// into the room after it: the buffer is passed on in whole chunks all the
// same, the same as the bytes of write_text.
int write_places(line_file& f) {
    if (result_code != 0 || f.mode != file_mode::writing || f.device)
        return 0;
    return (file_buffer_size - f.pending) / 64 + 1;
}

void write_placed(line_file& f, int count) {
    f.pending += count;
    if (f.pending >= file_buffer_size)
        pass_on(f, file_buffer_size);
}

void write_char(line_file& f, byte c) {
    if (!writing_allowed(f))
        return;
    put(f, &c, 1);
    end_write(f);
}

void write_line(line_file& f) {
    static const byte line_end[2] = {cr, lf};
    if (!writing_allowed(f))
        return;
    put(f, line_end, 2);
    end_write(f);
}

void erase_file(line_file& f) {
    char path[256];
    if (!system_name(f.name, path)) {
        result_code = 2;
        return;
    }
    if (unlink(path) != 0)
        fail(errno, io_action::erase, f.name);
}

void rename_file(line_file& f, text_view new_name) {
    bstring<255> target;
    text_assign(target, new_name);
    char from[256], to[256];
    if (!system_name(f.name, from)) {
        result_code = 2;
        return;
    }
    if (!system_name(target, to)) {
        result_code = 3;
        return;
    }
    constexpr unsigned no_replace = 1;  // RENAME_NOREPLACE
    long r = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, no_replace);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link fails
        // just as well when the new name is taken.
        r = link(from, to);
        if (r == 0 && unlink(from) != 0) {
            int error = errno;
            unlink(to);
            errno = error;
            r = -1;
        }
    }
    if (r != 0) {
        fail(errno, io_action::rename, f.name);
        return;
    }
    f.name = target;
}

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
    return a[i] == '\0';
}

bool exists(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0;
}

// Directory entries as the kernel lists them, read into a fixed buffer.
struct dirent_record {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

}  // namespace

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
        if (n <= 0)
            break;
        for (long at = 0; at < n && !hit;) {
            const auto* entry = reinterpret_cast<const dirent_record*>(listing + at);
            if (equal_letter_case_aside(entry->name, name)) {
                text_assign(found,
                            text_view(reinterpret_cast<const byte*>(entry->name), name.length));
                hit = true;
            }
            at += entry->length;
        }
        if (hit)
            break;
    }
    close(dir);
    return hit;
}

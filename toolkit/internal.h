// Shared between the toolkit's own source files and its tests; not for the
// tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "toolkit.h"

// ---------------------------------------------------------------------------
// Operations that no tool calls

/// text_pos with the letters compared letter case aside.
int16_t text_pos_any_case(text_view needle, text_view s);
/// value range-checked to 0 .. 65535 for storing into a 16-bit unsigned variable.
uint16_t to_word(int32_t value, place where);
/// 32-bit signed division truncating toward zero; 200 on a zero divisor.
int32_t div32(int32_t a, int32_t b, place where);
/// Remainder of div32, with the sign of the dividend; 200 on a zero divisor.
int32_t mod32(int32_t a, int32_t b, place where);
/// 16-bit unsigned division; 200 on a zero divisor.
uint16_t div16(uint16_t a, uint16_t b, place where);
/// Wrapping 32-bit addition.
int32_t add32(int32_t a, int32_t b);
/// Wrapping 32-bit subtraction.
int32_t sub32(int32_t a, int32_t b);
/// Wrapping 32-bit multiplication.
int32_t mul32(int32_t a, int32_t b);
/// Whether f is closed, open for reading or open for writing.
file_mode mode_of(const line_file& f);

// ---------------------------------------------------------------------------
// The result code

/// The result code of a failing operation until io_result or a check takes
/// it; set and taken only through set_result and io_result.
extern uint16_t result_code;
/// The system error number behind the result code, 0 for the toolkit's own codes.
extern int result_errno;
/// The file whose operation failed last with a system error: what a stop of
/// a tool with Unix conventions names.
extern bstring<255> result_name;
/// The tool with Unix conventions this run is (start_unix_run), or nullptr
/// for the six console tools.
extern const char* unix_tool;
/// Sets the pending result code (and its error number, 0 for none).  While
/// a code is pending the files' fast ways are off, so that they need not
/// look at it.
void set_result(uint16_t code, int error);

/// The name as the system takes it; false for a name longer than 255
/// characters or one that holds a NUL byte.
bool system_name(text_view name, char (&out)[256]);

/// What a system failure was doing when it happened, for the code it maps to.
enum class io_action { open, create, read, write, erase, rename };

/// The result code for a system error number; see errors.cpp for the table.
uint16_t code_for_errno(int error, io_action action, text_view name);
/// Sets the result code (and its error number) for a failed system call.
void fail_with(int error, io_action action, text_view name);

// ---------------------------------------------------------------------------
// The state of a line file

inline constexpr int chunk_size = file_buffer_size;
/// Room in front of a chunk for the line that began in the chunk before,
/// so that a line is seen whole wherever the chunks part it.
inline constexpr int carry_size = chunk_size;
static_assert(line_view_limit <= carry_size, "a line of line_view_limit characters is seen whole");
/// Room after a chunk: a line's characters can be read line_reach bytes
/// from its start.
inline constexpr int chunk_slack = line_reach;
/// A mark for every byte of the carry area and the chunk that ends a line
/// (CR, LF, Ctrl-Z), 64 to a word; two more words, so that any 64 marks
/// can be read.
inline constexpr int mark_words = (carry_size + chunk_size) / 64 + 2;

struct file_state {
    file_mode mode = file_mode::closed;
    bool device = false;    // a terminal: output is passed on at once
    bool standard = false;  // on a standard stream, which closing leaves open
    bool drained = false;   // the system has nothing more to deliver
    bool read_failed = false;  // it ended with a failure
    bool marked = false;    // marks tells the line ends of the bytes not yet taken
    bool fast_write = false;  // writing a file, no run pending: texts go straight in
    bool long_line = false; // the rest of a line that was not whole is to be passed over
    bool long_cr = false;   // that line's rest began after a CR: an LF may follow
    bool ctrl_z_seen = false;  // a chunk read may hold a Ctrl-Z
    bool nul_stops = false;    // the file ends before the line of a NUL byte (stop_at_nul)
    bool nul_seen = false;     // and it did
    int fd = -1;
    bstring<255> name;
    // Reading: the bytes not yet taken are area[pos .. fill); the chunk last
    // read begins at area[carry_size].
    int pos = carry_size;
    int fill = carry_size;
    int fast_end = -1;  // the last pos from which the usual line is taken by its marks
    uint64_t consumed = 0;               // file offset of area[fill]
    file_state* run_output = nullptr;    // whose run stands in this buffer
    // Writing: the bytes not yet passed on are area[carry_size .. + pending).
    int pending = 0;
    uint64_t passed = 0;                 // bytes passed on to the system
    // Tools with Unix conventions: of those, the bytes after the last line
    // end, and whether a failed write takes back all of them (whole_lines.cpp).
    uint64_t line_tail = 0;
    bool whole_output = false;
    // Lines of an input buffer copied as they stand, not yet put in.
    const byte* run_start = nullptr;
    const byte* run_end = nullptr;    // none while there is no run
    const byte* run_limit = nullptr;  // where the run would fill the buffer
    // On a page boundary: the system copies to and from it fastest there
    // (some processors copy several times slower when the source and the
    // target lie a few bytes apart within their pages).
    alignas(4096) byte area[carry_size + chunk_size + chunk_slack];
    uint64_t marks[mark_words];

    byte* chunk() { return area + carry_size; }
};

static_assert(sizeof(file_state) <= sizeof(line_file::state), "the line file's room is too small");

inline file_state& state_of(line_file& f) {
    return *std::launder(reinterpret_cast<file_state*>(f.state));
}
inline const file_state& state_of(const line_file& f) {
    return *std::launder(reinterpret_cast<const file_state*>(f.state));
}

/// The bytes of a line end: 2 for CR LF, 1 for LF or CR, 0 for none.
inline int line_end_length(line_end end) {
    constexpr int lengths[] = {2, 1, 1, 0};  // in the order of line_end
    return lengths[static_cast<int>(end)];
}

/// Writes the n bytes at p to the descriptor, again after an interrupted or
/// partial write, until all are written, a write fails (errno tells why;
/// ENOSPC when the system took nothing) or a break is pending.  Gives how
/// many were written.  The one loop that writes a buffer out.
size_t write_all(int fd, const byte* p, size_t n);

/// Opens console_in, console_out and console_err on the standard streams.
void file_open_consoles();
/// Passes on the complete 128-byte blocks of every file still open for
/// writing and drops the rest, as a stop leaves them.
void file_keep_complete_blocks();
/// Puts in what out's run of copied lines holds (before its input moves on).
void end_line_run(file_state& out);
/// Adds bytes of in's buffer (whole lines as they stand) to out's run.
void add_to_run(file_state& out, file_state& in, const byte* p, int n);
/// Puts bytes into out's buffer after what its run holds.
void put_bytes(file_state& out, const byte* p, int n);
/// Passes the first count bytes of f's buffer on to the system.
void pass_on(file_state& f, int count);
/// Passes on what console_out holds.
void flush_console_out();
/// For a tool with Unix conventions: the first count bytes of f's buffer
/// have reached the file (its line_tail follows them).
void note_passed(file_state& f, int count);
/// For a tool with Unix conventions: a write to f failed once done bytes of
/// its buffer had reached the file, which is cut back to the end of the
/// last whole line written (or, with whole_output, to where the run began).
void cut_back_failed(file_state& f, int done);
/// Cuts the last back bytes off the regular file f writes (nothing for any
/// other file): the bytes of this run that reached it past where it is to end.
void cut_back_by(file_state& f, uint64_t back);
/// Creates the named file, which must not exist yet, for writing, readable
/// by its owner only; it is removed at any end of the run until
/// forget_temporary is called.
void open_temporary(line_file& f, text_view name);
/// The temporary file has taken its place: it stays.
void forget_temporary();
/// Removes the temporary file, if there is one (at the end of a run).
void remove_temporary();
/// While held, a break (or SIGTERM, SIGHUP) waits to be acted on.
void hold_breaks(bool hold);
/// Whether texts go straight into f's buffer, after f's mode or run or the
/// result code changed.
void update_fast_write(file_state& f);
/// Where the usual line can be taken from its marks, after f's reading or
/// the result code changed.
void update_fast_end(file_state& f);

/// True when the user pressed the break key and the run is not ending yet.
bool break_pending();
/// Ends the run for the break key: exit status 255, no message.
[[noreturn]] void break_stop();

/// Draws the progress row that the screen still lacks; every end of the run
/// calls it before console_out is closed.
void screen_finish();

// ---------------------------------------------------------------------------
// Byte kernels, one file per processor tier; kernels.cpp picks the tier.

enum class kernel_tier : byte { portable, sse2, avx2 };

/// The tier this run uses.
kernel_tier current_tier();
/// Takes the tier from TOOLKIT_TIER (or the best the processor has); an
/// unknown or unavailable one ends the run with a message and status 1.
void choose_tier(const char* tool);
/// True when the processor can run the tier's instructions.
bool tier_available(kernel_tier tier);

/// A bit for each of the 16 bytes from p that is c (the first in bit 0).
unsigned byte_bits_16(const byte* p, byte c);
/// A bit for each of the 16 bytes from p that is a digit 0 to 9.
unsigned digit_bits_16(const byte* p);
/// A bit for each of the 16 bytes from p that is a letter, A to Z or a to z.
unsigned letter_bits_16(const byte* p);
/// The eight characters from p as one word, the first in the low byte.
inline uint64_t word_at(const byte* p) {
    uint64_t word;
    __builtin_memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}
/// The low n bytes of a word: none for n of 0 or less, all for 8 or more.
inline uint64_t low_bytes(int n) {
    return n <= 0 ? 0 : n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
}
/// The number that the eight digits of a word make, the first in the low
/// byte.  Only each byte's low four bits count, so that blanks or zero bytes
/// in front of a shorter number are leading zeros.
inline int64_t eight_digits_value(uint64_t word) {
    uint64_t v = word & 0x0F0F0F0F0F0F0F0F;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;  // pairs
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
    return static_cast<int64_t>(v);
}

// The versions of each tier; the 16-byte masks are those above (same_bits_16
// gives a bit for each of the 16 places from a and b that hold the same
// byte), the rest those of toolkit.h, told at the tier's versions below.
// The kernels of short texts and the set of names are made of each tier's
// masks once for all (short_texts.h, names.h).
namespace portable {
bool mark_line_stops(const byte* p, int n, uint64_t* marks);
int find_text(text_view needle, text_view s, bool any_case);
unsigned byte_bits_16(const byte* p, byte c);
unsigned digit_bits_16(const byte* p);
unsigned letter_bits_16(const byte* p);
unsigned same_bits_16(const byte* a, const byte* b);
bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second);
}  // namespace portable

#if defined(__x86_64__)
#define TOOLKIT_X86_TIERS 1
namespace sse2 {
bool mark_line_stops(const byte* p, int n, uint64_t* marks);
int find_text(text_view needle, text_view s, bool any_case);
unsigned byte_bits_16(const byte* p, byte c);
unsigned digit_bits_16(const byte* p);
unsigned letter_bits_16(const byte* p);
unsigned same_bits_16(const byte* a, const byte* b);
bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second);
}  // namespace sse2
// The 16-byte masks have no wider version: those of sse2 serve.
namespace avx2 {
bool mark_line_stops(const byte* p, int n, uint64_t* marks);
int find_text(text_view needle, text_view s, bool any_case);
}  // namespace avx2
#endif

/// The tier's versions, for the toolkit's own use.
/// Marks (a bit per byte, 64 to a word) every CR, LF and Ctrl-Z of the n
/// bytes at p into marks; the words past n's last are not touched.  The
/// bytes up to the next multiple of 64 are read too.  True when a Ctrl-Z may
/// be among them.
bool mark_line_stops(const byte* p, int n, uint64_t* marks);
/// Copies the 64 bytes at from to to.  One version serves every tier: the
/// compiler's own vectors of 16 bytes, four moves in and four out (the
/// block move it may pick for one copy of 64 bytes takes longer to start
/// than the copy takes).
void copy_64_bytes(byte* to, const byte* from);
/// Index of the first place from 0 where needle (1 or more bytes) stands in
/// s, letters a to z in either case when any_case; -1 if none.
int find_text(text_view needle, text_view s, bool any_case);

/// The plain rules the kernels are held to: the same search, place by
/// place, the padded fields read as parse_int reads them, and the rest of
/// the kernels of toolkit.h character by character.  digits_value and
/// fraction_in_64ths have one version for every tier.
int find_text_plainly(text_view needle, text_view s, bool any_case);
bool padded_numbers_plainly(const byte* a, const byte* b, int32_t& first, int32_t& second);
index_pair first_two_indexes_32_plainly(const byte* p, byte c);
int leading_chars_16_plainly(text_view s, byte c);
int leading_digits_16_plainly(text_view s);
uint64_t digits_value_plainly(text_view s);
bool letters_only_plainly(text_view s);
bool short_texts_equal_plainly(text_view a, text_view b);
int short_texts_order_plainly(text_view a, text_view b);
int fraction_in_64ths_plainly(text_view s);
bool find_first_field_16_plainly(text_view line, field_place& field, bool& quoted);
bool find_leading_fields_plainly(text_view line, int count, field_place* places, bool& quoted);
/// The names one by one, in the order they were added.
bool holds_name_plainly(const name_set& names, text_view name);
/// The fast versions of digits_value and fraction_in_64ths, for every tier.
uint64_t digits_value_at_once(text_view s);
int fraction_in_64ths_at_once(text_view s);

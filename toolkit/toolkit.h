// The common tool library: bounded strings, line files, number fields,
// run-time stops, screen control, in-place rewriting with a backup, the
// kernels that answer questions of a short text by looking at many of its
// characters at once, a set of names looked up at once, and what the tools
// with Unix conventions share (their start, messages, help and version, and
// what a failed write leaves of their output).
//
// Every tool is one main routine over fixed variables; nothing here
// allocates while a tool runs.  Failures of file operations are reported
// through the one result code (io_result, check), never by exceptions.  What
// no tool calls stands in internal.h, for the toolkit and its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

using byte = unsigned char;

/// A fixed pair of numbers naming where in a tool a stop is raised.
struct place {
    uint16_t segment;
    uint16_t offset;
};

/// True when the tools are built with their fast kernels (TOOLS_PLAIN off):
/// each kernel takes only the forms it knows, the plain rule the rest.
#if defined(TOOLS_PLAIN) && TOOLS_PLAIN
inline constexpr bool fast_kernels = false;
#else
inline constexpr bool fast_kernels = true;
#endif

// ---------------------------------------------------------------------------
// Bounded strings

/// Text of 0 to N characters; at[0] holds the length, at[1..length] the text.
template <int N>
struct bstring {
    static_assert(N >= 1 && N <= 255, "a bounded string holds 1 to 255 characters");
    byte at[N + 1];
    // Starts empty; the elements past the length hold no defined value.
    bstring() { at[0] = 0; }
};

using line255 = bstring<255>;

/// Read-only view of a text: a bounded string of any capacity, a C string or
/// characters of a line file.  Its bytes can be read reach bytes from chars,
/// past its length too: the whole capacity of a bounded string, line_reach
/// of a line that next_line gives, the room of a tool's own buffer.
struct text_view {
    const byte* chars;
    int length;
    int reach;  // at least length

    template <int N>
    text_view(const bstring<N>& s) : chars(s.at + 1), length(s.at[0]), reach(N) {}
    // Inline, so that the length of a literal is known when the tool is built.
    text_view(const char* s)
        : chars(reinterpret_cast<const byte*>(s)),
          length(__builtin_strlen(s) > 255 ? 255 : static_cast<int>(__builtin_strlen(s))),
          reach(length) {}
    text_view(const byte* p, int n) : chars(p), length(n), reach(n) {}
    text_view(const byte* p, int n, int room) : chars(p), length(n), reach(room) {}
};

/// The whole of a C string, past 255 characters too: a usage text, a message.
inline text_view whole_text(const char* s) {
    return text_view(reinterpret_cast<const byte*>(s), static_cast<int>(__builtin_strlen(s)));
}

/// Writable bounded string of any capacity.
struct text_target {
    byte* at;
    int capacity;

    template <int N>
    text_target(bstring<N>& s) : at(s.at), capacity(N) {}
};

/// The length of s.
template <int N>
inline int text_length(const bstring<N>& s) {
    return s.at[0];
}

/// The first n characters of s (all of a shorter s).
inline text_view text_first(text_view s, int n) {
    return text_view(s.chars, s.length < n ? s.length : n, s.reach);
}

/// Assigns src to s, keeping the first capacity characters.
void text_assign(text_target s, text_view src);
/// Appends src to s, keeping the first capacity characters of the result.
void text_append(text_target s, text_view src);
/// True when both texts have the same length and the same codes.
bool text_equal(text_view a, text_view b);

/// The characters of s from index, at most count of them.
line255 text_copy(text_view s, int index, int count);
/// Removes the positions index .. index + count - 1 that exist in s.
void text_delete(text_target s, int index, int count);
/// Puts source in front of position index of s; what does not fit is lost.
void text_insert(text_view source, text_target s, int index);
/// a to z become A to Z; every other code stays.
byte char_upcase(byte c);

// Searching.  The searches give an index from 0 and -1 for none, and find
// an empty needle at 0 of every text (every line holds it); text_pos alone
// counts positions from 1 and gives 0 for none, 1 for an empty needle in a
// text that is not empty and 0 in the empty one.  Letter case aside: a to z
// and A to Z match either case.

/// Position of the first occurrence of needle in s.
int16_t text_pos(text_view needle, text_view s);
/// Index of the first occurrence of needle in s, letter case aside.  For
/// texts of any length.
int text_index_any_case(text_view needle, text_view s);
/// Index of the first c in s.  For texts of any length.
int char_index(text_view s, byte c);

/// Element i (0 is the length) of s, range-checked against 0 .. capacity:
/// outside it the run stops with code 201 at the given place.
byte text_char(text_view s, int capacity, int i, place where);

/// Element i of s, range-checked against 0 .. N as the text_char above.
template <int N>
inline byte text_char(const bstring<N>& s, int i, place where) {
    return text_char(text_view(s.at + 1, s.at[0]), N, i, where);
}

// ---------------------------------------------------------------------------
// Command line

/// Records the process arguments, installs the break and signal handling
/// and takes the processor tier (TOOLKIT_TIER).  Every tool calls it first.
void start_run(int argc, char** argv);
/// Number of arguments: maximal runs of characters whose codes are above 32.
int16_t param_count();
/// The n-th argument, empty for n outside 1 .. param_count().
line255 param_str(int n);

// ---------------------------------------------------------------------------
// Stops

/// The pending result code; it becomes 0.
uint16_t io_result();
/// The system's text for the failure behind the pending result code ("No
/// such file or directory"), for the tools that follow Unix conventions.
const char* io_failure_text();
/// True when a failure is pending in the result code (io_result takes it):
/// for a tool that must tell a failed write from a failed read at once.
bool io_failure_pending();
/// Stops the run when the result code is not 0 (a checked operation).
void check(place where);
/// Ends the run with the stop message and the code's low 8 bits as exit status.
[[noreturn]] void stop_run(uint16_t code, place where);
/// Ends the run without a message; console_out is written out first.
/// 0 for a normal end, 1 after a tool's own error message.
[[noreturn]] void end_run(int status = 0);
/// For the tools that follow Unix conventions, when standard output took not
/// everything: "TOOL: write error: REASON" on standard error, exit status 1.
[[noreturn]] void output_failed(const char* tool);
/// Closes console_out and ends the run with status, or as output_failed when
/// standard output did not take everything.
[[noreturn]] void end_run_after_output(const char* tool, int status);

// ---------------------------------------------------------------------------
// Line files

enum class file_mode : byte { closed, reading, writing };

/// Complete blocks of this size are what a file holds after a stop.
inline constexpr int file_block_size = 128;
/// Bytes are moved to and from the system in chunks of this size.
inline constexpr int file_buffer_size = 2048 * file_block_size;
/// Lines of up to this many characters are always given whole.
inline constexpr int line_view_limit = 65536;
/// The characters of a line that next_line gives can be read this far from
/// its start, past its end too (what stands there is of no account).
inline constexpr int line_reach = 128;

/// A named text file, closed, open for reading or open for writing.  Its
/// state is the toolkit's own.
struct line_file {
    line_file();
    alignas(4096) byte state[600 * 1024];
};

/// Standard input, output and error; open for the whole run.  Standard
/// error is passed on at the end of every write, like a terminal.
extern line_file console_in;
extern line_file console_out;
extern line_file console_err;

/// Opens the named existing file for reading; an empty name reads standard input.
void open_read(line_file& f, text_view name);
/// Creates or empties the named file for writing; an empty name writes standard output.
void open_write(line_file& f, text_view name);
/// Writes out pending output and closes f; 103 when f is not open.
void close_file(line_file& f);
/// True when f writes to a terminal: its output is passed on at once.
bool is_device(const line_file& f);

/// How a line ended in its file.
enum class line_end : byte { crlf, lf, cr, none };

/// A line as next_line gives it, or a run of lines as next_lines_before
/// gives it (their characters with the line ends between them).
struct line_text {
    text_view text = text_view(nullptr, 0);  // valid until the next operation on its file
    line_end end = line_end::none;           // none: the file's last line had none
    bool whole = true;  // false: text holds the first characters of a longer line
};

/// The next line of f: true with the line, or false when nothing is left, a
/// Ctrl-Z comes next (it ends a file) or a failure is pending.  CR LF, a
/// lone CR and a lone LF end a line.  A line that is not whole is passed
/// over by the next read, unless copy_lines or line_holds_any_case took it.
bool next_line(line_file& f, line_text& line);
/// True when nothing is left to read or the next character is Ctrl-Z.
bool at_eof(line_file& f);
/// Reads one line into s (its first capacity characters) and moves past its
/// line end.
void read_line(line_file& f, text_target s);
/// True when the line holds needle, letter case aside, however long the line is.
bool line_holds_any_case(line_file& f, line_text& line, text_view needle);
/// The characters of the lines that the next reads of f take, as far as f
/// has read ahead; valid until the next operation on f.
text_view lines_ahead(line_file& f);
/// The bytes that the next reads of f take, at least count of them unless
/// the file ends first (they are read if need be); valid until the next
/// operation on f.
text_view bytes_ahead(line_file& f, int count);
/// The UTF-8 byte-order mark, which some editors put at the start of a file.
inline constexpr byte utf8_byte_order_mark[] = {0xEF, 0xBB, 0xBF};
/// Passes over a UTF-8 byte-order mark at the start of f, which
/// is no part of the first line's text: called before the first read; true
/// when there was one.
bool pass_byte_order_mark(line_file& f);
/// From now on f ends after the last whole line before its first NUL byte,
/// which no text holds (the bytes read ahead are looked at at once, the
/// rest as they come; a Ctrl-Z before it ends the file first).
void stop_at_nul(line_file& f);
/// True when f ended at a NUL byte (stop_at_nul).
bool nul_read(const line_file& f);
/// The bytes of f that no read has taken yet, as they stand, taken all:
/// for a text that parts its lines otherwise (UTF-16).  False when nothing
/// is left or a failure is pending; valid until the next operation on f.
bool next_bytes(line_file& f, text_view& bytes);
/// The whole lines of lines_ahead that end before until (a place in it), as
/// one run: false when there is none.  The next read of f starts after them.
bool next_lines_before(line_file& f, const byte* until, line_text& lines);

/// Writes the text, no line end.  A short text that can be read 64 bytes
/// from its start goes into the buffer of a file by one fixed move.
void write_text(line_file& f, text_view text);
/// Writes the parts one after another as one text, no line end.  A short
/// text whose parts each have at most 16 characters and can be read 16
/// bytes from their start goes into the buffer of a file part by part, each
/// by one fixed move, where the text is to stand.
void write_text(line_file& f, std::initializer_list<text_view> parts);
/// Writes the character, no line end.
void write_char(line_file& f, byte c);
/// Ends the current line with CR LF.
void write_line(line_file& f);
/// Writes the text and the line end (none writes none), as write_text takes
/// a short text.
void write_line(line_file& f, text_view text, line_end end = line_end::crlf);
/// Copies to out what next_line or next_lines_before gave of in, as it
/// stood, line ends and all, however long a line is; gives the last line end.
line_end copy_lines(line_file& out, line_file& in, const line_text& lines);

/// Deletes the file whose name f holds.
void erase_file(line_file& f);
/// Renames the file whose name f holds, never replacing an existing file.
void rename_file(line_file& f, text_view new_name);
/// The name f holds.
text_view name_of(const line_file& f);

/// Finds a file in the current directory whose name equals name letter case
/// aside, trying name itself first, then its lower-case form; the name found
/// is stored in found.  False when there is none.
bool find_name_any_case(text_view name, text_target found);
/// True when both names designate one existing file (same device and inode).
bool same_file(text_view a, text_view b);

// ---------------------------------------------------------------------------
// Number fields

struct parsed_int {
    int32_t value;       // 0 on failure
    uint16_t error_pos;  // 0 on success, else the position where reading failed
};

/// Reads a decimal (or "$" hexadecimal) number after leading blanks.
parsed_int parse_int(text_view s);
/// parse_int's value for a price or a count: 0 when s is not a number or is negative.
int32_t parse_count(text_view s);
/// value range-checked to lo .. hi: outside it the run stops with code 201.
int32_t to_range(int32_t value, int32_t lo, int32_t hi, place where);
/// Decimal text of value, blanks in front up to width, stored into target.
void int_to_text(int64_t value, int width, text_target target);
/// Writes the decimal text of value, blanks in front up to width.
void write_int(line_file& f, int64_t value, int width);

// ---------------------------------------------------------------------------
// Short texts at once: the questions that the tools' fast ways ask of the
// first characters of a line or a field.  Each looks at many characters at
// once, in the processor tier of the run (TOOLKIT_TIER), and is held to its
// plain rule, which a plain build (TOOLS_PLAIN) takes instead.  Each may read
// the first 16 characters of its text (find_leading_fields the first 64 of
// its line), past the text's end too: a line that next_line gives, a bounded
// string and its room can be read so.

/// Two indexes from 0 in a text; -1 for one that is not there.
struct index_pair {
    int first;
    int second;
};
/// The indexes from 0 of the first two c among the 32 characters from p,
/// whatever text they belong to.
index_pair first_two_indexes_32(const byte* p, byte c);
/// How many characters c s begins with, counted within its first 16.
int leading_chars_16(text_view s, byte c);
/// How many digits 0 to 9 s begins with, counted within its first 16 characters.
int leading_digits_16(text_view s);
/// The number that the digits of s make; s is 0 to 16 digits, and blanks in
/// front of them count as leading zeros.
uint64_t digits_value(text_view s);
/// True when every character of s is a letter, A to Z or a to z (an empty s too).
bool letters_only(text_view s);
/// True when a and b are the same text (as text_equal); at once when neither
/// is longer than 16 characters.
bool short_texts_equal(text_view a, text_view b);
/// Which of a and b comes first in the order of their codes, a text before
/// the longer ones it begins: the difference of the first two codes that
/// differ, else of the lengths (0 for the same text); at once when neither
/// is longer than 16 characters.
int short_texts_order(text_view a, text_view b);
/// The fraction s of the common prices (3/8, 31/32: one or two digits, a
/// slash, one or two digits, without leading zeros; the denominator a power
/// of two up to 64, the numerator below it) in 64ths: 3/8 gives 24; -1 for
/// any other text.
int fraction_in_64ths(text_view s);
/// The numbers of the two six-character fields at a and b, when each is
/// blanks followed by digits (blanks alone count 0); false for fields of any
/// other kind.  The two characters in front of each field can be read.
bool padded_numbers(const byte* a, const byte* b, int32_t& first, int32_t& second);

/// Where a field stands in its line: the index from 0 of its first
/// character, and its length.
struct field_place {
    int at;
    int length;
};
/// Where the first field of a line stands when it ends at a comma among
/// the line's first 16 characters and is bare (no double quote in it) or
/// wholly quoted (a double quote first and last, none between): field gets
/// its text (without the quotes), quoted says which.  False for a line of
/// any other kind.
bool find_first_field_16(text_view line, field_place& field, bool& quoted);
/// Where the first count (1 to 64) fields of a line, parted by commas, stand
/// when they end within its first 64 characters (the last at a comma or at
/// the line's end) and are all bare (no double quote in them) or all wholly
/// quoted (a double quote first and last in each, none between): places[0]
/// to places[count - 1] get their texts (without the quotes), quoted says
/// which.  False for a line of any other kind.
bool find_leading_fields(text_view line, int count, field_place* places, bool& quoted);

// ---------------------------------------------------------------------------
// A set of names, looked up at once: the names of winnower's control list

/// The names a set holds take up to this many characters, each name one
/// more: the names of 50 lines of 255 characters fit.
inline constexpr int name_set_room = 50 * 256;

/// A set of names of up to 255 characters, each looked up at once.  Its
/// state is the toolkit's own; a set begins empty.
struct name_set {
    name_set();
    alignas(64) byte state[112 * 1024];
};

/// Empties the set.
void clear_names(name_set& names);
/// Puts the name into the set (a name held already stays once); false, and
/// the set as it was, when the name is longer than 255 characters or past
/// the set's room.
bool add_name(name_set& names, text_view name);
/// True when the set holds the name.  The name can be read 16 characters
/// from its start.
bool holds_name(const name_set& names, text_view name);

// ---------------------------------------------------------------------------
// Screen control (a terminal on the standard output only)

/// Empties the screen in its normal colours, cursor at column 1, row 1.
void clear_screen();
/// Puts the cursor at a column and row counted from 1.
void goto_xy(byte column, byte row);
/// A progress row: what goto_xy(1, row), the text (at most 255 characters)
/// and a line end on console_out leave, for every call.  A redirected
/// standard output gets every text and line end.  On a terminal the row may
/// be drawn only every few milliseconds, from a copy kept cell for cell;
/// what is pending is drawn by the next clear_screen or goto_xy and at every
/// end of the run.  A failure of the write is pending as after write_text.
void show_progress_row(byte row, text_view text);

// ---------------------------------------------------------------------------
// Listings written under their input's name with "!" in front

/// Opens the named listing for reading and creates "!" followed by the name
/// for writing.  When the listing cannot be opened, says so on the console
/// and ends the run with exit status 1; nothing is created then.
void open_listing(text_view name, line_file& input, line_file& output, place at_console,
                  place at_create);

// ---------------------------------------------------------------------------
// Rewriting a file in place

/// How the former content of a rewritten file is kept beside it.
enum class backup_rule : byte {
    first_dot,   // the last part of the name cut at its first "." that does not begin it, ".bak"
    whole_name,  // the whole name and ".bak", as the tools with Unix conventions keep it
    none,        // not kept: the new content replaces it
};

/// The backup name by the rule: the name's directory part as it stands,
/// then its last part as the rule takes it, and ".bak" (empty for none).
void make_backup_name(text_view name, backup_rule rule, text_target backup);
/// Checks that the named file exists and is a file that can be rewritten:
/// a symbolic link is followed to the file itself, whose name goes into
/// file, and the backup name is made beside it.  Ends the run with the
/// not-found message when there is no such file (a dangling link or a loop
/// too), and with a message when it is not a regular file or the backup
/// name designates it.  An empty name passes: begin_rewrite stops for it.
void prepare_rewrite(text_view name, text_target file, text_target backup,
                     backup_rule rule = backup_rule::first_dot);
/// prepare_rewrite for a file whose content is replaced whole and that may
/// not exist yet: then file is where it is made, and backup is empty.
void prepare_replacement(text_view name, text_target file, text_target backup, backup_rule rule);
/// Opens the file for reading as input, and a new temporary file beside it
/// for writing the new content as output.  An empty name, and a backup name
/// that something other than a file holds, stop the run before any file is
/// touched.
void begin_rewrite(text_view file, text_view backup, line_file& input, line_file& output);
/// Opens a new temporary file beside the file for writing its new content
/// as output, as begin_rewrite does, without reading the file.
void begin_replacement(text_view file, text_view backup, line_file& output);
/// Checks a write of the new content as check does; for a tool with Unix
/// conventions a failure names the file, not the temporary file.
void check_rewrite(text_view file, place where);
/// The new content is complete: it is written out, synced and closed
/// (failures stop the run at the given place, the file unchanged), then the
/// former content takes the backup name (unless it is empty) and the new
/// content the file's name, keeping its mode (and, for root, its owner).  A break waits until
/// both are done.  Any end of the run before removes the temporary file.
void commit_rewrite(line_file& output, text_view file, text_view backup, place at_close);

// ---------------------------------------------------------------------------
// Texts of the suite

/// With "--help" or "--version" as the sole argument, prints the usage text
/// or the version and ends the run with exit status 0; otherwise returns.
void offer_help(const char* tool, const char* usage);
/// The two credit lines with the build-time author and collection names.
void write_credit_lines(place where);

// ---------------------------------------------------------------------------
// Tools with Unix conventions (pricedb, pricechart, revalue)

/// Starts the run as start_run does, for a tool with Unix conventions: from
/// then on a stop says "TOOL: FILE: reason" on standard error and ends with
/// status 1, a break (Ctrl-C, SIGTERM, SIGHUP) ends the run by its signal
/// and a closed pipe by SIGPIPE, as for any Unix tool.
void start_unix_run(const char* tool, int argc, char** argv);
/// True when s is UTF-8 characters only: no stray byte, no overlong form.
bool is_utf8(text_view s);
/// Writes a text from the input as a terminal may be sent it: every control
/// character and every byte that is no part of a UTF-8 character as \xHH.
void write_shown(line_file& f, text_view text);
/// "TOOL: ", the parts (each as write_shown writes it) and a line end on
/// standard error.
void tell(std::initializer_list<text_view> parts);
/// A wrong command line: "TOOL: WHAT: ARGUMENT" and the usage on standard
/// error, and the run ends with status 1.
[[noreturn]] void usage_error(const char* usage, text_view what, text_view argument);
/// A write of such a tool that fails (a full disk, a file-size limit) cuts a
/// regular file back to the end of the last whole line written; after this
/// call, f is cut back to its size before the run's first write instead:
/// for an output that is whole or nothing, as a chart.
void keep_output_whole(line_file& f);
/// The bytes written to f so far: a mark to take the output back to.
uint64_t output_mark(line_file& f);
/// True when what is written to f can be taken back: f is a regular file.
bool can_take_back(line_file& f);
/// Takes back what was written to f after mark (a mark at a line's end):
/// f then holds what it held then, and the next write follows it.  A
/// failure is pending as after write_text.
void take_back_output(line_file& f, uint64_t mark);
/// Ends the run for the getopt answers that every tool with Unix conventions
/// takes alike: 'h' (--help) gives the usage and help, 'V' (--version) the
/// version; ':' (an option without its argument) and any other letter are a
/// wrong command line (usage_error), argv naming the option.
[[noreturn]] void end_by_option(int letter, const char* usage, const char* help, char** argv);

// The common tool library: bounded strings, line files, number fields,
// run-time stops, screen control and in-place rewriting with a backup.
//
// Every tool is one main routine over fixed variables; nothing here
// allocates while a tool runs.  Failures of file operations are reported
// through the one result code (io_result, check), never by exceptions.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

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
/// characters of a line file.
struct text_view {
    const byte* chars;
    int length;

    template <int N>
    text_view(const bstring<N>& s) : chars(s.at + 1), length(s.at[0]) {}
    // Inline, so that the length of a literal is known when the tool is built.
    text_view(const char* s)
        : chars(reinterpret_cast<const byte*>(s)),
          length(__builtin_strlen(s) > 255 ? 255 : static_cast<int>(__builtin_strlen(s))) {}
    text_view(const byte* p, int n) : chars(p), length(n) {}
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

template <int N>
inline int text_length(const bstring<N>& s) {
    return s.at[0];
}

/// The first n characters of s (all of a shorter s).
inline text_view text_first(text_view s, int n) {
    return text_view(s.chars, s.length < n ? s.length : n);
}

/// Assigns src to s, keeping the first capacity characters.
void text_assign(text_target s, text_view src);
/// Appends src to s, keeping the first capacity characters of the result.
void text_append(text_target s, text_view src);
/// True when both texts have the same length and the same codes.
bool text_equal(text_view a, text_view b);

/// The characters of s from index, at most count of them.
line255 text_copy(text_view s, int index, int count);
/// Position of the first occurrence of needle in s, 0 if none; 1 for an
/// empty needle in a non-empty s.
int16_t text_pos(text_view needle, text_view s);
/// text_pos with the letters compared without regard to their case: a to z
/// and A to Z match either case (as in the upcased copies of both texts).
int16_t text_pos_any_case(text_view needle, text_view s);
/// Index from 0 of the first occurrence of needle in s, letter case aside as
/// in text_pos_any_case; -1 if none, 0 for an empty needle.  For texts of any
/// length.
int text_index_any_case(text_view needle, text_view s);
/// Index from 0 of the first c in s, -1 if none.  For texts of any length.
int char_index(text_view s, byte c);
/// Removes the positions index .. index + count - 1 that exist in s.
void text_delete(text_target s, int index, int count);
/// Puts source in front of position index of s; what does not fit is lost.
void text_insert(text_view source, text_target s, int index);
/// a to z become A to Z; every other code stays.
byte char_upcase(byte c);

/// Element i (0 is the length) of s, range-checked against 0 .. capacity:
/// outside it the run stops with code 201 at the given place.
byte text_char(text_view s, int capacity, int i, place where);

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
/// Whether f is closed, open for reading or open for writing.
file_mode mode_of(const line_file& f);
/// True when f writes to a terminal: its output is passed on at once.
bool is_device(const line_file& f);

/// How a line ended in its file.
enum class line_end : byte { crlf, lf, cr, none };

/// A line as next_line gives it.
struct line_text {
    text_view text = text_view(nullptr, 0);  // valid until the next operation on its file
    line_end end = line_end::none;           // none: the file's last line had none
    bool whole = true;  // false: text holds the first characters of a longer line
};

/// The next line of f: true with the line, or false when nothing is left, a
/// Ctrl-Z comes next (it ends a file) or a failure is pending.  CR LF, a
/// lone CR and a lone LF end a line.  A line that is not whole is passed
/// over by the next read, unless copy_line or line_holds_any_case took it.
bool next_line(line_file& f, line_text& line);
/// True when nothing is left to read or the next character is Ctrl-Z.
bool at_eof(line_file& f);
/// Reads one line into s (its first capacity characters) and moves past its
/// line end.
void read_line(line_file& f, text_target s);
/// True when the line holds needle, letters a to z in either case (as
/// text_index_any_case), however long the line is.  An empty needle is in
/// every line.
bool line_holds_any_case(line_file& f, line_text& line, text_view needle);

/// The characters of the lines that the next reads of f take, as far as f
/// has read ahead; valid until the next operation on f.
text_view lines_ahead(line_file& f);
/// Copies to out, as they stand, the whole lines of lines_ahead that end
/// before until (a place in it); the next read of f starts after them.
void copy_lines_before(line_file& out, line_file& f, const byte* until);

void write_text(line_file& f, text_view text);
void write_char(line_file& f, byte c);
/// Ends the current line with CR LF.
void write_line(line_file& f);
/// The text and CR LF, when keep is true (for a line of next_line, its
/// characters or their first part).
void write_line_if(line_file& f, text_view text, bool keep);
/// Writes the first count (0 to 64) of the 64 bytes at chars: a made text.
void write_made_text(line_file& f, const byte* chars, int count);
/// Where a text of up to 64 bytes can be made to go out next on f, counted
/// then by write_made; nullptr when it must go by write_made_text (f is a
/// terminal, its buffer is nearly full, a failure is pending).
byte* made_text_room(line_file& f);
/// Counts the count bytes made at made_text_room as written.
void write_made(line_file& f, int count);
/// Writes the text and the given line end (none writes none).
void write_text_ended(line_file& f, text_view text, line_end end);
/// Copies the line of in to out as it stood, line end and all, however long
/// it is; gives its line end.
line_end copy_line(line_file& out, line_file& in, line_text& line);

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
/// value range-checked to 0 .. 65535 for storing into a 16-bit unsigned variable.
uint16_t to_word(int32_t value, place where);
/// value range-checked to lo .. hi.
int32_t to_range(int32_t value, int32_t lo, int32_t hi, place where);
/// 32-bit signed division truncating toward zero; 200 on a zero divisor.
int32_t div32(int32_t a, int32_t b, place where);
/// Remainder of div32, with the sign of the dividend; 200 on a zero divisor.
int32_t mod32(int32_t a, int32_t b, place where);
/// 16-bit unsigned division; 200 on a zero divisor.
uint16_t div16(uint16_t a, uint16_t b, place where);
/// Wrapping 32-bit arithmetic.
int32_t add32(int32_t a, int32_t b);
int32_t sub32(int32_t a, int32_t b);
int32_t mul32(int32_t a, int32_t b);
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

/// The backup name: the name's directory part as it stands, then its last
/// part cut at its first "." that is not its first character, and ".bak".
void make_backup_name(text_view name, text_target backup);
/// Checks that the named file exists and is a file that can be rewritten:
/// a symbolic link is followed to the file itself, whose name goes into
/// file, and the backup name is made beside it.  Ends the run with the
/// not-found message when there is no such file (a dangling link or a loop
/// too), and with a message when it is not a regular file or the backup
/// name designates it.  An empty name passes: begin_rewrite stops for it.
void prepare_rewrite(text_view name, text_target file, text_target backup);
/// Opens the file for reading as input, and a new temporary file beside it
/// for writing the new content as output.  An empty name, and a backup name
/// that something other than a file holds, stop the run before any file is
/// touched.
void begin_rewrite(text_view file, text_view backup, line_file& input, line_file& output);
/// The new content is complete: it is written out, synced and closed
/// (failures stop the run at the given place, the file unchanged), then the
/// former content takes the backup name and the new content the file's
/// name, keeping its mode (and, for root, its owner).  A break waits until
/// both are done.  Any end of the run before removes the temporary file.
void commit_rewrite(line_file& output, text_view file, text_view backup, place at_close);

// ---------------------------------------------------------------------------
// Texts of the suite

/// With "--help" or "--version" as the sole argument, prints the usage text
/// or the version and ends the run with exit status 0; otherwise returns.
void offer_help(const char* tool, const char* usage);
/// The option getopt stopped at (a letter of a group of them, or a long
/// one given as argument), for the messages of the tools with options.
const char* getopt_option_named(const char* argument);
/// Writes text and a line end to console_out, checked at the given place.
void write_console_line(text_view text, place where);
/// The two credit lines with the build-time author and collection names.
void write_credit_lines(place where);

// ---------------------------------------------------------------------------
// Quote files
//
// The one reader of the price history that quote files hold, for every
// program that reads prices by date: the suite's quote listings and
// !PICKED ("IBM","12/21/26","40 13/16",...), plain CSV with the symbol
// first, and the daily-history downloads whose header names the columns
// (Date,Open,High,Low,Close,...).  It is given one line at a time and keeps
// what it needs of the file between lines; it allocates nothing.

/// A symbol that a quote file gives is at most this long.
inline constexpr int quote_symbol_limit = 32;
/// A price has at most this many whole digits ...
inline constexpr int price_whole_limit = 12;
/// ... and at most this many decimals.
inline constexpr int price_decimals_limit = 30;
/// The longest price text: whole digits, the point and the decimals.
inline constexpr int price_text_limit = price_whole_limit + 1 + price_decimals_limit;

/// Why a line of a quote file gave no price.
enum class quote_fault : byte {
    none,
    long_line,         // longer than the line reader gives whole
    no_symbol,         // the symbol field is missing or empty
    long_symbol,       // longer than quote_symbol_limit
    no_date,           // the date field is missing or empty, and no default date was given
    bad_date,          // no date of any form read, or a day that does not exist
    no_price,          // the price field is missing, empty, N/A or null
    bad_price,         // no price of any form read
    negative_price,    // -1.50, $-1.50
    zero_price,        // 0, 0.00, 0 0/8
    zero_denominator,  // 12 3/0
    long_price,        // past price_whole_limit whole digits or price_decimals_limit decimals
};

/// What one line of a quote file gave.
enum class quote_kind : byte {
    price,    // a price, in the quote given
    passed,   // nothing, in silence: an empty line, the header, the header again, the end marker
    fault,    // no price, for the reason that the file's fault holds
    named,    // the header, without a symbol column: the file's symbol is taken from its name
    unnamed,  // the header, without a symbol column, and the file has no symbol: read no further
};

/// A price that a line gave.
struct quote {
    bstring<quote_symbol_limit> symbol;
    bstring<quote_symbol_limit> currency;  // the price's own; empty: that of -c
    std::chrono::year_month_day date;
    bstring<10> date_text;                 // YYYY-MM-DD
    bstring<price_text_limit> price_text;  // as it is written out: 150.25, 40.8125, 12.666667
    double price;                          // the same, for drawing
};

/// A field of a line is looked at up to this many characters.
inline constexpr int quote_field_room = 64;
/// The header is kept up to this many characters, to know it again.
inline constexpr int quote_header_room = 1024;

/// What the reader keeps of one file from line to line.  The tools read
/// the file's symbol, where the reader stands and the fault of the last
/// line that gave no price; the reader's own working state is the rest.
struct quote_file {
    bstring<quote_symbol_limit> own_symbol;  // -s, else the name's (empty when none)
    int64_t line_number;                     // of the line read last, from 1
    bool started;                            // a line that is not empty has been read
    bool header;                             // the first such line was a header
    // The last line that gave no price: why, and the text of the field at fault.
    quote_fault fault;
    bstring<quote_field_room> fault_text;
    bool fault_text_cut;  // the field was longer than fault_text

    /// The reader's own: no tool reads or sets it.
    struct working_state {
        // Given when the file is begun.
        bool symbol_given;  // own_symbol came from -s
        bool has_default_date;
        std::chrono::year_month_day default_date;
        // Taken from the header, or the columns of a file without one.
        int symbol_column;  // from 0; -1: the file's own symbol
        int date_column;
        int price_column;
        int last_column;    // the last of the three
        int header_length;  // the header's whole length; its first characters in header_text
        byte header_text[quote_header_room];
        // The last date field read and what it gave: most lines of a file share it.
        int last_date_length;       // -1: none yet
        byte last_date_chars[16];   // its characters (up to 16); what follows is of no account
        bool last_date_good;
        std::chrono::year_month_day last_date;
        bstring<10> last_date_text;
        // Fields whose quotes had to be taken out are put together here: the
        // symbol, the date, the price, any other.
        byte field_room[4][quote_field_room];
        int64_t fault_count;  // lines that gave no price
    } reader;
};

/// Reads a date of any form that quote files hold: 2026-12-21, 2026/12/21,
/// 20261221, 12/21/26, 12/21/2026, 1/5/26, Dec 21 2026, Dec 21, 2026,
/// 21-Dec-26, 21-Dec-2026 (blanks around it aside); false for any other text,
/// a day that does not exist, or a year before 1400.
bool read_quote_date(text_view text, std::chrono::year_month_day& date);
/// The date as YYYY-MM-DD: a date of the years 0 to 9999, as every one that
/// read_quote_date gives.
void date_to_text(std::chrono::year_month_day date, bstring<10>& text);
/// Reads a price: whole dollars with a fraction (40 13/16, 13/16) or a decimal
/// (150.25, .5), a leading "$", thousands commas and blanks around aside.  Its
/// text as written out and its value, or the fault when it is no price.
quote_fault read_quote_price(text_view text, bstring<price_text_limit>& price_text, double& value);
/// The symbol of a file that carries none: its base name up to the first ".",
/// upper-cased (ibm.us.csv gives IBM); empty when that is empty or too long.
void symbol_from_name(text_view name, bstring<quote_symbol_limit>& symbol);
/// Begins reading a file: its name (empty for standard input), the symbol
/// given for files without a symbol column (empty for none: the file's name
/// gives it then) and the date of lines without one (nullptr for none).
void begin_quote_file(quote_file& file, text_view name, text_view symbol,
                      const std::chrono::year_month_day* default_date);
/// The characters of a line that read_quote_line is given can be read this far
/// from its start, past its end too: a line of next_line.
inline constexpr int quote_line_reach = line_reach;
/// Reads the file's next line (its text without the line end; whole false when
/// it was too long to be given whole): the price it gives goes to q.
quote_kind read_quote_line(quote_file& file, text_view line, bool whole, quote& q);
/// The reason, as the messages give it ("not a date").
const char* quote_fault_text(quote_fault fault);
/// Counts a line that gave no price; true when its reason is to be told (one
/// of the file's first ten; none when quiet).
bool count_quote_fault(quote_file& file, bool quiet);
/// The file's lines that gave no price and whose reason was not told.
int64_t untold_quote_faults(const quote_file& file, bool quiet);

/// A message about a quote file, in parts that go out one after another
/// ("a.csv:12: not a date: "12/32/26""), without the tool's name in front
/// and without the line end.  The file's name, its symbol and the field at
/// fault stand in it as they are: a tool that keeps control characters from
/// a terminal filters the parts.  A part may view the message's own number,
/// so a message is made where it is used and never copied.
struct quote_message {
    static constexpr int most_parts = 8;
    const byte* part_chars[most_parts];
    int part_lengths[most_parts];
    int count = 0;
    bstring<20> number;  // the line's number or the count of lines

    quote_message() = default;
    quote_message(const quote_message&) = delete;
    quote_message& operator=(const quote_message&) = delete;
    text_view part(int i) const { return text_view(part_chars[i], part_lengths[i]); }
};

/// "NAME: file name longer than 255 characters": a file that is not opened.
void long_name_message(text_view name, quote_message& m);
/// "NAME: FAILURE": the system's text for a failure to open or read the file.
void file_failure_message(text_view name, const char* failure, quote_message& m);
/// "NAME:LINE: REASON", then ": "FIELD"" when the field is not empty (with
/// "..." in the quotes when it was cut): a line read last that gave no price
/// or whose price a tool cannot write.
void quote_fault_message(const quote_file& file, text_view name, text_view reason, text_view field,
                         bool cut, quote_message& m);
/// The message of a line that gave a kind other than a price or passed: the
/// file's fault, the file's symbol taken from its name ("NAME: symbol IBM,
/// from the file's name"), or no symbol to take ("NAME:LINE: no symbol
/// column: give the symbol with -s").
void quote_line_message(const quote_file& file, text_view name, quote_kind kind, quote_message& m);
/// "NAME: 3 more lines gave no price" ("3 lines" when quiet): false, and no
/// message, when every one was told.
bool untold_faults_message(const quote_file& file, text_view name, bool quiet, quote_message& m);

// The reader of quote files: the one reader of the price history that
// quote files hold, for every program that reads prices by date.
#pragma once

#include <chrono>

#include "toolkit.h"

// ---------------------------------------------------------------------------
// Quote files
//
// The one reader of the price history that quote files hold, for every
// program that reads prices by date: the suite's quote listings and
// !PICKED ("IBM","12/21/26","40 13/16",...), plain CSV with the symbol
// first, and the daily-history downloads whose header names the columns
// (Date,Open,High,Low,Close,... parted by commas, ";" or tabs), and the
// price directives of price files and journals (P 2026-12-21 IBM 150.25
// USD, 2026-12-21 price IBM 150.25 USD).  It is given one line at a time
// and keeps what it needs of the file between lines; it allocates nothing.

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
    ambiguous_comma,   // 1,234 where a comma may be a decimal comma: 1234 or 1.234
    not_directive,     // in a file of price directives, a line that is none (nor a comment)
    long_currency,     // a price's currency longer than quote_symbol_limit
    too_many_fields,   // more fields than the header names, or 1,234.50 outside quotes
    // The first line names columns, but not those a price needs.
    no_date_column,   // a price column but no date column, and no default date
    no_price_column,  // a date column but no price column
    date_needed,      // a symbol column and a price column, and no default date
};

/// Which marks a price's decimals may take: the point alone (the quote
/// listings and comma-separated files, where a comma marks thousands), or
/// the point or a comma (price directives, files parted by ";" or tabs).
enum class decimal_mark : byte { point, point_or_comma };

/// What one line of a quote file gave.
enum class quote_kind : byte {
    price,       // a price, in the quote given
    passed,      // nothing, in silence: an empty line, the header, the header again, the end marker
    fault,       // no price, for the reason that the file's fault holds
    named,       // the header, without a symbol column: the file's symbol is taken from its name
    unnamed,     // the header, without a symbol column, and the file has no symbol: read no further
    unreadable,  // a first line that names columns, not those a price needs: read no further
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
/// The room of the reader's own working state in a quote_file.
inline constexpr int quote_reader_room = 2048;

struct quote_file {
    bstring<quote_symbol_limit> own_symbol;  // -s, else the name's (empty when none)
    int64_t line_number;                     // of the line read last, from 1
    bool started;                            // a line that is not empty has been read
    bool header;                             // the first such line was a header
    // The last line that gave no price: why, and the text of the field at fault.
    quote_fault fault;
    bstring<quote_field_room> fault_text;
    bool fault_text_cut;  // the field was longer than fault_text
    // A line's date fell below that of the line before it with a date (the
    // lines' dates, whether or not they gave a price).
    bool dates_fell;

    /// The reader's own working state, which no tool reads or sets.
    alignas(8) byte reader[quote_reader_room];
};

/// Reads a date of any form that quote files hold: 2026-12-21, 2026/12/21,
/// 2026.12.21, 20261221, 12/21/26, 12/21/2026, 1/5/26, Dec 21 2026, Dec 21,
/// 2026, 21-Dec-26, 21-Dec-2026 (blanks around it aside), each of them with
/// a time after it or not (2026-12-21 16:00, 12/21/2026 4:00:00 PM,
/// 2026-12-21T16:00:00Z, 20261221 160000), whose date counts as written;
/// false for any other text, a day that does not exist, or a year before
/// 1400.
bool read_quote_date(text_view text, std::chrono::year_month_day& date);
/// The date as YYYY-MM-DD: a date of the years 0 to 9999, as every one that
/// read_quote_date gives.
void date_to_text(std::chrono::year_month_day date, bstring<10>& text);
/// Reads a price: whole dollars with a fraction (40 13/16, 13/16) or a decimal
/// (150.25, .5), a leading "$", thousands commas and blanks around aside; with
/// point_or_comma a comma followed by other than three digits is a decimal
/// comma (150,25; 1.234,50).  Its text as written out and its value, or the
/// fault when it is no price.
quote_fault read_quote_price(text_view text, bstring<price_text_limit>& price_text, double& value,
                             decimal_mark mark = decimal_mark::point);
/// The symbol of a file that carries none: its base name up to the first
/// ".", blank or "(", a leading "." passed over, upper-cased (ibm.us.csv,
/// "IBM (1).csv" and "ibm 2.csv" give IBM); empty when that is empty or too
/// long.
void symbol_from_name(text_view name, bstring<quote_symbol_limit>& symbol);
/// Begins reading a file: its name (empty for standard input), the symbol
/// given for files without a symbol column (empty for none: the file's name
/// gives it then) and the date of lines without one (nullptr for none).
void begin_quote_file(quote_file& file, text_view name, text_view symbol,
                      const std::chrono::year_month_day* default_date);
/// Reads the file begun as a file of price directives and comments, whatever
/// its name: any other line gives no price (quote_fault::not_directive).
void take_as_price_file(quote_file& file);
/// The characters of a line that read_quote_line is given can be read this far
/// from its start, past its end too: a line of next_line.
inline constexpr int quote_line_reach = line_reach;
/// Reads the file's next line (its text without the line end; whole false when
/// it was too long to be given whole): the price it gives goes to q.
quote_kind read_quote_line(quote_file& file, text_view line, bool whole, quote& q);
/// The reason, as the messages give it ("not a date").
const char* quote_fault_text(quote_fault fault);

// ---------------------------------------------------------------------------
// A run over quote files
//
// The tools that read quote files share their command line's -s, -d, -q
// and -c, the files it names (standard input for none, or for "-"), the
// reading of each file through the reader, and the messages about them on
// standard error: "TOOL: FILE:LINE: reason", the reasons of a file's first
// ten lines that give no price and then their count.

/// The options that every tool over quote files takes.
struct quote_options {
    bstring<quote_symbol_limit> symbol;  // -s (empty: each file's name gives the symbol)
    bool has_date = false;               // -d, the date of lines without one
    std::chrono::year_month_day date{};
    bool quiet = false;                    // -q, only the count of the lines that give no price
    bstring<quote_symbol_limit> currency;  // -c, of the prices read without one
    quote_options() { text_assign(currency, "USD"); }
};

/// The getopt letters of those options.
inline constexpr char quote_option_letters[] = "s:d:qc:";

/// Takes a getopt letter and its argument when they are one of those
/// options: false for any other letter.  An argument that cannot be taken
/// ends the run as usage_error does.
bool take_quote_option(quote_options& options, int letter, const char* argument, const char* usage);

/// The room of a run's state.
inline constexpr int quote_run_room = sizeof(line_file) + 80 * 1024;

/// A run over the quote files that a command line names.  Its state is the
/// driver's own.
struct quote_run {
    alignas(alignof(line_file)) byte state[quote_run_room];
};

/// Begins a run over count files named by names.
void begin_quote_run(quote_run& run, const quote_options& options, int count, char** names);
/// The same for a first pass over the files, which tells nothing: their
/// lines are read as the run that tells will read them.
void begin_silent_quote_run(quote_run& run, const quote_options& options, int count, char** names);
/// The next price of the run's files, in their order: true with it in q;
/// false once the last file is read.
bool next_quote(quote_run& run, quote& q);
/// Tells why the tool cannot take the price that next_quote gave last
/// ("FILE:LINE: REASON: "FIELD""), as a line that gave no price.  A reason
/// for_symbol whose symbol every line of the file has (its name's, or -s)
/// is told once for the file, which is read no further.
void refuse_quote(quote_run& run, text_view reason, text_view field, bool for_symbol = false);
/// The run's exit status so far: 0, or 1 when a file could not be read or
/// gave no price though it held lines other than headers, empty lines and
/// the end marker.
int quote_run_status(const quote_run& run);
/// True when a date of the file that the run reads fell below that of a line
/// before it (quote_file::dates_fell).
bool quote_dates_fell(const quote_run& run);
/// Leaves the run where it stands: the file open is closed, and nothing
/// more is read or told.  A run read to its end needs it not.
void leave_quote_run(quote_run& run);
/// Reads the file that gave the last price again, from its first line, for
/// a tool that must take back what it made of it: the lines before that
/// price are not told again, and its count of lines that gave no price goes
/// on.
void read_file_again(quote_run& run);

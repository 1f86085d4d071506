// Shared by the reader of quote files (reader.cpp), the readers of its
// dates and prices (values.cpp) and its fast way for the usual line
// (usual_line.cpp); not for the tools.
#pragma once

#include <cstring>
#include <new>

#include "quotes.h"

/// What the reader keeps of one file from line to line besides what
/// quote_file shows: its own working state, in quote_file::reader.
struct quote_reader_state {
    // Given when the file is begun.
    bool symbol_given;  // own_symbol came from -s
    bool has_default_date;
    std::chrono::year_month_day default_date;
    // Taken from the header, or the columns of a file without one.
    byte separator;     // of the fields: ',', ';' or a tab
    decimal_mark mark;  // of the prices: a comma may be one where ';' or tabs part the fields
    bool usual_shape;   // ',' parts the fields and the date has a column: the fast way may read
    int symbol_column;  // from 0; -1: the file's own symbol
    int date_column;    // -1: the default date's
    int price_column;
    int last_column;        // the last of the three
    int header_fields;      // the header's fields: a line has no more that are not empty
    byte header_separator;  // that parts the header's names, also when it cannot be read
    int header_length;      // the header's whole length; its first characters in header_text
    byte header_text[quote_header_room];
    // The last date field read and what it gave: most lines of a file share it.
    int last_date_length;      // -1: none yet
    byte last_date_chars[16];  // its characters (up to 16); what follows is of no account
    bool last_date_good;
    std::chrono::year_month_day last_date;
    bstring<10> last_date_text;
    // The date of the line read last that had one, for dates_fell.
    bool dated;
    std::chrono::year_month_day previous_date;
    // Fields whose quotes had to be taken out are put together here: the
    // symbol, the date, the price, any other.
    byte field_room[4][quote_field_room];
    int64_t fault_count;  // lines that gave no price
    // Lines passed over in silence other than empty lines, headers and
    // the end marker: comments, and a journal's other lines.
    int64_t silent_lines;
    // Whether the file is one of quote lines, of price directives or a
    // journal (directives.cpp), and whether a journal's comment block
    // is open.
    byte directives;
    bool in_comment_block;
};

static_assert(sizeof(quote_reader_state) <= quote_reader_room,
              "the reader's working state is too large for its room in quote_file");

inline quote_reader_state& reader_of(quote_file& file) {
    return *std::launder(reinterpret_cast<quote_reader_state*>(file.reader));
}
inline const quote_reader_state& reader_of(const quote_file& file) {
    return *std::launder(reinterpret_cast<const quote_reader_state*>(file.reader));
}

/// A blank of a quote file: a space or a tab.
inline bool is_blank(byte c) { return c == ' ' || c == '\t'; }
/// The text without the blanks around it.
inline text_view trimmed(text_view s) {
    int from = 0, to = s.length;
    while (from < to && is_blank(s.chars[from]))
        ++from;
    while (to > from && is_blank(s.chars[to - 1]))
        --to;
    return text_view(s.chars + from, to - from);
}
/// A to Z become a to z; every other code stays.
inline byte char_downcase(byte c) { return c >= 'A' && c <= 'Z' ? static_cast<byte>(c + 32) : c; }
/// True when s is word (written in lower case), letter case aside.
inline bool equal_any_case(text_view s, const char* word) {
    int n = static_cast<int>(std::strlen(word));
    if (s.length != n)
        return false;
    for (int i = 0; i < n; ++i)
        if (char_downcase(s.chars[i]) != static_cast<byte>(word[i]))
            return false;
    return true;
}

/// A price's value counts its first this many decimals ...
inline constexpr int valued_decimals = 18;
/// ... by these powers of ten, 10^0 to 10^-18.
inline constexpr double tenths_powers[valued_decimals + 1] = {
    1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8, 1e-9,
    1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
/// The value of a written price, near enough for drawing: its whole dollars
/// and the number that its first count (up to valued_decimals) decimals
/// make.  The rule and the fast way both take it from here, so that they
/// give the same bits.
inline double price_value(uint64_t whole, uint64_t decimals, int count) {
    // Below 2^63 both: converted as signed numbers, the quicker way.
    return static_cast<double>(static_cast<int64_t>(whole)) +
           static_cast<double>(static_cast<int64_t>(decimals)) * tenths_powers[count];
}

/// The usual line of a file, read at once: true with its price in q; false,
/// and nothing kept, for any other line and for every line that gives no
/// price, which the rule then reads.
bool read_usual_quote_line(quote_file& file, text_view line, quote& q);

/// The date of a date field, which can be read 16 characters from its
/// start: the one the file's last date field gave when the field is the
/// same, else read anew (and kept when the field has up to 16 characters).
bool date_of_field(quote_file& file, text_view field, quote& q);

/// A line's date was read anew (not the same as the last date field):
/// whether it fell below the one before goes into file.dates_fell.
void note_date(quote_file& file, std::chrono::year_month_day date);

/// read_quote_line by the rule alone, without the fast way: the plain rule
/// that the fast way is held to.
quote_kind read_quote_line_plainly(quote_file& file, text_view line, bool whole, quote& q);

/// The names of the header that cannot be read (quote_kind::unreadable) as
/// the file gives them, parted by ", ", put at out: as many as fit room.
/// Their length.
int header_names(quote_file& file, byte* out, int room);

// ---------------------------------------------------------------------------
// UTF-16 text (utf16.cpp)

/// A line of UTF-16 text is given whole up to this many bytes of UTF-8.
inline constexpr int utf16_line_room = line_view_limit;

/// A UTF-16 text being read line by line as UTF-8.
struct utf16_text {
    bool big_endian;
    text_view bytes = text_view(nullptr, 0);  // the file's bytes taken last, decoded up to at
    int at;
    uint32_t high;           // the first half of a pair, waiting for its second; 0 for none
    bool after_cr;           // the last line ended at a CR: an LF next ends no line
    bool ended;              // at the end, or at a Ctrl-Z
    bool text_after_ctrl_z;  // a Ctrl-Z ended the text, and more text followed it
    int length;              // of the line being made
    bool cut;                // it was longer than the room: the rest is passed over
    byte line[utf16_line_room + quote_line_reach];
};

/// True when a file's first bytes are the byte-order mark of UTF-16, big
/// endian (FE FF) or little endian (FF FE).
bool is_utf16(text_view start, bool& big_endian);
/// Begins reading a UTF-16 text from the start of its file.
void begin_utf16(utf16_text& text, bool big_endian);
/// The next line of the text as UTF-8, the byte-order mark of the first
/// kept (EF BB BF), as next_line gives a line: false at the end or at a
/// Ctrl-Z.  A half of a pair alone, and a byte alone at the end, become
/// U+FFFD.
bool next_utf16_line(utf16_text& text, line_file& f, line_text& line);

/// Of a file's lines that give no price, the reasons of this many are told.
inline constexpr int quote_faults_told = 10;
/// Counts a line that gave no price; true when its reason is to be told (one
/// of the file's first ten; none when quiet).
bool count_quote_fault(quote_file& file, bool quiet);
/// The file's lines that gave no price and whose reason was not told.
int64_t untold_quote_faults(const quote_file& file, bool quiet);

/// True when every price of the file has its own symbol (its name's, or
/// -s): the file has no symbol column and holds no price directives.
bool symbol_of_every_line(const quote_file& file);

/// Begins a file's price directives: a file named as a journal (.journal,
/// .ledger, .hledger, .dat, .beancount, .bean) is one whatever it holds.
void begin_directives(quote_file& file, text_view name);
/// True when the file's first line (not empty, whole) begins a file of
/// price directives or a journal: the file is one by its name, or the line
/// is a price directive or a comment.  Its other lines are read as such
/// when reader_of(file).directives is not 0.
[[gnu::noinline]] bool begins_directives(quote_file& file, text_view line);
/// Reads such a line: a price, a comment or other line passed over, or a
/// fault.  Kept out of the loops over the usual quote lines, which it would
/// only make larger (bench/run's pricedb and pricechart rows).
[[gnu::noinline]] quote_kind read_directive_line(quote_file& file, text_view line, quote& q);

// Screen control on the terminal that the standard output is.  A redirected
// standard output gets nothing of it, and neither does a terminal that
// cannot take the control sequences (TERM unset or "dumb").
//
// A progress row written for every line of a large file would cost a write
// to the terminal, and the terminal's own work, per line.  A person sees only
// what stands on the screen, so on a terminal the row is kept in memory, cell
// for cell, and drawn at most every few milliseconds; whatever is pending is
// drawn before any other screen control and at every end of the run, so that
// the screen always ends as drawing every row would leave it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "internal.h"

namespace {

constexpr byte cr = 13;
constexpr byte lf = 10;

// The row copy covers the cells of an 80-column screen.
constexpr int row_cells = 80;
// A redrawn row is at least this old (nanoseconds).
constexpr int64_t redraw_gap = 10'000'000;
// The clock is read every few hundred rows while rows come fast, and for
// every row when they come slowly, so that a slow input is shown at once.
constexpr int most_rows_between_clock = 256;
constexpr int64_t fast_rows_gap = 1'000'000;

bool screen_available() {
    if (!is_device(console_out))
        return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// Control sequences go through console_out, so that they stand in order with
// the text written before and after them.  Screen control reports no failure.
void send(const char* sequence, int length) {
    if (result_code != 0)
        return;
    write_text(console_out, text_view(reinterpret_cast<const byte*>(sequence), length));
    io_result();
}

// ESC [ row ; column H into out; returns its length (at most 10).
int goto_sequence(byte column, byte row, byte* out) {
    int n = 0;
    out[n++] = '\033';
    out[n++] = '[';
    for (int value : {static_cast<int>(row), static_cast<int>(column)}) {
        if (value >= 100)
            out[n++] = static_cast<byte>('0' + value / 100);
        if (value >= 10)
            out[n++] = static_cast<byte>('0' + value / 10 % 10);
        out[n++] = static_cast<byte>('0' + value % 10);
        out[n++] = ';';
    }
    out[n - 1] = 'H';
    return n;
}

// How the progress rows of this run are shown; found at the first row.
enum class row_mode : byte { unknown, every_row, kept };
row_mode mode = row_mode::unknown;
bool rows_with_cursor = false;  // the terminal takes control sequences
int screen_rows = 0;            // of a terminal where rows are kept
// Once a row held a code that is not a printable character (a control code
// moves the cursor or changes how the terminal writes; a code above 126 may
// take more or less than one cell), every row is drawn as it comes.
bool drawn_as_they_come = false;

// The kept row: which screen row it is, its cells from column 1, and whether
// the screen still lacks some of it.
byte kept_row = 0;
// On a page boundary, so that a text copied in for every row (bench/run's
// todecimal on a terminal) lies far from the cells within its page: some
// processors' block move takes several times longer for a text that lies a
// few bytes below its target there.
alignas(4096) byte kept_cells[row_cells];
int kept_length = 0;
bool row_pending = false;

int64_t last_drawn = 0;
int64_t last_clock = 0;
int rows_between_clock = 1;
int rows_to_clock = 0;

int64_t now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Rows are kept only on a terminal that takes control sequences and is wide
// enough that a row of 80 cells does not wrap; a row is kept when the line
// end after it does not scroll the screen.
void find_row_mode() {
    rows_with_cursor = screen_available();
    winsize size{};
    bool wide = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= row_cells;
    mode = rows_with_cursor && wide ? row_mode::kept : row_mode::every_row;
    screen_rows = size.ws_row;
}

bool printable(text_view text) {
    for (int i = 0; i < text.length; ++i)
        if (text.chars[i] < 32 || text.chars[i] > 126)
            return false;
    return true;
}

// The cursor sequence when wanted, the text (at most 255 characters of it)
// and CR LF in one write.
void draw_row(bool with_goto, byte row, const byte* text, int length) {
    byte line[16 + 255 + 2];
    if (length > 255)
        length = 255;
    int n = with_goto ? goto_sequence(1, row, line) : 0;
    std::memcpy(line + n, text, static_cast<size_t>(length));
    n += length;
    line[n++] = cr;
    line[n++] = lf;
    write_text(console_out, text_view(line, n));
}

void draw_kept_row() {
    row_pending = false;
    draw_row(true, kept_row, kept_cells, kept_length);
}

void keep_row(byte row, text_view text) {
    if (row != kept_row) {
        screen_finish();
        kept_row = row;
        kept_length = 0;
    }
    std::memcpy(kept_cells, text.chars, static_cast<size_t>(text.length));
    if (text.length > kept_length)
        kept_length = text.length;
    row_pending = true;
    if (--rows_to_clock > 0)
        return;
    int64_t t = now();
    if (t - last_clock < fast_rows_gap)
        rows_between_clock = rows_between_clock * 2 > most_rows_between_clock
                                 ? most_rows_between_clock
                                 : rows_between_clock * 2;
    else
        rows_between_clock = 1;
    rows_to_clock = rows_between_clock;
    last_clock = t;
    if (t - last_drawn >= redraw_gap) {
        last_drawn = t;
        draw_kept_row();
    }
}

}  // namespace

void screen_finish() {
    if (!row_pending)
        return;
    // At a stop the result code holds the stop's code: the row is drawn all
    // the same, and the code stays.
    uint16_t pending_code = result_code;
    int pending_errno = result_errno;
    io_result();
    draw_kept_row();
    if (pending_code != 0)
        set_result(pending_code, pending_errno);
}

void clear_screen() {
    if (!screen_available())
        return;
    screen_finish();
    kept_length = 0;
    // Normal colours, cursor home, erase the whole screen.
    static const char sequence[] = "\033[0m\033[H\033[2J";
    send(sequence, static_cast<int>(sizeof sequence - 1));
}

void goto_xy(byte column, byte row) {
    if (!screen_available())
        return;
    // What the tool writes now may cover the kept row: it is drawn first and
    // taken afresh from the next progress row on.
    screen_finish();
    kept_length = 0;
    byte sequence[16];
    send(reinterpret_cast<const char*>(sequence), goto_sequence(column, row, sequence));
}

void show_progress_row(byte row, text_view text) {
    if (!is_device(console_out)) {
        // A file or a pipe gets every row as it comes, without the cursor.
        draw_row(false, row, text.chars, text.length);
        return;
    }
    if (mode == row_mode::unknown)
        find_row_mode();
    if (mode == row_mode::kept && !drawn_as_they_come &&
        (text.length > row_cells || !printable(text)))
        drawn_as_they_come = true;
    if (mode == row_mode::kept && !drawn_as_they_come && row < screen_rows) {
        keep_row(row, text);
        return;
    }
    screen_finish();
    kept_length = 0;
    draw_row(rows_with_cursor, row, text.chars, text.length);
}

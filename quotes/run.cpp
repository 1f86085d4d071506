// The run of a tool over quote files: the options every such tool takes,
// each file read through the reader, and the messages about the files.
#include <cstring>
#include <initializer_list>
#include <new>

#include "reader_internal.h"

namespace {

// A file name the line files take.
constexpr int name_limit = 255;

struct run_state {
    line_file input;
    utf16_text text;  // the input, when it is UTF-16
    bool utf16;
    line_end last_end;  // of the line read last
    quote_file file;
    quote_options options;
    char** names;
    int count;
    int next;                                // the index of the next file to open
    bool reading;                            // a file is open
    text_view name = text_view(nullptr, 0);  // the open file's, as the command line gives it
    int status;
    // Of the open file: the prices given, those the tool refused, and
    // whether it was left (a failure or a refusal of every line was told).
    int64_t prices;
    int64_t refused;
    bool left;
    // Read again: the lines up to this one were told the first time.
    int64_t told_through;
    bool silent;  // a first pass over a file: nothing is told
};

static_assert(sizeof(run_state) <= quote_run_room, "a run's state is too large for its room");
static_assert(alignof(run_state) <= alignof(quote_run),
              "a run's room is not aligned for its state");

run_state& state_of(quote_run& run) {
    return *std::launder(reinterpret_cast<run_state*>(run.state));
}
const run_state& state_of(const quote_run& run) {
    return *std::launder(reinterpret_cast<const run_state*>(run.state));
}

char standard_input_name[] = "-";
char* standard_input_names[] = {standard_input_name};

// A message of the run, unless it is a silent one.
void say(const run_state& r, std::initializer_list<text_view> parts) {
    if (!r.silent)
        tell(parts);
}

// "NAME:LINE: " as a message begins it; the line's number is put in number.
void tell_at(const run_state& r, int64_t line, bstring<20>& number, text_view reason,
             text_view field, bool cut) {
    int_to_text(line, 0, number);
    if (field.length == 0)
        say(r, {r.name, ":", number, ": ", reason});
    else
        say(r, {r.name, ":", number, ": ", reason, ": \"", field, cut ? "...\"" : "\""});
}

// The reason of the line read last, when it is one of those to tell.
void tell_fault(run_state& r, text_view reason, text_view field, bool cut) {
    if (r.file.line_number <= r.told_through || !count_quote_fault(r.file, r.options.quiet))
        return;
    bstring<20> number;
    tell_at(r, r.file.line_number, number, reason, field, cut);
}

// A failure of the file pending: told with the system's text, and taken.
bool told_failure(run_state& r) {
    if (!io_failure_pending())
        return false;
    const char* failure = io_failure_text();
    io_result();  // nothing is written while a failure is pending
    say(r, {r.name, ": ", whole_text(failure)});
    r.status = 1;
    return true;
}

constexpr byte ctrl_z = 26;

// Whether a Ctrl-Z ended the file and more text follows it, which is not
// read: bytes other than Ctrl-Z, line ends and blanks.
bool text_after_ctrl_z(run_state& r) {
    if (r.utf16)
        return r.text.text_after_ctrl_z;
    text_view ahead = lines_ahead(r.input);
    if (ahead.length == 0 || ahead.chars[0] != ctrl_z)
        return false;
    for (text_view bytes = ahead; next_bytes(r.input, bytes);)
        for (int i = 0; i < bytes.length; ++i)
            if (bytes.chars[i] != ctrl_z && bytes.chars[i] != '\r' && bytes.chars[i] != '\n' &&
                !is_blank(bytes.chars[i]))
                return true;
    return false;
}

// The ends of a file, its opening and what a line without a price says
// are kept out of the usual line's way (bench/run's pricedb row, where the
// run is built into one loop).
// A file of lines that gave no price at all is a failure: a header alone,
// empty lines and the end marker (a !PICKED of no stock) are not.
void tell_no_price(run_state& r) {
    bool held_lines =
        r.prices > 0 || reader_of(r.file).fault_count > 0 || reader_of(r.file).silent_lines > 0;
    if (r.left || r.prices > r.refused || !held_lines)
        return;
    say(r, {r.name, ": no line gave a price"});
    r.status = 1;
}

[[gnu::noinline]] void end_file(run_state& r) {
    if (told_failure(r))
        r.left = true;
    if (nul_read(r.input)) {
        say(r, {r.name, ": not a text file"});
        r.status = 1;
        r.left = true;
    } else if (r.file.header && text_after_ctrl_z(r)) {
        // The Ctrl-Z stands on the last line read, or on the next one.
        bool on_last = r.last_end == line_end::none && r.file.line_number > 0;
        bstring<20> number;
        tell_at(r, r.file.line_number + (on_last ? 0 : 1), number, "a Ctrl-Z ends the file here",
                "", false);
    }
    int64_t untold = untold_quote_faults(r.file, r.options.quiet);
    if (untold > 0) {
        bstring<20> number;
        int_to_text(untold, 0, number);
        say(r, {r.name, ": ", number, r.options.quiet ? " line" : " more line",
                untold == 1 ? " gave no price" : "s gave no price"});
    }
    tell_no_price(r);
    close_file(r.input);
    io_result();
    r.reading = false;
}

// The encoding of the open file, from its first bytes: UTF-16 with its
// byte-order mark, else bytes as they stand, which a NUL byte tells are no
// text: then nothing of the file is read.
void begin_text(run_state& r) {
    bool big_endian = false;
    r.utf16 = is_utf16(bytes_ahead(r.input, 2), big_endian);
    if (r.utf16) {
        begin_utf16(r.text, big_endian);
        return;
    }
    stop_at_nul(r.input);
    if (nul_read(r.input))
        end_file(r);
}

[[gnu::noinline]] bool open_next_file(run_state& r) {
    const char* argument = r.names[r.next++];
    r.name = whole_text(argument);
    if (r.name.length > name_limit) {
        say(r, {r.name, ": file name longer than 255 characters"});
        r.status = 1;
        return false;
    }
    text_view path = std::strcmp(argument, "-") == 0 ? text_view("") : r.name;
    open_read(r.input, path);
    if (told_failure(r))
        return false;
    begin_quote_file(r.file, path, r.options.symbol,
                     r.options.has_date ? &r.options.date : nullptr);
    r.reading = true;
    r.last_end = line_end::none;
    r.prices = r.refused = 0;
    r.left = false;
    r.told_through = 0;
    begin_text(r);
    return true;
}

// A first line that names columns, not those a price needs: the names
// looked for and those the file gives.
void tell_unreadable_header(run_state& r) {
    bstring<20> number;
    int_to_text(r.file.line_number, 0, number);
    text_view reason = whole_text(quote_fault_text(r.file.fault));
    if (r.file.fault == quote_fault::date_needed) {
        say(r, {r.name, ":", number, ": ", reason});
        return;
    }
    byte names[quote_header_room];
    say(r, {r.name, ":", number, ": ", reason, ": ",
            text_view(names, header_names(r.file, names, sizeof names))});
}

// What a line that gave no price says: true when the file can be read on.
[[gnu::noinline]] bool told_line(run_state& r, quote_kind kind) {
    switch (kind) {
        case quote_kind::fault:
            tell_fault(r, whole_text(quote_fault_text(r.file.fault)), r.file.fault_text,
                       r.file.fault_text_cut);
            return true;
        case quote_kind::named:
            if (!r.options.quiet && r.file.line_number > r.told_through)
                say(r, {r.name, ": symbol ", r.file.own_symbol, ", from the file's name"});
            return true;
        case quote_kind::unreadable:
            tell_unreadable_header(r);
            r.status = 1;
            r.left = true;
            return false;
        case quote_kind::unnamed: {
            bstring<20> number;
            tell_at(r, r.file.line_number, number, "no symbol column: give the symbol with -s", "",
                    false);
            r.status = 1;
            r.left = true;
            return false;
        }
        case quote_kind::price:
        case quote_kind::passed:
            break;
    }
    return true;
}

// The next line of the open file.  A UTF-16 line is made in a variable of
// its own and copied: were line's place given to the UTF-16 reader, the
// usual line would be stored there and read back (bench/run's pricedb row).
bool next_text_line(run_state& r, line_text& line) {
    if (!r.utf16)
        return next_line(r.input, line);
    line_text made;
    bool got = next_utf16_line(r.text, r.input, made);
    line = made;
    return got;
}

}  // namespace

bool take_quote_option(quote_options& o, int letter, const char* argument, const char* usage) {
    text_view given = whole_text(argument != nullptr ? argument : "");
    switch (letter) {
        case 's':
            if (given.length == 0 || given.length > quote_symbol_limit)
                usage_error(usage, "-s: symbol empty or longer than 32 characters", given);
            text_assign(o.symbol, given);
            return true;
        case 'd':
            o.has_date = given.length <= name_limit && read_quote_date(given, o.date);
            if (!o.has_date)
                usage_error(usage, "-d: not a date", given);
            return true;
        case 'q':
            o.quiet = true;
            return true;
        case 'c':
            if (given.length == 0 || given.length > quote_symbol_limit)
                usage_error(usage, "-c: currency empty or longer than 32 characters", given);
            text_assign(o.currency, given);
            return true;
        default:
            return false;
    }
}

void begin_quote_run(quote_run& run, const quote_options& options, int count, char** names) {
    run_state& r = *new (run.state) run_state;
    r.options = options;
    r.names = count > 0 ? names : standard_input_names;
    r.count = count > 0 ? count : 1;
    r.next = 0;
    r.reading = false;
    r.status = 0;
    r.silent = false;
}

void begin_silent_quote_run(quote_run& run, const quote_options& options, int count, char** names) {
    begin_quote_run(run, options, count, names);
    state_of(run).silent = true;
}

// Performance-critical: every price of pricedb and pricechart comes this
// way (guarded by bench/run's pricedb and pricechart rows).
bool next_quote(quote_run& run, quote& q) {
    run_state& r = state_of(run);
    for (;;) {
        if (!r.reading) {
            if (r.next >= r.count)
                return false;
            open_next_file(r);
            continue;
        }
        line_text line;
        if (!next_text_line(r, line)) {
            end_file(r);
            continue;
        }
        r.last_end = line.end;
        quote_kind kind = read_quote_line(r.file, line.text, line.whole, q);
        if (kind == quote_kind::price) {
            ++r.prices;
            return true;
        }
        if (!told_line(r, kind))
            end_file(r);
    }
}

void refuse_quote(quote_run& run, text_view reason, text_view field, bool for_symbol) {
    run_state& r = state_of(run);
    ++r.refused;
    if (!for_symbol || !symbol_of_every_line(r.file)) {
        tell_fault(r, reason, field, false);
        return;
    }
    // One message in place of one a line: each would say the same.
    say(r, {r.name, ": ", reason, ": \"", field, "\", the symbol of every line: give -s SYMBOL"});
    r.status = 1;
    r.left = true;
    end_file(r);
}

int quote_run_status(const quote_run& run) { return state_of(run).status; }

bool quote_dates_fell(const quote_run& run) { return state_of(run).file.dates_fell; }

void leave_quote_run(quote_run& run) {
    run_state& r = state_of(run);
    if (r.reading) {
        close_file(r.input);
        io_result();
        r.reading = false;
    }
    r.next = r.count;
}

void read_file_again(quote_run& run) {
    run_state& r = state_of(run);
    if (!r.reading)
        return;
    int64_t told = r.file.line_number - 1, faults = reader_of(r.file).fault_count;
    close_file(r.input);
    io_result();
    r.reading = false;
    --r.next;
    if (!open_next_file(r))
        return;
    r.told_through = told;
    reader_of(r.file).fault_count = faults;
}

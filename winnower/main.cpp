// winnower: copies the lines of the user's stocks out of a quote listing into
// !PICKED.  A line's key is its text before the first comma (before the first
// blank when it has no comma); the line is picked when the key, a name between
// double quotes, stands in a line of the control list.
#include <cstring>

#include "toolkit.h"

namespace {

constexpr int control_table_size = 50;
constexpr int progress_interval = 1000;

constexpr place at_console{0x0000, 0x0071};
constexpr place at_open_quotes{0x0000, 0x0115};
constexpr place at_control_eof{0x0000, 0x0142};
constexpr place at_table_index{0x0000, 0x0150};
constexpr place at_control_read{0x0000, 0x0168};
constexpr place at_control_close{0x0000, 0x0181};
constexpr place at_create_picked{0x0000, 0x019A};
constexpr place at_quotes_eof{0x0000, 0x01C3};
constexpr place at_dot{0x0000, 0x01D8};
constexpr place at_quotes_read{0x0000, 0x01F4};
constexpr place at_pick_write{0x0000, 0x0262};
constexpr place at_marker_write{0x0000, 0x02B5};
constexpr place at_quotes_close{0x0000, 0x02C9};
constexpr place at_picked_close{0x0000, 0x02D6};

constexpr char usage[] =
    "usage: winnower QUOTES\r\n"
    "       winnower --help | --version\r\n"
    "  Copies the lines of the stocks named in RORORUDA.LST out of the quote\r\n"
    "  listing QUOTES (quoted, or plain CSV with the symbol first) into\r\n"
    "  !PICKED.  Give a file named --help as ./--help.\r\n";

line_file control_list;
line_file quotes;
line_file picked;
bstring<255> control_table[control_table_size];
int16_t entry_count;
line255 quote_line;
int16_t line_counter;

void say(text_view text) { write_console_line(text, at_console); }

// The quote key: the line's text before its first comma, or before its first
// blank when it has no comma (empty when it has neither), with the number of
// double quotes it holds.
struct quote_key {
    text_view text;
    int quotes;  // the double quotes it holds; 3 stands for three or more
};

// How many of the bits are set, counting no further than 3 (the lookup only
// asks for none or two).
int count_to_three(unsigned bits) {
    int n = 0;
    for (; bits != 0 && n < 3; ++n)
        bits &= bits - 1;
    return n;
}

quote_key key_before(const byte* text, int end, unsigned quote_bits) {
    return {text_view(text, end), count_to_three(quote_bits & ((1u << end) - 1))};
}

// The line is a bounded string or a line viewed in the read buffer: both
// hold room for reading sixteen characters from its start.
quote_key quote_key_of(text_view line) {
    const byte* text = line.chars;
    int length = line.length;
    // Most keys end within the first sixteen characters: find the comma, the
    // blank and the double quotes there at once.
    unsigned in_line = length >= 16 ? 0xFFFFu : (1u << length) - 1;
    unsigned commas = byte_bits_16(text, ',') & in_line;
    unsigned blanks = byte_bits_16(text, ' ') & in_line;
    unsigned quote_bits = byte_bits_16(text, '"') & in_line;
    if (commas != 0)
        return key_before(text, __builtin_ctz(commas), quote_bits);
    if (length <= 16)
        return blanks != 0 ? key_before(text, __builtin_ctz(blanks), quote_bits)
                           : quote_key{text_view(text, 0), 0};
    int blank = -1;
    int quotes = 0, quotes_before_blank = 0;
    for (int i = 0; i < length; ++i) {
        byte c = text[i];
        if (c == ',')
            return {text_view(text, i), quotes};
        if (c == '"')
            ++quotes;
        if (c == ' ' && blank < 0) {
            blank = i;
            quotes_before_blank = quotes;
        }
    }
    if (blank < 0)
        return {text_view(text, 0), 0};
    return {text_view(text, blank), quotes_before_blank};
}

// The control table as one text, its entries parted by commas.  A key never
// holds a comma, so a key stands in this text exactly when it stands in one
// of the entries.
constexpr int control_text_size = control_table_size * 256;
// Room past the end to compare any key with a name that would start at the end.
byte control_text[control_text_size + 256 + 8];
int control_text_length;

// Every name of the control text, that is the text between a double quote
// and the next one, in a hash set.  A key that is one name between double
// quotes stands in the control text exactly when its name is in the set, so
// a line costs one lookup instead of a search of every entry.
//
// The set is a byte of the name's hash per slot (0 for an empty slot), in
// groups of 16 that one comparison searches (byte_bits_16), small enough to stay in the
// nearest cache while the listing streams past; beside it where the name
// stands in the control text, read only when the byte agrees.  A name is
// followed by a double quote there and holds none.
constexpr int group_size = 16;
constexpr uint32_t name_slots = 32768;  // more than three for every two names the text can hold
uint32_t group_mask;
int group_shift;
alignas(16) byte name_tags[name_slots];
uint16_t name_starts[name_slots];

// Names and keys are read eight characters at a time (word_at): the texts
// read this way always hold room for them.
uint64_t hash_of(text_view name) {
    uint64_t h =
        (word_at(name.chars) & low_bytes(name.length)) + static_cast<uint64_t>(name.length);
    for (int i = 8; i < name.length; ++i)
        h = (h ^ name.chars[i]) * 1099511628211u;
    return h * 0x9E3779B97F4A7C15u;
}

// Taken from the middle of the hash (its low bits hang on the first
// characters only, its high bits choose the group), and never 0.
byte tag_of(uint64_t h) { return static_cast<byte>(h >> 32 | 1); }

bool stands_at(int start, text_view name) {
    const byte* listed = control_text + start;
    if (listed[name.length] != '"')
        return false;
    if (name.length <= 8)
        return ((word_at(listed) ^ word_at(name.chars)) & low_bytes(name.length)) == 0;
    return std::memcmp(listed, name.chars, static_cast<size_t>(name.length)) == 0;
}

// The slot that holds the name, or the empty slot where it belongs.  Slots
// are taken in order and never given up, so an empty slot in a group ends
// the search.
uint32_t slot_for(text_view name) {
    uint64_t h = hash_of(name);
    byte tag = tag_of(h);
    for (uint32_t g = static_cast<uint32_t>(h >> group_shift);; g = (g + 1) & group_mask) {
        const byte* group = name_tags + g * group_size;
        for (unsigned hits = byte_bits_16(group, tag); hits != 0; hits &= hits - 1) {
            uint32_t slot = g * group_size + static_cast<uint32_t>(__builtin_ctz(hits));
            if (stands_at(name_starts[slot], name))
                return slot;
        }
        unsigned empty = byte_bits_16(group, 0);
        if (empty != 0)
            return g * group_size + static_cast<uint32_t>(__builtin_ctz(empty));
    }
}

void index_control_table() {
    control_text_length = 0;
    for (int i = 0; i < entry_count; ++i) {
        if (i > 0)
            control_text[control_text_length++] = ',';
        int n = text_length(control_table[i]);
        std::memcpy(control_text + control_text_length, control_table[i].at + 1,
                    static_cast<size_t>(n));
        control_text_length += n;
    }
    uint32_t quotes = 0;
    for (int i = 0; i < control_text_length; ++i)
        quotes += control_text[i] == '"';
    // Three slots for every two names: a group seldom fills up, and the
    // bytes of 2500 names take 4 KB.
    group_mask = 3;
    group_shift = 62;
    while ((group_mask + 1) * group_size * 2 < 3 * quotes) {
        group_mask = group_mask * 2 + 1;
        --group_shift;
    }
    int open_quote = -1;
    for (int i = 0; i < control_text_length; ++i) {
        if (control_text[i] != '"')
            continue;
        if (open_quote >= 0) {
            text_view name(control_text + open_quote + 1, i - open_quote - 1);
            uint32_t slot = slot_for(name);
            if (name_tags[slot] == 0) {
                name_tags[slot] = tag_of(hash_of(name));
                name_starts[slot] = static_cast<uint16_t>(open_quote + 1);
            }
        }
        open_quote = i;
    }
}

bool name_is_listed(text_view name) { return name_tags[slot_for(name)] != 0; }

// An empty key picks nothing.  A key without double quotes (a plain CSV
// symbol) is looked up as a whole name, as if it stood between double quotes,
// so that B is not found inside "IBM".  Any other key is searched for in
// every entry as it stands.
bool key_is_listed(quote_key key) {
    text_view k = key.text;
    if (k.length == 0)
        return false;
    if (key.quotes == 0)
        return name_is_listed(k);
    if (key.quotes == 2 && k.length >= 2 && k.chars[0] == '"' && k.chars[k.length - 1] == '"')
        return name_is_listed(text_view(k.chars + 1, k.length - 2));
    for (int i = 0; i < entry_count; ++i)
        if (text_pos(k, control_table[i]) > 0)
            return true;
    return false;
}

// A name of up to eight characters, given as its characters in a word: the
// lookup of the usual key, without a call.
bool short_name_is_listed(const byte* chars, int length) {
    uint64_t word = word_at(chars) & low_bytes(length);
    uint64_t h = (word + static_cast<uint64_t>(length)) * 0x9E3779B97F4A7C15u;
    byte tag = tag_of(h);
    for (uint32_t g = static_cast<uint32_t>(h >> group_shift);; g = (g + 1) & group_mask) {
        const byte* group = name_tags + g * group_size;
        for (unsigned hits = byte_bits_16(group, tag); hits != 0; hits &= hits - 1) {
            const byte* listed = control_text + name_starts[g * group_size + __builtin_ctz(hits)];
            if (((word_at(listed) ^ word) & low_bytes(length)) == 0 && listed[length] == '"')
                return true;
        }
        if (byte_bits_16(group, 0) != 0)
            return false;
    }
}

// Kept out of line_is_picked, so that its usual case saves no registers.
__attribute__((noinline)) bool key_of_line_is_listed(text_view line) {
    return key_is_listed(quote_key_of(line));
}

// Whether the line is picked.  The usual key ends at a comma among the first
// sixteen characters and is a short name, bare or between double quotes: it
// is looked up at once.  The line holds room for reading sixteen characters.
bool line_is_picked(text_view line) {
    unsigned in_line = line.length >= 16 ? 0xFFFFu : (1u << line.length) - 1;
    unsigned commas = byte_bits_16(line.chars, ',') & in_line;
    if (commas != 0) {
        int end = __builtin_ctz(commas);
        unsigned quotes = byte_bits_16(line.chars, '"') & ((1u << end) - 1);
        if (quotes == 0 && end > 0 && end <= 8)
            return short_name_is_listed(line.chars, end);
        if (end >= 2 && end <= 10 && quotes == (1u | 1u << (end - 1)))
            return short_name_is_listed(line.chars + 1, end - 2);
    }
    return key_of_line_is_listed(line);
}

// A dot on the console for every thousandth line, before it is taken.
void count_line() {
    if (line_counter == progress_interval) {
        write_char(console_out, '.');
        check(at_dot);
        line_counter = 0;
    }
    ++line_counter;
}

// Picks from the lines that stand whole in the read buffer, without copying
// the ones that are not picked.
void take_buffered_lines() {
    text_view line(nullptr, 0);
    bool crlf = false;
    for (;;) {
        short_lines usual = begin_short_lines(quotes);
        while (next_short_line(usual, line)) {
            count_line();
            write_short_line_if(picked, line, line_is_picked(line));
        }
        end_short_lines(quotes, usual);
        if (!read_line_view(quotes, line, crlf))
            break;
        count_line();
        if (line_is_picked(line)) {
            write_text(picked, line);
            write_line(picked);
        }
        check(at_pick_write);
    }
    check(at_pick_write);
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    offer_help("winnower", usage);

    say("");
    say("  This program extracts stocks (that are listed in RORORUDA.LST) in ");
    say("  order to keep track of a specific portfolio.  After the stocks are");
    say("  selected they are saved to a file named \"!Picked\"  which can be easily");
    say("  vazezavd (with VAZEZAV.EXE) to a more current listing of stock quotes.");
    say("");

    entry_count = 0;
    line255 control_name;
    if (!find_name_any_case("RORORUDA.LST", control_name))
        text_assign(control_name, "rororuda.lst");
    open_read(control_list, control_name);
    if (io_result() != 0) {
        say("  Error, RoRoruda.lst file not found.  See the docs.");
        end_run(1);
    }
    if (param_count() != 1) {
        say("");
        say("  Error!  I need the name of the stock quote file to use to extract from.");
        end_run(1);
    }
    // Creating !PICKED would empty the listing before it is read.
    if (same_file(param_str(1), "!PICKED")) {
        say("");
        say("  Error!  The stock quote file cannot be !PICKED itself.");
        end_run(1);
    }
    open_read(quotes, param_str(1));
    check(at_open_quotes);

    for (;;) {
        bool done = at_eof(control_list);
        check(at_control_eof);
        if (done)
            break;
        entry_count =
            static_cast<int16_t>(to_range(entry_count + 1, 1, control_table_size, at_table_index));
        read_line(control_list, control_table[entry_count - 1]);
        check(at_control_read);
    }
    close_file(control_list);
    check(at_control_close);
    index_control_table();

    open_write(picked, "!PICKED");
    check(at_create_picked);

    line_counter = 1;
    for (;;) {
        take_buffered_lines();
        bool done = at_eof(quotes);
        check(at_quotes_eof);
        if (done)
            break;
        count_line();
        read_line(quotes, quote_line);
        check(at_quotes_read);
        if (line_is_picked(quote_line)) {
            write_text(picked, quote_line);
            write_line(picked);
            check(at_pick_write);
        }
    }
    write_text(picked, "\"ZZZZ\"");
    write_line(picked);
    check(at_marker_write);
    close_file(quotes);
    check(at_quotes_close);
    close_file(picked);
    check(at_picked_close);

    say("");
    write_credit_lines(at_console);
    end_run(0);
}

// winnower: copies the lines of the user's stocks out of a quote listing into
// !PICKED.  A line's key is its text before the first comma (before the first
// blank when it has no comma); the line is picked when the key, a name between
// double quotes, stands in a line of the control list.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

quote_key quote_key_of(const line255& line) {
    const byte* text = line.at + 1;
    int length = line.at[0];
#if defined(__SSE2__)
    // Most keys end within the first sixteen characters: find the comma, the
    // blank and the double quotes there at once.  The bounded string always
    // holds 255 characters' room, so the load stays inside it.
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    unsigned in_line = length >= 16 ? 0xFFFFu : (1u << length) - 1;
    auto bits_of = [&](char c) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)))) &
               in_line;
    };
    unsigned commas = bits_of(','), blanks = bits_of(' '), quote_bits = bits_of('"');
    if (commas != 0)
        return key_before(text, __builtin_ctz(commas), quote_bits);
    if (length <= 16)
        return blanks != 0 ? key_before(text, __builtin_ctz(blanks), quote_bits)
                           : quote_key{text_view(text, 0), 0};
#endif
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
byte control_text[control_text_size];
int control_text_length;

// Every name of the control text, that is the text between a double quote
// and the next one, in a hash set.  A key that is one name between double
// quotes stands in the control text exactly when its name is in the set, so
// a line costs one lookup instead of a search of every entry.
constexpr uint32_t name_slots = 32768;  // more than the control text can hold names
// The part of the table in use: twice the names at least, so that a lookup
// stays within a few cache lines.
uint32_t slot_mask;
struct name_slot {
    uint32_t hash;
    uint16_t start;  // position in the control text, plus 1; 0 for an empty slot
    uint16_t length;
};
name_slot name_set[name_slots];

uint32_t hash_of(text_view name) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < name.length; ++i)
        h = (h ^ name.chars[i]) * 16777619u;
    return h;
}

// The slot that holds the name, or the empty slot where it belongs.
name_slot& slot_for(text_view name, uint32_t h) {
    for (uint32_t i = h & slot_mask;; i = (i + 1) & slot_mask) {
        name_slot& slot = name_set[i];
        if (slot.start == 0)
            return slot;
        if (slot.hash == h && slot.length == name.length &&
            std::memcmp(control_text + slot.start - 1, name.chars,
                        static_cast<size_t>(name.length)) == 0)
            return slot;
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
    slot_mask = 63;
    while (slot_mask + 1 < 2 * quotes)
        slot_mask = slot_mask * 2 + 1;
    int open_quote = -1;
    for (int i = 0; i < control_text_length; ++i) {
        if (control_text[i] != '"')
            continue;
        if (open_quote >= 0) {
            text_view name(control_text + open_quote + 1, i - open_quote - 1);
            uint32_t h = hash_of(name);
            name_slot& slot = slot_for(name, h);
            if (slot.start == 0)
                slot = {h, static_cast<uint16_t>(open_quote + 2),
                        static_cast<uint16_t>(name.length)};
        }
        open_quote = i;
    }
}

bool name_is_listed(text_view name) { return slot_for(name, hash_of(name)).start != 0; }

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
        bool done = at_eof(quotes);
        check(at_quotes_eof);
        if (done)
            break;
        if (line_counter == progress_interval) {
            write_char(console_out, '.');
            check(at_dot);
            line_counter = 0;
        }
        ++line_counter;
        read_line(quotes, quote_line);
        check(at_quotes_read);
        if (key_is_listed(quote_key_of(quote_line))) {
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

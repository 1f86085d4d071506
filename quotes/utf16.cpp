// UTF-16 text, as a spreadsheet's "Unicode text" export writes it, read as
// the UTF-8 lines that the reader of quote files takes.  The file's bytes
// come as the line file reads them, a chunk at a time, and are decoded into
// one line at a time: nothing more of the file is held.
#include "reader_internal.h"

namespace {

constexpr uint32_t cr = 13, lf = 10, ctrl_z = 26;
constexpr uint32_t replacement = 0xFFFD;  // for a half of a pair alone, or a byte alone

bool is_high_half(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_half(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The next code unit of the text: false when the file has no more.
bool next_unit(utf16_text& t, line_file& f, uint32_t& unit) {
    byte pair[2];
    for (int got = 0; got < 2;) {
        if (t.at >= t.bytes.length) {
            if (!next_bytes(f, t.bytes)) {
                t.bytes = text_view(t.bytes.chars, 0);
                t.at = 0;
                if (got == 1) {  // an odd byte at the end
                    unit = replacement;
                    return true;
                }
                return false;
            }
            t.at = 0;
        }
        pair[got++] = t.bytes.chars[t.at++];
    }
    unit = t.big_endian ? uint32_t{pair[0]} << 8 | pair[1] : uint32_t{pair[1]} << 8 | pair[0];
    return true;
}

// A character put at the line's end as UTF-8, when there is room.
void put_char(utf16_text& t, uint32_t c) {
    if (t.length + 4 > utf16_line_room) {
        t.cut = true;
        return;
    }
    byte* out = t.line + t.length;
    if (c < 0x80) {
        out[0] = static_cast<byte>(c);
        t.length += 1;
    } else if (c < 0x800) {
        out[0] = static_cast<byte>(0xC0 | c >> 6);
        out[1] = static_cast<byte>(0x80 | (c & 0x3F));
        t.length += 2;
    } else if (c < 0x10000) {
        out[0] = static_cast<byte>(0xE0 | c >> 12);
        out[1] = static_cast<byte>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<byte>(0x80 | (c & 0x3F));
        t.length += 3;
    } else {
        out[0] = static_cast<byte>(0xF0 | c >> 18);
        out[1] = static_cast<byte>(0x80 | (c >> 12 & 0x3F));
        out[2] = static_cast<byte>(0x80 | (c >> 6 & 0x3F));
        out[3] = static_cast<byte>(0x80 | (c & 0x3F));
        t.length += 4;
    }
}

// A character of the text that is not a line end, its two halves put
// together.
void put_unit(utf16_text& t, uint32_t unit) {
    if (t.high != 0) {
        uint32_t high = t.high;
        t.high = 0;
        if (is_low_half(unit)) {
            put_char(t, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        put_char(t, replacement);
    }
    if (is_high_half(unit))
        t.high = unit;
    else
        put_char(t, is_low_half(unit) ? replacement : unit);
}

// Whether text, and not only Ctrl-Z, line ends and blanks, follows the
// Ctrl-Z that ended the file.
bool text_follows(utf16_text& t, line_file& f) {
    for (uint32_t unit; next_unit(t, f, unit);)
        if (unit != ctrl_z && unit != cr && unit != lf && unit != ' ' && unit != '\t' && unit != 0)
            return true;
    return false;
}

bool give(utf16_text& t, line_text& line, line_end end) {
    if (t.high != 0) {
        t.high = 0;
        put_char(t, replacement);
    }
    line.text = text_view(t.line, t.length);
    line.end = end;
    line.whole = !t.cut;
    return true;
}

}  // namespace

bool is_utf16(text_view start, bool& big_endian) {
    if (start.length < 2)
        return false;
    big_endian = start.chars[0] == 0xFE && start.chars[1] == 0xFF;
    return big_endian || (start.chars[0] == 0xFF && start.chars[1] == 0xFE);
}

void begin_utf16(utf16_text& t, bool big_endian) {
    t.big_endian = big_endian;
    t.bytes = text_view(t.line, 0);
    t.at = 0;
    t.high = 0;
    t.after_cr = false;
    t.ended = false;
    t.text_after_ctrl_z = false;
    t.length = 0;
    t.cut = false;
}

// Out of the way of the usual line, which is not UTF-16.
[[gnu::noinline]] bool next_utf16_line(utf16_text& t, line_file& f, line_text& line) {
    t.length = 0;
    t.cut = false;
    if (t.ended)
        return false;
    for (uint32_t unit;;) {
        if (!next_unit(t, f, unit)) {
            t.ended = true;
            return t.length > 0 || t.cut || t.high != 0 ? give(t, line, line_end::none) : false;
        }
        bool after_cr = t.after_cr;
        t.after_cr = false;
        if (unit == lf && after_cr)
            continue;  // the LF of a CR LF
        if (unit == cr || unit == lf) {
            t.after_cr = unit == cr;
            return give(t, line, unit == cr ? line_end::cr : line_end::lf);
        }
        if (unit == ctrl_z) {
            // A Ctrl-Z ends the file, as it ends a line file.
            t.ended = true;
            t.text_after_ctrl_z = text_follows(t, f);
            return t.length > 0 || t.cut || t.high != 0 ? give(t, line, line_end::none) : false;
        }
        put_unit(t, unit);
    }
}

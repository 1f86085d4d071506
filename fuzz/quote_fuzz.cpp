// The reader of quote files over arbitrary lines, in process: its fast way
// and its rule alone must give the same answer for every line (the kind,
// the symbol, the date, the price text and the price's value to the last
// bit, or the reason and the field at fault), in files begun with fuzzed
// -s and -d and fuzzed header lines first.  Each line lies at the start of
// a room of its own as long as the reader may read from a line's start
// (quote_line_reach, or the line itself when longer): a read past it is
// an AddressSanitizer report.  What stands after the line in its room is
// fuzzed too, and must not count.
//
// The input: a byte of choices, the -s symbol and the -d date each ended
// by a NUL byte, then the lines, parted by LF; a line's first byte is the
// fill of the room after it.  Or, by a choice, the rest is a UTF-16 text
// (its byte-order mark put in front), whose lines as they are decoded must
// be UTF-8 and are read both ways.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "faults.h"
#include "reader_internal.h"

namespace {

quote_file fast_file, plain_file;
line_file text_file;
utf16_text text;

struct input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
    // The bytes up to the next end byte (which is passed over).
    std::string until(uint8_t end) {
        std::string s;
        while (!done()) {
            uint8_t c = next();
            if (c == end)
                break;
            s += static_cast<char>(c);
        }
        return s;
    }
};

std::string text_of(text_view t) {
    return std::string(reinterpret_cast<const char*>(t.chars), static_cast<size_t>(t.length));
}

// What a line gave, in one text, and what the file keeps of it.
std::string result_of(quote_file& file, quote_kind kind, const quote& q) {
    std::string r = std::to_string(static_cast<int>(kind)) + " line " +
                    std::to_string(file.line_number) + " started " + std::to_string(file.started) +
                    " header " + std::to_string(file.header);
    if (kind == quote_kind::price) {
        uint64_t bits;
        std::memcpy(&bits, &q.price, sizeof bits);
        auto days = std::chrono::sys_days{q.date}.time_since_epoch().count();
        r += " " + text_of(q.symbol) + " " + text_of(q.date_text) + " " + std::to_string(days) +
             " " + text_of(q.price_text) + " " + std::to_string(bits);
    } else if (kind == quote_kind::fault) {
        r += std::string(" ") + quote_fault_text(file.fault) + " " + text_of(file.fault_text) +
             (file.fault_text_cut ? "..." : "");
    } else if (kind == quote_kind::named) {
        r += " " + text_of(file.own_symbol);
    }
    return r;
}

[[noreturn]] void broken(const std::string& line, const std::string& fast,
                         const std::string& plain) {
    std::fprintf(stderr, "quote: the fast way and the rule differ on a line of %zu bytes\n",
                 line.size());
    std::fprintf(stderr, "  fast:  %s\n  plain: %s\n", fast.c_str(), plain.c_str());
    std::abort();
}

// One line in a room of its own, read both ways.
void read_both(const std::string& line, uint8_t fill, bool whole) {
    size_t room = line.size() > quote_line_reach ? line.size() : quote_line_reach;
    auto* chars = new byte[room];
    std::memcpy(chars, line.data(), line.size());
    std::memset(chars + line.size(), fill, room - line.size());
    text_view view(chars, static_cast<int>(line.size()));
    quote fast{}, plain{};
    std::string a = result_of(fast_file, read_quote_line(fast_file, view, whole, fast), fast);
    std::string b =
        result_of(plain_file, read_quote_line_plainly(plain_file, view, whole, plain), plain);
    delete[] chars;
    if (a != b)
        broken(line, a, b);
}

// The rest of the input as the bytes of a UTF-16 file after its mark.
void read_utf16_text(const std::string& rest, bool big_endian) {
    std::string bytes = (big_endian ? "\xFE\xFF" : "\xFF\xFE") + rest;
    int memory = memfd_create("utf16", MFD_CLOEXEC);
    if (memory < 0 || !faults::write_all(memory, bytes))
        std::abort();
    std::string name = "/proc/self/fd/" + std::to_string(memory);
    open_read(text_file, text_view(reinterpret_cast<const byte*>(name.data()),
                                   static_cast<int>(name.size())));
    bool read_big_endian = false;
    if (io_result() != 0 || !is_utf16(bytes_ahead(text_file, 2), read_big_endian) ||
        read_big_endian != big_endian)
        std::abort();
    begin_utf16(text, big_endian);
    line_text line;
    while (next_utf16_line(text, text_file, line)) {
        std::string decoded(reinterpret_cast<const char*>(line.text.chars),
                            static_cast<size_t>(line.text.length));
        if (!is_utf8(line.text)) {
            std::fprintf(stderr, "quote: a line of %zu bytes decoded from UTF-16 is no UTF-8\n",
                         decoded.size());
            std::abort();
        }
        read_both(decoded, ',', line.whole);
    }
    close_file(text_file);
    close(memory);
    if (io_result() != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input in{data, size};
    uint8_t choices = in.next();
    std::string symbol = in.until(0), date_text = in.until(0);
    std::chrono::year_month_day date{};
    bool has_date = (choices & 1) != 0 &&
                    read_quote_date(text_view(reinterpret_cast<const byte*>(date_text.data()),
                                              static_cast<int>(date_text.size())),
                                    date);
    static const char* const names[] = {"QUOTES.TXT", "ibm.us.csv", "", "dir/.x"};
    text_view name(names[choices >> 1 & 3]);
    text_view own(reinterpret_cast<const byte*>(symbol.data()), static_cast<int>(symbol.size()));
    if ((choices & 8) == 0)
        own = text_view("");
    begin_quote_file(fast_file, name, own, has_date ? &date : nullptr);
    begin_quote_file(plain_file, name, own, has_date ? &date : nullptr);
    if ((choices & 32) != 0) {
        read_utf16_text(std::string(reinterpret_cast<const char*>(data) + in.at, size - in.at),
                        (choices & 64) != 0);
        return 0;
    }
    // Now and then a line that was too long to be given whole.
    while (!in.done()) {
        uint8_t fill = in.next();
        std::string line = in.until('\n');
        read_both(line, fill, (fill & 0xF0) != 0xF0 || (choices & 16) == 0);
    }
    return 0;
}

// read_line and read_line_part over arbitrary bytes, at every kind of
// capacity, from a file and from a socket that delivers the bytes in chunks
// of fuzzed sizes (so that line ends and long lines fall across reads).
// Each line must be what the line rules make of the bytes, hold no CR, LF or
// Ctrl-Z, and leave the read offset right behind its line end; the reading
// must end, and never pass the end of the bytes.
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "faults.h"
#include "toolkit.h"

namespace {

line_file f;

[[noreturn]] void broken(const std::string& what, const std::string& bytes) {
    std::fprintf(stderr, "read_line: %s, over %zu bytes\n", what.c_str(), bytes.size());
    std::abort();
}

// One piece as a read returns it: its text, whether the line ended with it,
// and the offset right behind it (behind the line end when it ended).
struct piece {
    std::string text;
    bool ended;
    size_t end;
};

// The pieces the bytes give, whole lines cut to capacity, or lines in parts
// of capacity characters.
std::vector<piece> expected(const std::string& bytes, size_t capacity, bool in_parts) {
    std::vector<piece> pieces;
    size_t stop = bytes.find('\x1a');
    if (stop == std::string::npos)
        stop = bytes.size();
    size_t i = 0;
    while (i < stop) {
        size_t line_end = bytes.find_first_of("\r\n", i);
        if (line_end == std::string::npos || line_end > stop)
            line_end = stop;
        size_t next = line_end;
        if (next < stop && bytes[next] == '\r' && next + 1 < stop && bytes[next + 1] == '\n')
            next += 2;
        else if (next < stop)
            ++next;
        std::string line = bytes.substr(i, line_end - i);
        if (!in_parts) {
            pieces.push_back({line.substr(0, capacity), true, next});
        } else {
            size_t at = 0;
            do {
                std::string part = line.substr(at, capacity);
                at += part.size();
                bool last = at == line.size();
                pieces.push_back({part, last, last ? next : i + at});
            } while (at < line.size());
        }
        i = next;
    }
    return pieces;
}

// Delivers the bytes in chunks on the standard input; false when the socket
// takes no more (the rest is then not delivered and not expected).
size_t deliver_in_chunks(const std::string& bytes, uint32_t sizes) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    size_t sent = 0;
    while (sent < bytes.size()) {
        // 1 to 64 bytes, or the rest at once now and then.
        sizes = sizes * 1103515245u + 12345u;
        size_t chunk = (sizes >> 16) % 8 == 0 ? bytes.size() - sent : 1 + (sizes >> 20) % 64;
        if (chunk > bytes.size() - sent)
            chunk = bytes.size() - sent;
        if (send(ends[0], bytes.data() + sent, chunk, MSG_DONTWAIT) != static_cast<ssize_t>(chunk))
            break;
        sent += chunk;
    }
    close(ends[0]);
    dup2(ends[1], STDIN_FILENO);
    close(ends[1]);
    return sent;
}

template <int N>
void read_all(const std::string& bytes, bool in_parts) {
    static bstring<N> s;
    auto want = expected(bytes, N, in_parts);
    size_t got = 0;
    while (!at_eof(f)) {
        if (got == want.size())
            broken("more pieces than the bytes hold", bytes);
        bool ended = true;
        if (in_parts)
            ended = read_line_part(f, s);
        else
            read_line(f, s);
        std::string text(reinterpret_cast<const char*>(s.at + 1), text_length(s));
        const piece& p = want[got++];
        if (text.find_first_of(std::string("\r\n\x1a", 3)) != std::string::npos)
            broken("a line holds a line end or Ctrl-Z", bytes);
        if (text != p.text)
            broken("piece " + std::to_string(got) + " differs", bytes);
        if (ended != p.ended)
            broken("piece " + std::to_string(got) + " ends its line wrongly", bytes);
        uint64_t offset = read_offset(f);
        if (offset > bytes.size())
            broken("read past the end", bytes);
        if (offset != p.end)
            broken("piece " + std::to_string(got) + " leaves the offset at " +
                       std::to_string(offset) + ", not " + std::to_string(p.end),
                   bytes);
    }
    if (got != want.size())
        broken("the end came " + std::to_string(want.size() - got) + " pieces early", bytes);
    if (io_result() != 0)
        broken("a result code", bytes);
    line255 after_end;
    read_line(f, after_end);
    if (text_length(after_end) != 0 || io_result() != 0)
        broken("reading at the end yields text or a code", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    bool in_parts = (data[1] & 1) != 0;
    bool chunked = (data[1] & 2) != 0;
    int memory = -1;
    if (chunked) {
        bytes.resize(deliver_in_chunks(bytes, data[1] * 2654435761u + data[0]));
        open_read(f, "");
    } else {
        memory = memfd_create("lines", MFD_CLOEXEC);
        if (memory < 0 || !faults::write_all(memory, bytes))
            std::abort();
        std::string name = "/proc/self/fd/" + std::to_string(memory);
        open_read(f, text_view(reinterpret_cast<const byte*>(name.data()),
                               static_cast<int>(name.size())));
    }
    if (io_result() != 0)
        std::abort();
    switch (data[0] % 10) {
        case 0:
            read_all<1>(bytes, in_parts);
            break;
        case 1:
            read_all<2>(bytes, in_parts);
            break;
        case 2:
            read_all<3>(bytes, in_parts);
            break;
        case 3:
            read_all<8>(bytes, in_parts);
            break;
        case 4:
            read_all<14>(bytes, in_parts);
            break;
        case 5:
            read_all<20>(bytes, in_parts);
            break;
        case 6:
            read_all<127>(bytes, in_parts);
            break;
        case 7:
            read_all<128>(bytes, in_parts);
            break;
        case 8:
            read_all<254>(bytes, in_parts);
            break;
        default:
            read_all<255>(bytes, in_parts);
            break;
    }
    close_file(f);
    if (memory >= 0)
        close(memory);
    return 0;
}

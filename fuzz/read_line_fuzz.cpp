// next_line and read_line over arbitrary bytes, from a file and from a
// socket that delivers the bytes in chunks of fuzzed sizes (so that line
// ends and long lines fall across reads): each line must be what the line
// rules make of the bytes, with its line end.  Copying every line as it
// stood (with the lines ahead before fuzzed places copied at once now and
// then) must give the bytes back up to a Ctrl-Z.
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
line_file out;
// Where the copies of the lines go.
const std::string out_path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/read_line_fuzz." +
           std::to_string(getpid());
}();

[[noreturn]] void broken(const std::string& what, const std::string& bytes) {
    std::fprintf(stderr, "read_line: %s, over %zu bytes\n", what.c_str(), bytes.size());
    std::abort();
}

// One line as the rules make it of the bytes: its text and its line end.
struct model_line {
    std::string text;
    line_end end;
};

std::vector<model_line> expected(const std::string& bytes) {
    std::vector<model_line> lines;
    size_t stop = bytes.find('\x1a');
    if (stop == std::string::npos)
        stop = bytes.size();
    size_t i = 0;
    while (i < stop) {
        size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string::npos || end > stop)
            end = stop;
        std::string text = bytes.substr(i, end - i);
        if (end == stop) {
            lines.push_back({text, line_end::none});
            break;
        }
        if (bytes[end] == '\n') {
            lines.push_back({text, line_end::lf});
            i = end + 1;
        } else if (end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            lines.push_back({text, line_end::crlf});
            i = end + 2;
        } else {
            lines.push_back({text, line_end::cr});
            i = end + 1;
        }
    }
    return lines;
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

// Every line through next_line, each copied to out as it stood: the copy
// is the bytes up to a Ctrl-Z.  Now and then the lines ahead before a
// fuzzed place are copied at once instead; they must be whole lines.
void read_all(const std::string& bytes, uint32_t places) {
    auto want = expected(bytes);
    size_t got = 0;
    line_text line;
    for (;;) {
        places = places * 1103515245u + 12345u;
        if ((places >> 16) % 4 == 0) {
            text_view ahead = lines_ahead(f);
            if (ahead.length > 0 &&
                next_lines_before(f, ahead.chars + (places >> 8) % (ahead.length + 1), line))
                copy_lines(out, f, line);
        }
        if (!next_line(f, line))
            break;
        copy_lines(out, f, line);
        ++got;
    }
    close_file(out);
    if (io_result() != 0)
        broken("a result code", bytes);
    std::string copy = faults::read_file(out_path).value_or("");
    if (copy != bytes.substr(0, bytes.find('\x1a')))
        broken("the copy of the lines differs from the bytes", bytes);
    if (got > want.size())
        broken("more lines than the bytes hold", bytes);
    line255 after_end;
    read_line(f, after_end);
    if (text_length(after_end) != 0 || io_result() != 0)
        broken("reading at the end yields text or a code", bytes);
}

// Every line through next_line against the rules, and through read_line at
// a capacity.
void read_lines(const std::string& bytes, int capacity, bool bounded) {
    auto want = expected(bytes);
    size_t got = 0;
    line_text line;
    line255 s;
    for (;;) {
        if (bounded) {
            if (at_eof(f))
                break;
            read_line(f, s);
            line.text = text_view(s.at + 1, text_length(s));
        } else if (!next_line(f, line)) {
            break;
        }
        if (got == want.size())
            broken("more lines than the bytes hold", bytes);
        const model_line& w = want[got++];
        std::string text(reinterpret_cast<const char*>(line.text.chars), line.text.length);
        std::string expected_text = bounded ? w.text.substr(0, static_cast<size_t>(capacity)) : w.text;
        if (bounded)
            text = text.substr(0, static_cast<size_t>(capacity));
        if (line.whole && text != expected_text)
            broken("line " + std::to_string(got) + " differs", bytes);
        if (!line.whole && w.text.compare(0, text.size(), text) != 0)
            broken("the first part of line " + std::to_string(got) + " differs", bytes);
        if (!bounded && line.whole && line.end != w.end)
            broken("line " + std::to_string(got) + " has another line end", bytes);
    }
    if (got != want.size())
        broken("the end came " + std::to_string(want.size() - got) + " lines early", bytes);
    if (io_result() != 0)
        broken("a result code", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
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
    static const int capacities[] = {1, 2, 3, 8, 14, 20, 127, 128, 254, 255};
    int capacity = capacities[data[0] % 10];
    switch (data[0] / 10 % 3) {
        case 0:
            read_lines(bytes, capacity, false);
            break;
        case 1:
            read_lines(bytes, capacity, true);
            break;
        default:
            open_write(out, text_view(reinterpret_cast<const byte*>(out_path.data()),
                                      static_cast<int>(out_path.size())));
            read_all(bytes, data[1] * 2246822519u + data[0]);
            break;
    }
    close_file(f);
    if (memory >= 0)
        close(memory);
    return 0;
}

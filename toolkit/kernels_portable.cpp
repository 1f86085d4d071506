// The byte kernels in plain C++, for every processor.
#include "search.h"

namespace portable {

bool mark_line_stops(const byte* p, int n, uint64_t* marks) {
    int words = (n + 63) / 64;
    bool eof = false;
    for (int w = 0; w < words; ++w) {
        uint64_t bits = 0;
        for (int i = 0; i < 64; ++i) {
            byte c = p[w * 64 + i];
            bits |= static_cast<uint64_t>(c == 13 || c == 10 || c == 26) << i;
            eof = eof || c == 26;
        }
        marks[w] = bits;
    }
    return eof;
}

int find_text(text_view needle, text_view s, bool any_case) {
    return search::scan_places(needle, s, 0, search::filter_for(needle, any_case), any_case);
}

unsigned byte_bits_16(const byte* p, byte c) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>(p[i] == c) << i;
    return bits;
}

unsigned digit_bits_16(const byte* p) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<unsigned>(p[i] >= '0' && p[i] <= '9') << i;
    return bits;
}

}  // namespace portable

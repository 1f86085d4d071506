// The text operations on bounded strings of several capacities, driven by a
// fuzzed program of operations, against plain strings that follow the text
// rules literally (every text_delete and text_insert spelled out as the
// copies and the concatenation they are defined by).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit.h"

namespace {

// The rules, on plain strings.
std::string copy(const std::string& s, long index, long count) {
    // A start before the text moves to 1 but leaves the count as it is: index -2 and count 2 on
    // "abc" give "ab".
    if (index < 1)
        index = 1;
    long length = static_cast<long>(s.size());
    // Past this test index - 1 lies inside s and the count is positive, so substr cannot throw.
    if (index > length || count <= 0)
        return "";
    return s.substr(static_cast<size_t>(index - 1),
                    static_cast<size_t>(std::min(length - index + 1, count)));
}

long pos(const std::string& needle, const std::string& s) {
    // This test must stand first: an empty needle is at 1 in any text but at 0 in an empty one.
    if (s.empty())
        return 0;
    if (needle.empty())
        return 1;
    size_t at = s.find(needle);
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

// Cuts at 255 whatever the target holds; callers cut again to their own capacity.
std::string concat(const std::string& a, const std::string& b) { return (a + b).substr(0, 255); }

std::string upcase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// Four bounded strings and their models.
bstring<1> one;
bstring<4> four;
bstring<14> fourteen;
bstring<255> full;
std::string model[4];
// The order must match target(), since one index picks the bounded string, its model and its
// capacity.
const size_t capacity[4] = {1, 4, 14, 255};

text_target target(int i) {
    switch (i) {
        case 0:
            return one;
        case 1:
            return four;
        case 2:
            return fourteen;
        default:
            return full;
    }
}

// Built anew for each use, because the length in at[0] changes with the operations.
text_view view(int i) {
    text_target t = target(i);
    return text_view(t.at + 1, t.at[0]);
}

std::string text_of(text_view v) {
    return std::string(reinterpret_cast<const char*>(v.chars), static_cast<size_t>(v.length));
}

[[noreturn]] void broken(const char* op, int step, const std::string& got,
                         const std::string& want) {
    std::fprintf(stderr, "text %s at step %d: got %zu bytes, expected %zu\n", op, step, got.size(),
                 want.size());
    std::abort();
}

struct program {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool done() const { return at >= size; }
    // Past the end it yields 0, so an operation cut short by the input still runs, with zeros for
    // what is lacking.
    uint8_t next() { return at < size ? data[at++] : 0; }
    // An index or count: mostly small, sometimes anywhere in 16 bits.
    int number() {
        uint8_t kind = next();
        if (kind % 4 != 0)
            return static_cast<int8_t>(next());
        return static_cast<int16_t>(next() << 8 | next());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The strings outlive a call, so they are emptied here; otherwise a failure would depend on
    // earlier inputs.
    for (int i = 0; i < 4; ++i) {
        target(i).at[0] = 0;
        model[i].clear();
    }
    program p{data, size};
    for (int step = 0; !p.done() && step < 200; ++step) {
        uint8_t op = p.next();
        // The low three bits choose the operation, the next two x, the next two y: 74 is operation
        // 2 (copy) with x = 1 and y = 2, from fourteen into four. x and y may be the same string.
        int x = op >> 3 & 3, y = op >> 5 & 3;
        const char* name = "";
        switch (op % 8) {
            case 0: {  // assign a literal
                size_t n = p.next();
                std::string literal;
                while (literal.size() < n && !p.done())
                    literal += static_cast<char>(p.next());
                text_assign(target(x), text_view(reinterpret_cast<const byte*>(literal.data()),
                                                 static_cast<int>(literal.size())));
                model[x] = literal.substr(0, capacity[x]);
                name = "assign";
                break;
            }
            case 1:
                text_append(target(x), view(y));
                model[x] = concat(model[x], model[y]).substr(0, capacity[x]);
                name = "append";
                break;
            case 2: {
                int index = p.number(), count = p.number();
                std::string want = copy(model[y], index, count);
                // Compared before the assignment, which cuts to x's capacity and would hide a
                // difference beyond it.
                std::string got = text_of(text_copy(view(y), index, count));
                if (got != want)
                    broken("copy", step, got, want);
                text_assign(target(x), text_copy(view(y), index, count));
                model[x] = want.substr(0, capacity[x]);
                name = "copy";
                break;
            }
            case 3: {
                long got = text_pos(view(x), view(y)), want = pos(model[x], model[y]);
                if (got != want)
                    broken("pos", step, std::to_string(got), std::to_string(want));
                break;
            }
            case 4: {
                int index = p.number(), count = p.number();
                text_delete(target(x), index, count);
                // Without the test a negative count would repeat characters: "hello" with index 4
                // and count -2 would become "hel" + "ello". An index below 1 uses up part of the
                // count: index -1 and count 3 remove just the "h".
                if (count > 0)
                    model[x] = concat(copy(model[x], 1, index - 1),
                                      copy(model[x], static_cast<long>(index) + count, 255));
                name = "delete";
                break;
            }
            case 5: {
                int index = p.number();
                std::string source = model[y];
                text_insert(view(y), target(x), index);
                // The cut comes last, so the tail gives way to the inserted text: "XY" into "abcd"
                // at 3 makes "abXYcd", which four keeps as "abXY".
                model[x] =
                    concat(concat(copy(model[x], 1, index - 1), source), copy(model[x], index, 255))
                        .substr(0, capacity[x]);
                name = "insert";
                break;
            }
            case 6:
                // Like pos, this alters no string, so it reports at once and leaves name empty.
                if (text_equal(view(x), view(y)) != (model[x] == model[y]))
                    broken("equal", step, model[x], model[y]);
                break;
            default: {
                text_target t = target(x);
                // i is an int so that it can pass 255 and end the loop on a full string.
                for (int i = 1; i <= t.at[0]; ++i)
                    t.at[i] = char_upcase(t.at[i]);
                model[x] = upcase(model[x]);
                name = "upcase";
                break;
            }
        }
        // All four are compared, not x alone, so that an operation that changes another string is
        // caught at its own step.
        for (int i = 0; i < 4; ++i)
            if (text_of(view(i)) != model[i])
                broken(name, step, text_of(view(i)), model[i]);
    }
    return 0;
}

// Microbenchmarks of the toolkit operations that every tool spends its time
// in: reading lines from a file, searching a key in a control line, reading
// number fields, writing lines to a file and reading the lines of quote files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quotes.h"

namespace {

line_file bench_file;
line255 bench_line;

// A quote line of about 50 characters; the name changes from line to line.
int quote_line_text(char (&out)[80], int n) {
    return std::snprintf(out, sizeof out, "\"S%04d\",\"12/21/26\",\"%d %d/8\",\"+1/4\",\"%d\"\r\n",
                         n % 10000, 10 + n % 400, 1 + 2 * (n % 4), 1000 + n % 900000);
}

// Makes a temporary file's name in out; false when none can be made.
bool temp_name(char (&out)[256]) {
    const char* dir = std::getenv("TMPDIR");
    std::snprintf(out, sizeof out, "%s/bench_micro_XXXXXX", dir != nullptr ? dir : "/tmp");
    int fd = mkstemp(out);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// A file of quote lines, several megabytes long.
constexpr int read_file_lines = 160000;
char read_file_name[256];
long long read_file_bytes;

bool make_read_file() {
    if (read_file_name[0] != '\0')
        return true;
    if (!temp_name(read_file_name))
        return false;
    std::FILE* f = std::fopen(read_file_name, "wb");
    if (f == nullptr)
        return false;
    char line[80];
    for (int i = 0; i < read_file_lines; ++i) {
        int n = quote_line_text(line, i);
        std::fwrite(line, 1, static_cast<size_t>(n), f);
        read_file_bytes += n;
    }
    return std::fclose(f) == 0;
}

// at_eof and read_line, the toolkit's reading of a line into a bounded
// string beside next_line (which the tools' loops use); the file is opened
// again, outside the timing, when it is used up.
void read_line_loop(benchmark::State& state) {
    if (!make_read_file()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    open_read(bench_file, read_file_name);
    if (io_result() != 0) {
        state.SkipWithError("cannot open the input file");
        return;
    }
    long long lines = 0, rounds = 0;
    for (auto _ : state) {
        if (at_eof(bench_file)) {
            state.PauseTiming();
            close_file(bench_file);
            open_read(bench_file, read_file_name);
            ++rounds;
            state.ResumeTiming();
        }
        read_line(bench_file, bench_line);
        benchmark::DoNotOptimize(bench_line.at[0]);
        ++lines;
    }
    close_file(bench_file);
    if (io_result() != 0)
        state.SkipWithError("a read failed");
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(lines * read_file_bytes / read_file_lines);
    state.counters["reopened"] = static_cast<double>(rounds);
}
BENCHMARK(read_line_loop);

// A control line as the list converter writes it: 62 names of three letters
// between double quotes, neighbours sharing the quote, 249 characters.  The
// searched key, five characters, is the quoted name that stands last on the
// line (found=1) or a quoted name that is not on it (found=0), which is what
// most quote lines meet.
bstring<255> control_line;
bstring<255> control_table[50];

void make_control_line(bstring<255>& line, int seed) {
    line.at[0] = 0;
    for (int i = 0; i < 62; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "\"%c%c%c", 'A' + i % 16, 'A' + (i / 16 + seed) % 16,
                      'A' + (seed + i) % 16);
        text_append(line, name);
    }
    text_append(line, "\"");
}

void key_in_control_line(benchmark::State& state) {
    make_control_line(control_line, 3);
    bstring<5> key;
    if (state.range(0) == 1)
        text_assign(key, text_copy(control_line, text_length(control_line) - 4, 5));
    else
        text_assign(key, "\"ZZZ\"");
    int16_t found = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.at[0]);
        found = text_pos(key, control_line);
        benchmark::DoNotOptimize(found);
    }
    if ((found > 0) != (state.range(0) == 1))
        state.SkipWithError("the key was not found where it stands");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * text_length(control_line));
}
BENCHMARK(key_in_control_line)->ArgName("found")->Arg(0)->Arg(1);

// The plain rule for one quote line: the key searched in all 50 lines of a
// full control list, none of which holds it.
void key_in_control_table(benchmark::State& state) {
    for (int i = 0; i < 50; ++i)
        make_control_line(control_table[i], i);
    bstring<5> key;
    text_assign(key, "\"ZZZ\"");
    int hits = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.at[0]);
        for (auto& entry : control_table)
            hits += text_pos(key, entry) > 0;
        benchmark::DoNotOptimize(hits);
    }
    if (hits != 0)
        state.SkipWithError("a key that is nowhere was found");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(key_in_control_table);

// Number fields as the tools meet them: right-aligned values, a signed one,
// a value column of a price line, and fields that do not read as a number.
void number_fields(benchmark::State& state) {
    static const char* const fields[] = {"  1234", "12337", "-12", " 550",  "999999",
                                         "12a",    "",      "   ", "65535", "   -12"};
    constexpr int field_count = sizeof fields / sizeof fields[0];
    bstring<8> texts[field_count];
    for (int i = 0; i < field_count; ++i)
        text_assign(texts[i], fields[i]);
    int i = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        parsed_int r = parse_int(texts[i]);
        sum += r.value + r.error_pos;
        benchmark::DoNotOptimize(sum);
        i = i + 1 == field_count ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(number_fields);

// write_line of a quote line and its line end to a disk file; the file is
// emptied, outside the timing, every few megabytes.
void line_writing(benchmark::State& state) {
    char name[256];
    if (!temp_name(name)) {
        state.SkipWithError("cannot make a temporary file");
        return;
    }
    char text[80];
    int n = quote_line_text(text, 1234) - 2;  // without its CR LF
    text_assign(bench_line, text_view(reinterpret_cast<const byte*>(text), n));
    open_write(bench_file, name);
    if (io_result() != 0) {
        state.SkipWithError("cannot create the output file");
        unlink(name);
        return;
    }
    constexpr int lines_per_file = 1 << 16;
    int in_file = 0;
    for (auto _ : state) {
        if (in_file == lines_per_file) {
            state.PauseTiming();
            close_file(bench_file);
            open_write(bench_file, name);
            in_file = 0;
            state.ResumeTiming();
        }
        write_line(bench_file, bench_line);
        ++in_file;
    }
    close_file(bench_file);
    if (io_result() != 0)
        state.SkipWithError("a write failed");
    unlink(name);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (n + 2));
}
BENCHMARK(line_writing);

// The reader of quote files on the lines of a quote listing (one date, as
// in a day's listing) and of a download (a date each line): the time of
// one line without the reading and writing of the file.
void quote_lines(benchmark::State& state) {
    constexpr int line_count = 4096;
    // Each line can be read quote_line_reach from its start.
    static char texts[line_count][quote_line_reach + 80];
    static int lengths[line_count];
    bool download = state.range(0) != 0;
    for (int i = 0; i < line_count; ++i) {
        lengths[i] = download
                         ? std::snprintf(texts[i], sizeof texts[i],
                                         "%04d-%02d-%02d,%d.%02d,1.5,1.25,%d.%02d,%d",
                                         1990 + i / 336, 1 + i / 28 % 12, 1 + i % 28, 10 + i % 400,
                                         i % 100, 10 + i % 400, (i * 7) % 100, 1000 + i)
                         : quote_line_text(*reinterpret_cast<char(*)[80]>(texts[i]), i) - 2;
    }
    static quote_file file;
    begin_quote_file(file, "ibm.csv", "", nullptr);
    quote q{};
    if (download)
        read_quote_line(file, "Date,Open,High,Low,Close,Volume", true, q);
    int i = 0;
    int64_t prices = 0;
    for (auto _ : state) {
        text_view line(reinterpret_cast<const byte*>(texts[i]), lengths[i]);
        prices += read_quote_line(file, line, true, q) == quote_kind::price;
        benchmark::DoNotOptimize(q.price_text.at[1]);
        i = i + 1 == line_count ? 0 : i + 1;
    }
    if (prices != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a line gave no price");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(quote_lines)->ArgName("download")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (read_file_name[0] != '\0')
        unlink(read_file_name);
    return 0;
}

// pricechart: reads quote files as pricedb does, through the toolkit's one
// reader of quote files, and draws each symbol's closes: as an SVG chart
// (prices.svg, or -o FILE) or, with -t, as a sparkline a line on the
// terminal; with -n, the symbols' changes side by side.  The chart is written to a temporary file
// beside its name and renamed over it once complete, so that a failed run leaves no half chart.
#include <fcntl.h>
#include <getopt.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart.h"
#include "settings.h"
#include "toolkit.h"

namespace {

constexpr char tool_name[] = "pricechart";
constexpr char default_chart[] = "prices.svg";
constexpr int default_width = 80;
constexpr int widest = 10000;
constexpr int name_limit = 255;  // the longest file name the toolkit opens

constexpr char usage_text[] =
    "usage: pricechart [-o FILE] [-t] [-w COLUMNS] [-n] [-l] [-c CURRENCY] [-s SYMBOL]\n"
    "                  [-d DATE] [-q] [FILE ...]\n"
    "       pricechart --help | --version\n";
constexpr char help_text[] =
    "  Draws the closing prices of quote files (the suite's quote listings, plain\n"
    "  CSV with the symbol first, daily-history downloads with a header), a panel\n"
    "  a symbol, as an SVG chart in prices.svg:\n"
    "  -o FILE      the chart's file instead (- for standard output)\n"
    "  -t           a line a symbol with a sparkline on standard output instead\n"
    "  -w COLUMNS   the width of those lines (else the terminal's, else 80)\n"
    "  -n           the symbols side by side (8 at most): their change in percent\n"
    "               from the first date that all of them have\n"
    "  -l           a logarithmic price axis\n"
    "  -c CURRENCY  the currency of prices read without one (USD, drawn $)\n"
    "  -s SYMBOL    the symbol of files without a symbol column (else the file\n"
    "               name up to its first \".\", upper-cased)\n"
    "  -d DATE      the date of lines without one\n"
    "  -q           tell only the count of the lines that give no price\n"
    "  No FILE, or -, reads standard input.  Example: pricechart -t HISTORY.TXT\n";

// ---------------------------------------------------------------------------
// Messages: "pricechart: " and the text on standard error, one write each.

void say(const std::string& text) {
    std::string line = std::string(tool_name) + ": " + text + "\n";
    write_text(console_err, text_view(reinterpret_cast<const byte*>(line.data()),
                                      static_cast<int>(line.size())));
    io_result();  // a standard error that takes nothing changes no outcome
}

// A text from a file or the command line, as a terminal may be sent it.
std::string shown(text_view text) {
    std::string s;
    for (int i = 0; i < text.length; ++i) {
        byte c = text.chars[i];
        s += c < 32 || c == 127 ? '?' : static_cast<char>(c);
    }
    return s;
}

std::string shown(const char* text) { return shown(whole_text(text)); }

// A message about a quote file, as the toolkit makes it, every part shown.
void say(const quote_message& m) {
    std::string text;
    for (int i = 0; i < m.count; ++i)
        text += shown(m.part(i));
    say(text);
}

// A wrong option: "pricechart: WHAT: ARGUMENT" and the usage, and the run ends.
[[noreturn]] void wrong_usage(const std::string& what, const char* argument) {
    say(what + (*argument != '\0' ? ": " + shown(argument) : ""));
    write_text(console_err, whole_text(usage_text));
    end_run(1);
}

// ---------------------------------------------------------------------------
// The command line

struct options {
    std::string chart = default_chart;
    bool chart_named = false;
    bool terminal = false;
    int width = 0;  // 0: the terminal's
    const char* symbol = "";
    const char* currency = "USD";
    chart_style style;
    bool has_date = false;
    std::chrono::year_month_day date{};
    bool quiet = false;
};

int width_of(const char* text) {
    int value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > widest)
            return -1;
        value = value * 10 + (*p - '0');
    }
    return *text == '\0' || value < 1 || value > widest ? -1 : value;
}

options read_options(int argc, char** argv) {
    static const option long_options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    options o;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":o:tw:nlc:s:d:q", long_options, nullptr)) != -1;) {
        switch (c) {
            case 'h':
                write_text(console_out, whole_text(usage_text));
                write_text(console_out, whole_text(help_text));
                end_run_after_output(tool_name, 0);
            case 'V':
                write_text(console_out, "pricechart ");
                write_text(console_out, setting_version);
                write_text(console_out, "\n");
                end_run_after_output(tool_name, 0);
            case 'o':
                o.chart = optarg;
                o.chart_named = true;
                if (o.chart.empty())
                    wrong_usage("-o: empty file name", "");
                break;
            case 't':
                o.terminal = true;
                break;
            case 'w':
                o.width = width_of(optarg);
                if (o.width < 0)
                    wrong_usage("-w: not a number of columns from 1 to 10000", optarg);
                break;
            case 'n':
                o.style.side_by_side = true;
                break;
            case 'l':
                o.style.log_scale = true;
                break;
            case 'c':
                if (*optarg == '\0' || strlen(optarg) > quote_symbol_limit)
                    wrong_usage("-c: currency empty or longer than 32 characters", optarg);
                o.currency = optarg;
                break;
            case 's':
                if (*optarg == '\0' || strlen(optarg) > quote_symbol_limit)
                    wrong_usage("-s: symbol empty or longer than 32 characters", optarg);
                o.symbol = optarg;
                break;
            case 'd':
                o.has_date =
                    strlen(optarg) <= name_limit && read_quote_date(text_view(optarg), o.date);
                if (!o.has_date)
                    wrong_usage("-d: not a date", optarg);
                break;
            case 'q':
                o.quiet = true;
                break;
            case ':':
                wrong_usage("option needs an argument", getopt_option_named(argv[optind - 1]));
            default:
                wrong_usage("unknown option", getopt_option_named(argv[optind - 1]));
        }
    }
    return o;
}

// ---------------------------------------------------------------------------
// Reading

line_file input;
quote_file quotes;
quote price;

// Gives a line to the reader of quote files and its close to the series;
// false when the file can be read no further.
bool take_line(text_view text, bool whole, text_view name, const options& o, series_set& set) {
    quote_kind kind = read_quote_line(quotes, text, whole, price);
    switch (kind) {
        case quote_kind::price:
            add_close(set, price);
            return true;
        case quote_kind::passed:
            return true;
        case quote_kind::fault:
            if (!count_quote_fault(quotes, o.quiet))
                return true;
            break;
        case quote_kind::named:
            if (o.quiet)
                return true;
            break;
        case quote_kind::unnamed:
            break;
    }
    quote_message m;
    quote_line_message(quotes, name, kind, m);
    say(m);
    return kind != quote_kind::unnamed;
}

// Tells a failure of the file, when one is pending, with the system's text;
// false then.
bool read_well(text_view name) {
    const char* failure = io_failure_text();
    if (io_result() == 0)
        return true;
    quote_message m;
    file_failure_message(name, failure, m);
    say(m);
    return false;
}

// Adds the closes of one file to the series; false when it could not be read.
bool read_quote_file(const char* argument, const options& o, series_set& set) {
    text_view name = whole_text(argument);
    quote_message m;
    if (name.length > name_limit) {
        long_name_message(name, m);
        say(m);
        return false;
    }
    text_view path = std::strcmp(argument, "-") == 0 ? text_view("") : name;
    open_read(input, path);
    if (!read_well(name))
        return false;
    begin_quote_file(quotes, path, text_view(o.symbol), o.has_date ? &o.date : nullptr);
    bool readable = true;
    line_text line;
    while (readable && next_line(input, line))
        readable = take_line(line.text, line.whole, name, o, set);
    readable = read_well(name) && readable;
    close_file(input);
    io_result();
    if (untold_faults_message(quotes, name, o.quiet, m))
        say(m);
    return readable;
}

// ---------------------------------------------------------------------------
// Writing

bool write_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A name that is not a regular file (a device, a pipe) is written directly.
bool write_in_place(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool written = write_all(fd, bytes);
    int error = errno;
    if (close(fd) != 0 && written)
        return false;
    errno = error;
    return written;
}

// The rest goes to a new file in the same directory, renamed over the name
// when complete; a chart replaced keeps the permissions it had.  A
// symbolic link to a chart is kept and the chart it names replaced.
bool write_replacing(const std::string& name, const std::string& bytes) {
    std::string path = name;
    struct stat st {};
    bool exists = stat(name.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return write_in_place(name, bytes);
    if (exists) {
        char* real = realpath(name.c_str(), nullptr);
        if (real != nullptr)
            path = real;
        std::free(real);
    }
    size_t slash = path.rfind('/');
    std::string temporary =
        (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + ".pricechart-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~mask;
    bool done = fchmod(fd, mode) == 0 && write_all(fd, bytes) &&
                (fsync(fd) == 0 || errno == EINVAL || errno == EROFS);
    int error = errno;
    done = close(fd) == 0 && done;
    if (done && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (!done)
        errno = error;
    error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
}

// Whether the chart's name is one of the files read: replacing it would
// lose the quotes.
bool names_an_input(const std::string& chart, int count, char** files) {
    struct stat target {};
    if (stat(chart.c_str(), &target) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        struct stat st {};
        if (std::strcmp(files[i], "-") != 0 && stat(files[i], &st) == 0 &&
            st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

// The symbols that -n leaves out: "T, XOM" and the count of those past the
// charted ones.
std::string left_out(const series_set& set) {
    std::string names;
    for (size_t i = max_side_by_side; i < set.charted.size(); ++i)
        names += (names.empty() ? "" : ", ") + shown(series_name(set.charted[i]).c_str());
    if (set.further_symbols > 0)
        names += " and " + std::to_string(set.further_symbols) + " more";
    return names;
}

int terminal_width(const options& o) {
    if (o.width > 0)
        return o.width;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return default_width;
}

bool utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    start_run(argc, argv);
    options o = read_options(argc, argv);

    series_set set;
    set.currency = o.currency;
    bool all_read = true;
    if (optind >= argc)
        all_read = read_quote_file("-", o, set);
    for (int i = optind; i < argc; ++i)
        all_read = read_quote_file(argv[i], o, set) && all_read;
    finish_series(set);

    if (set.charted.empty()) {
        say("no line gave a price: nothing is drawn");
        end_run(1);
    }
    if (o.style.side_by_side) {
        if (set.charted.size() > max_side_by_side)
            say("at most 8 symbols side by side: left out " + left_out(set));
        set = side_by_side(set);
        if (set.charted.front().closes.empty()) {
            say("no date that every symbol has");
            end_run(1);
        }
    } else if (set.further_symbols > 0) {
        say(std::to_string(set.further_symbols) +
            (set.further_symbols == 1 ? " more symbol" : " more symbols") +
            " not charted: at most 100 are");
    }

    std::string text;
    if (o.terminal) {
        text = sparkline_lines(set, terminal_width(o), utf8_locale());
    }
    if (!o.terminal || o.chart_named) {
        std::string svg = chart_svg(set, o.style);
        if (o.chart == "-") {
            text += svg;
        } else if (names_an_input(o.chart, argc - optind, argv + optind)) {
            say(shown(o.chart.c_str()) + ": is read as quotes: the chart would replace it");
            end_run(1);
        } else if (!write_replacing(o.chart, svg)) {
            say(shown(o.chart.c_str()) + ": " + std::strerror(errno));
            end_run(1);
        } else if (!o.quiet) {
            // The name alone, as a script may take it.
            std::string path = shown(o.chart.c_str()) + "\n";
            write_text(console_err, text_view(reinterpret_cast<const byte*>(path.data()),
                                              static_cast<int>(path.size())));
        }
    }
    write_text(console_out, text_view(reinterpret_cast<const byte*>(text.data()),
                                      static_cast<int>(text.size())));
    end_run_after_output(tool_name, all_read ? 0 : 1);
}

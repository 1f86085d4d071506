// The run's start and its three ends: end_run, stop_run and the break stop.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "internal.h"

const char* unix_tool = nullptr;

namespace {

int arg_count = 0;
char** arg_values = nullptr;

// Set by the interrupt handler to the signal; the line files look at it
// after every system call, which a break interrupts.
volatile sig_atomic_t break_requested = 0;
// Once the run ends, a break must not start the end again.
bool run_ending = false;
// While a rewritten file takes its place, a break waits.
bool breaks_held = false;

void on_interrupt(int signal) { break_requested = signal; }

void install_handlers() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting read returns at once
    // Being told to end (SIGTERM, a hung-up terminal) ends the run as the
    // break key does.
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    // A file-size limit or a closed pipe must be a write error, not a kill.
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

// What every end of the run does before the exit.
void close_for_end() {
    run_ending = true;
    remove_temporary();
    screen_finish();
    close_file(console_in);
    close_file(console_out);
    file_keep_complete_blocks();
}

[[noreturn]] void finish(int status) {
    close_for_end();
    _exit(status);
}

bool is_separator(char c) { return static_cast<byte>(c) <= 32; }

// The tool's name for its messages: the last part of the name it was started by.
const char* tool_name(char** argv) {
    const char* name = argv != nullptr && argv[0] != nullptr ? argv[0] : "";
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

}  // namespace

void start_run(int argc, char** argv) {
    arg_count = argc;
    arg_values = argv;
    install_handlers();
    file_open_consoles();
    choose_tier(tool_name(argv));
}

void start_unix_run(const char* tool, int argc, char** argv) {
    unix_tool = tool;
    start_run(argc, argv);
    // A closed pipe ends the run quietly, as it ends cat or grep.
    signal(SIGPIPE, SIG_DFL);
}

void check(place where) {
    if (result_code != 0)
        stop_run(result_code, where);
}

// The command line is the arguments joined by blanks; every code from 0 to 32
// separates arguments, so walking each argument on its own splits the same.
int16_t param_count() {
    int count = 0;
    for (int i = 1; i < arg_count; ++i) {
        const char* a = arg_values[i];
        for (int j = 0; a[j] != '\0'; ++j)
            if (!is_separator(a[j]) && (j == 0 || is_separator(a[j - 1])))
                ++count;
    }
    return static_cast<int16_t>(count > 32767 ? 32767 : count);
}

line255 param_str(int n) {
    line255 result;
    if (n < 1)
        return result;
    int count = 0;
    for (int i = 1; i < arg_count; ++i) {
        const char* a = arg_values[i];
        for (int j = 0; a[j] != '\0'; ++j) {
            if (is_separator(a[j]) || (j > 0 && !is_separator(a[j - 1])))
                continue;
            if (++count != n)
                continue;
            int k = j;
            while (a[k] != '\0' && !is_separator(a[k]))
                ++k;
            text_assign(result, text_view(reinterpret_cast<const byte*>(a + j), k - j));
            return result;
        }
    }
    return result;
}

bool break_pending() { return break_requested != 0 && !run_ending && !breaks_held; }

void hold_breaks(bool hold) { breaks_held = hold; }

// A tool with Unix conventions ends as the signal would have ended it, so
// that the shell sees 130 for Ctrl-C; the six tools end with 255.
void break_stop() {
    close_for_end();
    if (unix_tool != nullptr) {
        signal(break_requested, SIG_DFL);
        raise(break_requested);
    }
    _exit(255);
}

void end_run(int status) { finish(status); }

// "TOOL: FILE: reason" on standard error, for a tool with Unix conventions.
[[noreturn]] void unix_stop() {
    const char* reason = io_failure_text();
    bstring<255> name = result_name;
    io_result();  // the message itself must be written
    write_text(console_err, whole_text(unix_tool));
    write_text(console_err, ": ");
    if (name.at[0] > 0) {
        write_shown(console_err, name);
        write_text(console_err, ": ");
    }
    write_text(console_err, whole_text(reason));
    write_text(console_err, "\n");
    close_for_end();
    _exit(1);
}

void stop_run(uint16_t code, place where) {
    if (unix_tool != nullptr)
        unix_stop();
    close_for_end();
    static const char hex[] = "0123456789ABCDEF";
    int low = code & 0xFF;
    byte message[64];
    int n = 0;
    for (const char* p = "Runtime error "; *p != '\0'; ++p)
        message[n++] = static_cast<byte>(*p);
    message[n++] = static_cast<byte>('0' + low / 100);
    message[n++] = static_cast<byte>('0' + low / 10 % 10);
    message[n++] = static_cast<byte>('0' + low % 10);
    for (const char* p = " at "; *p != '\0'; ++p)
        message[n++] = static_cast<byte>(*p);
    for (int shift = 12; shift >= 0; shift -= 4)
        message[n++] = hex[(where.segment >> shift) & 15];
    message[n++] = ':';
    for (int shift = 12; shift >= 0; shift -= 4)
        message[n++] = hex[(where.offset >> shift) & 15];
    message[n++] = '.';
    message[n++] = 13;
    message[n++] = 10;
    write_all(STDOUT_FILENO, message, static_cast<size_t>(n));
    _exit(low);
}


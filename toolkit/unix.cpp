// What the tools with Unix conventions share beyond the six console tools'
// operations: their messages on standard error, which show a text from the
// input safely, and their usage, help and version texts.
#include <getopt.h>

#include "internal.h"
#include "settings.h"

namespace {

// The length of the UTF-8 character at s[i], or 0 when the bytes there are
// none: a stray byte, an overlong form, a surrogate or a code past U+10FFFF.
int utf8_length(text_view s, int i) {
    byte c = s.chars[i];
    int extra = 0;
    uint32_t code = c, least = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        extra = 1, code = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
        extra = 2, code = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
        extra = 3, code = c & 0x07, least = 0x10000;
    else
        return 0;
    if (i + extra >= s.length)
        return 0;
    for (int k = 1; k <= extra; ++k) {
        byte next = s.chars[i + k];
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return extra + 1;
}

// C1 control characters (U+0080 to U+009F) steer a terminal as the C0 ones do.
bool is_c1_control(text_view s, int i, int length) {
    return length == 2 && s.chars[i] == 0xC2 && s.chars[i + 1] < 0xA0;
}

void write_escaped(line_file& f, byte c) {
    static const char hex[] = "0123456789abcdef";
    byte text[4] = {'\\', 'x', static_cast<byte>(hex[c >> 4]), static_cast<byte>(hex[c & 15])};
    write_text(f, text_view(text, 4));
}

// The option getopt stopped at: a letter of a group of them, or a long one
// given as argument.
const char* option_named(const char* argument) {
    static char letter[3] = {'-', 0, 0};
    if (optopt == 0)
        return argument;
    letter[1] = static_cast<char>(optopt);
    return letter;
}

}  // namespace

bool is_utf8(text_view s) {
    for (int i = 0; i < s.length;) {
        int n = utf8_length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

void write_shown(line_file& f, text_view text) {
    int kept = 0;  // the characters from here on are written as they stand
    for (int i = 0; i < text.length;) {
        int n = utf8_length(text, i);
        byte c = text.chars[i];
        if (n > 0 && c >= 0x20 && c != 0x7F && !is_c1_control(text, i, n)) {
            i += n;
            continue;
        }
        write_text(f, text_view(text.chars + kept, i - kept));
        for (int k = 0; k < (n > 0 ? n : 1); ++k)
            write_escaped(f, text.chars[i + k]);
        i += n > 0 ? n : 1;
        kept = i;
    }
    write_text(f, text_view(text.chars + kept, text.length - kept));
}

void tell(std::initializer_list<text_view> parts) {
    write_text(console_err, whole_text(unix_tool));
    write_text(console_err, ": ");
    for (text_view part : parts)
        write_shown(console_err, part);
    write_text(console_err, "\n");
    io_result();  // a standard error that takes nothing changes no outcome
}

void usage_error(const char* usage, text_view what, text_view argument) {
    if (argument.length > 0)
        tell({what, ": ", argument});
    else
        tell({what});
    write_text(console_err, whole_text(usage));
    end_run(1);
}

namespace {

// The usage and the help text on standard output, and the run ends.
[[noreturn]] void give_help(const char* usage, const char* help) {
    write_text(console_out, whole_text(usage));
    write_text(console_out, whole_text(help));
    end_run_after_output(unix_tool, 0);
}

// "TOOL VERSION" on standard output, and the run ends.
[[noreturn]] void give_version() {
    write_text(console_out, whole_text(unix_tool));
    write_text(console_out, " ");
    write_text(console_out, setting_version);
    write_text(console_out, "\n");
    end_run_after_output(unix_tool, 0);
}

}  // namespace

void end_by_option(int letter, const char* usage, const char* help, char** argv) {
    if (letter == 'h')
        give_help(usage, help);
    if (letter == 'V')
        give_version();
    usage_error(usage, letter == ':' ? "option needs an argument" : "unknown option",
                whole_text(option_named(argv[optind - 1])));
}

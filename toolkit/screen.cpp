// Screen control on the terminal that the standard output is.  A redirected
// standard output gets nothing of it, and neither does a terminal that
// cannot take the control sequences (TERM unset or "dumb").
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "internal.h"

namespace {

bool screen_available() {
    if (!console_out.device)
        return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// Control sequences go through console_out, so that they stand in order with
// the text written before and after them.  Screen control reports no failure.
void send(const char* sequence, int length) {
    if (result_code != 0)
        return;
    write_text(console_out, text_view(reinterpret_cast<const byte*>(sequence), length));
    result_code = 0;
}

}  // namespace

void clear_screen() {
    if (!screen_available())
        return;
    // Normal colours, cursor home, erase the whole screen.
    static const char sequence[] = "\033[0m\033[H\033[2J";
    send(sequence, static_cast<int>(sizeof sequence - 1));
}

void goto_xy(byte column, byte row) {
    if (!screen_available())
        return;
    char sequence[16];
    int n = 0;
    sequence[n++] = '\033';
    sequence[n++] = '[';
    for (int value : {static_cast<int>(row), static_cast<int>(column)}) {
        if (value >= 100)
            sequence[n++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            sequence[n++] = static_cast<char>('0' + value / 10 % 10);
        sequence[n++] = static_cast<char>('0' + value % 10);
        sequence[n++] = ';';
    }
    sequence[n - 1] = 'H';
    send(sequence, n);
}

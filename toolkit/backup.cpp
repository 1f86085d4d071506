// Rewriting a file in place: the file moves to its backup name, its former
// content is read back from there, and the new content is written under the
// old name.  At every step the content is under one of the two names.
#include "internal.h"

namespace {

// Places of the checks made here, the same in every tool.
constexpr place at_probe_close{0x0001, 0x0012};
constexpr place at_message_end{0x0001, 0x0020};
constexpr place at_backup_close{0x0001, 0x0031};
constexpr place at_backup_erase{0x0001, 0x0038};
constexpr place at_rename{0x0001, 0x0046};
constexpr place at_reopen{0x0001, 0x0054};
constexpr place at_create{0x0001, 0x0062};

constexpr byte bel = 7;

// Probes the name, then holds it for the rename.
line_file mover;

[[noreturn]] void halt_with(text_view name, text_view reason) {
    write_text(console_out, " Error !");
    write_text(console_out, name);
    write_text(console_out, reason);
    write_char(console_out, bel);
    write_line(console_out);
    check(at_message_end);
    end_run(1);
}

}  // namespace

void make_backup_name(text_view name, text_target backup) {
    text_assign(backup, name);
    int dot = text_pos(".", name);
    if (dot > 0)
        text_delete(backup, dot, name.length);
    text_append(backup, ".bak");
}

void prepare_backup(text_view name, text_target backup) {
    open_read(mover, name);
    if (io_result() == 2)
        halt_with(name, " not found.    Program halting.");
    // Any other failure of the open leaves the probe closed: closing it
    // then stops the run before anything is changed.
    close_file(mover);
    check(at_probe_close);
    make_backup_name(name, backup);
    text_view backup_name(backup.at + 1, backup.at[0]);
    if (text_equal(name, backup_name) || same_file(name, backup_name))
        halt_with(name, " is its own backup.    Program halting.");
}

void make_backup(text_view name, text_view backup, line_file& input, line_file& output) {
    // A file of the backup name that opens is an older backup.  One that does
    // not open is left alone, and the rename then stops the run.
    open_read(input, backup);
    bool older_backup = io_result() == 0;
    if (older_backup) {
        close_file(input);
        check(at_backup_close);
    }
    // An empty name (the standard input) cannot be moved: the rename stops
    // the run, and the older backup must not be erased for nothing.
    if (older_backup && name.length > 0) {
        erase_file(input);
        check(at_backup_erase);
    }
    text_assign(state_of(mover).name, name);
    rename_file(mover, backup);
    check(at_rename);
    open_read(input, backup);
    check(at_reopen);
    open_write(output, name);
    check(at_create);
}

void replace_with_backup(text_view name, text_target backup, line_file& input, line_file& output) {
    prepare_backup(name, backup);
    make_backup(name, text_view(backup.at + 1, backup.at[0]), input, output);
}

// Shared between the toolkit's own source files; not for the tools.
#pragma once

#include <cstdint>

#include "toolkit.h"

/// What a system failure was doing when it happened, for the code it maps to.
enum class io_action { open, create, read, write, erase, rename };

/// The result code for a system error number; see errors.cpp for the table.
uint16_t code_for_errno(int error, io_action action, text_view name);

/// Opens console_in and console_out on the standard streams.
void file_open_consoles();
/// Passes on the complete 128-byte blocks of every file still open for
/// writing and drops the rest, as a stop leaves them.
void file_keep_complete_blocks();

/// True when the user pressed the break key and the run is not ending yet.
bool break_pending();
/// Ends the run for the break key: exit status 255, no message.
[[noreturn]] void break_stop();

/// Draws the progress row that the screen still lacks; every end of the run
/// calls it before console_out is closed.
void screen_finish();

/// Built with the 32-byte vector ways (AVX2) of marking line ends and of
/// searching text: on x86-64, with a compiler that takes a function's target.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOOLKIT_WIDE_WAYS 1
#include <immintrin.h>
#endif

/// True when the processor has the 32-byte vector instructions, so that
/// the wide ways are taken.
bool wide_instructions();

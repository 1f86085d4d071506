// How the system's failures become the run's result codes.  This is the one
// place where that mapping is made:
//
//   code  meaning                      system errors
//   ----  ---------------------------  ------------------------------------------
//     2   file not found               ENOENT (the directory part exists)
//     3   path not found               ENOENT in a missing directory part or on a
//                                      create, ENOTDIR,
//                                      ENAMETOOLONG, ELOOP
//     4   too many open files          EMFILE, ENFILE
//     5   access denied / name taken   EACCES, EPERM, EEXIST, EISDIR, ETXTBSY,
//                                      EBUSY, ENOTEMPTY (and opening a directory)
//   101   disk write error             ENOSPC, EFBIG, EDQUOT, a short write
//   150   write-protected disk         EROFS
//   152   drive not ready              ENXIO, ENODEV, ENOMEDIUM, EAGAIN
//   160   write fault                  EIO or EPIPE while writing
//   161   read fault                   EIO while reading
//   162   general failure              anything else
//
// The toolkit's own codes (101 short write, 103 not open, 104 not open for
// input, 105 not open for output, 200 division by zero, 201 range check) are
// raised where they happen.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "internal.h"

namespace {

// ENOENT means "path not found" when the directory part of the name is missing.
bool directory_part_missing(text_view name) {
    int slash = -1;
    for (int i = 0; i < name.length; ++i)
        if (name.chars[i] == '/')
            slash = i;
    if (slash <= 0)
        return false;
    char dir[256];
    std::memcpy(dir, name.chars, static_cast<size_t>(slash));
    dir[slash] = '\0';
    struct stat st {};
    return stat(dir, &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

bool io_failure_pending() { return result_code != 0; }

void output_failed(const char* tool) {
    const char* reason = io_failure_text();
    io_result();
    for (const char* part : {tool, ": write error: ", reason, "\n"})
        write_text(console_err, whole_text(part));
    end_run(1);
}

void end_run_after_output(const char* tool, int status) {
    close_file(console_out);
    if (io_failure_pending())
        output_failed(tool);
    end_run(status);
}

const char* io_failure_text() {
    if (result_errno != 0)
        return std::strerror(result_errno);
    switch (result_code) {
        case 0:
            return "no failure";
        case 101:
            return "No space left on device";
        case 103:
            return "file not open";
        case 104:
            return "file not open for reading";
        case 105:
            return "file not open for writing";
        default:
            return "failure";
    }
}

uint16_t code_for_errno(int error, io_action action, text_view name) {
    switch (error) {
        case ENOENT:
            // A file that is being created cannot be missing: its directory is.
            return action == io_action::create || directory_part_missing(name) ? 3 : 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EEXIST:
        case EISDIR:
        case ETXTBSY:
        case EBUSY:
        case ENOTEMPTY:
            return 5;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return 101;
        case EROFS:
            return 150;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case EAGAIN:
            return 152;
        case EIO:
            return action == io_action::read ? 161 : 160;
        case EPIPE:
            return 160;
        default:
            return 162;
    }
}

// Errors of the Windows host layer: the error numbers of the system calls are the interface's
// numbers already, so they are recorded unchanged, with the system's sentence.
#include "platform/win32/host_internal.h"

#include <cstring>

int host_fail_system(DWORD error, const char* what) {
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // The system's sentences end in a line break.
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = 0;
    if (length == 0) snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
    return host_fail(int(error), "%s: %s", what, text);
}

int host_fail_last(const char* what) {
    return host_fail_system(GetLastError(), what);
}

int host_checked_path(const char* path, char* out) {
    if (host_full_path(path, out, HOST_PATH_MAX) != 0) return -1;
    if (!host_drive_exists(out[0]))
        return host_fail(HOST_ERROR_INVALID_DRIVE, "drive %c: does not exist", out[0]);
    return 0;
}

// The last-error record of the Linux host layer: every failing host_ call stores its reason
// here, and the errno values of the system calls are mapped to the interface's numbers.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

int g_error = HOST_ERROR_NONE;
char g_text[512] = "";

} // namespace

int host_last_error() { return g_error; }
const char* host_last_error_text() { return g_text; }

int host_fail(int error, const char* format, ...) {
    g_error = error;
    va_list args;
    va_start(args, format);
    vsnprintf(g_text, sizeof g_text, format, args);
    va_end(args);
    return -1;
}

int host_error_from_errno(int system_error) {
    switch (system_error) {
    case ENOENT: return HOST_ERROR_NOT_FOUND;
    case ENOTDIR: return HOST_ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY: return HOST_ERROR_ACCESS;
    case EEXIST: return HOST_ERROR_EXISTS;
    case ENOSPC:
    case EDQUOT: return HOST_ERROR_DISK_FULL;
    case ENAMETOOLONG: return HOST_ERROR_TOO_LONG;
    case ENOTEMPTY: return HOST_ERROR_NOT_EMPTY;
    case ENOEXEC: return HOST_ERROR_BAD_EXE;
    case ENOMEM: return HOST_ERROR_NO_MEMORY;
    case EINVAL: return HOST_ERROR_INVALID_ARGUMENT;
    default: return HOST_ERROR_FAILED;
    }
}

int host_fail_errno(int system_error, const char* what) {
    return host_fail(host_error_from_errno(system_error), "%s: %s", what, strerror(system_error));
}

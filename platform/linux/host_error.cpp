// Errors of the Linux host layer: the errno values of the system calls mapped to the
// interface's numbers and recorded with their sentence.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstring>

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
    case EIO: return HOST_ERROR_IO;
    default: return HOST_ERROR_FAILED;
    }
}

int host_fail_errno(int system_error, const char* what) {
    return host_fail(host_error_from_errno(system_error), "%s: %s", what, strerror(system_error));
}

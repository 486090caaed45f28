// What the Windows implementation's files share: recording a failure of a system call with its
// Windows error number, and the checked full form of a path that every file service works on.
// Used only inside platform/win32/.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/host.h"
#include "platform/host_fail.h"

// Records `error` (a Windows error number, handed over unchanged) with the system's own
// sentence for it after `what`, and returns -1.
int host_fail_system(DWORD error, const char* what);
// The same for GetLastError(), read before anything else can change it.
int host_fail_last(const char* what);

// Writes the full form of `path` (host_full_path) into `out` (HOST_PATH_MAX bytes) and checks
// that its drive exists (HOST_ERROR_INVALID_DRIVE otherwise). 0 or -1.
int host_checked_path(const char* path, char* out);

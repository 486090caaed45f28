// A throw-away system root for runs that must leave the real one untouched: a private folder
// below the temporary folder becomes SETUP_ROOT for the rest of the process and is removed,
// with whatever the host layer made in it, when the process exits.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <unistd.h>

namespace {

char g_scratch[NATIVE_PATH_MAX] = "";

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// The walk does not follow links: a drive linked elsewhere loses only its link.
void remove_scratch_root() {
    if (g_scratch[0]) nftw(g_scratch, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    g_scratch[0] = 0;
}

} // namespace

int host_use_scratch_root() {
    if (g_scratch[0]) return 0;
    const char* temporary = getenv("TMPDIR");
    if (!temporary || temporary[0] != '/') temporary = "/tmp";
    char folder[NATIVE_PATH_MAX];
    int written = snprintf(folder, sizeof folder, "%s/setup-scratch-XXXXXX", temporary);
    if (written < 0 || size_t(written) >= sizeof folder)
        return host_fail(HOST_ERROR_TOO_LONG, "temporary folder path too long");
    if (!mkdtemp(folder)) return host_fail_errno(errno, folder);
    if (setenv("SETUP_ROOT", folder, 1) != 0) {
        int error = errno;
        rmdir(folder);
        return host_fail_errno(error, "SETUP_ROOT");
    }
    strcpy(g_scratch, folder);
    atexit(remove_scratch_root);
    return 0;
}

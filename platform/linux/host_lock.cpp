// Named locks on Linux, standing in for the window system's named mutexes: a file below
// SETUP_ROOT/locks held with flock, which the kernel releases when the process ends in any
// way. The application shell and the window manager take them.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int MAX_LOCKS = 8;
// Encoded names longer than this are shortened to a prefix and a hash of the whole name.
constexpr size_t MAX_ENCODED = 160;

int g_locks[MAX_LOCKS] = {-1, -1, -1, -1, -1, -1, -1, -1};

// A file name for any lock name: letters, digits, "-", "_" and "." stay, every other byte
// becomes "%XX", so names that differ in case or in any byte get different files.
void encode_name(const char* name, char* out, size_t size) {
    static const char HEX[] = "0123456789ABCDEF";
    size_t used = 0;
    bool shortened = false;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++) {
        if (used + 4 > MAX_ENCODED) {
            shortened = true;
            break;
        }
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                     (*c >= '0' && *c <= '9') || *c == '-' || *c == '_' || (*c == '.' && used > 0);
        if (plain) {
            out[used++] = char(*c);
        } else {
            out[used++] = '%';
            out[used++] = HEX[*c >> 4];
            out[used++] = HEX[*c & 15];
        }
    }
    out[used] = 0;
    if (shortened) {
        // FNV-1a over the whole name tells long names with the same beginning apart.
        uint64_t hash = 14695981039346656037ull;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++)
            hash = (hash ^ *c) * 1099511628211ull;
        snprintf(out + used, size - used, "~%016llx", static_cast<unsigned long long>(hash));
    }
}

} // namespace

int host_lock_create(const char* name) {
    if (!name || !*name) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "lock without a name");
    int slot = 0;
    while (slot < MAX_LOCKS && g_locks[slot] >= 0) slot++;
    if (slot == MAX_LOCKS) return host_fail(HOST_ERROR_FAILED, "too many locks held");
    char folder[NATIVE_PATH_MAX];
    if (host_root_file("locks", folder, sizeof folder) != 0) return -1;
    if (host_make_folders(folder) != 0) return host_fail_errno(errno, folder);
    char encoded[MAX_ENCODED + 32];
    encode_name(name, encoded, sizeof encoded);
    char path[NATIVE_PATH_MAX];
    int written = snprintf(path, sizeof path, "%s/%s.lock", folder, encoded);
    if (written < 0 || size_t(written) >= sizeof path)
        return host_fail(HOST_ERROR_TOO_LONG, "lock folder path too long");
    // Close-on-exec: a program started later must not keep the lock alive.
    int descriptor = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) return host_fail_errno(errno, path);
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK) return host_fail(HOST_ERROR_EXISTS, "lock %s is held", name);
        return host_fail_errno(error, path);
    }
    g_locks[slot] = descriptor;
    return slot;
}

void host_lock_release(int handle) {
    if (handle < 0 || handle >= MAX_LOCKS || g_locks[handle] < 0) return;
    close(g_locks[handle]);
    g_locks[handle] = -1;
}

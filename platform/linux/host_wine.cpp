// What the Linux host layer knows of Wine when the system root is a Wine prefix: the Programs
// folder Wine gives a new prefix, and whether a Wine server is running for the prefix. The
// root and registry services call these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The server's folder name for the prefix folder: "server-<device>-<inode>" in hexadecimal,
// the device split into two 32-bit halves when it needs more, as Wine forms it.
void server_name(const struct stat& prefix, char* out, size_t size) {
    unsigned long long device = prefix.st_dev;
    unsigned long long inode = prefix.st_ino;
    char device_text[40], inode_text[40];
    if (device >> 32)
        snprintf(device_text, sizeof device_text, "%llx%08llx", device >> 32, device & 0xFFFFFFFFu);
    else
        snprintf(device_text, sizeof device_text, "%llx", device);
    if (inode >> 32)
        snprintf(inode_text, sizeof inode_text, "%llx%08llx", inode >> 32, inode & 0xFFFFFFFFu);
    else
        snprintf(inode_text, sizeof inode_text, "%llx", inode);
    snprintf(out, size, "server-%s-%s", device_text, inode_text);
}

// Whether a process holds the lock a running server keeps on "<folder>/lock".
bool server_running_in(const char* folder) {
    char lock_path[NATIVE_PATH_MAX];
    int length = snprintf(lock_path, sizeof lock_path, "%s/lock", folder);
    if (length < 0 || size_t(length) >= sizeof lock_path) return false;
    int descriptor = open(lock_path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    bool held = fcntl(descriptor, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(descriptor);
    return held;
}

} // namespace

int host_wine_programs_folder(char* out, size_t size) {
    const passwd* account = getpwuid(getuid());
    const char* user = account && account->pw_name[0] ? account->pw_name : getenv("USER");
    if (!user || !*user) user = "user";
    int length = snprintf(out, size,
                          "C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
                          user);
    if (length < 0 || size_t(length) >= size)
        return host_fail(HOST_ERROR_TOO_LONG, "the Programs folder of %s is too long", user);
    return 0;
}

int host_wine_server_check() {
    const char* root = host_root_folder();
    struct stat prefix;
    if (!root || stat(root, &prefix) != 0) return 0;
    char name[96];
    server_name(prefix, name, sizeof name);
    // Wine looks for the server below /tmp/.wine-<uid>, or below /run/user/<uid>/wine where
    // that folder is the user's own; some distributions' Wine keep it below a folder of
    // $TMPDIR whose name the prefix records in its "wineserver" file.
    char folders[3][NATIVE_PATH_MAX] = {};
    snprintf(folders[0], sizeof folders[0], "/tmp/.wine-%u/%s", unsigned(getuid()), name);
    snprintf(folders[1], sizeof folders[1], "/run/user/%u/wine/%s", unsigned(getuid()), name);
    char record_path[NATIVE_PATH_MAX];
    char record[256] = {};
    if (host_root_file("wineserver", record_path, sizeof record_path) == 0) {
        int descriptor = open(record_path, O_RDONLY | O_CLOEXEC);
        size_t used = descriptor >= 0 ? host_read_all(descriptor, record, sizeof record - 1) : 0;
        if (descriptor >= 0) close(descriptor);
        record[used] = 0;
        record[strcspn(record, "\n")] = 0;
        const char* temporary = getenv("TMPDIR");
        if (!temporary || temporary[0] != '/') temporary = "/tmp";
        if (record[0] && !strchr(record, '/'))
            snprintf(folders[2], sizeof folders[2], "%s/%s/%s", temporary, record, name);
    }
    for (const char* folder : folders)
        if (folder[0] && server_running_in(folder))
            return host_fail(HOST_ERROR_BUSY,
                             "Wine is running in %s and would overwrite the installer's changes. "
                             "End it with \"WINEPREFIX=%s wineserver -k\" and start again.",
                             root, root);
    return 0;
}

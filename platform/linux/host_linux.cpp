// Linux implementation of the host layer: Windows-form paths become host paths by turning
// backslashes into slashes.
#include "platform/host.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the whole string, terminating NUL included, with every `from` byte replaced by `to`. It
// returns -1 and writes nothing when the copy does not fit: "a\b" needs size 4.
int copy_translated(const char* in, char* out, size_t size, char from, char to) {
    size_t length = strlen(in);
    if (length + 1 > size) return -1;
    for (size_t i = 0; i <= length; i++) out[i] = in[i] == from ? to : in[i];
    return 0;
}

// Only separators change; a drive prefix stays as text, so "C:\a" becomes "C:/a".
int to_host(const char* windows_path, char* out, size_t size) {
    return copy_translated(windows_path, out, size, '\\', '/');
}

} // namespace

FILE* host_fopen(const char* path, const char* mode) {
    char host[HOST_PATH_MAX * 4];
    // A null argument or an over-long path yields nullptr without calling fopen.
    if (!path || !mode || to_host(path, host, sizeof host) != 0) return nullptr;
    return fopen(host, mode);
}

int host_get_cwd(char* out, size_t size) {
    char host[HOST_PATH_MAX * 4];
    // The host form is turned into backslash form only after getcwd succeeds.
    if (!getcwd(host, sizeof host)) return -1;
    return host_to_windows_path(host, out, size);
}

int host_set_cwd(const char* path) {
    char host[HOST_PATH_MAX * 4];
    if (!path || to_host(path, host, sizeof host) != 0) return -1;
    return chdir(host) == 0 ? 0 : -1;
}

int host_to_windows_path(const char* host_path, char* out, size_t size) {
    if (!host_path || !out) return -1;
    return copy_translated(host_path, out, size, '/', '\\');
}

void host_message_box(const char* caption, const char* text) {
    if (caption && *caption) fprintf(stderr, "%s: ", caption);
    fprintf(stderr, "%s\n", text);
}

int host_list_directory(const char* path, host_dir_visit_fn visit, void* user) {
    char host[HOST_PATH_MAX * 4];
    // An empty path lists the current folder.
    if (!path || !visit || to_host(*path ? path : ".", host, sizeof host) != 0) return -1;
    DIR* dir = opendir(host);
    if (!dir) return -1;
    while (dirent* entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
        char full[HOST_PATH_MAX * 8];
        snprintf(full, sizeof full, "%s/%s", host, entry->d_name);
        struct stat info;
        // stat follows links, so a link to a folder is reported as a folder. An entry that stat
        // cannot read is reported as not a folder.
        bool folder = stat(full, &info) == 0 && S_ISDIR(info.st_mode);
        visit(entry->d_name, folder, user);
    }
    closedir(dir);
    return 0;
}

// Path translation on Linux: Windows-form paths to host paths (drive folder, then each
// component matched without regard to letter case) and host paths back to Windows form (the
// drive whose folder holds them, the longest match winning). Names are Windows-1252 on the
// Windows side and UTF-8 on the host, as Wine names files, so that a desktop shows them and
// Wine finds them. Every file service calls these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/windows_1252.h"

namespace {

// Finds the entry of `folder` that matches `name` without regard to letter case: the name as
// written when it exists (unless it is known not to), else as host_listing_find finds it.
// Writes the name to use into `found`; false when nothing matches.
bool match_entry(const char* folder, const char* name, size_t length, bool not_as_written,
                 const struct stat* folder_info, char* found) {
    char probe[NATIVE_PATH_MAX];
    int written = snprintf(probe, sizeof probe, "%s/%.*s", strcmp(folder, "/") ? folder : "",
                           int(length), name);
    struct stat info;
    memcpy(found, name, length);
    found[length] = 0;
    if (written < 0 || size_t(written) >= sizeof probe) return false;
    if (!not_as_written && lstat(probe, &info) == 0) return true;
    return host_listing_find(folder, folder_info, name, length, found);
}

// Writes the drive folder (its first `used` bytes) joined with the Windows names of `rest` as
// written into `native` (NATIVE_PATH_MAX bytes): its length, or 0 when it does not fit.
size_t join_as_written(const char* folder, size_t used, const char* rest, char* native) {
    if (used + strlen(rest) + 2 > NATIVE_PATH_MAX) return 0;
    memcpy(native, folder, used);
    size_t length = used;
    for (const char* c = rest; *c; c++) native[length++] = *c == '\\' ? '/' : *c;
    if (length > 1 && native[length - 1] == '/') length--;
    if (length == 0) native[length++] = '/';
    native[length] = 0;
    return length;
}

// Writes the joined path (join_as_written) into `out` when it exists exactly as written, and
// what lstat tells of it into `info`; false otherwise (nothing written).
bool exact_path(const char* folder, size_t used, const char* rest, char* out, size_t size, struct stat* info) {
    char native[NATIVE_PATH_MAX];
    size_t length = join_as_written(folder, used, rest, native);
    if (length == 0 || length >= size || lstat(native, info) != 0) return false;
    memcpy(out, native, length + 1);
    return true;
}

// A name about to be made in the folder whose listing is kept (an installation filling a
// folder): a look at the folder tells that the listing holds, and the listing that no name
// matches, without a look at the name's own path first. Writes the path into `out` when the
// name is new there; false when that is not known so.
bool new_in_listed_folder(const char* folder, size_t used, char* rest, char* last, char* out, size_t size) {
    char parent[NATIVE_PATH_MAX];
    *last = 0;
    bool listed = join_as_written(folder, used, rest, parent) != 0 && strcmp(parent, "/") != 0 &&
                  strcmp(parent, host_listing_folder()) == 0;
    *last = '\\';
    const char* name = last + 1;
    size_t length = strlen(name);
    struct stat info;
    char found[HOST_NAME_BYTES + 1];
    if (!listed || length == 0 || length > HOST_NAME_BYTES || lstat(parent, &info) != 0 || !S_ISDIR(info.st_mode) ||
        host_listing_find(parent, &info, name, length, found))
        return false;
    int written = snprintf(out, size, "%s/%s", parent, name);
    return written > 0 && size_t(written) < size;
}

// Turns a host path into an absolute one without "." and ".." (text only).
int absolute_host_path(const char* host_path, char* out, size_t size) {
    char joined[NATIVE_PATH_MAX];
    if (host_path[0] == '/') {
        if (strlen(host_path) >= sizeof joined) return host_fail(HOST_ERROR_TOO_LONG, "path too long");
        strcpy(joined, host_path);
    } else {
        char current[NATIVE_PATH_MAX];
        if (!getcwd(current, sizeof current)) return host_fail_errno(errno, "current folder");
        int length = snprintf(joined, sizeof joined, "%s/%s", current, host_path);
        if (length < 0 || size_t(length) >= sizeof joined)
            return host_fail(HOST_ERROR_TOO_LONG, "path too long: %s", host_path);
    }
    size_t used = 0;
    const char* c = joined;
    while (*c) {
        while (*c == '/') c++;
        const char* name = c;
        while (*c && *c != '/') c++;
        size_t length = size_t(c - name);
        if (length == 0 || (length == 1 && name[0] == '.')) continue;
        if (length == 2 && name[0] == '.' && name[1] == '.') {
            while (used > 0 && out[used - 1] != '/') used--;
            if (used > 0) used--;
            continue;
        }
        if (used + length + 2 > size) return host_fail(HOST_ERROR_TOO_LONG, "path too long");
        out[used++] = '/';
        memcpy(out + used, name, length);
        used += length;
    }
    if (used == 0) out[used++] = '/';
    out[used] = 0;
    return 0;
}

// Resolves an absolute host path through symbolic links, so that it can be compared with the
// resolved drive folders. A folder is resolved whole; of anything else only the folder part,
// so that a program started through a link keeps the name it was started by.
void resolve_links(char* path, size_t size) {
    char resolved[PATH_MAX];
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode) && realpath(path, resolved) &&
        strlen(resolved) < size) {
        strcpy(path, resolved);
        return;
    }
    char* slash = strrchr(path, '/');
    if (!slash || slash == path) return;
    *slash = 0;
    bool ok = realpath(path, resolved) != nullptr;
    *slash = '/';
    if (!ok) return;
    size_t folder_length = strcmp(resolved, "/") ? strlen(resolved) : 0;
    size_t name_length = strlen(slash);
    if (folder_length + name_length >= size) return;
    memmove(path + folder_length, slash, name_length + 1);
    memcpy(path, resolved, folder_length);
}

// Whether `folder` holds `path` (or is it), comparing whole components.
size_t folder_match(const char* folder, const char* path) {
    size_t length = strlen(folder);
    if (strcmp(folder, "/") == 0) return 1;
    if (strncmp(folder, path, length) != 0 || (path[length] != '/' && path[length] != 0)) return 0;
    return length;
}

// The path the last translation on this thread found missing. The installer asks whether a file
// exists and then makes it: when the next translation is that of the same path, for making
// it, and no operation of this layer has begun since, it takes the first one's answer (drives
// included) instead of looking again.
struct missing_path {
    char windows[HOST_PATH_MAX];
    char native[NATIVE_PATH_MAX];
    unsigned long ops;
    bool held;

    void remember(const char* full, const char* found) {
        held = strlen(full) < sizeof windows && strlen(found) < sizeof native;
        if (!held) return;
        strcpy(windows, full);
        strcpy(native, found);
        ops = host_ops_begun();
    }

    // Whether the answer `was_held` before this translation stands for `full` (the native path
    // is then in `out`). It is asked once: every translation forgets it first (`forget`).
    bool recalled(bool was_held, const char* full, char* out, size_t size) const {
        if (!was_held || ops != host_ops_begun() || strcmp(full, windows) != 0 || strlen(native) >= size)
            return false;
        strcpy(out, native);
        return true;
    }

    bool forget() {
        bool was_held = held;
        held = false;
        return was_held;
    }
};
thread_local missing_path g_missing;

} // namespace

int host_windows_name(const char* name, size_t length, char* out, size_t size) {
    long converted = cp1252_from_utf8(name, length, out, size);
    if (converted >= 0) return 0;
    // Bytes that are not UTF-8 are a name an older version wrote in Windows-1252: kept.
    bool utf8 = true;
    for (size_t i = 0; i < length && utf8;) {
        uint32_t code;
        size_t taken = utf8_decode(name + i, length - i, &code);
        utf8 = taken != 0;
        i += taken;
    }
    if (converted == -2 && utf8)
        return host_fail(HOST_ERROR_INVALID_NAME, "the name \"%.*s\" holds characters that "
                         "Windows-1252 cannot hold", int(length), name);
    if (length >= size) return host_fail(HOST_ERROR_TOO_LONG, "name too long: %.*s", int(length), name);
    memcpy(out, name, length);
    out[length] = 0;
    return 0;
}

int host_from_windows_path(const char* path, char* out, size_t size) {
    native_lookup lookup;
    return host_native_path(path, out, size, &lookup);
}

int host_native_path(const char* path, char* out, size_t size, native_lookup* lookup, bool recall) {
    lookup->missing = false;
    lookup->known = false;
    bool was_held = g_missing.forget();
    char windows[HOST_PATH_MAX];
    if (host_full_path(path, windows, sizeof windows) != 0) return -1;
    if (recall && g_missing.recalled(was_held, windows, out, size)) {
        lookup->missing = true;
        return 0;
    }
    const char* folders[26];
    host_drive_folders(folders);
    char full[HOST_PATH_MAX * 3];
    if (cp1252_to_utf8(windows, strlen(windows), full, sizeof full) < 0)
        return host_fail(HOST_ERROR_TOO_LONG, "host path too long for %s", windows);
    // The full form starts with an upper-case drive letter.
    const char* drive = full[0] >= 'A' && full[0] <= 'Z' ? folders[full[0] - 'A'] : nullptr;
    if (!drive) return host_fail(HOST_ERROR_INVALID_DRIVE, "drive %c: does not exist", full[0]);
    char native[NATIVE_PATH_MAX];
    if (strlen(drive) >= sizeof native) return host_fail(HOST_ERROR_TOO_LONG, "host path too long for %s", full);
    strcpy(native, drive);
    size_t used = strlen(native);
    if (used == 1) used = 0;  // the host root: names follow the slash directly
    char* last = strrchr(full + 2, '\\');
    if (last && last > full + 2 && new_in_listed_folder(native, used, full + 2, last, out, size)) {
        lookup->missing = true;
        g_missing.remember(windows, out);
        return 0;
    }
    // When every name exists as written, that is the match: one look instead of one a name.
    // The same holds for the folder of a file about to be made: only its own name is sought.
    if (exact_path(native, used, full + 2, out, size, &lookup->info)) {
        lookup->known = true;
        return 0;
    }
    const char* c = full + 2;
    // The whole path as written is missing: when its folder exists as written, its own name
    // is looked for in the folder's listing only.
    bool only_last = false;
    struct stat parent_info;
    if (last && last > full + 2) {
        *last = 0;
        char parent[NATIVE_PATH_MAX];
        if (exact_path(native, used, full + 2, parent, sizeof parent, &parent_info)) {
            used = strlen(parent);
            memcpy(native, parent, used + 1);
            c = last;
            only_last = true;
        }
        *last = '\\';
    }
    // Once a name is missing, nothing below it can exist: later names keep their case.
    bool searching = true;
    while (*c) {
        const char* name = ++c;
        while (*c && *c != '\\') c++;
        size_t length = size_t(c - name);
        if (length == 0) break;
        char found[HOST_NAME_BYTES + 1];
        native[used] = 0;
        const char* folder = used ? native : "/";
        // The folder's own look is the listing's: a folder, not a link to one.
        const struct stat* folder_info = only_last && S_ISDIR(parent_info.st_mode) ? &parent_info : nullptr;
        searching = searching && match_entry(folder, name, length, only_last, folder_info, found);
        if (!searching) {
            memcpy(found, name, length);
            found[length] = 0;
        }
        if (!host_path_append(native, &used, sizeof native, "/", 1) ||
            !host_path_append(native, &used, sizeof native, found, strlen(found)))
            return host_fail(HOST_ERROR_TOO_LONG, "host path too long for %s", full);
    }
    if (used == 0) native[used++] = '/';
    native[used] = 0;
    lookup->missing = !searching;
    if (used >= size) return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "buffer too small");
    memcpy(out, native, used + 1);
    if (lookup->missing) g_missing.remember(windows, native);
    return 0;
}

int host_to_windows_path(const char* host_path, char* out, size_t size) {
    if (!host_path || !out || size == 0 || !*host_path)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no path");
    char path[NATIVE_PATH_MAX];
    if (absolute_host_path(host_path, path, sizeof path) != 0) return -1;
    resolve_links(path, sizeof path);

    char best_letter = 0;
    size_t best_length = 0;
    const char* folders[26];
    host_drive_folders(folders);
    for (int index = 0; index < 26; index++) {
        size_t length = folders[index] ? folder_match(folders[index], path) : 0;
        if (length > best_length) {
            best_length = length;
            best_letter = char('a' + index);
        }
    }
    if (!best_letter)
        return host_fail(HOST_ERROR_INVALID_NAME, "%s lies outside every drive", path);

    char result[HOST_PATH_MAX];
    size_t limit = size < sizeof result ? size : sizeof result;
    result[0] = char(toupper(best_letter));
    result[1] = ':';
    result[2] = 0;
    size_t used = 2;
    const char* rest = best_length == 1 ? path : path + best_length;
    const char* c = rest;
    while (*c) {
        const char* name = ++c;
        while (*c && *c != '/') c++;
        size_t length = size_t(c - name);
        if (length == 0) break;
        char windows_name[HOST_NAME_BYTES + 1];
        if (host_windows_name(name, length, windows_name, sizeof windows_name) != 0) return -1;
        length = strlen(windows_name);
        if (host_check_name(windows_name, length) != 0) return -1;
        if (!host_path_append(result, &used, limit, "\\", 1) ||
            !host_path_append(result, &used, limit, windows_name, length))
            return host_fail(limit < HOST_PATH_MAX ? HOST_ERROR_BUFFER_TOO_SMALL
                                                   : HOST_ERROR_TOO_LONG,
                             "Windows form of %s too long", path);
    }
    if (used == 2 && !host_path_append(result, &used, limit, "\\", 1))
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "buffer too small");
    memcpy(out, result, used + 1);
    return 0;
}

int host_program_path(const char* argv0, char* out, size_t size) {
    if (argv0 && strchr(argv0, '/')) return host_to_windows_path(argv0, out, size);
    const char* search = getenv("PATH");
    while (argv0 && *argv0 && search) {
        const char* end = strchr(search, ':');
        size_t length = end ? size_t(end - search) : strlen(search);
        char candidate[NATIVE_PATH_MAX];
        // An empty entry of PATH stands for the current folder.
        int written = length ? snprintf(candidate, sizeof candidate, "%.*s/%s", int(length),
                                        search, argv0)
                             : snprintf(candidate, sizeof candidate, "./%s", argv0);
        struct stat info;
        if (written > 0 && size_t(written) < sizeof candidate && stat(candidate, &info) == 0 &&
            S_ISREG(info.st_mode) && access(candidate, X_OK) == 0)
            return host_to_windows_path(candidate, out, size);
        search = end ? end + 1 : nullptr;
    }
    char self[NATIVE_PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return host_fail_errno(errno, "/proc/self/exe");
    self[length] = 0;
    return host_to_windows_path(self, out, size);
}

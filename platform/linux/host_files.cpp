// Files and folders on Linux by Windows-form path: opening (with Windows text mode), creating
// and removing folders, deleting and moving files, the current folder and folder listings.
// The installer's file transfer, log, settings and shortcuts call these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t COPY_BLOCK = 65536;

// Checks a standard-library mode string: "r", "w" or "a", then at most one each of "+", "b"
// and "t" ("b" and "t" exclude each other). Writes the host mode without "t" into `raw`
// ("r+b") and the text stream's mode ("r+") into `text`.
bool parse_mode(const char* mode, char* raw, char* text, bool* binary) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    bool update = false, b = false, t = false;
    for (const char* c = mode + 1; *c; c++) {
        bool* seen = *c == '+' ? &update : *c == 'b' ? &b : *c == 't' ? &t : nullptr;
        if (!seen || *seen) return false;
        *seen = true;
    }
    if (b && t) return false;
    *binary = b;
    char* r = raw;
    char* x = text;
    *r++ = *x++ = mode[0];
    if (update) *r++ = *x++ = '+';
    *r++ = 'b';
    *r = *x = 0;
    return true;
}

// Copies a file across file systems: into a temporary name beside the target, then renamed
// over it, so that a failed copy leaves the target as it was.
int copy_then_delete(const char* from, const char* to) {
    char partial[NATIVE_PATH_MAX];
    int written = snprintf(partial, sizeof partial, "%s.moving-%d", to, int(getpid()));
    if (written < 0 || size_t(written) >= sizeof partial)
        return host_fail(HOST_ERROR_TOO_LONG, "path too long: %s", to);
    int source = open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0) return host_fail_errno(errno, from);
    struct stat info;
    int target = fstat(source, &info) == 0
                     ? open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777)
                     : -1;
    if (target < 0) {
        int error = errno;
        close(source);
        return host_fail_errno(error, to);
    }
    static char block[COPY_BLOCK];
    ssize_t count;
    int error = 0;
    while ((count = read(source, block, sizeof block)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 || host_write_all(target, block, size_t(count)) != 0) {
            error = errno;
            break;
        }
    }
    close(source);
    if (close(target) != 0 && !error) error = errno;
    if (!error && rename(partial, to) != 0) error = errno;
    if (error) {
        unlink(partial);
        return host_fail_errno(error, to);
    }
    if (unlink(from) != 0) return host_fail_errno(errno, from);
    return 0;
}

} // namespace

bool host_stat_of(const char* native, const native_lookup& lookup, struct stat* info) {
    if (lookup.known && !S_ISLNK(lookup.info.st_mode)) {
        *info = lookup.info;
        return true;
    }
    return stat(native, info) == 0;
}

int host_refuse_read_only(const char* native, const char* path) {
    struct stat info;
    if (lstat(native, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
        return host_fail(HOST_ERROR_ACCESS, "%s is read-only", path);
    return 0;
}

size_t host_read_all(int descriptor, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    size_t used = 0;
    while (used < size) {
        ssize_t count = read(descriptor, bytes + used, size - used);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        used += size_t(count);
    }
    return used;
}

int host_write_all(int descriptor, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t count = write(descriptor, bytes, size);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = EIO;
            return -1;
        }
        bytes += count;
        size -= size_t(count);
    }
    return 0;
}

FILE* host_fopen(const char* path, const char* mode) {
    char raw_mode[4], text_mode[3];
    bool binary;
    if (!mode || !parse_mode(mode, raw_mode, text_mode, &binary)) {
        host_fail(HOST_ERROR_INVALID_ARGUMENT, "not a file mode: %s", mode ? mode : "(none)");
        return nullptr;
    }
    char native[NATIVE_PATH_MAX];
    native_lookup lookup;
    // A file made anew may take the answer of a look just before that found it missing.
    if (host_native_path(path, native, sizeof native, &lookup, mode[0] == 'w') != 0) return nullptr;
    // Windows refuses to open a folder as a file; Linux would open it for reading.
    struct stat info;
    bool existed = !lookup.missing && host_stat_of(native, lookup, &info);
    if (existed && S_ISDIR(info.st_mode)) {
        host_fail(HOST_ERROR_ACCESS, "%s is a folder", path);
        return nullptr;
    }
    bool writes = mode[0] != 'r' || strchr(mode, '+');
    if (writes && ((existed && host_refuse_read_only(native, path) != 0) || host_op_begin(HOST_OP_CREATE, path) != 0))
        return nullptr;
    FILE* file = fopen(native, raw_mode);
    if (!file) {
        host_fail_errno(errno, path);
        return nullptr;
    }
    if (writes && !existed) host_listing_added(native);
    char full[HOST_PATH_MAX];
    if (writes && host_full_path(path, full, sizeof full) == 0 &&
        (host_free_space_limited(full[0]) || host_ops_watched())) {
        FILE* counted = host_limited_stream(file, full[0], raw_mode);
        if (!counted) {
            fclose(file);
            host_fail(HOST_ERROR_NO_MEMORY, "no stream for %s", path);
            return nullptr;
        }
        file = counted;
    }
    if (binary) return file;
    FILE* text = host_text_stream(file, text_mode);
    if (!text) {
        fclose(file);
        host_fail(HOST_ERROR_NO_MEMORY, "no text stream for %s", path);
    }
    return text;
}

int host_make_directory(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0 ||
        host_op_begin(HOST_OP_MAKE_DIR, path) != 0)
        return -1;
    if (mkdir(native, 0755) == 0) {
        host_listing_added(native);
        return 0;
    }
    // A missing parent is "path not found" on Windows, not "file not found".
    if (errno == ENOENT || errno == ENOTDIR)
        return host_fail(HOST_ERROR_PATH_NOT_FOUND, "%s: a folder on the way is missing", path);
    return host_fail_errno(errno, path);
}

namespace {

// The file whose name was last made durable with its folder, and the count of names moved or
// deleted through this layer then. While none was since, the name is still durable: a sync of
// the same file again needs only its contents (the log is synced many times in one place).
char g_durable_name[NATIVE_PATH_MAX] = "";
unsigned g_names_changed = 0, g_durable_at = 0;

} // namespace

int host_remove_directory(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0 ||
        host_op_begin(HOST_OP_REMOVE_DIR, path) != 0)
        return -1;
    g_names_changed++;
    if (rmdir(native) == 0) return 0;
    if (errno == ENOTDIR) return host_fail(HOST_ERROR_DIRECTORY, "%s is not a folder", path);
    if (errno == EEXIST) errno = ENOTEMPTY;
    return host_fail_errno(errno, path);
}

int host_delete_file(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0) return -1;
    struct stat info;
    if (lstat(native, &info) == 0 && S_ISDIR(info.st_mode))
        return host_fail(HOST_ERROR_ACCESS, "%s is a folder", path);
    if (host_refuse_read_only(native, path) != 0 || host_desktop_entry_forget(path) != 0 ||
        host_op_begin(HOST_OP_DELETE, path) != 0)
        return -1;
    g_names_changed++;
    return unlink(native) == 0 ? 0 : host_fail_errno(errno, path);
}

int host_move_file(const char* from, const char* to) {
    char source[NATIVE_PATH_MAX], target[NATIVE_PATH_MAX];
    if (host_from_windows_path(from, source, sizeof source) != 0 ||
        host_from_windows_path(to, target, sizeof target) != 0)
        return -1;
    struct stat info;
    if (lstat(source, &info) != 0) return host_fail_errno(errno, from);
    if (S_ISDIR(info.st_mode)) return host_fail(HOST_ERROR_ACCESS, "%s is a folder", from);
    // A read-only file may be moved, but not replaced.
    if (host_refuse_read_only(target, to) != 0 || host_op_begin(HOST_OP_RENAME, to) != 0) return -1;
    g_names_changed++;
    if (rename(source, target) == 0) return 0;
    if (errno == EXDEV) return copy_then_delete(source, target);
    return host_fail_errno(errno, to);
}

int host_sync_file(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0 ||
        host_op_begin(HOST_OP_FLUSH, path) != 0)
        return -1;
    int file = open(native, O_RDONLY | O_CLOEXEC);
    if (file < 0) return host_fail_errno(errno, path);
    int error = fsync(file) == 0 ? 0 : errno;
    close(file);
    if (error) return host_fail_errno(error, path);
    if (g_durable_at == g_names_changed && strcmp(g_durable_name, native) == 0) return 0;
    // The file's name lives in its folder, which is made durable too.
    char name[NATIVE_PATH_MAX];
    strcpy(name, native);
    char* slash = strrchr(native, '/');
    if (!slash) return 0;
    *(slash == native ? slash + 1 : slash) = 0;
    int folder = open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return host_fail_errno(errno, path);
    error = fsync(folder) == 0 ? 0 : errno;
    close(folder);
    if (error) return host_fail_errno(error, path);
    strcpy(g_durable_name, name);
    g_durable_at = g_names_changed;
    return 0;
}

int host_mark_executable(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0) return -1;
    struct stat info;
    if (stat(native, &info) != 0) return host_fail_errno(errno, path);
    if (!S_ISREG(info.st_mode)) return host_fail(HOST_ERROR_ACCESS, "%s is not a file", path);
    mode_t mode = info.st_mode & 07777;
    mode |= (mode & 0444) >> 2;  // r-- becomes r-x for owner, group and others alike
    if (host_op_begin(HOST_OP_WRITE, path) != 0) return -1;
    return chmod(native, mode) == 0 ? 0 : host_fail_errno(errno, path);
}

int host_path_type(const char* path) {
    char native[NATIVE_PATH_MAX];
    struct stat info;
    native_lookup lookup;
    if (host_native_path(path, native, sizeof native, &lookup) != 0 || lookup.missing || !host_stat_of(native, lookup, &info))
        return HOST_PATH_NONE;
    if (S_ISDIR(info.st_mode)) return HOST_PATH_FOLDER;
    return S_ISREG(info.st_mode) ? HOST_PATH_FILE : HOST_PATH_OTHER;
}

namespace {

// The current folder's Windows form as last worked out, with the host folder and the drives it
// was worked out from. Relative paths need it on every call.
struct cwd_cache {
    char native[NATIVE_PATH_MAX];
    unsigned drives;
    char windows[HOST_PATH_MAX];
};
cwd_cache g_cwd;

} // namespace

int host_get_cwd(char* out, size_t size) {
    char native[NATIVE_PATH_MAX];
    if (!out || size == 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no buffer");
    if (!getcwd(native, sizeof native)) return host_fail_errno(errno, "current folder");
    const char* folders[26];
    unsigned drives = host_drive_folders(folders);
    if (drives == 0 || drives != g_cwd.drives || strcmp(native, g_cwd.native) != 0) {
        if (host_to_windows_path(native, g_cwd.windows, sizeof g_cwd.windows) != 0) {
            g_cwd.drives = 0;
            return -1;
        }
        strcpy(g_cwd.native, native);
        g_cwd.drives = drives;
    }
    if (strlen(g_cwd.windows) >= size)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "current folder longer than %zu bytes", size);
    strcpy(out, g_cwd.windows);
    return 0;
}

int host_set_cwd(const char* path) {
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(path, native, sizeof native) != 0) return -1;
    return chdir(native) == 0 ? 0 : host_fail_errno(errno, path);
}

int host_list_directory(const char* path, host_dir_visit_fn visit, void* user) {
    if (!path || !visit) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "nothing to list");
    char native[NATIVE_PATH_MAX];
    if (host_from_windows_path(*path ? path : ".", native, sizeof native) != 0) return -1;
    DIR* dir = opendir(native);
    if (!dir) return host_fail_errno(errno, path);
    while (const dirent* entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
        char full[NATIVE_PATH_MAX];
        int written = snprintf(full, sizeof full, "%s/%s", native, entry->d_name);
        struct stat info;
        bool folder = written > 0 && size_t(written) < sizeof full && stat(full, &info) == 0 &&
                      S_ISDIR(info.st_mode);
        // Names Windows-1252 cannot hold are shown as they are, for the messages that list
        // what a folder holds.
        char name[NATIVE_PATH_MAX];
        bool converted = host_windows_name(entry->d_name, strlen(entry->d_name), name, sizeof name) == 0;
        visit(converted ? name : entry->d_name, folder, user);
    }
    closedir(dir);
    return 0;
}

// Files and folders on Windows: Windows-form paths go to the Win32 file functions unchanged
// once they are in their full form, and the error numbers the system reports are handed on.
// The installer's file transfer, log, settings and shortcuts call these.
#include "platform/win32/host_internal.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>

namespace {

// How a standard-library mode string ("r", "w+", "ab", "rt", ...) opens a file.
struct open_mode {
    DWORD access;
    DWORD disposition;
    int flags; // for _open_osfhandle
};

// Checks a mode: "r", "w" or "a", then at most one each of "+", "b" and "t" ("b" and "t"
// exclude each other).
bool parse_mode(const char* mode, open_mode* out) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    bool update = false, b = false, t = false;
    for (const char* c = mode + 1; *c; c++) {
        bool* seen = *c == '+' ? &update : *c == 'b' ? &b : *c == 't' ? &t : nullptr;
        if (!seen || *seen) return false;
        *seen = true;
    }
    if (b && t) return false;
    out->flags = b ? _O_BINARY : _O_TEXT;
    switch (mode[0]) {
    case 'r':
        out->access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
        out->disposition = OPEN_EXISTING;
        out->flags |= update ? 0 : _O_RDONLY;
        break;
    case 'w':
        out->access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        out->disposition = CREATE_ALWAYS;
        break;
    default:
        out->access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        out->disposition = OPEN_ALWAYS;
        out->flags |= _O_APPEND;
        break;
    }
    return true;
}

// Windows keeps the read-only attribute for every user; a system that grants an administrator
// the write anyway (Wine running as root) is held to it here. -1 with HOST_ERROR_ACCESS when
// the file `full` is read-only.
int refuse_read_only(const char* full, const char* path) {
    DWORD attributes = GetFileAttributesA(full);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_READONLY))
        return host_fail(HOST_ERROR_ACCESS, "%s is read-only", path);
    return 0;
}

} // namespace

int host_from_windows_path(const char* path, char* out, size_t size) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0) return -1;
    if (strlen(full) >= size) return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "buffer too small");
    strcpy(out, full);
    return 0;
}

int host_to_windows_path(const char* host_path, char* out, size_t size) {
    if (!host_path || !*host_path) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no path");
    return host_from_windows_path(host_path, out, size);
}

int host_program_path(const char*, char* out, size_t size) {
    char module[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    if (length == 0) return host_fail_last("program file");
    if (length >= sizeof module - 1) return host_fail(HOST_ERROR_TOO_LONG, "program path too long");
    return host_full_path(module, out, size);
}

FILE* host_fopen(const char* path, const char* mode) {
    open_mode how;
    if (!mode || !parse_mode(mode, &how)) {
        host_fail(HOST_ERROR_INVALID_ARGUMENT, "not a file mode: %s", mode ? mode : "(none)");
        return nullptr;
    }
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0) return nullptr;
    if (how.access & GENERIC_WRITE &&
        (refuse_read_only(full, path) != 0 || host_op_begin(HOST_OP_CREATE, path) != 0))
        return nullptr;
    // The handle is made here rather than by fopen, so that the system's error number is the
    // one reported. A folder cannot be opened this way: the system refuses access.
    HANDLE handle =
        CreateFileA(full, how.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, how.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        host_fail_last(path);
        return nullptr;
    }
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), how.flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        host_fail(HOST_ERROR_NO_MEMORY, "no descriptor for %s", path);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, mode);
    if (!file) {
        _close(descriptor);
        host_fail(HOST_ERROR_NO_MEMORY, "no stream for %s", path);
    }
    return file;
}

int host_make_directory(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0 || host_op_begin(HOST_OP_MAKE_DIR, path) != 0) return -1;
    return CreateDirectoryA(full, nullptr) ? 0 : host_fail_last(path);
}

int host_remove_directory(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0 || host_op_begin(HOST_OP_REMOVE_DIR, path) != 0)
        return -1;
    return RemoveDirectoryA(full) ? 0 : host_fail_last(path);
}

int host_delete_file(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0 || refuse_read_only(full, path) != 0 ||
        host_op_begin(HOST_OP_DELETE, path) != 0)
        return -1;
    return DeleteFileA(full) ? 0 : host_fail_last(path);
}

int host_move_file(const char* from, const char* to) {
    char source[HOST_PATH_MAX], target[HOST_PATH_MAX];
    if (host_checked_path(from, source) != 0 || host_checked_path(to, target) != 0) return -1;
    DWORD attributes = GetFileAttributesA(source);
    if (attributes == INVALID_FILE_ATTRIBUTES) return host_fail_last(from);
    // The system would move a whole folder; this moves files only.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return host_fail(HOST_ERROR_ACCESS, "%s is a folder", from);
    // A read-only file may be moved, but not replaced. Across drives the system copies and
    // then deletes.
    if (refuse_read_only(target, to) != 0 || host_op_begin(HOST_OP_RENAME, to) != 0) return -1;
    if (MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return 0;
    return host_fail_last(to);
}

int host_sync_file(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0 || host_op_begin(HOST_OP_FLUSH, path) != 0) return -1;
    HANDLE handle =
        CreateFileA(full, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return host_fail_last(path);
    // The file system keeps a file's name with its data here: one flush covers both.
    BOOL flushed = FlushFileBuffers(handle);
    int result = flushed ? 0 : host_fail_last(path);
    CloseHandle(handle);
    return result;
}

int host_mark_executable(const char* path) {
    // Windows starts any ".exe"; the file only has to be there.
    return host_path_type(path) == HOST_PATH_FILE
               ? 0
               : host_fail(HOST_ERROR_ACCESS, "%s is not a file", path);
}

int host_path_type(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0) return HOST_PATH_NONE;
    DWORD attributes = GetFileAttributesA(full);
    if (attributes == INVALID_FILE_ATTRIBUTES) return HOST_PATH_NONE;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HOST_PATH_FOLDER;
    return attributes & FILE_ATTRIBUTE_DEVICE ? HOST_PATH_OTHER : HOST_PATH_FILE;
}

int host_get_cwd(char* out, size_t size) {
    if (!out || size == 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no buffer");
    char current[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    if (length == 0) return host_fail_last("current folder");
    if (length >= sizeof current) return host_fail(HOST_ERROR_TOO_LONG, "current folder too long");
    // A network folder has no drive letter and so no place in the installer's paths.
    if (!(current[1] == ':' &&
          ((current[0] >= 'A' && current[0] <= 'Z') || (current[0] >= 'a' && current[0] <= 'z'))))
        return host_fail(HOST_ERROR_INVALID_NAME, "%s lies outside every drive", current);
    if (current[0] >= 'a') current[0] = char(current[0] - 'a' + 'A');
    if (length >= size)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "current folder longer than %zu bytes", size);
    memcpy(out, current, length + 1);
    return 0;
}

int host_set_cwd(const char* path) {
    char full[HOST_PATH_MAX];
    if (host_checked_path(path, full) != 0) return -1;
    return SetCurrentDirectoryA(full) ? 0 : host_fail_last(path);
}

int host_list_directory(const char* path, host_dir_visit_fn visit, void* user) {
    if (!path || !visit) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "nothing to list");
    char pattern[HOST_PATH_MAX + 2];
    if (host_checked_path(*path ? path : ".", pattern) != 0) return -1;
    size_t length = strlen(pattern);
    if (pattern[length - 1] != '\\') pattern[length++] = '\\';
    pattern[length++] = '*';
    pattern[length] = 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        // An empty drive root has no "." entries to find.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
        return host_fail_last(path);
    }
    do {
        if (!strcmp(entry.cFileName, ".") || !strcmp(entry.cFileName, "..")) continue;
        visit(entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, user);
    } while (FindNextFileA(search, &entry));
    DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : host_fail_system(error, path);
}

// The registry on Linux: SETUP_ROOT/registry.reg in the REGEDIT4 text format. Each call locks
// SETUP_ROOT/registry.lock (shared for reading, exclusive for changing), reads the file, and
// for a change writes the whole registry to registry.reg.new and renames it over the file, so
// that a crash leaves either the old or the new file and two processes never lose each
// other's changes. The installer's registry settings and shortcuts call these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry_file.h"

namespace {

const char* const ROOT_NAMES[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};
const char REGISTRY_NAME[] = "registry.reg";
const char NEW_REGISTRY_NAME[] = "registry.reg.new";
const char LOCK_NAME[] = "registry.lock";
constexpr size_t MAX_REGISTRY_BYTES = 16u << 20;
constexpr int LOCK_STEP_MS = 5;

// The keys every Windows system has and the installer expects to find.
const char* const STANDARD_MACHINE_KEYS[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
const char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char PROGRAMS_FOLDER[] = "C:\\WINDOWS\\Start Menu\\Programs";

struct session {
    int lock;
    regfile file;
    char path[NATIVE_PATH_MAX];
};

int seed(regfile* file) {
    for (const char* key : STANDARD_MACHINE_KEYS)
        if (!regfile_create(file, ROOT_NAMES[HOST_REG_LOCAL_MACHINE], key, nullptr)) return -1;
    regfile_key* shell = regfile_create(file, ROOT_NAMES[HOST_REG_CURRENT_USER], SHELL_FOLDERS_KEY,
                                        nullptr);
    return shell && regfile_set(shell, "Programs", PROGRAMS_FOLDER, true) == 0 ? 0 : -1;
}

int read_registry(session* s) {
    int descriptor = open(s->path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        if (seed(&s->file) == 0) return 0;
        regfile_free(&s->file);
        return host_fail(HOST_ERROR_NO_MEMORY, "no memory for a new registry");
    }
    if (descriptor < 0) return host_fail_errno(errno, s->path);
    struct stat info;
    if (fstat(descriptor, &info) != 0 || size_t(info.st_size) > MAX_REGISTRY_BYTES) {
        close(descriptor);
        return host_fail(HOST_ERROR_BAD_REGISTRY, "%s: larger than %zu bytes", s->path,
                         MAX_REGISTRY_BYTES);
    }
    size_t size = size_t(info.st_size);
    char* text = static_cast<char*>(malloc(size ? size : 1));
    errno = 0;
    size_t used = text ? host_read_all(descriptor, text, size) : 0;
    int error = errno;
    close(descriptor);
    if (!text) return host_fail(HOST_ERROR_NO_MEMORY, "no memory to read %s", s->path);
    if (used < size) {
        free(text);
        return host_fail_errno(error ? error : EIO, s->path);
    }
    char reason[160];
    int result = regfile_parse(text, size, &s->file, reason, sizeof reason);
    free(text);
    if (result != 0) return host_fail(HOST_ERROR_BAD_REGISTRY, "%s %s", s->path, reason);
    return 0;
}

// Locks the registry and reads it. On success end_session must follow.
int begin_session(session* s, bool change) {
    s->lock = -1;
    s->file.roots = nullptr;
    char lock_path[NATIVE_PATH_MAX];
    if (host_root_file(LOCK_NAME, lock_path, sizeof lock_path) != 0 ||
        host_root_file(REGISTRY_NAME, s->path, sizeof s->path) != 0)
        return -1;
    s->lock = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (s->lock < 0) return host_fail_errno(errno, lock_path);
    // Another program may hold the lock for long. The wait goes in short steps, so that an
    // interrupt ends it: a blocking flock would be restarted after the signal.
    while (flock(s->lock, (change ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        int error = errno;
        if (error == EWOULDBLOCK && host_interrupt_pending()) {
            close(s->lock);
            return host_fail(HOST_ERROR_CANCELLED, "interrupted while waiting for the registry");
        }
        if (error == EWOULDBLOCK || error == EINTR) {
            poll(nullptr, 0, LOCK_STEP_MS);
            continue;
        }
        close(s->lock);
        return host_fail_errno(error, lock_path);
    }
    if (read_registry(s) == 0) return 0;
    close(s->lock);
    return -1;
}

void end_session(session* s) {
    regfile_free(&s->file);
    close(s->lock);
}

// Writes the registry to the new file, makes it durable and renames it over the old one. A
// read-only registry file is left alone; the new file keeps the old one's permissions.
int commit(session* s) {
    struct stat old;
    mode_t mode = 0644;
    if (stat(s->path, &old) == 0) {
        if ((old.st_mode & S_IWUSR) == 0)
            return host_fail(HOST_ERROR_ACCESS, "%s is read-only", s->path);
        mode = old.st_mode & 07777;
    }
    if (host_op_begin(HOST_OP_REGISTRY, s->path) != 0) return -1;
    size_t length;
    char* text = regfile_write(&s->file, &length);
    if (!text) return host_fail(HOST_ERROR_NO_MEMORY, "no memory to write the registry");
    char new_path[NATIVE_PATH_MAX];
    int result = host_root_file(NEW_REGISTRY_NAME, new_path, sizeof new_path);
    int descriptor = result == 0 ? open(new_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                 : -1;
    if (descriptor < 0) {
        free(text);
        return result == 0 ? host_fail_errno(errno, new_path) : -1;
    }
    int error = 0;
    if (fchmod(descriptor, mode) != 0 || host_write_all(descriptor, text, length) != 0 ||
        fsync(descriptor) != 0)
        error = errno;
    free(text);
    if (close(descriptor) != 0 && !error) error = errno;
    if (!error && rename(new_path, s->path) != 0) error = errno;
    if (error) {
        unlink(new_path);
        return host_fail_errno(error, s->path);
    }
    // The rename itself becomes durable with the folder.
    char* slash = strrchr(new_path, '/');
    *slash = 0;
    int folder = open(new_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

// Looks the caller's key up in an open session.
regfile_key* find_key(session* s, const host_reg_key* key) {
    regfile_key* found = nullptr;
    if (key && key->root >= HOST_REG_LOCAL_MACHINE && key->root <= HOST_REG_CURRENT_USER)
        found = regfile_find(&s->file, ROOT_NAMES[key->root], key->path);
    if (!found) host_fail(HOST_ERROR_NOT_FOUND, "registry key %s does not exist",
                          key ? key->path : "(none)");
    return found;
}

void fill_key(host_reg_key* out, int root, const char* path) {
    out->root = root;
    strcpy(out->path, path);
}

} // namespace

int host_reg_open_key(int root, const char* subkey, host_reg_key* out) {
    char path[HOST_PATH_MAX];
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no key to fill");
    if (host_reg_check_path(root, subkey, path) != 0) return -1;
    session s;
    if (begin_session(&s, false) != 0) return -1;
    bool found = regfile_find(&s.file, ROOT_NAMES[root], path) != nullptr;
    end_session(&s);
    if (!found) return host_fail(HOST_ERROR_NOT_FOUND, "registry key %s does not exist", path);
    fill_key(out, root, path);
    return 0;
}

int host_reg_create_key(int root, const char* subkey, host_reg_key* out, int* created_new) {
    char path[HOST_PATH_MAX];
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no key to fill");
    if (host_reg_check_path(root, subkey, path) != 0) return -1;
    session s;
    if (begin_session(&s, true) != 0) return -1;
    int created = 0;
    int result = 0;
    if (!regfile_find(&s.file, ROOT_NAMES[root], path)) {
        if (!regfile_create(&s.file, ROOT_NAMES[root], path, &created))
            result = host_fail(HOST_ERROR_NO_MEMORY, "no memory for registry key %s", path);
        else
            result = commit(&s);
    }
    end_session(&s);
    if (result != 0) return -1;
    if (created_new) *created_new = created;
    fill_key(out, root, path);
    return 0;
}

int host_reg_delete_key(int root, const char* subkey) {
    char path[HOST_PATH_MAX];
    if (host_reg_check_path(root, subkey, path) != 0) return -1;
    if (!path[0]) return host_fail(HOST_ERROR_ACCESS, "a registry root cannot be deleted");
    session s;
    if (begin_session(&s, true) != 0) return -1;
    regfile_key* key = regfile_find(&s.file, ROOT_NAMES[root], path);
    int result;
    if (!key) {
        result = host_fail(HOST_ERROR_NOT_FOUND, "registry key %s does not exist", path);
    } else if (key->children) {
        result = host_fail(HOST_ERROR_NOT_EMPTY, "registry key %s has subkeys", path);
    } else {
        regfile_remove(&s.file, key);
        result = commit(&s);
    }
    end_session(&s);
    return result;
}

int host_reg_set_string(const host_reg_key* key, const char* name, const char* value) {
    if (!name) name = "";
    if (host_reg_check_text(name, "value name") != 0 || host_reg_check_text(value, "value") != 0)
        return -1;
    session s;
    if (begin_session(&s, true) != 0) return -1;
    regfile_key* found = find_key(&s, key);
    int result = -1;
    if (found && regfile_set(found, name, value, true) != 0)
        host_fail(HOST_ERROR_NO_MEMORY, "no memory for value %s", name);
    else if (found)
        result = commit(&s);
    end_session(&s);
    return result;
}

int host_reg_get_string(const host_reg_key* key, const char* name, char* out, size_t size) {
    if (!name) name = "";
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no buffer for value %s", name);
    session s;
    if (begin_session(&s, false) != 0) return -1;
    regfile_key* found = find_key(&s, key);
    const regfile_value* value = found ? regfile_get(found, name) : nullptr;
    int result = -1;
    if (found && !value)
        host_fail(HOST_ERROR_NOT_FOUND, "registry value \"%s\" does not exist", name);
    else if (value && !value->is_string)
        host_fail(HOST_ERROR_NOT_SUPPORTED, "registry value \"%s\" is not a string", name);
    else if (value && strlen(value->data) >= size)
        host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "registry value \"%s\" is longer than %zu bytes",
                  name, size);
    else if (value)
        result = 0;
    if (result == 0) strcpy(out, value->data);
    end_session(&s);
    return result;
}

int host_reg_delete_value(const host_reg_key* key, const char* name) {
    if (!name) name = "";
    session s;
    if (begin_session(&s, true) != 0) return -1;
    regfile_key* found = find_key(&s, key);
    int result = -1;
    if (found && regfile_unset(found, name) != 0)
        host_fail(HOST_ERROR_NOT_FOUND, "registry value \"%s\" does not exist", name);
    else if (found)
        result = commit(&s);
    end_session(&s);
    return result;
}

int host_reg_enum_key(const host_reg_key* key, int index, char* name, size_t size) {
    if (!name || index < 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no subkey to fill");
    session s;
    if (begin_session(&s, false) != 0) return -1;
    regfile_key* found = find_key(&s, key);
    const regfile_key* child = found ? found->children : nullptr;
    for (int i = 0; child && i < index; i++) child = child->next;
    int result = -1;
    if (found && !child)
        host_fail(HOST_ERROR_NOT_FOUND, "registry key %s has no subkey %d", key->path, index);
    else if (child && strlen(child->name) >= size)
        host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "subkey name longer than %zu bytes", size);
    else if (child)
        result = 0;
    if (result == 0) strcpy(name, child->name);
    end_session(&s);
    return result;
}

int host_reg_query_info(const host_reg_key* key, int* subkeys, int* values) {
    session s;
    if (begin_session(&s, false) != 0) return -1;
    regfile_key* found = find_key(&s, key);
    if (found) {
        int count = 0;
        for (const regfile_key* child = found->children; child; child = child->next) count++;
        if (subkeys) *subkeys = count;
        count = 0;
        for (const regfile_value* value = found->values; value; value = value->next) count++;
        if (values) *values = count;
    }
    end_session(&s);
    return found ? 0 : -1;
}

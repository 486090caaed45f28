// The registry on Linux: in a Wine prefix the prefix's own files (system.reg for
// HKEY_LOCAL_MACHINE, user.reg for HKEY_CURRENT_USER) in Wine's format, in a root of the older
// layout registry.reg in the REGEDIT4 text format. Each call locks registry.lock in the root
// (shared for reading, exclusive for changing), reads the file, and for a change writes the
// whole file to "<name>.new" and renames it over the file, so that a crash leaves either the
// old or the new file and two processes never lose each other's changes. A prefix is changed
// only while no Wine server holds it: the server would write its own copy over the change.
// The installer's registry settings and shortcuts call these.
#include "platform/host.h"
#include "platform/linux/host_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

#include "platform/registry_file.h"
#include "platform/windows_1252.h"
#include "platform/wine_registry.h"

namespace {

const char* const ROOT_NAMES[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};
const char REGISTRY_NAME[] = "registry.reg";
const char LOCK_NAME[] = "registry.lock";
constexpr size_t MAX_REGISTRY_BYTES = 16u << 20;
constexpr int LOCK_STEP_MS = 5;

// The keys every Windows system has and the installer expects to find.
const char* const STANDARD_MACHINE_KEYS[] = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
// The same keys named as Wine names them.
const char* const WINE_MACHINE_KEYS[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
};
const char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char PROGRAMS_FOLDER[] = "C:\\WINDOWS\\Start Menu\\Programs";
// The files of a prefix for each root, and what their keys are relative to.
const char* const WINE_FILES[] = {"system.reg", "user.reg"};
const char* const WINE_RELATIVE[] = {"REGISTRY\\Machine", "REGISTRY\\User\\S-1-5-21-0-0-0-1000"};

struct session {
    int lock;
    bool wine;        // the root is a prefix: `wine_file` holds the root's registry file
    regfile file;
    winereg wine_file;
    char path[NATIVE_PATH_MAX];
};

int seed(regfile* file) {
    for (const char* key : STANDARD_MACHINE_KEYS)
        if (!regfile_create(file, ROOT_NAMES[HOST_REG_LOCAL_MACHINE], key, nullptr)) return -1;
    regfile_key* shell = regfile_create(file, ROOT_NAMES[HOST_REG_CURRENT_USER], SHELL_FOLDERS_KEY,
                                        nullptr);
    return shell && regfile_set(shell, "Programs", PROGRAMS_FOLDER, true) == 0 ? 0 : -1;
}

// A new prefix's registry: what Wine would have in it for the installer's use, the user's
// Shell Folders with their Programs folder.
int seed_wine(winereg* file, int root) {
    const char* arch = getenv("WINEARCH");
    if (winereg_new(file, WINE_RELATIVE[root], !arch || strcmp(arch, "win32") != 0) != 0) return -1;
    if (root == HOST_REG_LOCAL_MACHINE) {
        for (const char* key : WINE_MACHINE_KEYS)
            if (!winereg_create(file, key, nullptr)) return -1;
        return 0;
    }
    char programs[HOST_PATH_MAX];
    winereg_key* shell = winereg_create(file, SHELL_FOLDERS_KEY, nullptr);
    return shell && host_wine_programs_folder(programs, sizeof programs) == 0 &&
                   winereg_set_string(shell, "Programs", programs) == 0
               ? 0
               : -1;
}

int read_registry(session* s, int root) {
    int descriptor = open(s->path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        if (s->wine ? seed_wine(&s->wine_file, root) == 0 : seed(&s->file) == 0) return 0;
        regfile_free(&s->file);
        winereg_free(&s->wine_file);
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
    int result = s->wine ? winereg_parse(text, size, &s->wine_file, reason, sizeof reason)
                         : regfile_parse(text, size, &s->file, reason, sizeof reason);
    free(text);
    if (result != 0) return host_fail(HOST_ERROR_BAD_REGISTRY, "%s %s", s->path, reason);
    return 0;
}

// Locks the registry file of `root` (HOST_REG_*) and reads it. On success end_session must
// follow.
int begin_session(session* s, int root, bool change) {
    s->lock = -1;
    s->file.roots = nullptr;
    s->wine_file = winereg{};
    if (root != HOST_REG_LOCAL_MACHINE && root != HOST_REG_CURRENT_USER)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no such registry root");
    s->wine = host_root_is_prefix();
    char lock_path[NATIVE_PATH_MAX];
    if (host_root_file(LOCK_NAME, lock_path, sizeof lock_path) != 0 ||
        host_root_file(s->wine ? WINE_FILES[root] : REGISTRY_NAME, s->path, sizeof s->path) != 0)
        return -1;
    if (s->wine && change && host_wine_server_check() != 0) return -1;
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
    if (read_registry(s, root) == 0) return 0;
    close(s->lock);
    return -1;
}

void end_session(session* s) {
    regfile_free(&s->file);
    winereg_free(&s->wine_file);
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
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char* text = s->wine ? winereg_write(&s->wine_file, now.tv_sec, now.tv_nsec, &length)
                         : regfile_write(&s->file, &length);
    if (!text) return host_fail(HOST_ERROR_NO_MEMORY, "no memory to write the registry");
    char new_path[NATIVE_PATH_MAX];
    int written = snprintf(new_path, sizeof new_path, "%s.new", s->path);
    int result = written > 0 && size_t(written) < sizeof new_path
                     ? 0
                     : host_fail(HOST_ERROR_TOO_LONG, "path too long: %s", s->path);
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

// Looks the caller's key up in an open session of the older layout.
regfile_key* find_key(session* s, const host_reg_key* key) {
    regfile_key* found = regfile_find(&s->file, ROOT_NAMES[key->root], key->path);
    if (!found) host_fail(HOST_ERROR_NOT_FOUND, "registry key %s does not exist", key->path);
    return found;
}

// A name or text of the installer (Windows-1252) as the UTF-8 a prefix's registry holds, in a
// block of its own: values have no length limit.
struct utf8_text {
    char* text = nullptr;
    ~utf8_text() { free(text); }
};

bool to_utf8(const char* text, utf8_text* out) {
    size_t length = strlen(text);
    // Each character takes at most three bytes in UTF-8.
    out->text = static_cast<char*>(malloc(length * 3 + 1));
    if (out->text && cp1252_to_utf8(text, length, out->text, length * 3 + 1) >= 0) return true;
    host_fail(HOST_ERROR_NO_MEMORY, "no memory for registry text");
    return false;
}

// The UTF-8 of a prefix's registry back in Windows-1252; a character the set cannot hold is
// reported, not replaced.
int from_utf8(const char* text, char* out, size_t size, const char* what) {
    long length = cp1252_from_utf8(text, strlen(text), out, size);
    if (length == -2)
        return host_fail(HOST_ERROR_NOT_SUPPORTED,
                         "registry %s \"%s\" holds characters outside Windows-1252", what, text);
    if (length < 0) return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "registry %s longer than %zu bytes",
                                     what, size);
    return 0;
}

// Looks the caller's key up in an open session of a prefix, giving it an entry of its own
// when it exists only as a name on the way to others and `make` is set.
winereg_key* find_wine_key(session* s, const host_reg_key* key, bool make, bool* exists) {
    utf8_text path;
    *exists = false;
    if (!to_utf8(key->path, &path)) return nullptr;
    *exists = winereg_exists(&s->wine_file, path.text);
    winereg_key* found = winereg_find(&s->wine_file, path.text);
    if (!found && *exists && make) found = winereg_create(&s->wine_file, path.text, nullptr);
    if (!*exists) host_fail(HOST_ERROR_NOT_FOUND, "registry key %s does not exist", key->path);
    else if (!found && make) host_fail(HOST_ERROR_NO_MEMORY, "no memory for registry key %s", key->path);
    return found;
}

bool valid_key(const host_reg_key* key) {
    if (key && key->root >= HOST_REG_LOCAL_MACHINE && key->root <= HOST_REG_CURRENT_USER) return true;
    host_fail(HOST_ERROR_NOT_FOUND, "registry key %s does not exist", key ? key->path : "(none)");
    return false;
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
    if (begin_session(&s, root, false) != 0) return -1;
    utf8_text wine_path;
    bool found = s.wine ? to_utf8(path, &wine_path) && winereg_exists(&s.wine_file, wine_path.text)
                        : regfile_find(&s.file, ROOT_NAMES[root], path) != nullptr;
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
    if (begin_session(&s, root, true) != 0) return -1;
    int created = 0;
    int result = 0;
    utf8_text wine_path;
    if (s.wine) {
        if (!to_utf8(path, &wine_path))
            result = -1;
        else if (winereg_exists(&s.wine_file, wine_path.text))
            ;
        else if (!winereg_create(&s.wine_file, wine_path.text, &created))
            result = host_fail(HOST_ERROR_NO_MEMORY, "no memory for registry key %s", path);
        else
            result = commit(&s);
    } else if (!regfile_find(&s.file, ROOT_NAMES[root], path)) {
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
    if (begin_session(&s, root, true) != 0) return -1;
    int result;
    if (s.wine) {
        host_reg_key key;
        fill_key(&key, root, path);
        bool exists;
        winereg_key* found = find_wine_key(&s, &key, true, &exists);
        char child[8];
        if (!found)
            result = -1;
        else if (winereg_subkey(&s.wine_file, found->path, 0, child, sizeof child) != -1)
            result = host_fail(HOST_ERROR_NOT_EMPTY, "registry key %s has subkeys", path);
        else if (winereg_remove(&s.wine_file, found) != 0)
            result = host_fail(HOST_ERROR_NO_MEMORY, "no memory to delete registry key %s", path);
        else
            result = commit(&s);
        end_session(&s);
        return result;
    }
    regfile_key* key = regfile_find(&s.file, ROOT_NAMES[root], path);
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
    return host_reg_set_strings(key, &name, &value, 1);
}

int host_reg_set_strings(const host_reg_key* key, const char* const names[], const char* const values[], int count) {
    // A null name is the key's default value, as an empty one.
    auto name_of = [&](int i) { return names[i] ? names[i] : ""; };
    for (int i = 0; i < count; i++)
        if (host_reg_check_text(name_of(i), "value name") != 0 || host_reg_check_text(values[i], "value") != 0)
            return -1;
    if (!valid_key(key)) return -1;
    session s;
    if (begin_session(&s, key->root, true) != 0) return -1;
    bool set;
    if (s.wine) {
        bool exists;
        winereg_key* found = find_wine_key(&s, key, true, &exists);
        set = found != nullptr;
        for (int i = 0; set && i < count; i++) {
            utf8_text wine_name, wine_value;
            set = to_utf8(name_of(i), &wine_name) && to_utf8(values[i], &wine_value);
            if (set && winereg_set_string(found, wine_name.text, wine_value.text) != 0) {
                host_fail(HOST_ERROR_NO_MEMORY, "no memory for value %s", name_of(i));
                set = false;
            }
        }
    } else {
        regfile_key* found = find_key(&s, key);
        set = found != nullptr;
        for (int i = 0; set && i < count; i++) {
            if (regfile_set(found, name_of(i), values[i], true) != 0) {
                host_fail(HOST_ERROR_NO_MEMORY, "no memory for value %s", name_of(i));
                set = false;
            }
        }
    }
    // All the values reach the file together, in one change of it.
    int result = set ? commit(&s) : -1;
    end_session(&s);
    return result;
}

namespace {

// Reads a string value of a prefix's registry into `out` (Windows-1252).
int get_wine_string(session* s, const host_reg_key* key, const char* name, char* out, size_t size) {
    bool exists;
    winereg_key* found = find_wine_key(s, key, false, &exists);
    if (!exists) return -1;
    utf8_text wine_name;
    if (!to_utf8(name, &wine_name)) return -1;
    const winereg_value* value = found ? winereg_get(found, wine_name.text) : nullptr;
    if (!value) return host_fail(HOST_ERROR_NOT_FOUND, "registry value \"%s\" does not exist", name);
    int kind;
    char* text = nullptr;
    int read = winereg_string(value, &kind, &text);
    if (read == -2) return host_fail(HOST_ERROR_NO_MEMORY, "no memory for value %s", name);
    int result = read != 0 || (kind != WINEREG_SZ && kind != WINEREG_EXPAND_SZ)
                     ? host_fail(HOST_ERROR_NOT_SUPPORTED, "registry value \"%s\" is not a string", name)
                     : from_utf8(text, out, size, "value");
    free(text);
    return result;
}

} // namespace

int host_reg_get_string(const host_reg_key* key, const char* name, char* out, size_t size) {
    if (!name) name = "";
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no buffer for value %s", name);
    if (!valid_key(key)) return -1;
    session s;
    if (begin_session(&s, key->root, false) != 0) return -1;
    if (s.wine) {
        int result = get_wine_string(&s, key, name, out, size);
        end_session(&s);
        return result;
    }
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
    if (!valid_key(key)) return -1;
    session s;
    if (begin_session(&s, key->root, true) != 0) return -1;
    int result = -1;
    if (s.wine) {
        bool exists;
        winereg_key* found = find_wine_key(&s, key, false, &exists);
        utf8_text wine_name;
        if (exists && to_utf8(name, &wine_name)) {
            if (!found || winereg_unset(found, wine_name.text) != 0)
                host_fail(HOST_ERROR_NOT_FOUND, "registry value \"%s\" does not exist", name);
            else
                result = commit(&s);
        }
        end_session(&s);
        return result;
    }
    regfile_key* found = find_key(&s, key);
    if (found && regfile_unset(found, name) != 0)
        host_fail(HOST_ERROR_NOT_FOUND, "registry value \"%s\" does not exist", name);
    else if (found)
        result = commit(&s);
    end_session(&s);
    return result;
}

int host_reg_enum_key(const host_reg_key* key, int index, char* name, size_t size) {
    if (!name || index < 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no subkey to fill");
    if (!valid_key(key)) return -1;
    session s;
    if (begin_session(&s, key->root, false) != 0) return -1;
    int result = -1;
    if (s.wine) {
        bool exists;
        utf8_text path;
        char child[HOST_PATH_MAX * 3];
        find_wine_key(&s, key, false, &exists);
        int found = exists && to_utf8(key->path, &path)
                        ? winereg_subkey(&s.wine_file, path.text, index, child, sizeof child)
                        : -3;
        if (found == -1 || found == -2)
            host_fail(HOST_ERROR_NOT_FOUND, "registry key %s has no subkey %d", key->path, index);
        else if (found == 0)
            result = from_utf8(child, name, size, "key name");
        end_session(&s);
        return result;
    }
    regfile_key* found = find_key(&s, key);
    const regfile_key* child = found ? found->children : nullptr;
    for (int i = 0; child && i < index; i++) child = child->next;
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
    if (!valid_key(key)) return -1;
    session s;
    if (begin_session(&s, key->root, false) != 0) return -1;
    int subkey_count = 0, value_count = 0;
    bool exists = false;
    if (s.wine) {
        winereg_key* found = find_wine_key(&s, key, false, &exists);
        utf8_text path;
        char child[8];
        if (exists && to_utf8(key->path, &path))
            while (winereg_subkey(&s.wine_file, path.text, subkey_count, child, sizeof child) != -1)
                subkey_count++;
        for (const winereg_value* value = found ? found->values : nullptr; value; value = value->next)
            value_count++;
    } else if (regfile_key* found = find_key(&s, key)) {
        exists = true;
        for (const regfile_key* child = found->children; child; child = child->next) subkey_count++;
        for (const regfile_value* value = found->values; value; value = value->next) value_count++;
    }
    end_session(&s);
    if (!exists) return -1;
    if (subkeys) *subkeys = subkey_count;
    if (values) *values = value_count;
    return 0;
}

int host_reg_has_32bit_view() {
    session s;
    if (!host_root_is_prefix() || begin_session(&s, HOST_REG_LOCAL_MACHINE, false) != 0) return 0;
    bool win64 = winereg_is_win64(&s.wine_file);
    end_session(&s);
    return win64 ? 1 : 0;
}

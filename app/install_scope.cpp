// The scope of one installation: which files, folders, shortcuts and registry keys named in its
// log it may remove. The roll-back and the uninstaller call these.
#include "app/install_scope.h"

#include <cstdio>
#include <cstring>

namespace {

const char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr size_t NAME_SIZE = 256;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_text(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool equal_nocase(const char* a, const char* b) {
    size_t length = strlen(a);
    return length == strlen(b) && same_text(a, b, length);
}

// Whether `key` is `parent` followed by exactly `names` more names; writes the first of them.
bool key_below(const char* key, const char* parent, int names, char* first) {
    size_t length = strlen(parent);
    if (strlen(key) <= length + 1 || !same_text(key, parent, length) || key[length] != '\\')
        return false;
    const char* rest = key + length + 1;
    int count = 1;
    for (const char* c = rest; *c; c++)
        if (*c == '\\') count++;
    size_t first_length = strcspn(rest, "\\");
    if (count != names || first_length >= NAME_SIZE) return false;
    memcpy(first, rest, first_length);
    first[first_length] = 0;
    return true;
}

// The string value `name` of `key`: 1 when read, 0 when the key or the value is missing, -1
// when the registry cannot be read.
int read_value(const char* key, const char* name, char* out, size_t size) {
    host_reg_key handle;
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, key, &handle) != 0)
        return host_last_error() == HOST_ERROR_NOT_FOUND ? 0 : -1;
    if (host_reg_get_string(&handle, name, out, size) == 0) return 1;
    int error = host_last_error();
    return error == HOST_ERROR_NOT_FOUND || error == HOST_ERROR_BUFFER_TOO_SMALL ||
                   error == HOST_ERROR_NOT_SUPPORTED
               ? 0
               : -1;
}

scope_verdict valueless_key(const char* key) {
    host_reg_key handle;
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, key, &handle) != 0)
        return host_last_error() == HOST_ERROR_NOT_FOUND ? SCOPE_OURS : SCOPE_UNKNOWN;
    int values = 0;
    if (host_reg_query_info(&handle, nullptr, &values) != 0) return SCOPE_UNKNOWN;
    // The installer writes no value into its product keys: values are another program's.
    return values == 0 ? SCOPE_OURS : SCOPE_TAKEN;
}

// An entry that names a path: ours when `name` of `key` is `expected` (both made full).
scope_verdict entry_naming(const char* key, const char* name, const char* expected, bool command) {
    char value[1024], named[HOST_PATH_MAX];
    int found = read_value(key, name, value, sizeof value);
    if (found < 0) return SCOPE_UNKNOWN;
    // Without the value the entry names nothing; an entry holding nothing at all (one whose
    // values could not be written) loses nothing when it goes.
    if (found == 0) return valueless_key(key);
    bool names = command ? scope_command_log(value, named, sizeof named) == 1
                         : host_full_path(value, named, sizeof named) == 0;
    return names && equal_nocase(named, expected) ? SCOPE_OURS : SCOPE_TAKEN;
}

// Whether the host reaches `full` under its own name: no folder on the way is a link to
// somewhere else, so removing it cannot reach past the folder it seems to lie in.
bool reached_directly(const char* full) {
    char host[HOST_PATH_MAX * 2], back[HOST_PATH_MAX];
    return host_from_windows_path(full, host, sizeof host) == 0 &&
           host_to_windows_path(host, back, sizeof back) == 0 && equal_nocase(back, full);
}

bool full_form(const char* path, char* full) {
    if (host_full_path(path, full, HOST_PATH_MAX) == 0) return reached_directly(full);
    snprintf(full, HOST_PATH_MAX, "%s", path);
    return false;
}

} // namespace

bool scope_path_within(const char* path, const char* folder) {
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') length--;  // a drive's root "C:\"
    return strlen(path) >= length && same_text(path, folder, length) &&
           (path[length] == 0 || path[length] == '\\');
}

int install_scope_init(install_scope* scope, const char* destination, const char* log_path) {
    memset(scope, 0, sizeof *scope);
    if (host_full_path(destination, scope->destination, sizeof scope->destination) != 0 ||
        strlen(scope->destination) <= 3 ||
        host_full_path(log_path, scope->log_path, sizeof scope->log_path) != 0) {
        scope->destination[0] = 0;
        return 0;
    }
    host_reg_key key;
    char programs[HOST_PATH_MAX];
    if (host_reg_open_key(HOST_REG_CURRENT_USER, SHELL_FOLDERS_KEY, &key) == 0 &&
        host_reg_get_string(&key, "Programs", programs, sizeof programs) == 0 &&
        host_full_path(programs, scope->programs, sizeof scope->programs) == 0 &&
        strlen(scope->programs) > 3)
        return 1;
    int error = host_last_error();
    scope->registry_unreadable = error != HOST_ERROR_NOT_FOUND && error != HOST_ERROR_INVALID_NAME &&
                                 error != HOST_ERROR_TOO_LONG && error != HOST_ERROR_NOT_SUPPORTED;
    scope->programs[0] = 0;
    return 1;
}

scope_verdict scope_of_file(const install_scope* scope, const char* path, char* full) {
    if (!full_form(path, full) || !scope->destination[0]) return SCOPE_OUTSIDE;
    bool below = scope_path_within(full, scope->destination) &&
                 strlen(full) > strlen(scope->destination);
    return below ? SCOPE_OURS : SCOPE_OUTSIDE;
}

scope_verdict scope_of_folder(const install_scope* scope, const char* path, char* full) {
    if (!full_form(path, full) || !scope->destination[0]) return SCOPE_OUTSIDE;
    if (scope_path_within(full, scope->destination)) return SCOPE_OURS;
    // A folder on the way to the destination, made for it; never a drive's root.
    if (strlen(full) > 3 && scope_path_within(scope->destination, full)) return SCOPE_OURS;
    if (scope->registry_unreadable) return SCOPE_UNKNOWN;
    bool in_programs = scope->programs[0] && scope_path_within(full, scope->programs) &&
                       strlen(full) > strlen(scope->programs);
    return in_programs ? SCOPE_OURS : SCOPE_OUTSIDE;
}

scope_verdict scope_of_shortcut(const install_scope* scope, const char* path, char* full) {
    bool known = full_form(path, full) && scope->destination[0];
    if (known && scope->registry_unreadable) return SCOPE_UNKNOWN;
    if (!known || !scope->programs[0] ||
        !scope_path_within(full, scope->programs) || strlen(full) <= strlen(scope->programs))
        return SCOPE_OUTSIDE;
    int type = host_path_type(full);
    if (type == HOST_PATH_NONE) return SCOPE_OURS;  // gone already
    char target[HOST_PATH_MAX];
    if (type != HOST_PATH_FILE || host_read_shortcut_target(full, target, sizeof target) != 0)
        return SCOPE_TAKEN;
    // Another installation of the product may have made the same shortcut since.
    char full_target[HOST_PATH_MAX];
    return host_full_path(target, full_target, sizeof full_target) == 0 &&
                   scope_path_within(full_target, scope->destination)
               ? SCOPE_OURS
               : SCOPE_TAKEN;
}

scope_verdict scope_of_key(const install_scope* scope, const char* key) {
    char name[NAME_SIZE];
    if (key_below(key, SCOPE_APP_PATHS_KEY, 1, name)) {
        char path[HOST_PATH_MAX * 2];
        snprintf(path, sizeof path, "%s\\%s", SCOPE_APP_PATHS_KEY, name);
        return entry_naming(path, "Path", scope->destination, false);
    }
    if (key_below(key, SCOPE_UNINSTALL_KEY, 1, name)) {
        char path[HOST_PATH_MAX * 2];
        snprintf(path, sizeof path, "%s\\%s", SCOPE_UNINSTALL_KEY, name);
        return entry_naming(path, "UninstallString", scope->log_path, true);
    }
    // The product key, in either registry view.
    for (int depth = 1; depth <= 3; depth++)
        if (key_below(key, "SOFTWARE\\Wow6432Node", depth, name) || key_below(key, "SOFTWARE", depth, name))
            return valueless_key(key);
    return SCOPE_OUTSIDE;
}

const char* scope_reason(scope_verdict verdict) {
    switch (verdict) {
    case SCOPE_OURS: return "";
    case SCOPE_OUTSIDE: return "not made by this installation: refused";
    case SCOPE_TAKEN: return "belongs to another installation or program now";
    case SCOPE_UNKNOWN: return "the registry cannot be read";
    }
    return "";
}

int scope_command_log(const char* command, char* out, size_t size) {
    const char* at = strstr(command, " -f");
    return at && host_full_path(at + 3, out, size) == 0 ? 1 : 0;
}

// The registry on Windows: every call opens the key by its path below HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER, does its one thing with the registry functions and closes it again, so
// that a key the caller holds needs no closing. The registry functions return their error
// numbers, which are handed on. The installer's registry settings and shortcuts call these.
#include "platform/win32/host_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// Any root other than HOST_REG_CURRENT_USER gives HKEY_LOCAL_MACHINE, so open_key checks that the
// root is one of the two before it gets here.
HKEY root_key(int root) {
    return root == HOST_REG_CURRENT_USER ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Turns a registry error into the layer's error and returns -1: two registry codes get the layer's
// own numbers, and every other code is recorded unchanged as a Windows error number with the
// system's sentence.
int fail_registry(LONG error, const char* what) {
    // A name or value that does not fit is "more data" to the registry.
    if (error == ERROR_MORE_DATA)
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "%s does not fit", what);
    // RegEnumKeyExA gives this once the index is past the last subkey, so a caller walking the
    // subkeys of a key sees HOST_ERROR_NOT_FOUND at the end of the list.
    if (error == ERROR_NO_MORE_ITEMS)
        return host_fail(HOST_ERROR_NOT_FOUND, "%s: no more entries", what);
    return host_fail_system(DWORD(error), what);
}

// Opens the caller's key with `access`; -1 with the reason recorded.
int open_key(const host_reg_key* key, REGSAM access, HKEY* out) {
    // A null key or an unknown root is refused here, before the registry is asked at all.
    if (!key || (key->root != HOST_REG_LOCAL_MACHINE && key->root != HOST_REG_CURRENT_USER))
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no registry key");
    LONG error = RegOpenKeyExA(root_key(key->root), key->path, 0, access, out);
    return error == ERROR_SUCCESS ? 0 : fail_registry(error, key->path);
}

// The key keeps only its root and checked path and no open handle, so every later call reopens it
// by name.
void fill_key(host_reg_key* out, int root, const char* path) {
    out->root = root;
    strcpy(out->path, path);
}

} // namespace

// The key is opened for reading only to prove that it exists and can be read, then closed at once;
// `out` is filled only on success.
int host_reg_open_key(int root, const char* subkey, host_reg_key* out) {
    char path[HOST_PATH_MAX];
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no key to fill");
    if (host_reg_check_path(root, subkey, path) != 0) return -1;
    HKEY key;
    LONG error = RegOpenKeyExA(root_key(root), path, 0, KEY_READ, &key);
    if (error != ERROR_SUCCESS) return fail_registry(error, path);
    RegCloseKey(key);
    fill_key(out, root, path);
    return 0;
}

// The disposition starts as "opened existing", so `created_new` is 1 only when the system reports
// a key it made; host_op_begin runs before any change, and its failure stops the call.
int host_reg_create_key(int root, const char* subkey, host_reg_key* out, int* created_new) {
    char path[HOST_PATH_MAX];
    if (!out) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no key to fill");
    if (host_reg_check_path(root, subkey, path) != 0 || host_op_begin(HOST_OP_REGISTRY, path) != 0)
        return -1;
    HKEY key;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    LONG error = RegCreateKeyExA(root_key(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_READ | KEY_WRITE, nullptr, &key, &disposition);
    if (error != ERROR_SUCCESS) return fail_registry(error, path);
    RegCloseKey(key);
    if (created_new) *created_new = disposition == REG_CREATED_NEW_KEY ? 1 : 0;
    fill_key(out, root, path);
    return 0;
}

int host_reg_delete_key(int root, const char* subkey) {
    char path[HOST_PATH_MAX];
    if (host_reg_check_path(root, subkey, path) != 0) return -1;
    // An empty checked path names the root itself.
    if (!path[0]) return host_fail(HOST_ERROR_ACCESS, "a registry root cannot be deleted");
    host_reg_key key;
    fill_key(&key, root, path);
    int subkeys = 0;
    // The subkeys are counted before host_op_begin, so a refused deletion never begins an
    // operation.
    if (host_reg_query_info(&key, &subkeys, nullptr) != 0) return -1;
    // Windows NT refuses to delete a key with subkeys; Windows 95 would take them along.
    if (subkeys > 0) return host_fail(HOST_ERROR_NOT_EMPTY, "registry key %s has subkeys", path);
    if (host_op_begin(HOST_OP_REGISTRY, path) != 0) return -1;
    LONG error = RegDeleteKeyA(root_key(root), path);
    return error == ERROR_SUCCESS ? 0 : fail_registry(error, path);
}

// A null name becomes "", the key's unnamed default value; host_op_begin runs before the key is
// opened.
int host_reg_set_string(const host_reg_key* key, const char* name, const char* value) {
    if (!name) name = "";
    if (host_reg_check_text(name, "value name") != 0 || host_reg_check_text(value, "value") != 0)
        return -1;
    HKEY handle;
    if (host_op_begin(HOST_OP_REGISTRY, key->path) != 0 ||
        open_key(key, KEY_SET_VALUE, &handle) != 0)
        return -1;
    // The length counts the closing zero: "abc" is written as 4 bytes.
    LONG error = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                DWORD(strlen(value) + 1));
    RegCloseKey(handle);
    return error == ERROR_SUCCESS ? 0 : fail_registry(error, name);
}

// Stops at the first failure and leaves the values already written in place; a count of zero or
// less writes nothing and returns 0.
int host_reg_set_strings(const host_reg_key* key, const char* const names[], const char* const values[], int count) {
    for (int i = 0; i < count; i++)
        if (host_reg_set_string(key, names[i], values[i]) != 0) return -1;
    return 0;
}

int host_reg_get_string(const host_reg_key* key, const char* name, char* out, size_t size) {
    if (!name) name = "";
    if (!out || size == 0)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no buffer for value %s", name);
    HKEY handle;
    if (open_key(key, KEY_QUERY_VALUE, &handle) != 0) return -1;
    DWORD type = 0;
    // `length` goes in as the buffer's size in bytes and comes back as the size of the stored
    // data.
    DWORD length = DWORD(size);
    LONG error =
        RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &length);
    RegCloseKey(handle);
    if (error == ERROR_SUCCESS || error == ERROR_MORE_DATA) {
        // The type is checked even on ERROR_MORE_DATA, so a long value that is not a string is
        // reported as unsupported rather than too long.
        if (type != REG_SZ)
            return host_fail(HOST_ERROR_NOT_SUPPORTED, "registry value \"%s\" is not a string",
                             name);
        if (error == ERROR_MORE_DATA)
            return host_fail(HOST_ERROR_BUFFER_TOO_SMALL,
                             "registry value \"%s\" is longer than %zu bytes", name, size);
    }
    // Any other error, such as a value that does not exist, is recorded by fail_registry.
    if (error != ERROR_SUCCESS) return fail_registry(error, name);
    // A value written by another program need not end in a zero.
    if (length == 0 || out[length - 1] != 0) {
        if (length >= size)
            return host_fail(HOST_ERROR_BUFFER_TOO_SMALL,
                             "registry value \"%s\" is longer than %zu bytes", name, size);
        out[length] = 0;
    }
    return 0;
}

// A null name deletes the unnamed default value.
int host_reg_delete_value(const host_reg_key* key, const char* name) {
    if (!name) name = "";
    HKEY handle;
    if (host_op_begin(HOST_OP_REGISTRY, key->path) != 0 ||
        open_key(key, KEY_SET_VALUE, &handle) != 0)
        return -1;
    LONG error = RegDeleteValueA(handle, name);
    RegCloseKey(handle);
    return error == ERROR_SUCCESS ? 0 : fail_registry(error, name);
}

int host_reg_enum_key(const host_reg_key* key, int index, char* name, size_t size) {
    if (!name || index < 0 || size == 0)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no subkey to fill");
    HKEY handle;
    if (open_key(key, KEY_ENUMERATE_SUB_KEYS, &handle) != 0) return -1;
    // The size counts characters, with room for the closing zero; index 0 is the first subkey.
    DWORD length = DWORD(size);
    LONG error =
        RegEnumKeyExA(handle, DWORD(index), name, &length, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    return error == ERROR_SUCCESS ? 0 : fail_registry(error, key->path);
}

// Either count pointer may be null, and the counts are written only when the query succeeds.
int host_reg_query_info(const host_reg_key* key, int* subkeys, int* values) {
    HKEY handle;
    if (open_key(key, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &handle) != 0) return -1;
    DWORD subkey_count = 0, value_count = 0;
    LONG error = RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subkey_count, nullptr,
                                  nullptr, &value_count, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    if (error != ERROR_SUCCESS) return fail_registry(error, key->path);
    if (subkeys) *subkeys = int(subkey_count);
    if (values) *values = int(value_count);
    return 0;
}

// The installer is a 32-bit program: Windows itself gives it the 32-bit view.
int host_reg_has_32bit_view() { return 0; }

// The rules for registry key paths, value names and values that every host's registry
// service applies before it touches the registry.
#include "platform/host.h"
#include "platform/host_fail.h"

#include <cstring>

namespace {

constexpr size_t MAX_KEY_NAME = 255;

} // namespace

// Copies a key path into `out` without one trailing backslash and checks its names.
int host_reg_check_path(int root, const char* subkey, char* out) {
    if (root != HOST_REG_LOCAL_MACHINE && root != HOST_REG_CURRENT_USER)
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "unknown registry root %d", root);
    if (!subkey) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no key path");
    size_t length = strlen(subkey);
    if (length >= HOST_PATH_MAX) return host_fail(HOST_ERROR_TOO_LONG, "key path too long");
    memcpy(out, subkey, length + 1);
    if (length > 0 && out[length - 1] == '\\') out[--length] = 0;
    size_t name_length = 0;
    for (size_t i = 0; i <= length; i++) {
        char c = out[i];
        if (c == '\\' || c == 0) {
            if (name_length == 0 && length > 0)
                return host_fail(HOST_ERROR_INVALID_NAME, "empty key name in %s", subkey);
            name_length = 0;
        } else if (c == '\r' || c == '\n') {
            return host_fail(HOST_ERROR_INVALID_NAME, "line break in key %s", subkey);
        } else if (++name_length > MAX_KEY_NAME) {
            return host_fail(HOST_ERROR_TOO_LONG, "key name longer than %zu characters",
                             MAX_KEY_NAME);
        }
    }
    return 0;
}

int host_reg_check_text(const char* text, const char* what) {
    if (!text) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no %s", what);
    if (strpbrk(text, "\r\n"))
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "line break in %s", what);
    return 0;
}

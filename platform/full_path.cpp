// The Windows path rules every host shares: a path brought to its full form (drive letter,
// backslashes, "." and ".." folded) and the names that can exist on Windows. The file
// services of each implementation call host_full_path before they touch anything.
#include "platform/host.h"
#include "platform/host_fail.h"

#include <cctype>
#include <cstring>

#include "platform/ascii.h"

namespace {

constexpr size_t MAX_NAME = 255;
const char* const DEVICE_NAMES[] = {"CON", "PRN", "AUX", "NUL"};
const char* const NUMBERED_DEVICES[] = {"COM", "LPT"};

// The characters no Windows name may hold besides the control characters.
bool is_reserved(unsigned char c) {
    switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*': case '\\': case '/': return true;
    default: return false;
    }
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_device_name(const char* name, size_t length) {
    const char* dot = static_cast<const char*>(memchr(name, '.', length));
    size_t stem = dot ? size_t(dot - name) : length;
    for (const char* device : DEVICE_NAMES)
        if (ascii_equal_nocase(name, stem, device, 3)) return true;
    for (const char* device : NUMBERED_DEVICES)
        if (stem == 4 && ascii_equal_nocase(name, 3, device, 3) && name[3] >= '1' && name[3] <= '9')
            return true;
    return false;
}

} // namespace

// Whether a file name can exist on Windows: no reserved or control characters, no separators,
// not ending in a space or a dot, not a device, at most 255 characters.
int host_check_name(const char* name, size_t length) {
    if (length > MAX_NAME)
        return host_fail(HOST_ERROR_TOO_LONG, "name longer than %zu characters: %.*s", MAX_NAME,
                         int(length), name);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || is_reserved(c))
            return host_fail(HOST_ERROR_INVALID_NAME, "character not allowed in a name: %.*s",
                             int(length), name);
    }
    if (name[length - 1] == ' ' || name[length - 1] == '.')
        return host_fail(HOST_ERROR_INVALID_NAME, "name ends in a space or a dot: %.*s",
                         int(length), name);
    if (is_device_name(name, length))
        return host_fail(HOST_ERROR_INVALID_NAME, "name of a device: %.*s", int(length), name);
    return 0;
}

// Appends `text` of `length` bytes to `out` (holding `*used` bytes) within `limit` bytes.
bool host_path_append(char* out, size_t* used, size_t limit, const char* text, size_t length) {
    if (*used + length + 1 > limit) return false;
    memcpy(out + *used, text, length);
    *used += length;
    out[*used] = 0;
    return true;
}

namespace {

// Folds the components of `text` onto the Windows path in `out` ("X:" and zero or more
// "\name"): "." is skipped, ".." removes the last name and may not leave the drive's root.
int fold_components(const char* text, char* out, size_t* used, size_t limit) {
    const char* c = text;
    while (*c) {
        while (is_separator(*c))
            c++;
        const char* name = c;
        while (*c && !is_separator(*c))
            c++;
        size_t length = size_t(c - name);
        if (length == 0 || (length == 1 && name[0] == '.')) continue;
        if (length == 2 && name[0] == '.' && name[1] == '.') {
            if (*used <= 2)
                return host_fail(HOST_ERROR_INVALID_NAME, "\"..\" leaves the drive: %s", text);
            while (out[*used - 1] != '\\')
                (*used)--;
            out[--(*used)] = 0;
            continue;
        }
        if (host_check_name(name, length) != 0) return -1;
        if (!host_path_append(out, used, limit, "\\", 1) ||
            !host_path_append(out, used, limit, name, length))
            return host_fail(limit < HOST_PATH_MAX ? HOST_ERROR_BUFFER_TOO_SMALL
                                                   : HOST_ERROR_TOO_LONG,
                             "path too long: %s", text);
    }
    return 0;
}

} // namespace

int host_full_path(const char* path, char* out, size_t size) {
    if (!path || !out || size == 0) return host_fail(HOST_ERROR_INVALID_ARGUMENT, "no path");
    size_t length = strlen(path);
    if (length == 0) return host_fail(HOST_ERROR_INVALID_NAME, "empty path");
    if (length >= HOST_PATH_MAX) return host_fail(HOST_ERROR_TOO_LONG, "path too long: %s", path);
    if (is_separator(path[0]) && is_separator(path[1]))
        return host_fail(HOST_ERROR_INVALID_NAME, "network paths are not supported: %s", path);
    char result[HOST_PATH_MAX];
    size_t limit = size < sizeof result ? size : sizeof result;
    size_t used = 2;
    const char* rest = path;
    if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        result[0] = char(toupper(static_cast<unsigned char>(path[0])));
        rest = path + 2;
    } else {
        char current[HOST_PATH_MAX];
        if (host_get_cwd(current, sizeof current) != 0) return -1;
        result[0] = current[0];
        if (!is_separator(path[0])) {
            result[1] = ':';
            result[2] = 0;
            if (fold_components(current + 2, result, &used, limit) != 0) return -1;
        }
    }
    result[1] = ':';
    result[used] = 0;
    if (fold_components(rest, result, &used, limit) != 0) return -1;
    if (used == 2 && !host_path_append(result, &used, limit, "\\", 1))
        return host_fail(HOST_ERROR_BUFFER_TOO_SMALL, "buffer too small");
    memcpy(out, result, used + 1);
    return 0;
}

// Reading desktop entries back (see desktop_entry.h): the value escapes of the format, then the
// Exec line's quoting.
#include "platform/desktop_entry.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/host_fail.h"
#include "platform/windows_1252.h"

namespace {

constexpr size_t ARGUMENT_SIZE = HOST_PATH_MAX * 3;
constexpr size_t LINE_SIZE = 8192;

bool same(const char* a, const char* b) { return ascii_equal_nocase(a, strlen(a), b, strlen(b)); }

// The value of `key`, its escapes undone; false when the entry has no such line.
bool value_of(const char* text, const char* key, char* out, size_t size) {
    size_t key_length = strlen(key);
    for (const char* line = text; line && *line; line = strchr(line, '\n'), line = line ? line + 1 : nullptr) {
        if (strncmp(line, key, key_length) != 0 || line[key_length] != '=') continue;
        size_t used = 0;
        for (const char* c = line + key_length + 1; *c && *c != '\n' && used + 1 < size; c++) {
            if (*c == '\\' && c[1] && c[1] != '\n') {
                c++;
                out[used++] = *c == 'n' ? '\n' : *c == 't' ? '\t' : *c == 'r' ? '\r' : *c == 's' ? ' ' : *c;
            } else {
                out[used++] = *c;
            }
        }
        out[used] = 0;
        return true;
    }
    return false;
}

// Splits a command line into its arguments: double quotes group, and a backslash takes the next
// character as it is, inside quotes and out. Returns how many there are, at most `max`.
int split_command(const char* line, char (*arguments)[ARGUMENT_SIZE], int max) {
    int count = 0;
    const char* c = line;
    while (count < max) {
        while (*c == ' ') c++;
        if (!*c) break;
        size_t used = 0;
        bool quoted = false;
        for (; *c && (quoted || *c != ' '); c++) {
            if (*c == '"') {
                quoted = !quoted;
                continue;
            }
            if (*c == '\\' && c[1]) c++;
            if (used + 1 < ARGUMENT_SIZE) arguments[count][used++] = *c;
        }
        arguments[count][used] = 0;
        count++;
    }
    return count;
}

bool within(const char* path, const char* folder) {
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') length--;
    return strlen(path) > length + 1 && path[length] == '\\' &&
           ascii_equal_nocase(path, length, folder, length);
}

} // namespace

int desktop_entry_name_of(const char* programs, const char* link_path, desktop_entry_name* out) {
    char full_programs[HOST_PATH_MAX], full_link[HOST_PATH_MAX];
    if (host_full_path(programs, full_programs, sizeof full_programs) != 0 ||
        host_full_path(link_path, full_link, sizeof full_link) != 0)
        return -1;
    size_t length = strlen(full_link);
    if (!within(full_link, full_programs) || length < 5 ||
        !ascii_equal_nocase(full_link + length - 4, 4, ".lnk", 4))
        return host_fail(HOST_ERROR_INVALID_ARGUMENT, "%s is no shortcut in %s", link_path, programs);
    size_t programs_length = strlen(full_programs);
    if (full_programs[programs_length - 1] != '\\') programs_length++;
    snprintf(out->relative, sizeof out->relative, "%.*s", int(length - 4 - programs_length),
             full_link + programs_length);
    const char* slash = strrchr(out->relative, '\\');
    out->name = slash ? slash + 1 : out->relative;
    return 0;
}

bool desktop_entry_is_program(const char* path) {
    size_t length = strlen(path);
    if (length < 4 || path[length - 4] != '.') return false;
    const char* extension = path + length - 3;
    return ascii_equal_nocase(extension, 3, "exe", 3) || ascii_equal_nocase(extension, 3, "com", 3) ||
           ascii_equal_nocase(extension, 3, "bat", 3);
}

bool desktop_entry_parse(const char* text, char* prefix, size_t prefix_size, char* program) {
    static char line[LINE_SIZE];
    static char arguments[5][ARGUMENT_SIZE];
    int count = value_of(text, "Exec", line, sizeof line) ? split_command(line, arguments, 5) : 0;
    if (count < 4 || strcmp(arguments[0], "env") != 0 || strncmp(arguments[1], "WINEPREFIX=", 11) != 0 ||
        snprintf(prefix, prefix_size, "%s", arguments[1] + 11) >= int(prefix_size))
        return false;
    // "wine start <document>" names the document after Wine's "start".
    const char* started = arguments[3];
    if (ascii_equal_nocase(started, strlen(started), "start", 5)) {
        if (count < 5) return false;
        started = arguments[4];
    }
    char windows[HOST_PATH_MAX];
    return cp1252_from_utf8(started, strlen(started), windows, sizeof windows) >= 0 &&
           host_full_path(windows, program, HOST_PATH_MAX) == 0;
}

void desktop_entry_own_icon(const char* text, char* out, size_t size) {
    if (!value_of(text, "Icon", out, size) || strlen(out) < 6 || out[4] != '_' ||
        strpbrk(out, "/\\") || strspn(out, "0123456789ABCDEF") != 4)
        out[0] = 0;
}

bool desktop_entry_starts(const char* started, const char* folder, const char* link_path) {
    char full_folder[HOST_PATH_MAX], full_link[HOST_PATH_MAX];
    return (host_full_path(folder, full_folder, sizeof full_folder) == 0 &&
            (same(started, full_folder) || within(started, full_folder))) ||
           (host_full_path(link_path, full_link, sizeof full_link) == 0 && same(started, full_link));
}

// Path building shared by the log, the registry entries and the shortcuts.
#include "app/paths.h"

#include <cstdio>
#include <cstring>

bool join_path(char* out, size_t size, const char* folder, const char* name) {
    size_t length = strlen(folder);
    bool has_slash = length > 0 && folder[length - 1] == '\\';
    int written = snprintf(out, size, has_slash ? "%s%s" : "%s\\%s", folder, name);
    return written >= 0 && size_t(written) < size;
}

// Path building and checking shared by the transfer, the log, the registry entries and the
// shortcuts.
#include "app/paths.h"

#include <cstdio>
#include <cstring>

bool join_path(char* out, size_t size, const char* folder, const char* name) {
    size_t length = strlen(folder);
    bool has_slash = length > 0 && folder[length - 1] == '\\';
    int written = snprintf(out, size, has_slash ? "%s%s" : "%s\\%s", folder, name);
    return written >= 0 && size_t(written) < size;
}

bool path_stays_below(const char* name) {
    if (!name[0] || name[0] == '\\' || name[0] == '/' || strchr(name, ':')) return false;
    for (const char* p = name; *p;) {
        size_t length = strcspn(p, "\\/");
        if (length == 2 && p[0] == '.' && p[1] == '.') return false;
        p += length;
        if (*p) p++;
    }
    return true;
}

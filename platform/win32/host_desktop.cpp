// Windows keeps its program groups in the Start menu itself: the installer makes no desktop
// entries here. Run by Wine, though, the uninstaller removes the entries that the Linux
// installer (or Wine's own menu builder) made for the shortcuts of the prefix it runs in:
// Wine names the prefix and the user's home folder in the environment (WINECONFIGDIR,
// WINEHOMEDIR, as drive paths), and the host's files are reached through its drive Z:.
#include "platform/host.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii.h"
#include "platform/desktop_entry.h"
#include "platform/windows_1252.h"

namespace {

constexpr size_t TEXT_MAX = 16384;

// A folder Wine names in the environment as "\??\Z:\...", in drive form.
bool wine_folder(const char* variable, char* out, size_t size) {
    char value[HOST_PATH_MAX];
    DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    if (length == 0 || length >= sizeof value) return false;
    const char* start = strncmp(value, "\\??\\", 4) == 0 ? value + 4 : value;
    return host_full_path(start, out, size) == 0;
}

// A host path (UTF-8, "/...") in drive form on Z:, where Wine shows the host's root.
bool on_drive_z(const char* host_path, char* out, size_t size) {
    char windows[HOST_PATH_MAX];
    if (host_path[0] != '/' || cp1252_from_utf8(host_path, strlen(host_path), windows + 2, sizeof windows - 2) < 0)
        return false;
    windows[0] = 'Z';
    windows[1] = ':';
    for (char* c = windows; *c; c++)
        if (*c == '/') *c = '\\';
    return host_full_path(windows, out, size) == 0;
}

// One of the desktop's folders: the XDG variable's folder, or `fallback` in the home folder.
bool desktop_folder(const char* variable, const char* fallback, char* out, size_t size) {
    char value[HOST_PATH_MAX];
    DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    if (length > 0 && length < sizeof value && value[0] == '/') return on_drive_z(value, out, size);
    char home[HOST_PATH_MAX];
    return wine_folder("WINEHOMEDIR", home, sizeof home) &&
           snprintf(out, size, "%s\\%s", home, fallback) < int(size);
}

int remove_if_there(const char* path) {
    return host_path_type(path) == HOST_PATH_NONE ? 0 : host_delete_file(path);
}

struct icon_search {
    const char* folder;
    const char* name;
    int result;
};

} // namespace

int host_wine_prefix() { return 0; }

int host_desktop_entry_add(const char*, const char*, const host_shortcut*) { return 0; }

int host_desktop_entry_remove(const char* programs, const char* link_path, const char* folder,
                              bool* kept) {
    if (kept) *kept = false;
    char prefix_folder[HOST_PATH_MAX], data[HOST_PATH_MAX], config[HOST_PATH_MAX];
    if (!wine_folder("WINECONFIGDIR", prefix_folder, sizeof prefix_folder)) return 0;  // not Wine
    desktop_entry_name name;
    if (desktop_entry_name_of(programs, link_path, &name) != 0) return -1;
    char entry[HOST_PATH_MAX], menu[HOST_PATH_MAX], dashed[HOST_PATH_MAX];
    snprintf(dashed, sizeof dashed, "%s", name.relative);
    for (char* c = dashed; *c; c++)
        if (*c == '\\') *c = '-';
    if (!desktop_folder("XDG_DATA_HOME", ".local\\share", data, sizeof data) ||
        !desktop_folder("XDG_CONFIG_HOME", ".config", config, sizeof config) ||
        snprintf(entry, sizeof entry, "%s\\applications\\wine\\Programs\\%s.desktop", data,
                 name.relative) >= int(sizeof entry) ||
        snprintf(menu, sizeof menu, "%s\\menus\\applications-merged\\wine-Programs-%s.menu", config,
                 dashed) >= int(sizeof menu))
        return 0;  // no entry can lie where no path reaches
    if (host_path_type(entry) != HOST_PATH_FILE) return 0;
    static char text[TEXT_MAX];
    FILE* file = host_fopen(entry, "rb");
    size_t length = file ? fread(text, 1, sizeof text - 1, file) : 0;
    if (file) fclose(file);
    text[length] = 0;
    char prefix[HOST_PATH_MAX * 3], prefix_drive[HOST_PATH_MAX], started[HOST_PATH_MAX];
    if (!file || !desktop_entry_parse(text, prefix, sizeof prefix, started) ||
        !on_drive_z(prefix, prefix_drive, sizeof prefix_drive) ||
        !ascii_equal_nocase(prefix_drive, strlen(prefix_drive), prefix_folder, strlen(prefix_folder)) ||
        !desktop_entry_starts(started, folder, link_path)) {
        if (kept) *kept = true;
        return 0;
    }
    char icon[HOST_PATH_MAX];
    desktop_entry_own_icon(text, icon, sizeof icon);
    // What the entry names goes before the entry, which a second run then still finds.
    if (remove_if_there(menu) != 0) return -1;
    if (icon[0]) {
        char themes[HOST_PATH_MAX];
        snprintf(themes, sizeof themes, "%s\\icons\\hicolor", data);
        icon_search search = {themes, icon, 0};
        host_list_directory(
            themes,
            [](const char* size, bool is_folder, void* user) {
                icon_search& s = *static_cast<icon_search*>(user);
                char path[HOST_PATH_MAX];
                if (is_folder &&
                    snprintf(path, sizeof path, "%s\\%s\\apps\\%s.png", s.folder, size, s.name) < int(sizeof path) &&
                    remove_if_there(path) != 0)
                    s.result = -1;
            },
            &search);
        if (search.result != 0) return -1;
    }
    if (host_delete_file(entry) != 0) return -1;
    // The group's folder goes with its last entry.
    if (name.name != name.relative) {
        *strrchr(entry, '\\') = 0;
        bool empty = true;
        host_list_directory(entry, [](const char*, bool, void* user) { *static_cast<bool*>(user) = false; }, &empty);
        if (empty && host_remove_directory(entry) != 0) return -1;
    }
    return 0;
}

// Writing the product's registry entries below HKEY_LOCAL_MACHINE.
#include "app/registry.h"

#include <cstdio>
#include <cstring>

#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/setup_main.h"
#include "db/debug.h"

namespace {

constexpr int KEY_PATH_SIZE = 256;

registry_log_fn g_log_hook = nullptr;

// Opens the key, or creates it after making sure that its parents exist; each key that is
// created is reported, parents before children.
int open_or_create(int root, const char* subkey, host_reg_key* out_key) {
    char path[KEY_PATH_SIZE];
    if (snprintf(path, sizeof path, "%s", subkey) >= int(sizeof path)) return 0;
    size_t length = strlen(path);
    if (length > 0 && path[length - 1] == '\\') path[length - 1] = 0;

    host_reg_key key;
    if (host_reg_open_key(root, path, &key) != 0) {
        char* last = strrchr(path, '\\');
        if (!last) return 0;
        *last = 0;
        open_or_create(root, path, nullptr);
        *last = '\\';
        int created = 0;
        if (host_reg_create_key(root, path, &key, &created) != 0 || !created) return 0;
        if (g_log_hook) g_log_hook("AddedRegKey \\\\HKEY_LOCAL_MACHINE\\%s", path);
    }
    if (out_key) *out_key = key;
    return 1;
}

} // namespace

void set_registry_log_hook(registry_log_fn writer) { g_log_hook = writer; }

int open_or_create_key(int root, const char* subkey, host_reg_key* out_key) {
    return open_or_create(root, subkey, out_key);
}

int register_product(const char* company, const char* title, const char* version,
                     const char* destination_folder, const char* executable) {
    char path[KEY_PATH_SIZE * 2];
    host_reg_key key;
    snprintf(path, sizeof path, "SOFTWARE\\%s\\%s\\%s", company, title, version);
    if (!open_or_create_key(HOST_REG_LOCAL_MACHINE, path, nullptr)) return 0;

    snprintf(path, sizeof path, "%s\\%s", "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
             executable);
    if (!open_or_create_key(HOST_REG_LOCAL_MACHINE, path, &key)) return 0;
    char full[SETUP_PATH_SIZE * 2];
    join_path(full, sizeof full, destination_folder, executable);
    host_reg_set_string(&key, "", full);
    host_reg_set_string(&key, "Path", destination_folder);
    return 1;
}

int register_uninstaller(const char* title, const char* destination_folder) {
    char path[KEY_PATH_SIZE * 2];
    host_reg_key key;
    snprintf(path, sizeof path, "%s\\%s", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
             title);
    if (!open_or_create_key(HOST_REG_LOCAL_MACHINE, path, &key)) {
        setup_message_key("ErrCreateRegKey", "s", path);
        return 0;
    }
    char windows[SETUP_PATH_SIZE];
    host_windows_directory(windows, sizeof windows);
    // The log's path is joined as the log itself was moved, so that a destination typed with
    // a trailing backslash still names that file.
    char log_path[SETUP_PATH_SIZE * 2], command[SETUP_PATH_SIZE * 4];
    join_path(log_path, sizeof log_path, destination_folder, INSTALL_LOG_NAME);
    snprintf(command, sizeof command, "%s\\%s -f%s", windows, UNINSTALLER_NAME, log_path);
    host_reg_set_string(&key, "DisplayName", title);
    host_reg_set_string(&key, "UninstallString", command);
    return 1;
}

void register_from_settings(const char* destination_folder) {
    const sorted_dict* settings = setup_settings();
    const char* values[4] = {nullptr, nullptr, nullptr, nullptr};
    const char* keys[4] = {"Title", "Company", "Executable", "Version"};
    for (int i = 0; i < 4; i++) {
        if (!settings_get_string(settings, "Registry Settings", keys[i], &values[i]) ||
            !*values[i]) {
            setup_message_box("Some registry entries are missing in the settings file!");
            return;
        }
    }
    debug_printf("Adding registry keys...\n");
    set_registry_log_hook(install_log_line);
    register_product(values[1], values[0], values[3], destination_folder, values[2]);
    register_uninstaller(values[0], destination_folder);
}

// Writing the product's registry entries below HKEY_LOCAL_MACHINE. Every write is checked and
// a failure reported; a key the log cannot record is deleted again.
#include "app/registry.h"

#include <cstdio>
#include <cstring>

#include "app/install_log.h"
#include "app/install_scope.h"
#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/paths.h"
#include "app/settings.h"
#include "db/debug.h"

namespace {

constexpr int KEY_PATH_SIZE = 256;

// The uninstall entry this run wrote, so that its command can follow a log that had to stay
// elsewhere.
char g_uninstall_key[KEY_PATH_SIZE * 2];

// Where the product's own key goes: "SOFTWARE", or the 32-bit programs' view of it.
const char NATIVE_SOFTWARE[] = "SOFTWARE";
const char SOFTWARE_32BIT[] = "SOFTWARE\\Wow6432Node";
const char* g_software = NATIVE_SOFTWARE;

// Whether the installed program `path` is a 64-bit Windows program: its PE header names an
// x64 or ARM64 machine. Anything else (a 32-bit program, a file that is no program) counts as
// 32-bit, as the products of this installer are.
bool program_is_64bit(const char* path) {
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    unsigned char header[64];
    unsigned char pe[6];
    bool wide = false;
    if (fread(header, 1, sizeof header, file) == sizeof header && header[0] == 'M' && header[1] == 'Z') {
        long offset = long(header[60] | header[61] << 8 | header[62] << 16 | uint32_t(header[63]) << 24);
        if (fseek(file, offset, SEEK_SET) == 0 && fread(pe, 1, sizeof pe, file) == sizeof pe &&
            memcmp(pe, "PE\0\0", 4) == 0) {
            unsigned machine = unsigned(pe[4] | pe[5] << 8);
            wide = machine == 0x8664 || machine == 0xAA64;
        }
    }
    fclose(file);
    return wide;
}

// Chooses where the product's key goes. Where 32-bit programs see a registry of their own, a
// 32-bit product reads its key there: "Registry Settings" "View" (32 or 64) says which the
// product is, else the machine type of the program its first shortcut starts.
void choose_product_view(const sorted_dict* settings, const char* destination) {
    g_software = NATIVE_SOFTWARE;
    if (!host_reg_has_32bit_view()) return;
    int32_t view = 0;
    if (!settings_get_int(settings, "Registry Settings", "View", &view) || (view != 32 && view != 64)) {
        const char* program = nullptr;
        char path[SETUP_PATH_SIZE * 2];
        view = 32;
        if (settings_get_string(settings, "Shortcuts", "ProductExe", &program) && *program) {
            join_path(path, sizeof path, destination, program);
            if (program_is_64bit(path)) view = 64;
        }
    }
    if (view == 32) g_software = SOFTWARE_32BIT;
    debug_printf("The product's key goes to the %d-bit view.\n", int(view));
}

// Opens the key, or creates it with its missing parents; each key that is created is logged,
// parents before children.
int open_or_create(install_log* log, int root, const char* subkey, host_reg_key* out_key) {
    char path[KEY_PATH_SIZE];
    if (snprintf(path, sizeof path, "%s", subkey) >= int(sizeof path)) return 0;
    size_t length = strlen(path);
    if (length > 0 && path[length - 1] == '\\') path[--length] = 0;

    host_reg_key key;
    if (host_reg_open_key(root, path, &key) != 0) {
        // A registry that cannot be read is not one to create keys in.
        if (host_last_error() != HOST_ERROR_NOT_FOUND) return 0;
        // The nearest parent that exists (its path is the first `exists` bytes): the keys below
        // it on the way are all missing.
        size_t exists = length;
        for (;;) {
            while (exists > 0 && path[--exists] != '\\') {}
            if (exists == 0) return 0;
            char parent_path[KEY_PATH_SIZE];
            snprintf(parent_path, sizeof parent_path, "%.*s", int(exists), path);
            host_reg_key parent;
            if (host_reg_open_key(root, parent_path, &parent) == 0) break;
            if (host_last_error() != HOST_ERROR_NOT_FOUND) return 0;
        }
        // Each key is logged before it is made, so that a run that stops in between leaves no
        // key its log does not name; an entry whose key was never made removes nothing. The
        // registry reaches the disk with every change, so the log's entries are made durable
        // first: a power cut cannot leave a key that the log lost. The keys are made in one
        // change of the registry.
        if (log) {
            for (size_t end = exists + 1; end <= length; end++) {
                if (end < length && path[end] != '\\') continue;
                if (install_log_line(log, "AddedRegKey %s%.*s", LOG_MACHINE_KEY, int(end), path) < 0) return 0;
            }
            if (!sync_install_log(log)) return 0;
        }
        int created = 0;
        if (host_reg_create_key(root, path, &key, &created) != 0 || !created) return 0;
    }
    if (out_key) *out_key = key;
    return 1;
}

// Sets the values of a key; 0 after the message when one of them cannot be written.
int set_values(const host_reg_key* key, const char* const names[], const char* const values[],
               int count) {
    if (host_reg_set_strings(key, names, values, count) == 0) return 1;
    debug_printf("Registry: %s\n", host_last_error_text());
    setup_message_key("ErrCreateRegKey", "s", key->path);
    return 0;
}

// Opens or creates a key, reporting a failure with "ErrCreateRegKey".
int open_reported(install_log* log, const char* path, host_reg_key* key) {
    if (open_or_create(log, HOST_REG_LOCAL_MACHINE, path, key)) return 1;
    debug_printf("Registry: %s\n", host_last_error_text());
    setup_message_key("ErrCreateRegKey", "s", path);
    return 0;
}

void uninstall_command(const char* log_path, char* command, size_t size) {
    char windows[SETUP_PATH_SIZE];
    host_windows_directory(windows, sizeof windows);
    snprintf(command, size, "%s\\%s -f%s", windows, UNINSTALLER_NAME, log_path);
}

} // namespace

int open_or_create_key(install_log* log, int root, const char* subkey, host_reg_key* out_key) {
    return open_or_create(log, root, subkey, out_key);
}

int register_product(install_log* log, const char* company, const char* title, const char* version,
                     const char* destination_folder, const char* executable) {
    char path[KEY_PATH_SIZE * 2];
    host_reg_key key;
    snprintf(path, sizeof path, "%s\\%s\\%s\\%s", g_software, company, title, version);
    if (!open_reported(log, path, nullptr)) return 0;

    snprintf(path, sizeof path, "%s\\%s", SCOPE_APP_PATHS_KEY, executable);
    if (!open_reported(log, path, &key)) return 0;
    char full[SETUP_PATH_SIZE * 2];
    join_path(full, sizeof full, destination_folder, executable);
    // The value that tells whose entry this is comes first: an entry whose other value could
    // not be written is still known as this installation's, and goes with it.
    const char* const names[] = {"Path", ""};
    const char* const values[] = {destination_folder, full};
    return set_values(&key, names, values, 2);
}

int register_uninstaller(install_log* log, const char* title, const char* version,
                         const char* destination_folder) {
    char path[KEY_PATH_SIZE * 2];
    host_reg_key key;
    g_uninstall_key[0] = 0;
    snprintf(path, sizeof path, "%s\\%s", SCOPE_UNINSTALL_KEY, title);
    if (!open_reported(log, path, &key)) return 0;
    // The log's path is joined as the log itself was moved, so that a destination typed with
    // a trailing backslash still names that file.
    char log_path[SETUP_PATH_SIZE * 2], command[SETUP_PATH_SIZE * 4];
    join_path(log_path, sizeof log_path, destination_folder, INSTALL_LOG_NAME);
    uninstall_command(log_path, command, sizeof command);
    const char* const names[] = {"UninstallString", "DisplayName", "DisplayVersion"};
    const char* const values[] = {command, title, version};
    if (!set_values(&key, names, values, 3)) return 0;
    snprintf(g_uninstall_key, sizeof g_uninstall_key, "%s", path);
    return 1;
}

int point_uninstall_entry_at(const char* log_path) {
    host_reg_key key;
    char command[SETUP_PATH_SIZE * 4];
    if (!g_uninstall_key[0] || host_reg_open_key(HOST_REG_LOCAL_MACHINE, g_uninstall_key, &key) != 0)
        return 0;
    uninstall_command(log_path, command, sizeof command);
    const char* const names[] = {"UninstallString"};
    const char* const values[] = {command};
    return set_values(&key, names, values, 1);
}

void register_from_settings(install_session* session) {
    const sorted_dict* settings = session->settings;
    const char* values[4] = {nullptr, nullptr, nullptr, nullptr};
    const char* keys[4] = {"Title", "Company", "Executable", "Version"};
    g_uninstall_key[0] = 0;
    // A product may say that it registers nothing on purpose (it keeps no uninstall entry).
    int32_t wanted = 1;
    if (settings_get_int(settings, "Install", "RegisterProduct", &wanted) && wanted == 0) {
        debug_printf("The settings register nothing.\n");
        return;
    }
    for (int i = 0; i < 4; i++) {
        if (!settings_get_string(settings, "Registry Settings", keys[i], &values[i]) ||
            !*values[i]) {
            setup_message_box("Some registry entries are missing in the settings file!");
            return;
        }
    }
    debug_printf("Adding registry keys...\n");
    choose_product_view(settings, session->destination);
    register_product(&session->log, values[1], values[0], values[3], session->destination, values[2]);
    // An interrupt (which may have ended the wait for the product's keys) stops the changes
    // here: the roll-back follows, and makes no entry of its own to undo first.
    if (host_interrupt_pending()) return;
    // Over an earlier installation the entry keeps telling its version until this one has
    // completed: a roll-back leaves the entry as the earlier installation had it.
    const char* version =
        session->over_earlier && session->earlier.version[0] ? session->earlier.version : values[3];
    register_uninstaller(&session->log, values[0], version, session->destination);
}

void tell_registered_version(const sorted_dict* settings) {
    const char* version = nullptr;
    host_reg_key key;
    if (!g_uninstall_key[0] ||
        !settings_get_string(settings, "Registry Settings", "Version", &version) ||
        host_reg_open_key(HOST_REG_LOCAL_MACHINE, g_uninstall_key, &key) != 0)
        return;
    const char* const names[] = {"DisplayVersion"};
    const char* const values[] = {version};
    set_values(&key, names, values, 1);
}

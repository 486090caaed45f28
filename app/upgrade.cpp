// Installing over the product's earlier installation.
#include "app/upgrade.h"

#include <cstdio>
#include <cstring>

#include "app/install_scope.h"
#include "app/install_ui.h"
#include "app/log_format.h"
#include "app/paths.h"
#include "app/registry.h"
#include "app/roll_back.h"
#include "app/settings.h"
#include "app/sorted_dict.h"
#include "app/transfer.h"
#include "db/debug.h"
#include "platform/ascii.h"
#include "platform/host.h"

namespace {

bool same_folder(const char* a, const char* b) {
    char full_a[HOST_PATH_MAX], full_b[HOST_PATH_MAX];
    return host_full_path(a, full_a, sizeof full_a) == 0 &&
           host_full_path(b, full_b, sizeof full_b) == 0 && scope_path_within(full_a, full_b) &&
           scope_path_within(full_b, full_a);
}

const char* medium_version(const install_session* session) {
    const char* version = "";
    settings_get_string(session->settings, "Registry Settings", "Version", &version);
    return version ? version : "";
}

// The name of a checksum line, "<hex>  <size>  <name>", or null when the line has none.
const char* sum_name(const char* line) {
    const char* gap = strstr(line, "  ");
    if (!gap) return nullptr;
    gap = strstr(gap + 2, "  ");
    return gap && gap[2] ? gap + 2 : nullptr;
}

// Adds the name of every checksum line of `file` to `names`.
void collect_sum_names(FILE* file, sorted_dict* names) {
    char line[SETUP_PATH_SIZE * 2];
    while (fgets(line, sizeof line, file)) {
        line[strcspn(line, "\r\n")] = 0;
        if (const char* name = sum_name(line)) dict_add(names, name, nullptr);
    }
}

// What the merged log names that the new installation replaces.
struct replaced_keys {
    const char* executable;
    const char* version;
    // "Company\Title\" below SOFTWARE, and below its 32-bit programs' view; App Paths.
    char native[SETUP_PATH_SIZE], view32[SETUP_PATH_SIZE], app_paths[SETUP_PATH_SIZE];
    install_scope scope;
};

// The name after `prefix` (compared without regard to case) when `key` is `prefix` and one
// name more, else null.
const char* name_below(const char* key, const char* prefix) {
    size_t length = strlen(prefix);
    if (strlen(key) <= length || !ascii_equal_nocase(key, length, prefix, length)) return nullptr;
    return strchr(key + length, '\\') ? nullptr : key + length;
}

// The product keeps one version key and one App Paths entry: the earlier installation's keys
// of another version or another executable go. Their log entries stay (the uninstaller finds
// them gone), so that a key that cannot be deleted now is still removed with the product.
void delete_replaced_key(const log_entry* entry, void* user) {
    const replaced_keys* keys = static_cast<const replaced_keys*>(user);
    size_t machine = strlen(LOG_MACHINE_KEY);
    if (entry->kind != LOG_ADDED_REG_KEY || strncmp(entry->argument, LOG_MACHINE_KEY, machine) != 0)
        return;
    const char* key = entry->argument + machine;
    const char* executable = name_below(key, keys->app_paths);
    const char* version = name_below(key, keys->native);
    if (!version) version = name_below(key, keys->view32);
    bool replaced = (executable && dict_compare(executable, keys->executable) != 0) ||
                    (version && dict_compare(version, keys->version) != 0);
    if (replaced && scope_of_key(&keys->scope, key) == SCOPE_OURS &&
        host_reg_delete_key(HOST_REG_LOCAL_MACHINE, key) != 0)
        debug_printf("Registry: the earlier installation's key %s stays: %s\n", key,
                     host_last_error_text());
}

} // namespace

int confirm_earlier_installation(install_session* session, char* full) {
    session->over_earlier = session->repair = false;
    if (!find_installed_product(session->settings, &session->earlier)) return 1;
    const installed_product& earlier = session->earlier;
    if (!same_folder(full, earlier.folder)) {
        // One product, one folder: a second copy would take over the uninstall entry and
        // leave the first where no uninstaller finds it.
        if (session->unattended) {
            setup_message_key("ErrInstalledElsewhere", "s", earlier.folder);
            return 0;
        }
        if (!setup_ask_key("AskInstalledElsewhere", "s", earlier.folder)) {
            session->status = SCREEN_QUIT;
            return 0;
        }
        snprintf(full, SETUP_PATH_SIZE, "%s", earlier.folder);
    }
    const char* version = medium_version(session);
    int order = earlier.version[0] ? compare_versions(version, earlier.version) : 1;
    if (order < 0) {
        if (session->unattended && !session->allow_downgrade) {
            setup_message_key("ErrDowngrade", "ss", earlier.version, version);
            return 0;
        }
        if (!session->unattended &&
            !setup_ask_key("AskDowngrade", "sss", version, earlier.version, earlier.folder))
            return 0;
    }
    if (order == 0 && !session->unattended)
        session->repair = setup_ask_key("AskRepair", "ss", earlier.version, earlier.folder) != 0;
    session->over_earlier = !session->repair;
    return 1;
}

int keep_earlier_installation(install_session* session) {
    install_log* log = &session->log;
    char sums[SETUP_PATH_SIZE];
    session->earlier_sums[0] = 0;
    log->earlier_log[0] = 0;
    if (!join_path(sums, sizeof sums, session->destination, INSTALLED_SUMS_NAME)) return 0;
    // Copies that the earlier installation kept aside and could not delete when it completed
    // (a failure, a kill) are of no use now.
    install_scope scope;
    if (install_log_scope(log, session->destination, &scope))
        finish_installation(log->final_path, &scope);
    // A folder whose log is gone holds no earlier installation to keep.
    if (host_path_type(log->final_path) == HOST_PATH_FILE &&
        !keep_aside(log, log->final_path, log->earlier_log)) {
        setup_message_key("ErrOpenWriteFile", "s", log->final_path);
        return 0;
    }
    if (host_path_type(sums) == HOST_PATH_FILE && !keep_aside(log, sums, session->earlier_sums)) {
        setup_message_key("ErrOpenWriteFile", "s", sums);
        return 0;
    }
    return 1;
}

int merge_earlier_sums(install_session* session) {
    char path[SETUP_PATH_SIZE];
    // Without checksums of its own (a build that cannot hash) the installation keeps none.
    if (!session->earlier_sums[0] ||
        !join_path(path, sizeof path, session->destination, INSTALLED_SUMS_NAME) ||
        host_path_type(path) != HOST_PATH_FILE)
        return 1;
    FILE* earlier = host_fopen(session->earlier_sums, "rt");
    FILE* sums = host_fopen(path, "a+t");
    sorted_dict names = {};
    bool done = earlier && sums && dict_init(&names, 256, 0, nullptr) == 0;
    if (done) {
        rewind(sums);
        collect_sum_names(sums, &names);
        fseek(sums, 0, SEEK_END);
        char line[SETUP_PATH_SIZE * 2];
        while (done && fgets(line, sizeof line, earlier)) {
            line[strcspn(line, "\r\n")] = 0;
            const char* name = sum_name(line);
            if (name && dict_add(&names, name, nullptr) == 0)
                done = fprintf(sums, "%s\n", line) > 0;
        }
        done = done && !ferror(earlier);
    }
    dict_free(&names);
    if (earlier) fclose(earlier);
    if (sums && fclose(sums) != 0) done = false;
    if (!done) setup_message_key("ErrWriteFile", "is", host_last_error(), path);
    return done ? 1 : 0;
}

void finish_earlier_installation(install_session* session) {
    tell_registered_version(session->settings);
    const sorted_dict* settings = session->settings;
    replaced_keys keys = {};
    if (!settings_get_string(settings, "Registry Settings", "Executable", &keys.executable) ||
        !settings_get_string(settings, "Registry Settings", "Version", &keys.version) ||
        !install_log_scope(&session->log, session->destination, &keys.scope))
        return;
    const char* company = "";
    const char* title = "";
    settings_get_string(settings, "Registry Settings", "Company", &company);
    settings_get_string(settings, "Registry Settings", "Title", &title);
    // A prefix cut short would name other keys: then nothing is deleted.
    int size = SETUP_PATH_SIZE;
    if (snprintf(keys.native, size, "SOFTWARE\\%s\\%s\\", company, title) >= size ||
        snprintf(keys.view32, size, "SOFTWARE\\Wow6432Node\\%s\\%s\\", company, title) >= size ||
        snprintf(keys.app_paths, size, "%s\\", SCOPE_APP_PATHS_KEY) >= size)
        return;
    log_for_each_entry(session->log.location, delete_replaced_key, &keys);
}

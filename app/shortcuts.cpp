// Program-group shortcuts through the host's link files.
#include "app/shortcuts.h"

#include <cstdio>
#include <cstring>

#include "app/install_log.h"
#include "app/install_scope.h"
#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/transfer.h"
#include "db/debug.h"
#include "platform/host.h"

namespace {

constexpr int SHOW_MINIMIZED_FLAG = 4;
constexpr int SHOW_MAXIMIZED_FLAG = 2;

// The group folder: the Programs folder joined with the group's name, in full form, at or
// below the Programs folder. False when the name would lead elsewhere ("..\..", a drive) or
// the path does not fit.
bool group_folder(const char* programs, const char* group_name, char* group) {
    char joined[SETUP_PATH_SIZE], full_programs[SETUP_PATH_SIZE];
    if (strchr(group_name, ':') || group_name[0] == '\\' || group_name[0] == '/' ||
        !join_path(joined, sizeof joined, programs, group_name) ||
        host_full_path(joined, group, SETUP_PATH_SIZE) != 0 ||
        host_full_path(programs, full_programs, sizeof full_programs) != 0)
        return false;
    return scope_path_within(group, full_programs);
}

// A shortcut's name becomes a file name in the group: one name, no folders.
bool plain_name(const char* name) { return name[0] && !strpbrk(name, "\\/:"); }

} // namespace

int get_programs_folder(char* buffer, int size) {
    host_reg_key key;
    if (host_reg_open_key(HOST_REG_CURRENT_USER,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          &key) != 0)
        return 0;
    return host_reg_get_string(&key, "Programs", buffer, size_t(size)) == 0 ? 1 : 0;
}

int create_shortcut_file(const char* folder, const char* name, const char* target,
                         const char* working_folder, const char* icon_file, int icon_index,
                         int show_flags) {
    char programs[SETUP_PATH_SIZE];
    if (!folder) {
        if (!get_programs_folder(programs, sizeof programs)) return 0;
        folder = programs;
    }
    char link[SETUP_PATH_SIZE];
    if (snprintf(link, sizeof link, "%s\\%s.lnk", folder, name) >= int(sizeof link)) return 0;
    host_shortcut details = {};
    details.target = target;
    details.working_folder = working_folder;
    details.description = name;
    details.icon_file = icon_file;
    details.icon_index = icon_index;
    details.show_command = HOST_SHOW_NORMAL;
    if (show_flags & SHOW_MINIMIZED_FLAG) details.show_command = HOST_SHOW_MINIMIZED;
    if (show_flags & SHOW_MAXIMIZED_FLAG) details.show_command = HOST_SHOW_MAXIMIZED;
    return host_create_shortcut(link, &details) == 0 ? 1 : 0;
}

int make_group_shortcut(install_session* session, const char* group_name, const char* title_key,
                        const char* exe_key) {
    const sorted_dict* settings = session->settings;
    const char* name = "";
    const char* executable = "";
    settings_get_string(settings, "Shortcuts", title_key, &name);
    settings_get_string(settings, "Shortcuts", exe_key, &executable);

    char target[SETUP_PATH_SIZE], programs[SETUP_PATH_SIZE], group[SETUP_PATH_SIZE];
    if (!path_stays_below(executable) || !plain_name(name) ||
        !join_path(target, sizeof target, session->destination, executable))
        return 0;
    // Without a Programs folder there is nowhere to put the group: no shortcuts then.
    if (!get_programs_folder(programs, sizeof programs) || !group_folder(programs, group_name, group))
        return 0;

    // The folder, like the shortcut, is logged before it is made: a run that stops in between
    // leaves nothing the log does not name.
    if (host_path_type(group) == HOST_PATH_NONE && !make_logged_directory(&session->log, group)) {
        setup_message_key("ErrCreateDir", "s", group);
        return 0;
    }
    debug_printf("Creating shortcut %s: %s\n", name, target);
    if (host_path_type(target) != HOST_PATH_FILE) return 0;

    char working[SETUP_PATH_SIZE], link[SETUP_PATH_SIZE];
    snprintf(working, sizeof working, "%s", target);
    if (char* last = strrchr(working, '\\')) *last = 0;
    // Over the earlier installation its shortcut is rewritten, not logged again: its log
    // keeps it, and a roll-back of this run must not remove it.
    bool fits = snprintf(link, sizeof link, "%s\\%s.lnk", group, name) < int(sizeof link);
    bool earlier = fits && session->over_earlier && host_path_type(link) == HOST_PATH_FILE;
    if (!fits || (!earlier && install_log_line(&session->log, "MadeShortcut %s", link) < 0) ||
        !create_shortcut_file(group, name, target, working, nullptr, 0, 0)) {
        setup_message_key("ErrCreateShortcut", "s", link);
        return 0;
    }
    // The desktop's menu entry of the shortcut, where the host has such menus; it is found
    // again from the shortcut's name, so the log line above covers it.
    host_shortcut details = {};
    details.target = target;
    details.working_folder = working;
    details.description = name;
    if (host_desktop_entry_add(programs, link, &details) != 0) {
        setup_message_key("ErrCreateShortcut", "s", link);
        return 0;
    }
    return 1;
}

void make_group_shortcuts(install_session* session) {
    const char* group = "";
    settings_get_string(session->settings, "Shortcuts", "Folder", &group);
    char programs[SETUP_PATH_SIZE], folder[SETUP_PATH_SIZE];
    if (get_programs_folder(programs, sizeof programs) && !group_folder(programs, group, folder)) {
        setup_message_key("ErrCreateDir", "s", group);
        return;
    }
    make_group_shortcut(session, group, "ProductTitle", "ProductExe");
    make_group_shortcut(session, group, "Readme", "ReadmeFile");
    make_group_shortcut(session, group, "Ereg", "EregExe");
}

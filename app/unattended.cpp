// The unattended installation on top of the install logic and the console seam.
#include "app/unattended.h"

#include <cstdio>
#include <cstring>

#include "app/activity_log.h"
#include "app/console_ui.h"
#include "app/drives.h"
#include "app/install_log.h"
#include "app/install_session.h"
#include "app/installation.h"
#include "app/installed_product.h"
#include "app/repair.h"
#include "app/roll_back.h"
#include "app/settings.h"
#include "app/sorted_dict.h"
#include "platform/host.h"

namespace {

// The value after "word=" when the option is that word (in any letter case), else null.
const char* value_of(const char* option, const char* word) {
    // The part before '=' must be exactly as long as `word` before it is compared, so "types=x"
    // and "t=x" give null, and so does an option with no '='. For example, with "dir=C:\GAME" and
    // the word "dir", the '=' is 3 characters in and strlen("dir") is 3, so "C:\GAME" is returned.
    const char* equals = strchr(option, '=');
    if (!equals || size_t(equals - option) != strlen(word)) return nullptr;
    char name[16];
    // "%.*s" copies only the characters before '=', which gives a terminated name for
    // dict_compare; the two words used, "type" and "dir", fit easily in 16 bytes.
    snprintf(name, sizeof name, "%.*s", int(equals - option), option);
    return dict_compare(name, word) == 0 ? equals + 1 : nullptr;
}

// Returns the index of the first install type whose name matches under dict_compare, or -1 when
// none does.
int find_type(const install_session* session, const char* name) {
    for (int i = 0; i < session->type_count; i++)
        if (dict_compare(session->types[i].name, name) == 0) return i;
    return -1;
}

// Installed as the interrupt handler only around the repair and the copy; it asks the console UI
// to cancel rather than stopping at once.
void interrupted() { console_ui_request_cancel(); }

// Callback for log_for_each_entry that prints each entry's argument indented; the user pointer is
// not used.
void print_entry(const log_entry* entry, void*) {
    activity_log_tell("  %s", entry->argument);
}

// Tells how the roll-back of a cancelled installation went. Everything it made is gone: 5 after
// an interrupt, 1 after a failure of the copy (nothing is installed); otherwise what is left,
// and 2.
int report_roll_back(const install_session* session, bool failed) {
    // items_left is 0 when everything was removed, negative when the log could not be read, and
    // otherwise the number of items still present.
    int left = session->items_left;
    const char* log_path = session->log.location;
    const char* what = failed ? "Installation failed" : "Installation interrupted";
    if (left == 0) {
        activity_log_tell("%s; everything it made has been removed.", what);
        return failed ? UNATTENDED_NOTHING : UNATTENDED_CANCELLED;
    }
    if (left < 0) {
        activity_log_tell("%s; its log %s cannot be read, so what it made could not be removed.", what,
                          log_path);
        return UNATTENDED_PROBLEMS;
    }
    // With 3 items left this prints "3 items could not be removed"; with 1 item left the plural
    // "s" is dropped.
    activity_log_tell("%s; %d item%s could not be removed (listed in %s):", what, left,
                      left == 1 ? "" : "s", log_path);
    log_for_each_entry(log_path, print_entry, nullptr);
    return UNATTENDED_PROBLEMS;
}

} // namespace

// Null, or an argument not starting with '-' or '/', returns false and leaves `options` alone.
// Flags are only ever set; a repeated /type or /dir replaces the earlier value. The stored values
// point into `argument`.
bool unattended_option(const char* argument, unattended_options* options) {
    if (!argument || (argument[0] != '-' && argument[0] != '/')) return false;
    const char* option = argument + 1;
    if (dict_compare(option, "silent") == 0) {
        options->silent = true;
    } else if (dict_compare(option, "repair") == 0) {
        options->repair = true;
    } else if (dict_compare(option, "run") == 0) {
        options->run_end_programs = true;
    } else if (dict_compare(option, "downgrade") == 0) {
        options->downgrade = true;
    } else if (const char* type = value_of(option, "type")) {
        options->type = type;
    } else if (const char* folder = value_of(option, "dir")) {
        options->folder = folder;
    } else {
        return false;
    }
    return true;
}

// Starts at 1 to skip the program name; unknown arguments are ignored and only /silent decides.
bool unattended_requested(int count, char** vector) {
    unattended_options options = {};
    for (int i = 1; i < count; i++) unattended_option(vector[i], &options);
    return options.silent;
}

// The console UI is set first so the repair's messages reach standard error, and the handler is
// cleared afterwards.
int unattended_repair(install_session* session) {
    install_ui_set(&console_ui);
    host_on_interrupt(interrupted);
    int status = repair_command(session);
    host_on_interrupt(nullptr);
    return status;
}

int unattended_install(install_session* session, const unattended_options* options) {
    int type = 0;
    // With no /type, type stays 0, the first type; an unknown name lists the known types and
    // stops.
    if (options->type && (type = find_type(session, options->type)) < 0) {
        char types[512] = "";
        // Builds " a, b, c": every name gets a leading space and all but the first a comma;
        // snprintf cuts the list at 511 characters.
        for (int i = 0; i < session->type_count; i++)
            snprintf(types + strlen(types), sizeof types - strlen(types), "%s %s", i ? "," : "",
                     session->types[i].name);
        activity_log_tell("There is no install type '%s'. The types are:%s", options->type, types);
        return UNATTENDED_NOTHING;
    }
    // Without a folder the panel's offer: the installed product's folder, else the default
    // folder on the first drive with room.
    const char* folder = options->folder;
    installed_product installed;
    // `folder` may point into `installed`, which stays in scope until the function returns.
    if (!folder && find_installed_product(session->settings, &installed)) folder = installed.folder;
    if (!folder) settings_get_string(session->settings, "Install", "DefaultDirectory", &folder);
    session->unattended = true;
    session->allow_downgrade = options->downgrade;
    console_ui_choose(type, 0, folder ? folder : "");
    install_ui_set(&console_ui);

    // accept_destination moves the status to SCREEN_ADVANCE when it accepts the destination; any
    // other status means it was refused.
    session->status = SCREEN_RUNNING;
    accept_destination(session);
    if (session->status != SCREEN_ADVANCE) {
        int offered = 0;
        // The room message is logged only when no folder was named and no drive is offered for the
        // type.
        install_type_drives(session, type, &offered);
        if (!options->folder && offered == 0) {
            char why[256];
            describe_missing_room(session, type, why, sizeof why);
            activity_log_tell("%s", why);
        }
        return UNATTENDED_NOTHING;
    }
    activity_log_tell("Installing '%s' into %s", install_session_type(session).name, session->destination);

    host_on_interrupt(interrupted);
    // Both counts are taken just before the copy, so only messages and given-up failures from this
    // installation count.
    int messages_before = console_ui_message_count();
    int failures_before = console_ui_failures_given_up();
    int status = perform_installation(session);
    host_on_interrupt(nullptr);
    // A failure of the copy that was answered with Cancel tells the roll-back's status.
    bool failed = console_ui_failures_given_up() > failures_before;
    // SCREEN_QUIT means the installation was cancelled and rolled back; `failed` separates a copy
    // failure answered with Cancel from an interrupt.
    if (status == SCREEN_QUIT) return report_roll_back(session, failed);
    session->run_after_install = options->run_end_programs;
    // Any console message during the copy turns success (0) into UNATTENDED_PROBLEMS (2).
    return console_ui_message_count() > messages_before ? UNATTENDED_PROBLEMS : UNATTENDED_OK;
}

// The usable drives, the per-type drive lists and the destination folder.
#include "app/drives.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/install_log.h"
#include "app/install_session.h"
#include "app/install_types.h"
#include "app/install_ui.h"
#include "app/message_format.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/tracked_alloc.h"
#include "app/transfer.h"
#include "app/upgrade.h"
#include "db/debug.h"
#include "platform/host.h"

namespace {

const char SOURCE[] = "instutil";

bool has_room(uint64_t free_bytes, uint64_t size) {
    return double(free_bytes) >= double(size) * INSTALL_SPACE_FACTOR;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Copies text into a message argument buffer.
void set_argument(char* argument, const char* text) {
    snprintf(argument, SETUP_PATH_SIZE, "%s", text);
}

// True when a folder on the way to `full` (or `full` itself) is a file: the folder could not
// be made then.
bool file_on_the_way(const char* full) {
    char prefix[SETUP_PATH_SIZE];
    for (size_t i = 3; full[i - 1]; i++) {
        if (full[i] != '\\' && full[i] != 0) continue;
        memcpy(prefix, full, i);
        prefix[i] = 0;
        int type = host_path_type(prefix);
        if (type == HOST_PATH_NONE) return false;
        if (type != HOST_PATH_FOLDER) return true;
    }
    return false;
}

// True when the folder holds an installation log of a product other than this one (or a file
// of that name that is no log): installing there would overwrite it.
bool holds_other_log(const sorted_dict* settings, const char* log_path) {
    if (host_path_type(log_path) == HOST_PATH_NONE) return false;
    log_header header;
    const char* title = "";
    settings_get_string(settings, "Install", "Title", &title);
    return !log_read_header(log_path, &header) || !header.banner || strcmp(header.program, title) != 0;
}

} // namespace

const char* check_destination(const install_session* session, char letter, const char* folder,
                              char* full, char* argument) {
    full[0] = 0;
    set_argument(argument, folder);
    char built[SETUP_PATH_SIZE];
    int written = 0;
    bool typed = folder[0] && folder[1] == ':';
    if (typed) {
        uint64_t free_bytes = 0;
        int drive = toupper(static_cast<unsigned char>(folder[0])) - 'A' + 1;
        if (!drive_free_space(drive, &free_bytes)) return "ErrNoDrive";
        if (!has_room(free_bytes, install_session_type(session).size)) {
            argument[0] = folder[0];
            argument[1] = 0;
            return "ErrFreeSpace";
        }
        written = snprintf(built, sizeof built, "%s", folder);
    } else {
        // Nothing typed would be the drive's root; two separators would be a network path,
        // which "C:" put in front would turn into a folder of drive C.
        if (!folder[0] || (is_separator(folder[0]) && is_separator(folder[1]))) return "ErrCreateDir";
        written = snprintf(built, sizeof built, "%c:%s%s", letter,
                           is_separator(folder[0]) ? "" : "\\", folder);
    }
    // Longer than the path buffers: refused, never cut (a cut path names another folder).
    if (written < 0 || written >= int(sizeof built)) return "ErrCreateDir";
    set_argument(argument, built);
    // The full Windows form (backslashes, the drive letter, "." and ".." folded) is what is
    // made, logged and registered; what the host refuses is refused here.
    if (host_full_path(built, full, SETUP_PATH_SIZE) != 0 || strlen(full) <= 3) {
        full[0] = 0;
        return "ErrCreateDir";
    }
    set_argument(argument, full);
    // Every path the installation makes below the folder has to fit the path buffers.
    size_t length = strlen(full);
    int longest = transfer_longest_name(session, session->type);
    if (length + 1 + strlen(INSTALL_LOG_NAME) >= SETUP_PATH_SIZE ||
        (longest > 0 && length + 1 + size_t(longest) >= SETUP_PATH_SIZE) || file_on_the_way(full))
        return "ErrCreateDir";
    char log_path[SETUP_PATH_SIZE];
    join_path(log_path, sizeof log_path, full, INSTALL_LOG_NAME);
    if (holds_other_log(session->settings, log_path)) {
        set_argument(argument, log_path);
        return "ErrMovingUninst";
    }
    return nullptr;
}

void show_destination_refusal(const char* key, const char* argument) {
    if (!strcmp(key, "ErrFreeSpace"))
        setup_message_key(key, "i", int(argument[0]));
    else if (!strcmp(key, "ErrCreateDir") || !strcmp(key, "ErrMovingUninst"))
        setup_message_key(key, "s", argument);
    else
        setup_message_key(key, "");
}

int drive_free_space(int drive_number, uint64_t* bytes) {
    if (!bytes || drive_number < 1 || drive_number > DRIVE_SLOTS) return 0;
    *bytes = 0;
    return host_drive_free_space(char('A' + drive_number - 1), bytes) == 0 ? 1 : 0;
}

int list_usable_drives(char names[DRIVE_SLOTS][3], uint64_t free_bytes[DRIVE_SLOTS]) {
    int found = 0;
    for (int drive = 3; drive <= DRIVE_SLOTS; drive++) {
        uint64_t bytes = 0;
        // Only the machine's own drives are offered: on Linux the host's "/" is no drive a
        // person installs a game to.
        if (!host_drive_offered(char('A' + drive - 1))) continue;
        if (!drive_free_space(drive, &bytes) || bytes == 0) continue;
        snprintf(names[found], 3, "%c:", 'A' + drive - 1);
        free_bytes[found++] = bytes;
    }
    return found;
}

int build_drive_lists(install_session* session) {
    char names[DRIVE_SLOTS][3];
    uint64_t free_bytes[DRIVE_SLOTS];
    int drives = list_usable_drives(names, free_bytes);
    for (int i = 0; i < drives; i++)
        debug_printf("Drive %c has %llu bytes space free\n", names[i][0],
                     static_cast<unsigned long long>(free_bytes[i]));
    fill_drive_lists(session, names, free_bytes, drives);
    return 1;
}

void fill_drive_lists(install_session* session, const char names[][3], const uint64_t free_bytes[],
                      int drives) {
    release_drive_lists(session);
    for (int t = 0; t < session->type_count; t++) {
        type_drives& list = session->drives[t];
        for (int i = 0; i < drives; i++) {
            if (!has_room(free_bytes[i], session->types[t].size)) continue;
            uint64_t millions = free_bytes[i] / 1000000;
            char text[100];
            format_checked(text, sizeof text, get_message_text("DriveListEntry"), "ii",
                           int(names[i][0]), unsigned(millions > UINT32_MAX ? UINT32_MAX : millions));
            list.letters[list.count] = names[i][0];
            list.texts[list.count++] = tracked_strdup(text, SOURCE, __LINE__);
        }
    }
}

char* const* install_type_drives(const install_session* session, int type, int* count) {
    bool valid = type >= 0 && type < INSTALL_TYPE_SLOTS && session->drives[type].count > 0;
    if (count) *count = valid ? session->drives[type].count : 0;
    return valid ? session->drives[type].texts : nullptr;
}

char install_type_drive_letter(const install_session* session, int type, int position) {
    if (type < 0 || type >= INSTALL_TYPE_SLOTS) return 0;
    const type_drives& list = session->drives[type];
    return position >= 0 && position < list.count ? list.letters[position] : 0;
}

void describe_missing_room(const install_session* session, int type, char* out, size_t size) {
    char names[DRIVE_SLOTS][3];
    uint64_t free_bytes[DRIVE_SLOTS];
    int drives = list_usable_drives(names, free_bytes);
    int best = -1;
    for (int i = 0; i < drives; i++)
        if (best < 0 || free_bytes[i] > free_bytes[best]) best = i;
    const install_type& chosen = session->types[type];
    unsigned long long needed = (unsigned long long)(double(chosen.size) * INSTALL_SPACE_FACTOR);
    int written = snprintf(out, size, "'%s' needs %llu bytes (its size and 13 %% more); ", chosen.name, needed);
    if (written < 0 || size_t(written) >= size) return;
    if (best < 0)
        snprintf(out + written, size - size_t(written), "no drive has any room.");
    else
        snprintf(out + written, size - size_t(written), "the most room found is %llu bytes, on %s.",
                 static_cast<unsigned long long>(free_bytes[best]), names[best]);
}

void release_drive_lists(install_session* session) {
    for (type_drives& list : session->drives) {
        for (int i = 0; i < list.count; i++) tracked_free(list.texts[i], SOURCE, __LINE__);
        memset(&list, 0, sizeof list);
    }
}

void accept_destination(install_session* session) {
    const install_ui* ui = install_ui_current();
    int type = ui->panel_type();
    session->type = type >= 0 && type < session->type_count ? type : 0;

    char letter = install_type_drive_letter(session, session->type, ui->panel_drive());
    if (!letter) {
        setup_message_key("ErrNoDrivesFree", "");
        return;
    }
    // Another installer (of any product) writing the same temporary log would spoil both.
    install_log* log = &session->log;
    if (!claim_install_log(log)) {
        setup_message_key("ErrInitTwice", "");
        return;
    }
    // What a killed run left goes first: the destination is judged as that run found it.
    recover_interrupted_installation();
    char full[SETUP_PATH_SIZE], argument[SETUP_PATH_SIZE];
    if (const char* refusal = check_destination(session, letter, ui->panel_folder(), full, argument)) {
        abandon_install_log(log, full);
        show_destination_refusal(refusal, argument);
        return;
    }
    // The product's earlier installation decides where it goes, and whether it is repaired.
    if (!confirm_earlier_installation(session, full)) {
        abandon_install_log(log, full);
        return;
    }
    session->drive = full[0];
    memcpy(session->destination, full, sizeof session->destination);
    if (session->repair) {
        session->status = SCREEN_ADVANCE;
        return;
    }
    const char* title = "";
    settings_get_string(session->settings, "Install", "Title", &title);
    // Without a log nothing made could be rolled back or uninstalled.
    if (!open_install_log(log, title, session->destination)) {
        abandon_install_log(log, session->destination);
        setup_message_key("ErrOpenWriteFile", "s", log->temporary_path);
        return;
    }
    if (!make_directory(log, session->destination)) {
        abandon_install_log(log, session->destination);
        setup_message_key("ErrCreateDir", "s", session->destination);
        return;
    }
    debug_printf("Destination Path = '%s'\n", session->destination);
    session->status = SCREEN_ADVANCE;
}

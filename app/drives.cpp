// The usable drives, the per-type drive lists and the destination folder.
#include "app/drives.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/install_log.h"
#include "app/install_types.h"
#include "app/install_ui.h"
#include "app/message_format.h"
#include "app/settings.h"
#include "app/setup_main.h"
#include "app/tracked_alloc.h"
#include "app/transfer.h"
#include "db/debug.h"
#include "platform/host.h"

namespace {

const char SOURCE[] = "instutil";

struct type_drives {
    int count;
    char letters[DRIVE_SLOTS];
    char* texts[DRIVE_SLOTS];
};

type_drives g_type_drives[INSTALL_TYPE_SLOTS];

bool has_room(uint64_t free_bytes, uint32_t size) {
    return double(free_bytes) >= double(size) * INSTALL_SPACE_FACTOR;
}

// Builds the destination from the chosen drive letter and the folder text; a typed full path
// is checked against its own drive. False after a message when the input is refused.
bool build_destination(char letter, const char* folder, char* destination) {
    int written;
    if (folder[0] && folder[1] == ':') {
        uint64_t free_bytes = 0;
        int drive = toupper(static_cast<unsigned char>(folder[0])) - 'A' + 1;
        if (!drive_free_space(drive, &free_bytes)) {
            setup_message_key("ErrNoDrive", "");
            return false;
        }
        if (!has_room(free_bytes, install_types[current_install_type].size)) {
            setup_message_key("ErrFreeSpace", "i", folder[0]);
            return false;
        }
        written = snprintf(destination, SETUP_PATH_SIZE, "%s", folder);
    } else {
        written = snprintf(destination, SETUP_PATH_SIZE, "%c:%s%s", letter,
                           folder[0] == '\\' ? "" : "\\", folder);
    }
    if (written >= SETUP_PATH_SIZE) {
        setup_message_key("ErrCreateDir", "s", folder);
        destination[0] = 0;
        return false;
    }
    return true;
}

} // namespace

int drive_free_space(int drive_number, uint64_t* bytes) {
    if (!bytes || drive_number < 1 || drive_number > DRIVE_SLOTS) return 0;
    *bytes = 0;
    return host_drive_free_space(char('A' + drive_number - 1), bytes) == 0 ? 1 : 0;
}

int list_usable_drives(char names[DRIVE_SLOTS][3], uint64_t free_bytes[DRIVE_SLOTS]) {
    int found = 0;
    for (int drive = 3; drive <= DRIVE_SLOTS; drive++) {
        uint64_t bytes = 0;
        if (!drive_free_space(drive, &bytes) || bytes == 0) continue;
        snprintf(names[found], 3, "%c:", 'A' + drive - 1);
        free_bytes[found++] = bytes;
    }
    return found;
}

int build_drive_lists() {
    char names[DRIVE_SLOTS][3];
    uint64_t free_bytes[DRIVE_SLOTS];
    int drives = list_usable_drives(names, free_bytes);
    for (int i = 0; i < drives; i++)
        debug_printf("Drive %c has %llu bytes space free\n", names[i][0],
                     static_cast<unsigned long long>(free_bytes[i]));
    release_drive_lists();
    for (int t = 0; t < install_type_count; t++) {
        type_drives& list = g_type_drives[t];
        for (int i = 0; i < drives; i++) {
            if (!has_room(free_bytes[i], install_types[t].size)) continue;
            uint64_t millions = free_bytes[i] / 1000000;
            char text[100];
            format_checked(text, sizeof text, get_message_text("DriveListEntry"), "ii",
                           int(names[i][0]), unsigned(millions > UINT32_MAX ? UINT32_MAX : millions));
            list.letters[list.count] = names[i][0];
            list.texts[list.count++] = tracked_strdup(text, SOURCE, __LINE__);
        }
    }
    return 1;
}

char** install_type_drives(int type, int* count) {
    bool valid = type >= 0 && type < INSTALL_TYPE_SLOTS && g_type_drives[type].count > 0;
    if (count) *count = valid ? g_type_drives[type].count : 0;
    return valid ? g_type_drives[type].texts : nullptr;
}

char install_type_drive_letter(int type, int position) {
    if (type < 0 || type >= INSTALL_TYPE_SLOTS) return 0;
    const type_drives& list = g_type_drives[type];
    return position >= 0 && position < list.count ? list.letters[position] : 0;
}

void release_drive_lists() {
    for (type_drives& list : g_type_drives) {
        for (int i = 0; i < list.count; i++) tracked_free(list.texts[i], SOURCE, __LINE__);
        memset(&list, 0, sizeof list);
    }
}

void accept_destination() {
    const install_ui* ui = install_ui_current();
    int type = ui->panel_type();
    current_install_type = type >= 0 && type < install_type_count ? type : 0;

    char letter = install_type_drive_letter(current_install_type, ui->panel_drive());
    if (!letter) {
        setup_message_key("ErrNoDrivesFree", "");
        return;
    }
    char destination[SETUP_PATH_SIZE];
    if (!build_destination(letter, ui->panel_folder(), destination)) return;
    memcpy(destination_folder, destination, sizeof destination_folder);

    const char* title = "";
    settings_get_string(setup_settings(), "Install", "Title", &title);
    open_install_log(title, destination_folder);
    make_directory(destination_folder);
    debug_printf("Destination Path = '%s'\n", destination_folder);
    screen_status = SCREEN_ADVANCE;
}

// Pictures of the screens (see preview.h). The screens draw themselves with their own code; in
// place of the loops that would wait for the user, each picture is taken as soon as its screen
// stands. A message box is shown through the same calls the installation makes, on a seam
// whose dialogs are photographed at their first look for input and then closed with Escape.
#include "app/preview.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/drives.h"
#include "app/file_list.h"
#include "app/install_panel.h"
#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/log_format.h"
#include "app/paths.h"
#include "app/screen_ui.h"
#include "app/screens.h"
#include "app/settings.h"
#include "app/transfer.h"
#include "db/color.h"
#include "db/file_db.h"
#include "platform/host.h"
#include "ui/window.h"
#include "wm/dialog.h"
#include "wm/input.h"
#include "wm/mouse.h"
#include "wm/screen_dump.h"
#include "wm/video.h"

namespace {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
// Room for the panels of the most install types there can be, the four other screens and
// every message box.
constexpr int MAX_PICTURES = INSTALL_TYPE_SLOTS + 4 + 24;
constexpr size_t NAME_SIZE = 64;
constexpr size_t DESCRIPTION_SIZE = 1100;

struct picture {
    char name[NAME_SIZE];
    char description[DESCRIPTION_SIZE];
};

// The run's pictures, and the message box that the next dialog is photographed as.
struct preview_state {
    const char* folder;
    picture pictures[MAX_PICTURES];
    int count;
    bool failed;
    const char* pending_key;  // the "Strings" key of the box about to open, null when none
    char pending_text[1024];  // and the text it shows
    uint8_t pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
};
preview_state g_preview;

// Plausible arguments for the messages, from the medium: the default folder on drive C, the
// first file of the first type's list, the product's registry key.
struct samples {
    char destination[SETUP_PATH_SIZE];
    char log[SETUP_PATH_SIZE];
    char list_line[FILE_LIST_LINE_SIZE];
    char medium_file[SETUP_PATH_SIZE];
    char installed_file[SETUP_PATH_SIZE];
    char registry_key[SETUP_PATH_SIZE];
    char shortcut[SETUP_PATH_SIZE];
    char version[64];        // the medium's version
    char newer_version[72];  // an installed version newer than the medium's
    double megabytes_left;
};
samples g_samples;

// Writes the screen as it stands into the folder under `name` and adds it to the index.
void take_picture(const char* name, const char* description) {
    if (g_preview.count >= MAX_PICTURES) return;
    char path[SETUP_PATH_SIZE];
    bool written = join_path(path, sizeof path, g_preview.folder, name) &&
                   video_screen_width() == SCREEN_WIDTH && video_screen_height() == SCREEN_HEIGHT &&
                   input_capture_screen(g_preview.pixels) == 0 &&
                   screen_dump_write_file(path, SCREEN_WIDTH, SCREEN_HEIGHT, g_preview.pixels,
                                          palette_system()) == 0;
    if (!written) {
        fprintf(stderr, "The picture %s cannot be written into %s.\n", name, g_preview.folder);
        g_preview.failed = true;
        return;
    }
    picture& entry = g_preview.pictures[g_preview.count++];
    snprintf(entry.name, sizeof entry.name, "%s", name);
    snprintf(entry.description, sizeof entry.description, "%s", description);
    // The index has one line a picture.
    for (char* c = entry.description; *c; c++)
        if (*c == '\n' || *c == '\r' || *c == '\t') *c = ' ';
}

// The box of the pending key: photographed at its first look for input, then closed.
void photograph_box() {
    if (!g_preview.pending_key) return;
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "message-%s.png", g_preview.pending_key);
    char description[DESCRIPTION_SIZE];
    snprintf(description, sizeof description, "Message %.60s: %s", g_preview.pending_key, g_preview.pending_text);
    take_picture(name, description);
    g_preview.pending_key = nullptr;
    input_queue_event(KEY_ESCAPE);
}

// The seam of a preview: the library's dialogs as the screen seam shows them, answered at once
// (no, Cancel), the pointer left hidden, and Escape waiting whenever the copy would look for it.
void note_text(const char* text) { snprintf(g_preview.pending_text, sizeof g_preview.pending_text, "%s", text); }
void show_message(int x, int y, uint32_t style, const char* text) {
    note_text(text);
    dialog_message(text, x, y, int32_t(style));
}
int ask_yes_no(int x, int y, uint32_t style, const char* text) {
    note_text(text);
    dialog_yes_no(text, x, y, int32_t(style));
    return 0;
}
int ask_retry(int x, int y, uint32_t style, const char* text) {
    note_text(text);
    dialog_retry_cancel(text, x, y, int32_t(style));
    return 0;
}
int escape_waiting() { return KEY_ESCAPE; }
int pointer_hidden() { return 0; }
void pointer_unchanged() {}

// The screen seam with those changes.
install_ui preview_seam() {
    install_ui ui = screen_ui;
    ui.show_message = show_message;
    ui.ask_yes_no = ask_yes_no;
    ui.ask_retry = ask_retry;
    ui.poll_input = escape_waiting;
    ui.pointer_hidden = pointer_hidden;
    ui.pointer_show = ui.pointer_hide = pointer_unchanged;
    return ui;
}

// Shows the message box of `key` through `show` and photographs it as "message-KEY.png".
void picture_of_box(const char* key, void (*show)(const samples&)) {
    g_preview.pending_key = key;
    show(g_samples);
    if (g_preview.pending_key) {
        fprintf(stderr, "The message %s cannot be shown: its box does not fit the screen.\n", key);
        g_preview.failed = true;
        g_preview.pending_key = nullptr;
    }
}

struct message_picture {
    const char* key;
    void (*show)(const samples& s);
};

// The boxes of the install panel: the Next button's refusals of a destination and its questions
// about an installed product.
const message_picture PANEL_MESSAGES[] = {
    {"ErrNoDrivesFree", [](const samples&) { setup_message_key("ErrNoDrivesFree", ""); }},
    {"ErrNoDrive", [](const samples&) { show_destination_refusal("ErrNoDrive", ""); }},
    {"ErrFreeSpace", [](const samples&) { show_destination_refusal("ErrFreeSpace", "C"); }},
    {"ErrCreateDir", [](const samples& s) { show_destination_refusal("ErrCreateDir", s.destination); }},
    {"ErrMovingUninst", [](const samples& s) { show_destination_refusal("ErrMovingUninst", s.log); }},
    {"ErrInitTwice", [](const samples&) { setup_message_key("ErrInitTwice", ""); }},
    {"InstalledIn", [](const samples& s) { setup_message_key("InstalledIn", "ss", s.destination, s.version); }},
    {"AskInstalledElsewhere",
     [](const samples& s) { setup_ask_key("AskInstalledElsewhere", "s", s.destination); }},
    {"ErrInstalledElsewhere",
     [](const samples& s) { setup_message_key("ErrInstalledElsewhere", "s", s.destination); }},
    {"AskDowngrade",
     [](const samples& s) { setup_ask_key("AskDowngrade", "sss", s.version, s.newer_version, s.destination); }},
    {"ErrDowngrade", [](const samples& s) { setup_message_key("ErrDowngrade", "ss", s.newer_version, s.version); }},
    {"AskRepair", [](const samples& s) { setup_ask_key("AskRepair", "ss", s.version, s.destination); }},
};

// The box of the installing screen whose progress bar cannot be shown, before the bar.
const message_picture NO_PROGRESS_MESSAGES[] = {
    {"ErrProgress",
     [](const samples&) {
         install_ui_current()->show_message(100, 100, SETUP_DIALOG_STYLE, get_message_text("ErrProgress"));
     }},
};

// The boxes of the installing screen during the copy: the cancel question and the failures of
// the copy, the registry, the uninstaller and a roll-back.
const message_picture INSTALLING_MESSAGES[] = {
    {"InstallCancelStr", [](const samples&) { install_cancel_requested(); }},
    {"ErrFileList", [](const samples&) { setup_message_key("ErrFileList", ""); }},
    {"ErrOpenWriteFile", [](const samples& s) { setup_message_key("ErrOpenWriteFile", "s", s.installed_file); }},
    {"ErrReadFile", [](const samples& s) { setup_retry_key("ErrReadFile", "s", s.list_line); }},
    {"ErrDamagedFile", [](const samples& s) { setup_retry_key("ErrDamagedFile", "s", s.medium_file); }},
    {"ErrWriteFile",
     [](const samples& s) { setup_retry_key("ErrWriteFile", "is", HOST_ERROR_DISK_FULL, s.installed_file); }},
    {"ErrRoomNeeded", [](const samples& s) { setup_retry_key("ErrRoomNeeded", "f", s.megabytes_left); }},
    {"ErrUninstOpen", [](const samples&) { setup_message_key("ErrUninstOpen", ""); }},
    {"ErrUninstWrite", [](const samples&) { setup_message_key("ErrUninstWrite", ""); }},
    {"WarnNoWineUninstaller", [](const samples&) { setup_notice_key("WarnNoWineUninstaller", ""); }},
    {"ErrCreateRegKey", [](const samples& s) { setup_message_key("ErrCreateRegKey", "s", s.registry_key); }},
    {"ErrCreateShortcut", [](const samples& s) { setup_message_key("ErrCreateShortcut", "s", s.shortcut); }},
    {"ErrFindUninstLog", [](const samples& s) { setup_message_key("ErrFindUninstLog", "s", s.log); }},
    {"ErrDeinstall", [](const samples&) { setup_message_key("ErrDeinstall", ""); }},
    // A repair's, over the same screen.
    {"ErrNotInstalled", [](const samples&) { setup_message_key("ErrNotInstalled", ""); }},
    {"ErrNotOnMedium", [](const samples& s) { setup_message_key("ErrNotOnMedium", "s", s.installed_file); }},
    {"ErrRepairVersion", [](const samples&) { setup_message_key("ErrRepairVersion", "ss", "1.0", "1.1"); }},
    {"RepairIntact", [](const samples&) { setup_message_key("RepairIntact", ""); }},
    {"RepairDone", [](const samples&) { setup_message_key("RepairDone", "i", 3); }},
    {"ErrRepairLeft", [](const samples&) { setup_message_key("ErrRepairLeft", "i", 1); }},
};

template <size_t N>
void pictures_of_boxes(const message_picture (&messages)[N]) {
    for (const message_picture& message : messages) picture_of_box(message.key, message.show);
}

const char* setting(const sorted_dict* settings, const char* section, const char* key) {
    const char* value = "";
    settings_get_string(settings, section, key, &value);
    return value ? value : "";
}

void gather_samples(const install_session* session) {
    samples& s = g_samples;
    s = {};
    const sorted_dict* settings = session->settings;
    const char* folder = setting(settings, "Install", "DefaultDirectory");
    char typed[SETUP_PATH_SIZE];
    snprintf(typed, sizeof typed, "C:%s%s", folder[0] == '\\' ? "" : "\\", folder);
    if (host_full_path(typed, s.destination, sizeof s.destination) != 0)
        snprintf(s.destination, sizeof s.destination, "%s", typed);
    join_path(s.log, sizeof s.log, s.destination, INSTALL_LOG_NAME);
    snprintf(s.registry_key, sizeof s.registry_key, "SOFTWARE\\%s\\%s\\%s",
             setting(settings, "Registry Settings", "Company"), setting(settings, "Registry Settings", "Title"),
             setting(settings, "Registry Settings", "Version"));
    snprintf(s.version, sizeof s.version, "%s", setting(settings, "Registry Settings", "Version"));
    snprintf(s.newer_version, sizeof s.newer_version, "%.60s.1", s.version);
    // The product's shortcut in its group, below the Programs folder a fresh Windows names.
    snprintf(s.shortcut, sizeof s.shortcut, "C:\\WINDOWS\\Start Menu\\Programs\\%s\\%s.lnk",
             setting(settings, "Shortcuts", "Folder"), setting(settings, "Shortcuts", "ProductTitle"));
    const install_type& type = session->types[0];
    s.megabytes_left = double(type.size) / 2 / 1e6;
    // The first file of the first type's list, as its line reads and where it would be written.
    fdb_stream* list = open_file_list(settings, type);
    char line[FILE_LIST_LINE_SIZE];
    bool whole = false;
    while (list && file_list_next(list, line, &whole)) {
        char source[SETUP_PATH_SIZE], destination[SETUP_PATH_SIZE];
        if (!whole || line[0] != 'f' || line[1] != '=' || !split_file_names(line + 2, source, destination))
            continue;
        snprintf(s.list_line, sizeof s.list_line, "%s", line + 2);
        snprintf(s.medium_file, sizeof s.medium_file, "%s", source);
        join_path(s.installed_file, sizeof s.installed_file, s.destination, destination);
        break;
    }
    if (list) fdb_fclose(list);
    if (!s.installed_file[0]) join_path(s.installed_file, sizeof s.installed_file, s.destination, "readme.txt");
    if (!s.list_line[0]) snprintf(s.list_line, sizeof s.list_line, "readme.txt");
    if (!s.medium_file[0]) snprintf(s.medium_file, sizeof s.medium_file, "readme.txt");
}

// "panel-2-minimal.png" for the second type named "Minimal".
void panel_picture_name(int type, const char* type_name, char* out, size_t size) {
    char word[INSTALL_TYPE_NAME_SIZE];
    size_t length = 0;
    for (const char* c = type_name; *c && length + 1 < sizeof word; c++)
        word[length++] = isalnum(static_cast<unsigned char>(*c)) ? char(tolower(static_cast<unsigned char>(*c))) : '-';
    word[length] = 0;
    snprintf(out, size, "panel-%d-%.24s.png", type + 1, word);
}

void pictures_of_panel(install_session* session) {
    if (!install_panel_open(session)) {
        g_preview.failed = true;
        return;
    }
    mouse_hide();
    for (int t = 0; t < session->type_count; t++) {
        install_panel_show_type(t);
        char name[NAME_SIZE], description[DESCRIPTION_SIZE];
        panel_picture_name(t, session->types[t].name, name, sizeof name);
        snprintf(description, sizeof description, "Install panel, type %d \"%s\" chosen: %s", t + 1,
                 session->types[t].name, session->types[t].display);
        take_picture(name, description);
    }
    install_panel_show_type(0);
    pictures_of_boxes(PANEL_MESSAGES);
    install_panel_close();
}

void progress_picture(double fraction, const char* name, const char* description) {
    install_ui_current()->progress_set(fraction, fraction);
    take_picture(name, description);
}

void pictures_of_installing(const install_session* session) {
    installing_background(session);
    const sorted_dict* settings = session->settings;
    const char* empty = nullptr;
    const char* full = nullptr;
    settings_get_string(settings, "Installing", "ProgressEmpty", &empty);
    settings_get_string(settings, "Installing", "ProgressFull", &full);
    pictures_of_boxes(NO_PROGRESS_MESSAGES);
    progress_start(empty, full);
    progress_picture(0, "installing-000.png", "Installing screen, nothing copied yet");
    progress_picture(0.5, "installing-050.png", "Installing screen, half copied");
    pictures_of_boxes(INSTALLING_MESSAGES);
    progress_picture(1, "installing-100.png", "Installing screen, everything copied");
    progress_end();
}

void pictures_of_completion(install_session* session) {
    if (!completion_panel_open(session)) {
        fprintf(stderr, "The completion panel cannot be shown.\n");
        g_preview.failed = true;
        return;
    }
    mouse_hide();
    take_picture("complete.png", "Completion panel");
}

// Makes the folder and the folders above it that are missing; true when it exists afterwards.
bool make_folders(const char* folder) {
    char path[SETUP_PATH_SIZE];
    snprintf(path, sizeof path, "%s", folder);
    for (char* c = path + 3; *c; c++) {
        if (*c != '\\') continue;
        *c = 0;
        host_make_directory(path);
        *c = '\\';
    }
    host_make_directory(path);
    return host_path_type(path) == HOST_PATH_FOLDER;
}

// index.txt, and the same lines on standard output under the folder's host name.
bool write_index() {
    char path[SETUP_PATH_SIZE];
    FILE* index = join_path(path, sizeof path, g_preview.folder, "index.txt") ? host_fopen(path, "w") : nullptr;
    bool written = index != nullptr;
    char shown[HOST_PATH_MAX * 4];
    if (host_from_windows_path(g_preview.folder, shown, sizeof shown) != 0)
        snprintf(shown, sizeof shown, "%s", g_preview.folder);
    printf("Pictures of the screens in %s:\n", shown);
    for (int i = 0; i < g_preview.count; i++) {
        const picture& entry = g_preview.pictures[i];
        printf("  %-26s %s\n", entry.name, entry.description);
        if (index && fprintf(index, "%s\t%s\n", entry.name, entry.description) < 0) written = false;
    }
    printf("  %-26s the list above\n", "index.txt");
    if (index && fclose(index) != 0) written = false;
    if (!written) fprintf(stderr, "The index %s cannot be written.\n", path);
    return written;
}

} // namespace

void preview_drive_lists(install_session* session) {
    static const char NAMES[][3] = {"C:", "D:"};
    static const uint64_t FREE_BYTES[] = {8420000000ull, 31750000000ull};
    fill_drive_lists(session, NAMES, FREE_BYTES, 2);
}

int preview_screens(install_session* session, const char* folder) {
    g_preview.folder = folder;
    g_preview.count = 0;
    g_preview.failed = false;
    g_preview.pending_key = nullptr;
    if (!make_folders(folder)) {
        fprintf(stderr, "The folder %s cannot be made: %s\n", folder, host_last_error_text());
        return 1;
    }
    gather_samples(session);
    const install_ui* previous = install_ui_current();
    static install_ui seam = preview_seam();
    install_ui_set(&seam);
    idle_task_add(photograph_box);

    const char* background = setting(session->settings, "Install", "Background");
    if (*background) window_show_background(background, nullptr);
    pictures_of_panel(session);
    pictures_of_installing(session);
    pictures_of_completion(session);

    idle_task_remove(photograph_box);
    install_ui_set(previous);
    bool indexed = write_index();
    return g_preview.failed || !indexed ? 1 : 0;
}

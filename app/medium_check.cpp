// The start-up check of the medium: reads every file the settings point the screens at through
// the loaders' own checks (ui/pcx.h, ui/mousemgr.h, ui/fontmgr.h, db/font.h, db/color.h) and
// the install type names, and words the first problem for the product maker and the user.
#include "app/medium_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/file_list.h"
#include "app/install_log.h"
#include "app/install_types.h"
#include "app/macros.h"
#include "app/settings.h"
#include "app/setup_main.h"
#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "db/font.h"
#include "ui/datafile.h"
#include "ui/fontmgr.h"
#include "ui/mousemgr.h"
#include "ui/pcx.h"

namespace {

const char SOURCE[] = "medium";

// Where a problem's message goes; `found` stays false while everything is sound.
struct report {
    char* text;
    size_t size;
    bool found;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void problem(report* out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(out->text, out->size, format, arguments);
    va_end(arguments);
    out->found = true;
}

// A setting's text, or null when it is absent or empty.
const char* named(const sorted_dict* settings, const char* section, const char* key) {
    const char* text = nullptr;
    if (!settings_get_string(settings, section, key, &text) || !text || !*text) return nullptr;
    return text;
}

// Every comma-separated piece of "InstallTypes" must name a type. The list reader skips empty
// pieces, so the raw text is looked at: "One,,Two" or a blank piece is a slip that would
// otherwise install a list other than the one the product maker meant.
void check_install_types(const sorted_dict* settings, report* out) {
    const char* value = nullptr;
    // No types at all is the install types' own message (app/install_types.h).
    if (!settings_get_string(settings, "Install", "InstallTypes", &value) || !value || !*value)
        return;
    int32_t pieces = 1;
    for (const char* p = value; *p; p++)
        pieces += *p == ',';
    int32_t piece = 1;
    bool named = false;
    for (const char* p = value;; p++) {
        if (*p == ',' || !*p) {
            if (!named) {
                problem(out, "Install type %d of %d in \"InstallTypes\" has no name.", int(piece),
                        int(pieces));
                return;
            }
            if (!*p) return;
            piece++;
            named = false;
        } else if (*p != ' ' && *p != '\t') {
            named = true;
        }
    }
}

bool in_database(const char* name) {
    fdb_stream* stream = fdb_fopen(name, "rb");
    if (!stream) return false;
    fdb_fclose(stream);
    return true;
}

// Every install type needs its own section naming a file list that the database holds: the
// copy would otherwise stop with nothing installed after the user chose the type. Too many
// types and names too long are the install types' own messages (app/install_types.h).
void check_type_lists(const sorted_dict* settings, report* out) {
    int32_t count = 0;
    char** names = settings_get_list(settings, "Install", "InstallTypes", &count);
    for (int32_t i = 0; names && i < count && count < INSTALL_TYPE_SLOTS && !out->found; i++) {
        const char* name = names[i];
        const char* list = nullptr;
        char expanded[FILE_LIST_LINE_SIZE];
        if (strlen(name) >= INSTALL_TYPE_NAME_SIZE) continue;
        if (dict_find(settings, name) < 0)
            problem(out, "Install type \"%s\" has no section [%s].", name, name);
        else if (!(list = named(settings, name, "List")))
            problem(out, "Install type \"%s\" names no file list (\"List\" in [%s]).", name, name);
        else if (expand_os_macro(expanded, list, sizeof expanded) && !in_database(expanded))
            problem(out, "The file list %s of install type \"%s\" is not in the install database.",
                    expanded, name);
    }
    settings_free_list(names, count);
}

// The installation ends by copying the uninstaller out of the database (which the uninstall
// entry starts); without it the installation would end with an error after the copy.
void check_uninstaller(report* out) {
    if (!in_database(UNINSTALLER_NAME))
        problem(out, "%s, the uninstaller, is not in the install database.", UNINSTALLER_NAME);
}

void check_colour_table(report* out) {
    const char* fault = nullptr;
    if (colortable_check("color.pal", &fault) < 0) problem(out, "%s %s.", "color.pal", fault);
}

void check_fonts(report* out) {
    char name[16];
    const char* fault = nullptr;
    for (int32_t n = 0; n < BITMAP_FONT_SLOTS && !out->found; n++) {
        if (bitmap_font_check(n, &fault) >= 0) continue;
        snprintf(name, sizeof name, "font%d.fon", int(n));
        problem(out, "%s %s.", name, fault);
    }
    for (int32_t k = 0; k < AAF_FONT_FILES && !out->found; k++) {
        if (aaf_check(k, &fault) >= 0) continue;
        snprintf(name, sizeof name, "font%d.aaf", int(k));
        problem(out, "%s %s.", name, fault);
    }
}

// Loads the picture named by `key` of `section` (nothing when unset) and hands back its size;
// false after reporting a picture that is missing or cannot be read.
bool picture_size(const sorted_dict* settings, const char* section, const char* key,
                  const char** name, int32_t* width, int32_t* height, report* out) {
    *width = *height = 0;
    *name = named(settings, section, key);
    if (!*name) return true;
    char fault[PCX_FAULT_SIZE];
    uint8_t* pixels = load_picture_checked(*name, width, height, fault, sizeof fault);
    if (!pixels) {
        problem(out, "%s %s.", *name, fault);
        return false;
    }
    tracked_free(pixels, SOURCE, __LINE__);
    return true;
}

void check_backgrounds(const sorted_dict* settings, report* out) {
    const char* const SECTIONS[] = {"Install", "Installing", "AllDone"};
    for (const char* section : SECTIONS) {
        const char* name;
        int32_t width, height;
        if (!picture_size(settings, section, "Background", &name, &width, &height, out)) return;
        if (name && (width != MEDIUM_SCREEN_WIDTH || height != MEDIUM_SCREEN_HEIGHT)) {
            problem(out, "%s is %d x %d; the screen is %d x %d.", name, int(width), int(height),
                    MEDIUM_SCREEN_WIDTH, MEDIUM_SCREEN_HEIGHT);
            return;
        }
    }
}

// The progress bar shows the full picture over the empty one: both the same size, and no
// larger than the screen.
void check_progress_bar(const sorted_dict* settings, report* out) {
    const char* names[2];
    int32_t widths[2], heights[2];
    const char* const KEYS[2] = {"ProgressEmpty", "ProgressFull"};
    for (int i = 0; i < 2; i++) {
        if (!picture_size(settings, "Installing", KEYS[i], &names[i], &widths[i], &heights[i], out))
            return;
        if (names[i] && (widths[i] > MEDIUM_SCREEN_WIDTH || heights[i] > MEDIUM_SCREEN_HEIGHT)) {
            problem(out, "%s is %d x %d, larger than the %d x %d screen.", names[i], int(widths[i]),
                    int(heights[i]), MEDIUM_SCREEN_WIDTH, MEDIUM_SCREEN_HEIGHT);
            return;
        }
    }
    if (names[0] && names[1] && (widths[0] != widths[1] || heights[0] != heights[1])) {
        problem(out,
                "The progress bar pictures differ in size: %s is %d x %d, "
                "%s is %d x %d.",
                names[0], int(widths[0]), int(heights[0]), names[1], int(widths[1]),
                int(heights[1]));
    }
}

// A pointer picture that is missing leaves the built-in arrow, as the cursor loader does; one
// that is there must be usable.
void check_cursor(const sorted_dict* settings, report* out) {
    const char* name = named(settings, "Startup", "Mouse");
    if (!name) return;
    uint8_t palette[COLOR_PALETTE_BYTES];
    int32_t width = 0, height = 0;
    char fault[PCX_FAULT_SIZE];
    uint8_t* pixels = pcx_load_checked(name, &width, &height, palette, fault, sizeof fault);
    if (!pixels) {
        if (strcmp(fault, "cannot be found") != 0) problem(out, "%s %s.", name, fault);
        return;
    }
    if (!cursor_picture_usable(pixels, width, height, fault, sizeof fault))
        problem(out, "%s %s.", name, fault);
    tracked_free(pixels, SOURCE, __LINE__);
}

} // namespace

int medium_check(const sorted_dict* settings, bool screen, char* message, size_t message_size) {
    report out = {message, message_size, false};
    if (message_size) message[0] = 0;
    check_install_types(settings, &out);
    if (!out.found) check_type_lists(settings, &out);
    if (!out.found) check_uninstaller(&out);
    if (screen) {
        // The pictures' loader keeps the last palette it read; the check must not change it.
        uint8_t saved_palette[COLOR_PALETTE_BYTES];
        memcpy(saved_palette, picture_palette(), sizeof saved_palette);
        if (!out.found) check_colour_table(&out);
        if (!out.found) check_fonts(&out);
        if (!out.found) check_backgrounds(settings, &out);
        if (!out.found) check_progress_bar(settings, &out);
        if (!out.found) check_cursor(settings, &out);
        memcpy(picture_palette(), saved_palette, sizeof saved_palette);
    }
    if (out.found) debug_printf("Medium check: %s\n", message);
    return out.found ? 0 : 1;
}

int medium_check_start(const sorted_dict* settings, bool screen) {
    char message[MEDIUM_MESSAGE_SIZE];
    if (medium_check(settings, screen, message, sizeof message)) return 1;
    system_message_box("%s", message);
    return 0;
}

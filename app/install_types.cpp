// Reads the install types and their file-list sizes at start-up.
#include "app/install_types.h"

#include <cstdlib>
#include <cstring>

#include "app/drives.h"
#include "app/install_ui.h"
#include "app/macros.h"
#include "app/message_format.h"
#include "app/settings.h"
#include "db/debug.h"
#include "db/file_db.h"

install_type install_types[INSTALL_TYPE_SLOTS];
int install_type_count = 0;
int current_install_type = 0;

namespace {

constexpr int LIST_LINE_SIZE = 260;

// The size given by the last "s=" line of a file list. Lines longer than the buffer arrive in
// pieces; a piece is only taken as a line of its own when the previous one ended the line.
uint32_t list_size(fdb_stream* list) {
    uint32_t size = 0;
    char line[LIST_LINE_SIZE];
    bool at_line_start = true;
    while (!fdb_feof(list)) {
        if (!fdb_fgets(line, sizeof line, list)) break;
        if (at_line_start && line[0] == 's' && line[1] == '=')
            size = uint32_t(strtoul(line + 2, nullptr, 10));
        size_t length = strlen(line);
        at_line_start = length > 0 && line[length - 1] == '\n';
    }
    return size;
}

void read_type(install_type* type, const char* name) {
    snprintf(type->name, sizeof type->name, "%s", name);
    const sorted_dict* settings = setup_settings();
    const char* list_name = nullptr;
    if (!settings_get_string(settings, name, "List", &list_name)) return;
    char expanded[LIST_LINE_SIZE];
    if (!expand_os_macro(expanded, list_name, sizeof expanded)) return;
    fdb_stream* list = fdb_fopen(expanded, "rt");
    if (!list) {
        setup_message_box("Could not find %s in database file.", expanded);
        return;
    }
    type->size = list_size(list);
    fdb_fclose(list);
    debug_printf("Total size of '%s' is %d bytes.\n", type->name, int(type->size));

    // The display text: the type's own format with the space it needs in millions of bytes.
    // Without a "FullName" the type's name is shown.
    const char* full_name = nullptr;
    if (settings_get_string(settings, name, "FullName", &full_name))
        format_checked(type->display, sizeof type->display, full_name, "f",
                       double(type->size) * INSTALL_SPACE_FACTOR * 0.000001);
    else
        snprintf(type->display, sizeof type->display, "%s", type->name);
}

} // namespace

int read_install_types() {
    debug_printf("Determining file sizes and names...\n");
    memset(install_types, 0, sizeof install_types);
    install_type_count = 0;
    int32_t count = 0;
    char** names = settings_get_list(setup_settings(), "Install", "InstallTypes", &count);
    if (!names || count < 1 || count >= INSTALL_TYPE_SLOTS) {
        settings_free_list(names, count);
        setup_message_box("No installation information found in script file!");
        return 0;
    }
    install_type_count = count;
    for (int i = 0; i < count; i++) read_type(&install_types[i], names[i]);
    settings_free_list(names, count);
    return 1;
}

void release_install_types() { release_drive_lists(); }

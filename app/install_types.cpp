// Reads the install types and their file-list sizes at start-up.
#include "app/install_types.h"

#include <cstdlib>
#include <cstring>

#include "app/drives.h"
#include "app/file_list.h"
#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/macros.h"
#include "app/message_format.h"
#include "app/settings.h"
#include "app/transfer.h"
#include "db/debug.h"
#include "db/file_db.h"

namespace {

// The size given by the last "s=" line of a file list, and the longest destination name the
// list makes (one pass for both).
void scan_list(fdb_stream* list, install_type* type) {
    char line[FILE_LIST_LINE_SIZE];
    bool whole;
    while (file_list_next(list, line, &whole)) {
        if (!whole) continue;
        if (line[0] == 's' && line[1] == '=') type->size = uint64_t(strtoull(line + 2, nullptr, 10));
        int length = transfer_line_name_length(line);
        if (length > type->longest) type->longest = length;
    }
}

void read_type(const sorted_dict* settings, install_type* type, const char* name) {
    snprintf(type->name, sizeof type->name, "%s", name);
    const char* list_name = nullptr;
    if (!settings_get_string(settings, name, "List", &list_name)) return;
    char expanded[FILE_LIST_LINE_SIZE];
    if (!expand_os_macro(expanded, list_name, sizeof expanded)) return;
    fdb_stream* list = fdb_fopen(expanded, "rt");
    if (!list) {
        setup_message_box("Could not find %s in database file.", expanded);
        return;
    }
    scan_list(list, type);
    fdb_fclose(list);
    debug_printf("Total size of '%s' is %llu bytes.\n", type->name, static_cast<unsigned long long>(type->size));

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

int read_install_types(install_session* session) {
    debug_printf("Determining file sizes and names...\n");
    install_type* types = session->types;
    memset(session->types, 0, sizeof session->types);
    session->type_count = 0;
    int32_t count = 0;
    char** names = settings_get_list(session->settings, "Install", "InstallTypes", &count);
    if (!names || count < 1 || count >= INSTALL_TYPE_SLOTS) {
        settings_free_list(names, count);
        setup_message_box("No installation information found in script file!");
        return 0;
    }
    // A name that does not fit its record would be cut, and its list looked up under the cut
    // name: such settings are refused as a whole.
    for (int i = 0; i < count; i++) {
        if (strlen(names[i]) >= sizeof types[i].name) {
            setup_message_box("The install type name '%s' is longer than %d characters.", names[i],
                              INSTALL_TYPE_NAME_SIZE - 1);
            settings_free_list(names, count);
            return 0;
        }
    }
    session->type_count = count;
    for (int i = 0; i < count; i++) read_type(session->settings, &types[i], names[i]);
    settings_free_list(names, count);
    return 1;
}

void release_install_types(install_session* session) { release_drive_lists(session); }

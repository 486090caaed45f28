// The file transfer: folders and files of the chosen install type's file list.
#include "app/transfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/install_log.h"
#include "app/install_types.h"
#include "app/install_ui.h"
#include "app/macros.h"
#include "app/settings.h"
#include "app/setup_main.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "platform/host.h"

namespace {

constexpr int LINE_SIZE = 260;

unsigned char g_block[TRANSFER_BLOCK_SIZE];
char g_out_buffer[256 * 1024];
uint64_t g_written = 0;
double g_shown_fraction = 0;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A name from the file list must stay below the destination folder: no drive, no leading
// separator and no ".." component.
bool stays_below(const char* name) {
    if (name[0] == '\\' || name[0] == '/' || strchr(name, ':')) return false;
    for (const char* p = name; *p;) {
        size_t length = strcspn(p, "\\/");
        if (length == 2 && p[0] == '.' && p[1] == '.') return false;
        p += length;
        if (*p) p++;
    }
    return true;
}

// Builds "%s\%s" from the destination folder and a name of the list.
bool destination_path(char* out, const char* name) {
    return stays_below(name) &&
           snprintf(out, SETUP_PATH_SIZE, "%s\\%s", destination_folder, name) < SETUP_PATH_SIZE;
}

// Copies the text up to `end` (or the whole rest) into a 260-byte name buffer.
void copy_name(char* out, const char* text, size_t length) {
    if (length > LINE_SIZE - 1) length = LINE_SIZE - 1;
    memcpy(out, text, length);
    out[length] = 0;
}

// Reads a quoted name after its opening quote; null after the message when it is not closed.
const char* quoted_name(const char* text, char* out) {
    const char* close = strchr(text, '"');
    if (!close) {
        setup_message_box("Error finding closing quote in '%s'.\n", text);
        return nullptr;
    }
    copy_name(out, text, size_t(close - text));
    return close + 1;
}

enum class copy_result { done, cancelled };

// How long one read of a source may wait before the user is asked about a cancel again.
constexpr int SOURCE_WAIT_MS = 100;

// Asks whether to cancel after Escape; true when the user said yes.
bool user_cancels() {
    const install_ui* ui = install_ui_current();
    if (ui->poll_input() != KEY_ESCAPE) return false;
    ui->pointer_show();
    if (ui->ask_yes_no(170, 140, SETUP_DIALOG_STYLE, get_message_text("InstallCancelStr")))
        return true;
    ui->pointer_hide();
    return false;
}

// Reads the next block of a source. A source that keeps the copy waiting (a pipe, a slow
// drive) is asked again after every look at the input, so a cancel is never held up. The
// count, 0 at the end, -1 when reading failed; `cancelled` is set when the user cancelled.
long read_block(host_source* in, bool* cancelled) {
    for (;;) {
        long got = host_source_read(in, g_block, sizeof g_block, SOURCE_WAIT_MS);
        if (got >= 0 || host_last_error() != HOST_ERROR_TIMEOUT) return got;
        if (user_cancels()) {
            *cancelled = true;
            return -1;
        }
    }
}

// Copies one file. Sources are files of the installation medium below the installer's folder;
// one that cannot be read leaves no destination behind, and neither does a copy that fails
// or is cancelled half-way. Only a complete copy is logged.
copy_result copy_file(const char* line_text, const char* source, const char* path,
                      fdb_stream* list) {
    host_source* in = stays_below(source) ? host_source_open(source) : nullptr;
    if (!in) {
        setup_message_key("ErrReadFile", "s", line_text);
        return copy_result::done;
    }
    FILE* out = host_fopen(path, "wb");
    if (!out) {
        setup_message_key("ErrOpenWriteFile", "s", path);
        host_source_close(in);
        return copy_result::done;
    }
    // The copy moves 8192-byte blocks; a larger stream buffer lets the system write many of
    // them at once.
    setvbuf(out, g_out_buffer, _IOFBF, sizeof g_out_buffer);
    uint32_t type_size = install_types[current_install_type].size;
    bool cancelled = false, failed = false;
    long got = read_block(in, &cancelled);
    while (got > 0) {
        if (user_cancels()) {
            cancelled = true;
            break;
        }
        if (fwrite(g_block, 1, size_t(got), out) != size_t(got)) {
            setup_message_key("ErrWriteFile", "is", errno, path);
            failed = true;
            break;
        }
        g_written += uint64_t(got);
        progress_update(g_written, type_size);
        got = read_block(in, &cancelled);
    }
    if (got < 0 && !cancelled && !failed) {
        setup_message_key("ErrReadFile", "s", line_text);
        failed = true;
    }
    host_source_close(in);
    // A destination that cannot be flushed is as bad as a failed write.
    if (fclose(out) != 0 && !failed && !cancelled) {
        setup_message_key("ErrWriteFile", "is", errno, path);
        failed = true;
    }
    if (cancelled || failed) {
        host_delete_file(path);
        if (cancelled) {
            progress_end();
            fdb_fclose(list);
            screen_status = SCREEN_QUIT;
            return copy_result::cancelled;
        }
        return copy_result::done;
    }
    install_log_line("Copied %s", path);
    return copy_result::done;
}

// Handles one "d=" or "f=" line; false when the user cancelled (the list is closed then).
bool handle_line(const char* line, fdb_stream* list) {
    char path[SETUP_PATH_SIZE];
    if (line[0] == 'd' && line[1] == '=') {
        if (!destination_path(path, line + 2))
            setup_message_key("ErrCreateDir", "s", line + 2);
        else if (!make_directory(path))
            setup_message_key("ErrCreateDir", "s", path);
        return true;
    }
    if (line[0] != 'f' || line[1] != '=') return true;
    char source[LINE_SIZE] = "", destination[LINE_SIZE] = "";
    split_file_names(line + 2, source, destination);
    if (!destination_path(path, destination)) {
        setup_message_key("ErrOpenWriteFile", "s", destination);
        return true;
    }
    return copy_file(line + 2, source, path, list) == copy_result::done;
}

} // namespace

uint64_t transfer_bytes_written() { return g_written; }

int progress_start(const char* empty_image, const char* full_image) {
    g_shown_fraction = 0;
    if (!empty_image || !full_image) return 0;
    if (!install_ui_current()->progress_create(empty_image, full_image)) return 0;
    install_ui_current()->progress_set(0, 0);
    return 1;
}

// The bar is handed the fraction of the previous update as the one shown, so that it moves
// towards the new one. A type whose size is 0 or too small shows a full bar.
void progress_update(uint64_t written, uint64_t total) {
    double fraction = total ? double(written) / double(total) : 1.0;
    if (fraction > 1) fraction = 1;
    install_ui_current()->progress_set(g_shown_fraction, fraction);
    g_shown_fraction = fraction;
}

void progress_end() { install_ui_current()->progress_remove(); }

int split_file_names(const char* text, char* source, char* destination) {
    const char* p = text;
    while (is_space(*p)) p++;
    if (*p == '"') {
        p = quoted_name(p + 1, source);
        if (!p) return 0;
    } else {
        const char* space = strchr(p, ' ');
        if (!space) {
            copy_name(source, p, strlen(p));
            copy_name(destination, p, strlen(p));
            return 1;
        }
        copy_name(source, p, size_t(space - p));
        p = space;
    }
    while (is_space(*p)) p++;
    if (*p == '"') return quoted_name(p + 1, destination) ? 1 : 0;
    copy_name(destination, p, strlen(p));
    return 1;
}

int make_directory(const char* path) {
    char folder[SETUP_PATH_SIZE];
    if (snprintf(folder, sizeof folder, "%s", path) >= int(sizeof folder)) return 0;
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] == '\\') folder[length - 1] = 0;

    // After the parents have been made the folder is tried once more, not again and again.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (host_make_directory(folder) == 0) {
            debug_printf("Made directory %s...\n", folder);
            install_log_line("MadeDir %s", folder);
            return 1;
        }
        int error = host_last_error();
        if (error == HOST_ERROR_EXISTS || error == HOST_ERROR_ACCESS) {
            if (host_path_type(folder) == HOST_PATH_FOLDER) return 1;
            debug_printf("CreateDir errno: %d!\n", error);
            return 0;
        }
        char* last = strrchr(folder, '\\');
        if (!last || attempt > 0) return 0;
        *last = 0;
        bool parent_made = make_directory(folder);
        *last = '\\';
        if (!parent_made) {
            debug_printf("Couldn't make directory '%.*s'!\n", int(last - folder), folder);
            return 0;
        }
    }
    return 0;
}

void transfer_files() {
    g_written = 0;
    const sorted_dict* settings = setup_settings();
    const char* empty = nullptr;
    const char* full = nullptr;
    settings_get_string(settings, "Installing", "ProgressEmpty", &empty);
    settings_get_string(settings, "Installing", "ProgressFull", &full);
    if (!progress_start(empty, full))
        install_ui_current()->show_message(100, 100, SETUP_DIALOG_STYLE, get_message_text("ErrProgress"));

    const install_type& type = install_types[current_install_type];
    const char* list_setting = nullptr;
    char list_name[LINE_SIZE];
    if (!settings_get_string(settings, type.name, "List", &list_setting) || !*list_setting ||
        !expand_os_macro(list_name, list_setting, sizeof list_name)) {
        setup_message_key("ErrFileList", "");
        return;
    }
    debug_printf("File list: %s\n", list_name);
    fdb_stream* list = fdb_fopen(list_name, "rt");
    if (!list) {
        setup_message_key("ErrFileList", "");
        return;
    }
    char line[LINE_SIZE];
    bool continuation = false;
    while (!fdb_feof(list) && fdb_fgets(line, sizeof line, list)) {
        size_t length = strlen(line);
        bool whole = length > 0 && line[length - 1] == '\n';
        if (whole) line[--length] = 0;
        // The rest of a line longer than the buffer is not a line of its own.
        bool skip = continuation;
        continuation = !whole && !fdb_feof(list);
        if (continuation && !skip) setup_message_key("ErrReadFile", "s", line);
        if (skip || continuation) continue;
        if (!handle_line(line, list)) return;
    }
    fdb_fclose(list);
    debug_printf("XFER: Total written: %llu, total size: %u\n",
                 static_cast<unsigned long long>(g_written), type.size);
    progress_end();
}

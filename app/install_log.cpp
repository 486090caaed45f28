// Writing the installation log, moving it into place, rolling back from it, and copying the
// uninstaller that reads it later.
#include "app/install_log.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/install_ui.h"
#include "app/paths.h"
#include "app/setup_main.h"
#include "app/tracked_alloc.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "platform/host.h"

namespace {

const char SOURCE[] = "instutil";
constexpr int LOG_LINE_SIZE = 512;

FILE* g_log = nullptr;
char g_temporary_path[SETUP_PATH_SIZE];
char g_final_path[SETUP_PATH_SIZE];

struct folder_node {
    char path[SETUP_PATH_SIZE];
    folder_node* next;
};

bool keyword_is(const char* keyword, size_t length, const char* expected) {
    if (length != strlen(expected)) return false;
    for (size_t i = 0; i < length; i++)
        if (tolower(static_cast<unsigned char>(keyword[i])) != tolower(expected[i])) return false;
    return true;
}

// Removes the folders of the stack, newest first, releasing each node; returns the failures.
int remove_folders(folder_node* top) {
    int failures = 0;
    while (top) {
        folder_node* next = top->next;
        if (host_remove_directory(top->path) != 0) failures++;
        tracked_free(top, SOURCE, __LINE__);
        top = next;
    }
    return failures;
}

} // namespace

const char* install_log_temporary_path() { return g_temporary_path; }
const char* install_log_final_path() { return g_final_path; }

int open_install_log(const char* product_title, const char* destination_folder) {
    if (g_log) fclose(g_log);
    g_log = nullptr;
    if (!join_path(g_final_path, sizeof g_final_path, destination_folder, INSTALL_LOG_NAME)) g_final_path[0] = 0;
    snprintf(g_temporary_path, sizeof g_temporary_path, "C:\\%s", INSTALL_LOG_NAME);
    g_log = host_fopen(g_temporary_path, "wt");
    if (!g_log) return 0;
    time_t now = time(nullptr);
    char date[32] = "", clock[32] = "";
    if (const tm* local = localtime(&now)) {
        strftime(date, sizeof date, "%D", local);
        strftime(clock, sizeof clock, "%T", local);
    }
    fprintf(g_log,
            "%s\nThis file lists what the installation added to this computer.\n\n"
            "Installation Report\nPlease do not modify this file.\n\n"
            "Program: %s\nInstalled: %s at %s.\n\n%s\n",
            LOG_BANNER, product_title, date, clock, LOG_BEGIN);
    return 1;
}

int install_log_line(const char* format, ...) {
    char line[LOG_LINE_SIZE];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length >= LOG_LINE_SIZE) {
        debug_printf("Log line too long, not written: %s...\n", line);
        return length;
    }
    if (g_log) {
        fputs(line, g_log);
        fputc('\n', g_log);
        fflush(g_log);
    }
    return length;
}

int close_install_log() {
    if (!g_log) return 1;
    fprintf(g_log, "%s\n", LOG_END);
    fclose(g_log);
    g_log = nullptr;
    if (!g_final_path[0] || !move_file(g_temporary_path, g_final_path))
        setup_message_key("ErrMovingUninst", "s", g_final_path);
    return 1;
}

int move_file(const char* from, const char* to) { return host_move_file(from, to) == 0 ? 1 : 0; }

int roll_back_installation() {
    char path[SETUP_PATH_SIZE];
    FILE* log = join_path(path, sizeof path, destination_folder, INSTALL_LOG_NAME) ? host_fopen(path, "rt")
                                                                      : nullptr;
    if (!log) {
        setup_message_key("ErrFindUninstLog", "s", path);
        return 0;
    }
    int failures = 0;
    folder_node* folders = nullptr;
    char line[LOG_LINE_SIZE];
    memset(line, 0, sizeof line);
    while (fgets(line, sizeof line, log)) {
        char* p = line;
        while (isspace(static_cast<unsigned char>(*p))) p++;
        size_t keyword_length = strcspn(p, " \t\n");
        if (keyword_length == 0) continue;
        char* argument = p + keyword_length;
        if (*argument == ' ' || *argument == '\t') argument++;
        argument[strcspn(argument, "\r\n")] = 0;
        if (keyword_is(p, keyword_length, "Copied")) {
            if (host_delete_file(argument) != 0) failures++;
        } else if (keyword_is(p, keyword_length, "MadeDir")) {
            folder_node* node = static_cast<folder_node*>(tracked_malloc(sizeof *node, SOURCE, __LINE__));
            snprintf(node->path, sizeof node->path, "%s", argument);
            node->next = folders;
            folders = node;
        }
        memset(line, 0, sizeof line);
    }
    fclose(log);
    host_delete_file(path);
    failures += remove_folders(folders);
    if (failures) setup_message_key("ErrDeinstall", "");
    return failures;
}

int install_uninstaller() {
    char windows[SETUP_PATH_SIZE];
    host_windows_directory(windows, sizeof windows);
    fdb_stream* member = fdb_fopen(UNINSTALLER_NAME, "rb");
    if (!member) {
        setup_message_key("ErrUninstOpen", "");
        return 0;
    }
    int32_t length = fdb_filelength(member);
    fdb_fclose(member);
    void* buffer = nullptr;
    FILE* target = nullptr;
    char path[SETUP_PATH_SIZE];
    bool done = false;
    if (length > 0) {
        buffer = tracked_malloc(size_t(length), SOURCE, __LINE__);
        if (fdb_read_whole(UNINSTALLER_NAME, buffer) == 0 && join_path(path, sizeof path, windows, UNINSTALLER_NAME) &&
            (target = host_fopen(path, "wb")) != nullptr)
            done = fwrite(buffer, 1, size_t(length), target) == size_t(length);
    }
    if (target && fclose(target) != 0) done = false;
    if (buffer) tracked_free(buffer, SOURCE, __LINE__);
    if (!done) setup_message_key("ErrUninstWrite", "");
    return done ? 1 : 0;
}

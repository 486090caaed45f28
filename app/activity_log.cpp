// The activity log of "/log=FILE".
#include "app/activity_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/host.h"

namespace {

// The open log that every function here shares; while it is null, activity_log returns at once and
// writes nothing, and activity_log_close sets it back to null.
FILE* g_file = nullptr;

// Longest entry kept; a longer one is cut.
constexpr int ENTRY_SIZE = 2048;

// The && stops at a first byte that is no letter, so an empty path never has path[1] read;
// "c:\logs\a.txt" and "C:/x" both count as having a drive.
bool has_drive(const char* path) {
    return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':';
}

} // namespace

int activity_log_open(const char* path) {
    // Closing first keeps a second open from leaving the earlier file open.
    activity_log_close();
    char windows[HOST_PATH_MAX];
    const char* name = path;
    // "/tmp/a.log" goes through the host's conversion, "C:/logs/a.log" is opened as given, and
    // "a.log" is opened relative to the current folder.
    if (!has_drive(path) && strchr(path, '/')) {
        if (host_to_windows_path(path, windows, sizeof windows) != 0) return -1;
        name = windows;
    }
    // An argument of "/log=" gives an empty name, refused here before any open.
    if (!*name) return -1;
    g_file = host_fopen(name, "a");
    return g_file ? 0 : -1;
}

void activity_log_close() {
    if (g_file) fclose(g_file);
    g_file = nullptr;
}

const char* activity_log_option(const char* argument) {
    static const char WORD[] = "log=";
    size_t length = sizeof WORD - 1;
    // The length check keeps the compare from reading past the end of a short argument such as
    // "/lo".
    if (!argument || (argument[0] != '-' && argument[0] != '/') || strlen(argument + 1) < length ||
        !ascii_equal_nocase(argument + 1, length, WORD, length))
        return nullptr;
    return argument + 1 + length;
}

// Every "/log=" argument reopens the log, so the last one stays open; each one writes its own
// "started" entry. `*file` is rewritten for every argument, so only the -1 return is sure to name
// the file that failed.
int activity_log_start(const char* program, int count, char** vector, const char** file) {
    for (int i = 1; i < count; i++) {
        *file = activity_log_option(vector[i]);
        if (!*file) continue;
        if (activity_log_open(*file) != 0) return -1;
        char line[ENTRY_SIZE] = "";
        for (int j = 1; j < count; j++)
            snprintf(line + strlen(line), sizeof line - strlen(line), " %s", vector[j]);
        activity_log("%s started:%s", program, line);
    }
    return 0;
}

void activity_log_end(const char* program, int status) {
    activity_log("%s ended with exit status %d", program, status);
    activity_log_close();
}

void activity_log(const char* format, ...) {
    if (!g_file) return;
    char text[ENTRY_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The cast keeps bytes of 0x80 and above, so only tabs, line ends and other control bytes
    // become spaces.
    for (char* c = text; *c; c++)
        if ((unsigned char)*c < ' ') *c = ' ';
    host_time now;
    host_local_time(&now);
    fprintf(g_file, "%04d-%02d-%02d %02d:%02d:%02d.%03d  %s\n", now.year, now.month, now.day,
            now.hour, now.minute, now.second, now.millisecond, text);
    // Each entry reaches the file at once: a run that is killed keeps what it did so far.
    fflush(g_file);
}

// Standard error gets the text even when no log is open; in the log the "Message: " prefix can
// push a long text past ENTRY_SIZE, where it is cut.
void activity_log_tell(const char* format, ...) {
    char text[ENTRY_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "%s\n", text);
    activity_log("Message: %s", text);
}

// Writing the installation log, moving it into place, recovering the log of a killed run, and
// copying the uninstaller that reads it later.
#include "app/install_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/activity_log.h"
#include "app/install_ui.h"
#include "app/paths.h"
#include "app/roll_back.h"
#include "app/sorted_dict.h"
#include "app/tracked_alloc.h"
#include "db/debug.h"
#include "db/file_db.h"
#include "platform/host.h"

namespace {

const char SOURCE[] = "instutil";
// Every installer on the machine writes its temporary log at the same place; this lock keeps
// two of them (of different products too) from writing it at once.
const char LOG_LOCK_NAME[] = "C:\\uninst.log";
constexpr int SPARE_LOG_NAMES = 999;

void release_lock(install_log* log) {
    if (log->lock >= 0) host_lock_release(log->lock);
    log->lock = -1;
}

void temporary_path(char* out) { snprintf(out, SETUP_PATH_SIZE, "C:\\%s", INSTALL_LOG_NAME); }

// Moves a log out of the temporary place to the first free "C:\uninstN.log", so that the
// next installation finds the place free and this log stays where its uninstall entry can
// name it. Writes the new place into `out`; false when no move succeeded.
bool put_log_aside(const char* from, char* out) {
    for (int n = 1; n <= SPARE_LOG_NAMES; n++) {
        snprintf(out, SETUP_PATH_SIZE, "C:\\uninst%d.log", n);
        if (host_path_type(out) == HOST_PATH_NONE && host_move_file(from, out) == 0) return true;
    }
    snprintf(out, SETUP_PATH_SIZE, "%s", from);
    return false;
}

bool file_is_empty(const char* path) {
    FILE* file = host_fopen(path, "rb");
    if (!file) return false;
    bool empty = fgetc(file) == EOF && !ferror(file);
    fclose(file);
    return empty;
}

} // namespace

void install_log_init(install_log* log) {
    memset(log, 0, sizeof *log);
    log->lock = -1;
}

int claim_install_log(install_log* log) {
    if (log->lock >= 0) return 1;
    log->lock = host_lock_create(LOG_LOCK_NAME);
    // A lock that cannot be made at all (no lock folder) does not stop the installation.
    return log->lock >= 0 || host_last_error() != HOST_ERROR_EXISTS ? 1 : 0;
}

void recover_interrupted_installation() {
    char path[SETUP_PATH_SIZE];
    temporary_path(path);
    if (host_path_type(path) != HOST_PATH_FILE) return;
    log_header header;
    log_read_header(path, &header);
    char aside[SETUP_PATH_SIZE];
    // A run killed before its header was written made no change yet.
    if (!header.banner && file_is_empty(path) && host_delete_file(path) == 0) return;
    if (!header.banner) {
        put_log_aside(path, aside);
        setup_message_box("%s is no installation log; it is kept as %s.", path, aside);
        return;
    }
    // A run that was killed, also one killed after its log's end and before the log's move
    // into place (a log whose move failed is put aside at once): its log names its
    // destination, which bounds what is removed. It never told of success, so it is undone.
    install_scope scope;
    char log_path[SETUP_PATH_SIZE];
    bool known = join_path(log_path, sizeof log_path, header.destination, INSTALL_LOG_NAME) &&
                 install_scope_init(&scope, header.destination, log_path);
    if (!known) memset(&scope, 0, sizeof scope);
    int left = roll_back_log(path, &scope);
    if (left == 0) {
        setup_message_box("An interrupted installation into %s was found and rolled back.",
                          header.destination);
    } else {
        put_log_aside(path, aside);
        setup_message_box("An interrupted installation into %s was found and rolled back; what "
                          "could not be removed is listed in %s.",
                          header.destination[0] ? header.destination : "an unknown folder", aside);
    }
}

int open_install_log(install_log* log, const char* product_title, const char* destination) {
    if (log->file) fclose(log->file);
    log->file = nullptr;
    log->failed = false;
    if (!join_path(log->final_path, sizeof log->final_path, destination, INSTALL_LOG_NAME))
        log->final_path[0] = 0;
    temporary_path(log->temporary_path);
    log->earlier_log[0] = 0;
    snprintf(log->location, sizeof log->location, "%s", log->temporary_path);
    log->file = host_fopen(log->temporary_path, "wt");
    if (!log->file) return 0;
    host_time now;
    host_local_time(&now);
    char date[32], clock[32];
    snprintf(date, sizeof date, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
    snprintf(clock, sizeof clock, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    fprintf(log->file,
            "%s\n%s%s\n\nInstallation Report\nPlease do not modify this file.\n\n"
            "%s%s\nInstalled: %s at %s.\n\n%s\n",
            LOG_BANNER, LOG_DESTINATION, destination, LOG_PROGRAM, product_title, date, clock,
            LOG_BEGIN);
    // The header reaches the disk before the first change: after a power cut the next run
    // finds the log and rolls back what it names.
    if (fflush(log->file) != 0 || host_sync_file(log->temporary_path) != 0) {
        fclose(log->file);
        log->file = nullptr;
        host_delete_file(log->temporary_path);
        return 0;
    }
    return 1;
}

int install_log_line(install_log* log, const char* format, ...) {
    char line[LOG_LINE_SIZE];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (!log->file) return length;
    if (length >= LOG_LINE_SIZE) {
        debug_printf("Log line too long, not written: %s...\n", line);
        return -1;
    }
    // Once a write has failed nothing more is written, so that no later entry can stand
    // after a missing one.
    if (log->failed || fputs(line, log->file) < 0 || fputc('\n', log->file) < 0 ||
        fflush(log->file) != 0) {
        if (!log->failed) log->error = errno;
        log->failed = true;
        return -1;
    }
    // Every entry the log took is also what the activity log tells of the run's changes.
    activity_log("%s", line);
    return length;
}

int resume_install_log(install_log* log) {
    if (!log->file) return 1;
    clearerr(log->file);
    log->failed = false;
    if (fputc('\n', log->file) < 0 || fflush(log->file) != 0) {
        log->error = errno;
        log->failed = true;
        return 0;
    }
    return 1;
}

int sync_install_log(install_log* log) {
    if (!log->file) return 1;
    if (!log->failed && host_sync_file(log->temporary_path) == 0) return 1;
    log->failed = true;
    return 0;
}

int close_install_log(install_log* log) {
    if (!log->file) {
        release_lock(log);
        return 1;
    }
    // A log without its end marker still names everything the installation made: it is moved
    // into place like any other (the uninstaller reads it), and the failure is told.
    bool ended = !log->failed && fprintf(log->file, "%s\n", LOG_END) > 0;
    if (fclose(log->file) != 0) ended = false;
    log->file = nullptr;
    // The complete log, and later its new name, reach the disk before success is told.
    if (ended && host_sync_file(log->temporary_path) != 0) ended = false;
    if (!ended)
        setup_message_box("The end of the installation log %s could not be written.",
                          log->temporary_path);
    place_install_log(log, true);
    release_lock(log);
    return 1;
}

namespace {

// Writes the merged log into the destination and then deletes the temporary one: until that
// deletion a killed run's roll-back puts the earlier log back over the merged one. When the
// merge fails the earlier log goes back in place and this run's log is put aside.
bool merge_into_place(install_log* log) {
    if (merge_install_logs(log->earlier_log, log->temporary_path, log->final_path) &&
        host_delete_file(log->temporary_path) == 0)
        return true;
    host_move_file(log->earlier_log, log->final_path);
    return false;
}

} // namespace

void place_install_log(install_log* log, bool report) {
    bool placed = log->final_path[0] &&
                  (log->earlier_log[0] ? merge_into_place(log)
                                       : move_file(log->temporary_path, log->final_path));
    if (placed) {
        snprintf(log->location, sizeof log->location, "%s", log->final_path);
        host_sync_file(log->location);
        return;
    }
    put_log_aside(log->temporary_path, log->location);
    if (report) setup_message_key("ErrMovingUninst", "s", log->final_path);
}

void stop_install_log(install_log* log) {
    if (log->file) fclose(log->file);
    log->file = nullptr;
}

void abandon_install_log(install_log* log, const char* destination) {
    if (log->file) {
        fclose(log->file);
        log->file = nullptr;
        install_scope scope;
        install_log_scope(log, destination, &scope);
        roll_back_log(log->temporary_path, &scope);
    }
    release_lock(log);
}

bool install_log_scope(const install_log* log, const char* destination, install_scope* scope) {
    if (install_scope_init(scope, destination, log->final_path)) return true;
    memset(scope, 0, sizeof *scope);
    return false;
}

namespace {

// Copies the entries of the log `in` (after its header) to `out`, those not in `seen` yet.
bool copy_entries(FILE* in, FILE* out, sorted_dict* seen, bool keep_replaced) {
    char line[LOG_LINE_SIZE], parsed[LOG_LINE_SIZE];
    while (fgets(line, sizeof line, in)) {
        size_t length = strlen(line);
        // A line longer than a log line is no entry the installer wrote: skipped whole.
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            int c;
            while ((c = fgetc(in)) != EOF && c != '\n') {
            }
            continue;
        }
        line[strcspn(line, "\r\n")] = 0;
        memcpy(parsed, line, strlen(line) + 1);
        log_entry_kind kind = log_parse_line(parsed).kind;
        if (kind == LOG_OTHER || (kind == LOG_REPLACED && !keep_replaced)) continue;
        // Adding fails for a line that is there already: it is written once.
        if (dict_add(seen, line, nullptr) != 0) continue;
        if (fprintf(out, "%s\n", line) < 0) return false;
    }
    return !ferror(in);
}

// Reads the header of the log `in` up to and with its begin marker, copying it to `out` unless
// that is null; false when the log has no begin marker.
bool pass_header(FILE* in, FILE* out) {
    char line[LOG_LINE_SIZE];
    while (fgets(line, sizeof line, in)) {
        line[strcspn(line, "\r\n")] = 0;
        if (out && fprintf(out, "%s\n", line) < 0) return false;
        if (strcmp(line, LOG_BEGIN) == 0) return true;
    }
    return false;
}

} // namespace

int merge_install_logs(const char* earlier, const char* current, const char* out) {
    FILE* old_log = host_fopen(earlier, "rt");
    FILE* new_log = host_fopen(current, "rt");
    FILE* merged = old_log && new_log ? host_fopen(out, "wt") : nullptr;
    sorted_dict seen = {};
    bool done = merged && dict_init(&seen, 256, 0, nullptr) == 0 && pass_header(new_log, merged) &&
                pass_header(old_log, nullptr) && copy_entries(old_log, merged, &seen, false) &&
                copy_entries(new_log, merged, &seen, true) && fprintf(merged, "%s\n", LOG_END) > 0;
    dict_free(&seen);
    if (old_log) fclose(old_log);
    if (new_log) fclose(new_log);
    if (merged && fclose(merged) != 0) done = false;
    if (done && host_sync_file(out) != 0) done = false;
    if (merged && !done) host_delete_file(out);
    return done ? 1 : 0;
}

int move_file(const char* from, const char* to) { return host_move_file(from, to) == 0 ? 1 : 0; }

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
    // The uninstall entry starts it: it has to be a program the host can run.
    if (done && host_mark_executable(path) != 0) done = false;
    // In a Wine prefix the entry is Wine's too, and Wine starts only a Windows uninstaller; one
    // for Linux still serves the Linux uninstaller's users, who are told so.
    const char* bytes = static_cast<const char*>(buffer);
    if (done && host_wine_prefix() && !(length >= 2 && bytes[0] == 'M' && bytes[1] == 'Z'))
        setup_notice_key("WarnNoWineUninstaller", "");
    if (buffer) tracked_free(buffer, SOURCE, __LINE__);
    if (!done) setup_message_key("ErrUninstWrite", "");
    return done ? 1 : 0;
}

// Repairing an installation from the medium: the log tells which files the installation
// copied, the checksums beside it what they held; the install types' file lists tell where on
// the medium each one comes from, and the copy brings back those that are missing or changed.
#include "app/repair.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/activity_log.h"
#include "app/file_list.h"
#include "app/file_sums.h"
#include "app/install_log.h"
#include "app/install_ui.h"
#include "app/log_format.h"
#include "app/medium_sums.h"
#include "app/paths.h"
#include "app/roll_back.h"
#include "app/settings.h"
#include "app/transfer.h"
#include "db/debug.h"
#include "db/memory.h"
#include "platform/ascii.h"
#include "platform/host.h"

namespace {

// One file the log records as copied into the installation's folder.
struct repaired_file {
    char* name;        // below the folder
    char* source;      // its name on the medium, once a file list names it
    file_sum expected; // what it should hold; `known` tells whether that is known
    bool known;
    installed_state state;
};

struct repair_table {
    repaired_file* files;
    int count, capacity;
    char folder[SETUP_PATH_SIZE];
    bool sums_logged;  // the log records the installed files' checksums
    bool sums_changed; // the checksum file no longer says what the files hold
    bool out_of_memory;
};

repair_outcome g_outcome;

// A file is copied back under its name with this added, and takes its place once complete and
// checked: a repair that fails or is stopped leaves the damaged file as it was, and the next
// repair writes over what it left under this name.
constexpr char COPY_SUFFIX[] = ".~repair";

int compare_files(const void* a, const void* b) {
    return file_name_compare(static_cast<const repaired_file*>(a)->name,
                         static_cast<const repaired_file*>(b)->name);
}

repaired_file* find_file(repair_table* table, const char* name) {
    repaired_file key = {};
    key.name = const_cast<char*>(name);
    return static_cast<repaired_file*>(
        bsearch(&key, table->files, size_t(table->count), sizeof(repaired_file), compare_files));
}

// The name below the folder of a logged path, or null when it lies elsewhere.
const char* name_below(const repair_table* table, const char* path) {
    size_t length = strlen(table->folder);
    if (length > 0 && table->folder[length - 1] == '\\') length--;
    if (strlen(path) <= length + 1 || path[length] != '\\' ||
        !ascii_equal_nocase(path, length, table->folder, length))
        return nullptr;
    return path + length + 1;
}

void add_logged_file(const log_entry* entry, void* user) {
    auto* table = static_cast<repair_table*>(user);
    if (entry->kind != LOG_COPIED || table->out_of_memory) return;
    const char* name = name_below(table, entry->argument);
    // An edited log cannot lead the copy outside the folder.
    if (!name || !path_stays_below(name)) return;
    if (file_name_compare(name, INSTALLED_SUMS_NAME) == 0) {
        table->sums_logged = true;
        return;
    }
    if (table->count == table->capacity) {
        int capacity = table->capacity ? table->capacity * 2 : 64;
        auto* files = static_cast<repaired_file*>(
            heap_realloc(table->files, sizeof(repaired_file) * size_t(capacity)));
        if (!files) {
            table->out_of_memory = true;
            return;
        }
        table->files = files;
        table->capacity = capacity;
    }
    repaired_file* file = &table->files[table->count];
    *file = {};
    file->name = heap_strdup(name);
    if (!file->name)
        table->out_of_memory = true;
    else
        table->count++;
}

void add_recorded_sum(const file_sum* sum, void* user) {
    repaired_file* file = find_file(static_cast<repair_table*>(user), sum->name);
    if (!file) return;
    file->expected = *sum;
    file->expected.name = nullptr;
    file->known = true;
}

void free_table(repair_table* table) {
    for (int i = 0; i < table->count; i++) {
        heap_free(table->files[i].name);
        heap_free(table->files[i].source);
    }
    heap_free(table->files);
    *table = {};
}

bool full_path(const repair_table* table, const repaired_file* file, char* out) {
    return snprintf(out, SETUP_PATH_SIZE, "%s\\%s", table->folder, file->name) < SETUP_PATH_SIZE;
}

// Reads the log and the checksums beside it: which files the installation holds, and what
// each should hold. False after the message when the log cannot be read or memory ran out.
bool read_installation(const installed_product* installed, repair_table* table) {
    snprintf(table->folder, sizeof table->folder, "%s", installed->folder);
    // A log that could not be moved into its folder lies in a drive's root; its header names
    // the folder.
    log_header header;
    size_t length = strlen(table->folder);
    if (length <= 3 && log_read_header(installed->log_path, &header) && header.destination[0] &&
        strlen(header.destination) < sizeof table->folder)
        memcpy(table->folder, header.destination, strlen(header.destination) + 1);
    if (!log_for_each_entry(installed->log_path, add_logged_file, table)) {
        setup_message_key("ErrFindUninstLog", "s", installed->log_path);
        return false;
    }
    if (table->out_of_memory) {
        setup_message_key("ErrReadFile", "s", installed->log_path);
        return false;
    }
    qsort(table->files, size_t(table->count), sizeof(repaired_file), compare_files);
    // A file an earlier installation copied too is recorded twice: it is looked at once.
    int kept = 0;
    for (int i = 0; i < table->count; i++) {
        if (kept > 0 && file_name_compare(table->files[kept - 1].name, table->files[i].name) == 0) {
            heap_free(table->files[i].name);
            continue;
        }
        table->files[kept++] = table->files[i];
    }
    table->count = kept;
    char sums_path[SETUP_PATH_SIZE];
    snprintf(sums_path, sizeof sums_path, "%s\\%s", table->folder, INSTALLED_SUMS_NAME);
    if (!file_sums_read(sums_path, add_recorded_sum, table))
        table->sums_changed = table->sums_logged;
    return true;
}

// Looks at every file: missing, changed against its checksum, or (without one) present.
void check_files(repair_table* table) {
    for (int i = 0; i < table->count; i++) {
        repaired_file* file = &table->files[i];
        char path[SETUP_PATH_SIZE];
        file->state = full_path(table, file, path)
                          ? installed_file_state(path, file->known ? &file->expected : nullptr)
                          : INSTALLED_MISSING;
    }
}

// Finds each installed file's source in the install types' file lists. A file the checksums
// beside the log do not know is checked against the medium's record of its source instead.
bool find_sources(const install_session* session, repair_table* table, const medium_sums* sums) {
    for (int type = 0; type < session->type_count; type++) {
        fdb_stream* list = open_file_list(session->settings, session->types[type]);
        if (!list) continue;
        char line[FILE_LIST_LINE_SIZE];
        bool whole;
        while (file_list_next(list, line, &whole)) {
            if (!whole || line[0] != 'f' || line[1] != '=') continue;
            char source[FILE_LIST_LINE_SIZE] = "", destination[FILE_LIST_LINE_SIZE] = "";
            if (!split_file_names(line + 2, source, destination)) continue;
            repaired_file* file = find_file(table, destination);
            if (!file || file->source) continue;
            file->source = heap_strdup(source);
            if (!file->source) {
                fdb_fclose(list);
                return false;
            }
            const medium_sum* record = medium_sums_find(sums, source);
            if (file->known || !record) continue;
            file->expected = *record;
            file->expected.name = nullptr;
            file->known = true;
            table->sums_changed = true;
            char path[SETUP_PATH_SIZE];
            if (file->state == INSTALLED_INTACT && full_path(table, file, path))
                file->state = installed_file_state(path, &file->expected);
        }
        fdb_fclose(list);
    }
    return true;
}

// Makes the folders a file lies in when they are gone. They were logged when the installation
// made them; the log is not written again (`log` is a closed one).
void make_parents(install_log* log, const char* path) {
    char folder[SETUP_PATH_SIZE];
    snprintf(folder, sizeof folder, "%s", path);
    char* slash = strrchr(folder, '\\');
    if (!slash) return;
    *slash = 0;
    if (host_path_type(folder) == HOST_PATH_NONE && make_directory(log, folder))
        activity_log("MadeDir %s", folder);
}

// Copies one file back: under its name with COPY_SUFFIX first, then over the damaged one.
// Whether it was copied, or the user cancelled (told after the message when not).
copy_result copy_one(install_log* log, const char* medium, const repaired_file* file, const char* path,
                     const medium_sums* sums, file_sum* sum) {
    char copy[SETUP_PATH_SIZE], aside[SETUP_PATH_SIZE];
    // What a repair that was stopped left goes first; a file that cannot go would be set aside.
    if (snprintf(copy, sizeof copy, "%s%s", path, COPY_SUFFIX) >= int(sizeof copy) ||
        (host_delete_file(copy) != 0 && host_path_type(copy) != HOST_PATH_NONE)) {
        setup_message_key("ErrOpenWriteFile", "s", path);
        return copy_result::skipped;
    }
    copy_result copied = transfer_copy_file(log, file->source, medium, file->source, copy,
                                            medium_sums_find(sums, file->source), sum, aside);
    if (copied != copy_result::copied) return copied;
    if (host_move_file(copy, path) != 0) {
        setup_message_key("ErrWriteFile", "is", host_last_error(), path);
        host_delete_file(copy);
        return copy_result::skipped;
    }
    activity_log("Repaired %s", path);
    return copy_result::copied;
}

// Copies back every file that is missing or changed. False when the user cancelled.
bool copy_back(const install_session* session, repair_table* table, const medium_sums* sums) {
    // The files are in the installation's log already; whatever log the session holds open
    // gets no entries from a repair.
    install_log unlogged;
    install_log_init(&unlogged);
    uint64_t total = 0;
    int copies = 0;
    for (int i = 0; i < table->count; i++)
        if (table->files[i].state != INSTALLED_INTACT && table->files[i].source) {
            total += table->files[i].expected.size;
            copies++;
        }
    if (copies == 0) return true;
    transfer_start(total);
    progress_open(session->settings);
    for (int i = 0; i < table->count; i++) {
        repaired_file* file = &table->files[i];
        if (file->state == INSTALLED_INTACT || !file->source) continue;
        char path[SETUP_PATH_SIZE];
        if (!full_path(table, file, path)) continue;
        make_parents(&unlogged, path);
        file_sum sum = {};
        copy_result copied = copy_one(&unlogged, session->source, file, path, sums, &sum);
        if (copied == copy_result::cancelled) {
            progress_end();
            return false;
        }
        if (copied != copy_result::copied) continue;
        if (!file->known || sum.size != file->expected.size ||
            strcmp(sum.hex, file->expected.hex) != 0)
            table->sums_changed = true;
        file->expected = sum;
        file->known = true;
        file->state = INSTALLED_INTACT;
        g_outcome.repaired++;
    }
    progress_fill();
    progress_end();
    return true;
}

// Writes the checksum file again when the copy changed what it should say: under a name of its
// own first, then moved over the old one, so that it is never half written.
void write_sums(const repair_table* table) {
    if (!table->sums_logged || !table->sums_changed || !sha256_available()) return;
    char path[SETUP_PATH_SIZE], fresh[SETUP_PATH_SIZE];
    if (snprintf(path, sizeof path, "%s\\%s", table->folder, INSTALLED_SUMS_NAME) >=
            int(sizeof path) ||
        snprintf(fresh, sizeof fresh, "%s.new", path) >= int(sizeof fresh))
        return;
    FILE* out = host_fopen(fresh, "wb");
    bool whole = out != nullptr;
    for (int i = 0; whole && i < table->count; i++) {
        const repaired_file* file = &table->files[i];
        if (file->known &&
            fprintf(out, "%s  %llu  %s\n", file->expected.hex,
                    static_cast<unsigned long long>(file->expected.size), file->name) < 0)
            whole = false;
    }
    if (out && fclose(out) != 0) whole = false;
    if (whole && host_move_file(fresh, path) == 0) return;
    host_delete_file(fresh);
    setup_message_key("ErrWriteFile", "is", errno, path);
}

} // namespace

const repair_outcome* last_repair() {
    return &g_outcome;
}

int repair_installation(install_session* session, const installed_product* installed) {
    g_outcome = {};
    session->status = SCREEN_QUIT;
    repair_table table = {};
    medium_sums sums = {};
    if (!read_installation(installed, &table)) {
        free_table(&table);
        return SCREEN_QUIT;
    }
    if (medium_sums_load(&sums) != 0) {
        setup_message_key("ErrReadFile", "s", MEDIUM_SUMS_MEMBER);
        free_table(&table);
        return SCREEN_QUIT;
    }
    check_files(&table);
    bool cancelled = !find_sources(session, &table, &sums);
    for (int i = 0; i < table.count; i++)
        if (table.files[i].state != INSTALLED_INTACT) g_outcome.damaged++;
    install_ui_current()->pointer_hide();
    if (!cancelled) cancelled = !copy_back(session, &table, &sums);
    install_ui_current()->pointer_show();
    write_sums(&table);
    for (int i = 0; i < table.count; i++) {
        const repaired_file* file = &table.files[i];
        if (file->state == INSTALLED_INTACT) continue;
        g_outcome.left++;
        if (!file->source && !cancelled) setup_message_key("ErrNotOnMedium", "s", file->name);
    }
    medium_sums_free(&sums);
    free_table(&table);
    session->status = cancelled || g_outcome.left ? SCREEN_QUIT : SCREEN_ADVANCE;
    return session->status;
}

int repair_command(install_session* session) {
    installed_product installed;
    if (!find_installed_product(session->settings, &installed)) {
        setup_message_key("ErrNotInstalled", "");
        return 1;
    }
    // Another version's files are not this medium's to put back: that is an upgrade (or a
    // downgrade), which installs over it and records what it changes.
    const char* version = "";
    settings_get_string(session->settings, "Registry Settings", "Version", &version);
    if (version && *version && installed.version[0] &&
        compare_versions(installed.version, version) != 0) {
        setup_message_key("ErrRepairVersion", "ss", installed.version, version);
        return 1;
    }
    // An installation running meanwhile could be writing the same files.
    if (!claim_install_log(&session->log)) {
        setup_message_key("ErrInitTwice", "");
        return 1;
    }
    snprintf(session->destination, sizeof session->destination, "%s", installed.folder);
    int status = repair_installation(session, &installed);
    close_install_log(&session->log);
    if (status == SCREEN_ADVANCE && g_outcome.repaired)
        setup_message_key("RepairDone", "i", g_outcome.repaired);
    else if (status == SCREEN_ADVANCE)
        setup_message_key("RepairIntact", "");
    else if (g_outcome.left)
        setup_message_key("ErrRepairLeft", "i", g_outcome.left);
    return status == SCREEN_ADVANCE ? 0 : 1;
}

// Undoing an installation log: the roll-back after a cancel or a failure, the recovery of a
// killed run's log, and the clean-up of files kept aside once an installation has completed.
#include "app/roll_back.h"

#include <cstdio>
#include <cstring>

#include "app/install_ui.h"
#include "app/paths.h"
#include "app/tracked_alloc.h"
#include "db/debug.h"
#include "platform/host.h"

namespace {

const char SOURCE[] = "instutil";

// One line of the log being undone; the lines are kept newest first while they are undone.
struct line_node {
    line_node* next;
    log_entry_kind kind;
    bool left;  // an entry whose item is still there: it stays in the log
    char text[1];
};

// Reads one line; false at the end. A line longer than a log line is skipped whole: it is no
// line the installer wrote.
bool read_line(FILE* log, char* line, bool* fits) {
    if (!fgets(line, LOG_LINE_SIZE, log)) return false;
    size_t length = strlen(line);
    *fits = true;
    if (length == LOG_LINE_SIZE - 1 && line[length - 1] != '\n') {
        *fits = false;
        int c;
        while ((c = fgetc(log)) != EOF && c != '\n') {
        }
    }
    line[strcspn(line, "\r\n")] = 0;
    return true;
}

void free_lines(line_node* lines) {
    while (lines) {
        line_node* next = lines->next;
        tracked_free(lines, SOURCE, __LINE__);
        lines = next;
    }
}

line_node* reverse(line_node* lines) {
    line_node* reversed = nullptr;
    while (lines) {
        line_node* next = lines->next;
        lines->next = reversed;
        reversed = lines;
        lines = next;
    }
    return reversed;
}

bool delete_file(const char* path) {
    int type = host_path_type(path);
    if (type == HOST_PATH_NONE) return true;  // gone already
    return type != HOST_PATH_FOLDER && host_delete_file(path) == 0;
}

// The path of the file kept aside for `file`: its folder and the kept name.
bool aside_path(const char* file, const char* name, char* out) {
    const char* slash = strrchr(file, '\\');
    if (!slash || strchr(name, '\\') || strchr(name, '/')) return false;
    return snprintf(out, SETUP_PATH_SIZE, "%.*s\\%s", int(slash - file), file, name) < SETUP_PATH_SIZE;
}

bool put_back(char* argument, const install_scope* scope) {
    char* name = log_replaced_name(argument);
    char file[SETUP_PATH_SIZE], aside[SETUP_PATH_SIZE], full_aside[SETUP_PATH_SIZE];
    if (!name || scope_of_file(scope, argument, file) != SCOPE_OURS ||
        !aside_path(file, name, aside) || scope_of_file(scope, aside, full_aside) != SCOPE_OURS)
        return false;
    if (host_path_type(full_aside) == HOST_PATH_NONE) return true;  // put back already
    return host_move_file(full_aside, file) == 0;
}

bool remove_key(const char* argument, const install_scope* scope) {
    size_t prefix = strlen(LOG_MACHINE_KEY);
    if (strncmp(argument, LOG_MACHINE_KEY, prefix) != 0) return false;
    const char* key = argument + prefix;
    if (scope_of_key(scope, key) != SCOPE_OURS) return false;
    if (host_reg_delete_key(HOST_REG_LOCAL_MACHINE, key) == 0) return true;
    return host_last_error() == HOST_ERROR_NOT_FOUND;
}

// Undoes one entry; true when its item is gone.
bool undo(const line_node* node, const install_scope* scope) {
    char line[LOG_LINE_SIZE], full[SETUP_PATH_SIZE];
    snprintf(line, sizeof line, "%s", node->text);
    log_entry entry = log_parse_line(line);
    switch (entry.kind) {
    case LOG_COPIED:
        return scope_of_file(scope, entry.argument, full) == SCOPE_OURS && delete_file(full);
    case LOG_MADE_SHORTCUT:
        return scope_of_shortcut(scope, entry.argument, full) == SCOPE_OURS && delete_file(full);
    case LOG_REPLACED:
        return put_back(entry.argument, scope);
    case LOG_ADDED_REG_KEY:
        return remove_key(entry.argument, scope);
    case LOG_MADE_DIR:
        if (scope_of_folder(scope, entry.argument, full) != SCOPE_OURS) return false;
        return host_path_type(full) == HOST_PATH_NONE || host_remove_directory(full) == 0;
    case LOG_OTHER:
        break;
    }
    return true;
}

// Writes the log again with its header and the entries whose items are left, oldest first.
void rewrite(const char* log_path, const line_node* oldest_first) {
    FILE* log = host_fopen(log_path, "wt");
    if (!log) return;
    for (const line_node* node = oldest_first; node; node = node->next)
        if ((node->kind == LOG_OTHER && strcmp(node->text, LOG_END) != 0) || node->left)
            fprintf(log, "%s\n", node->text);
    fprintf(log, "%s\n", LOG_END);
    fclose(log);
}

struct replaced_visit {
    const install_scope* scope;
};

void delete_kept_file(const log_entry* entry, void* user) {
    if (entry->kind != LOG_REPLACED) return;
    const install_scope* scope = static_cast<replaced_visit*>(user)->scope;
    char* name = log_replaced_name(entry->argument);
    char file[SETUP_PATH_SIZE], aside[SETUP_PATH_SIZE], full_aside[SETUP_PATH_SIZE];
    if (name && scope_of_file(scope, entry->argument, file) == SCOPE_OURS &&
        aside_path(file, name, aside) && scope_of_file(scope, aside, full_aside) == SCOPE_OURS)
        delete_file(full_aside);
}

// Undoes the entries of the folder pass or of the other pass; returns how many are left.
int undo_all(line_node* newest_first, const install_scope* scope, bool folders) {
    int left = 0;
    for (line_node* node = newest_first; node; node = node->next) {
        if (node->kind == LOG_OTHER || (node->kind == LOG_MADE_DIR) != folders) continue;
        if (undo(node, scope)) continue;
        node->left = true;
        left++;
        debug_printf("Roll-back: left %s\n", node->text);
    }
    return left;
}

} // namespace

int log_for_each_entry(const char* path, log_visit_fn visit, void* user) {
    FILE* log = host_fopen(path, "rt");
    if (!log) return 0;
    char line[LOG_LINE_SIZE];
    bool fits;
    while (read_line(log, line, &fits)) {
        if (!fits) continue;
        log_entry entry = log_parse_line(line);
        if (entry.kind != LOG_OTHER) visit(&entry, user);
    }
    fclose(log);
    return 1;
}

int roll_back_log(const char* log_path, const install_scope* scope) {
    FILE* log = host_fopen(log_path, "rt");
    if (!log) return -1;
    line_node* lines = nullptr;  // newest first
    char line[LOG_LINE_SIZE];
    bool fits;
    while (read_line(log, line, &fits)) {
        if (!fits) continue;
        size_t length = strlen(line);
        line_node* node = static_cast<line_node*>(tracked_malloc(sizeof(line_node) + length, SOURCE, __LINE__));
        memcpy(node->text, line, length + 1);
        char parsed[LOG_LINE_SIZE];
        memcpy(parsed, line, length + 1);
        node->kind = log_parse_line(parsed).kind;
        node->left = false;
        node->next = lines;
        lines = node;
    }
    bool read_failed = ferror(log) != 0;
    fclose(log);
    if (read_failed) {
        free_lines(lines);
        return -1;
    }
    // Files, shortcuts and keys first, then the folders, each pass newest first, and the log
    // (the temporary one, outside them) last, so that a run killed meanwhile leaves it naming
    // all that may be left. A log that cannot be deleted counts as left: it is written again.
    int left = undo_all(lines, scope, false);
    left += undo_all(lines, scope, true);
    if (left == 0 && host_delete_file(log_path) != 0) left = 1;
    lines = reverse(lines);
    if (left > 0) rewrite(log_path, lines);
    free_lines(lines);
    return left;
}

int roll_back_installation(const char* log_path, const install_scope* scope) {
    int left = roll_back_log(log_path, scope);
    if (left < 0)
        setup_message_key("ErrFindUninstLog", "s", log_path);
    else if (left > 0)
        setup_message_key("ErrDeinstall", "");
    return left;
}

void finish_installation(const char* log_path, const install_scope* scope) {
    replaced_visit visit = {scope};
    log_for_each_entry(log_path, delete_kept_file, &visit);
}

// Reading the installation log and undoing it through the host layer, within the scope of the
// installation that wrote it.
#include "tools/qvuninst/uninstall.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "app/file_sums.h"
#include "app/install_scope.h"
#include "app/log_format.h"
#include "platform/ascii.h"
#include "platform/host.h"

namespace {

constexpr size_t LINE_SIZE = 1024;

std::string last_error() {
    const char* text = host_last_error_text();
    return text && *text ? text : "error " + std::to_string(host_last_error());
}

// The names inside a folder, for telling the user what kept it.
std::string folder_contents(const std::string& path) {
    std::string names;
    host_list_directory(
        path.c_str(),
        [](const char* name, bool, void* user) {
            std::string& out = *static_cast<std::string*>(user);
            out += out.empty() ? "" : ", ";
            out += name;
        },
        &names);
    return names;
}

// The folder that holds a file, in full form ("" for none).
std::string folder_of(const std::string& path) {
    char full[HOST_PATH_MAX];
    if (host_full_path(path.c_str(), full, sizeof full) != 0) return "";
    char* slash = strrchr(full, '\\');
    if (!slash) return "";
    *(slash == full + 2 ? slash + 1 : slash) = 0;  // "C:\" keeps its backslash
    return full;
}

// The scope of the installation that wrote a log read with read_install_log.
struct scope_holder {
    install_scope scope;
};

scope_holder scope_of(const install_log& log, const std::string& log_path) {
    scope_holder holder;
    install_scope_init(&holder.scope, log.destination.c_str(), log_path.c_str());
    return holder;
}

// The verdict on one item and the path to act on.
scope_verdict judge(const scope_holder& holder, const log_item& item, std::string* target) {
    char full[HOST_PATH_MAX] = "";
    scope_verdict verdict = SCOPE_OUTSIDE;
    switch (item.kind) {
    case log_item_kind::copied: verdict = scope_of_file(&holder.scope, item.path.c_str(), full); break;
    case log_item_kind::made_dir: verdict = scope_of_folder(&holder.scope, item.path.c_str(), full); break;
    case log_item_kind::made_shortcut:
        verdict = scope_of_shortcut(&holder.scope, item.path.c_str(), full);
        break;
    case log_item_kind::added_reg_key:
        verdict = scope_of_key(&holder.scope, item.path.c_str());
        snprintf(full, sizeof full, "%s", item.path.c_str());
        break;
    case log_item_kind::replaced: verdict = SCOPE_OURS; break;
    }
    *target = full;
    return verdict;
}

bool same_text(const char* a, const char* b) { return ascii_equal_nocase(a, strlen(a), b, strlen(b)); }

bool is_uninstall_entry(const std::string& key) {
    size_t length = strlen(SCOPE_UNINSTALL_KEY);
    return key.size() > length + 1 && key[length] == '\\' &&
           ascii_equal_nocase(key.c_str(), length, SCOPE_UNINSTALL_KEY, length);
}

struct undo_state {
    uninstall_report report;
    std::vector<bool> remains;  // per log item: still to be done
};

void fail(undo_state* state, size_t index, const std::string& what) {
    state->report.failed.push_back(what + " (" + last_error() + ")");
    state->remains[index] = true;
}

void remove_file(undo_state* state, size_t index, const std::string& path) {
    int type = host_path_type(path.c_str());
    if (type == HOST_PATH_NONE) return; // gone already
    if (type != HOST_PATH_FOLDER && host_delete_file(path.c_str()) == 0)
        state->report.removed.push_back(path);
    else
        fail(state, index, path);
}

// The desktop's menu entry of a shortcut of this installation, while it starts a file of it.
void remove_desktop_entry(undo_state* state, size_t index, const install_scope& scope,
                          const std::string& link) {
    bool kept = false;
    if (host_desktop_entry_remove(scope.programs, link.c_str(), scope.destination, &kept) != 0)
        fail(state, index, link + " (its desktop entry)");
    else if (kept)
        state->report.left.push_back(link + " (its desktop entry starts another program)");
}

void remove_key(undo_state* state, size_t index, const std::string& path) {
    std::string shown = "HKEY_LOCAL_MACHINE\\" + path;
    if (host_reg_delete_key(HOST_REG_LOCAL_MACHINE, path.c_str()) == 0)
        state->report.removed.push_back(shown);
    else if (host_last_error() == HOST_ERROR_NOT_EMPTY) {
        state->report.left.push_back(shown + " (holds keys of other programs)");
        state->remains[index] = true;
    }
    else if (host_last_error() != HOST_ERROR_NOT_FOUND)
        fail(state, index, shown);
}

void remove_folder(undo_state* state, size_t index, const std::string& path) {
    if (host_path_type(path.c_str()) != HOST_PATH_FOLDER) return;
    if (host_remove_directory(path.c_str()) == 0) {
        state->report.removed.push_back(path);
        return;
    }
    std::string contents = folder_contents(path);
    if (contents.empty()) {
        fail(state, index, path);
        return;
    }
    state->report.left.push_back(path + " (still holds: " + contents + ")");
    state->remains[index] = true;
}

// Whether `folder` is the folder `log_folder` (in full form) or one above it.
bool holds(const std::string& folder, const std::string& log_folder) {
    char full[HOST_PATH_MAX];
    if (host_full_path(folder.c_str(), full, sizeof full) != 0) return true;
    size_t length = strlen(full);
    return length <= log_folder.size() &&
           ascii_equal_nocase(full, length, log_folder.c_str(), length) &&
           (length == log_folder.size() || log_folder[length] == '\\');
}

bool logged(const install_log& log, const std::string& key) {
    for (const log_item& item : log.items)
        if (item.kind == log_item_kind::added_reg_key && same_text(item.path.c_str(), key.c_str()))
            return true;
    return false;
}

bool logged_key(const install_log& log, const std::string& key) {
    return !is_uninstall_entry(key) && logged(log, key);
}

// The App Paths entries or the uninstall entries below `parent` whose `value_name` names one of
// `expected` (a folder, or with `command` the log a command starts the uninstaller with),
// whether the log records them or not: a second installation of the product may have taken
// them over, and then they are left to it. An entry this log made whose values were never
// written names nobody else and is among them. False (with the failure reported) when the
// registry cannot be read.
bool find_entries(undo_state* state, const install_log& log, const char* parent,
                  const char* value_name, const std::vector<std::string>& expected, bool command,
                  std::vector<std::string>* ours) {
    host_reg_key key;
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, parent, &key) != 0) {
        if (host_last_error() == HOST_ERROR_NOT_FOUND) return true;
        state->report.failed.push_back(std::string(parent) + " (" + last_error() + ")");
        return false;
    }
    char name[HOST_PATH_MAX];
    for (int index = 0; host_reg_enum_key(&key, index, name, sizeof name) == 0; index++) {
        std::string path = std::string(parent) + "\\" + name;
        if (logged_key(log, path)) continue; // handled with the log's own entries
        host_reg_key entry;
        char value[1024], named[HOST_PATH_MAX];
        if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path.c_str(), &entry) != 0) continue;
        if (host_reg_get_string(&entry, value_name, value, sizeof value) != 0) {
            int values = 1;
            if (logged(log, path) && host_reg_query_info(&entry, nullptr, &values) == 0 &&
                values == 0)
                ours->push_back(path);
            continue;
        }
        bool names = command ? scope_command_log(value, named, sizeof named) == 1
                             : host_full_path(value, named, sizeof named) == 0;
        for (const std::string& wanted : expected)
            if (names && same_text(named, wanted.c_str())) {
                ours->push_back(path);
                break;
            }
    }
    if (host_last_error() == HOST_ERROR_NOT_FOUND) return true;
    state->report.failed.push_back(std::string(parent) + " (" + last_error() + ")");
    return false;
}

void remove_entries(undo_state* state, const install_log& log, const char* parent,
                    const char* value_name, const std::vector<std::string>& expected,
                    bool command) {
    std::vector<std::string> ours;
    if (!find_entries(state, log, parent, value_name, expected, command, &ours)) return;
    for (const std::string& path : ours) {
        std::string shown = "HKEY_LOCAL_MACHINE\\" + path;
        if (host_reg_delete_key(HOST_REG_LOCAL_MACHINE, path.c_str()) == 0)
            state->report.removed.push_back(shown);
        else
            state->report.failed.push_back(shown + " (" + last_error() + ")");
    }
}

// The logs an uninstall entry of this installation may name: the log itself and, for a log in
// a drive's root (one that could not stay in the destination, or that an earlier run moved out
// of it), the log's place in the destination while no other log lies there.
std::vector<std::string> entry_logs(const install_log& log, const std::string& log_path) {
    std::vector<std::string> logs = {log_path};
    char full[HOST_PATH_MAX];
    std::string in_place = log.destination + "\\" + INSTALL_LOG_NAME;
    if (host_full_path(log_path.c_str(), full, sizeof full) == 0 && strlen(full) > 3 &&
        !strchr(full + 3, '\\') && host_path_type(in_place.c_str()) == HOST_PATH_NONE)
        logs.push_back(in_place);
    return logs;
}

// Moves the log out of the folders that are about to go, to a free name in the root of its
// drive, and points the uninstall entry at it there, so that a run that stops before the end
// leaves a log (and an entry) that finishes the work. Returns where the log lies now.
std::string move_log_out(undo_state* state, const install_log& log, const std::string& log_path) {
    std::string folder = folder_of(log_path);
    if (folder.size() < 3) return log_path;
    std::string spare;
    for (int n = 1; n <= 999 && spare.empty(); n++) {
        std::string name = folder.substr(0, 3) + "uninst" + std::to_string(n) + ".log";
        if (host_path_type(name.c_str()) != HOST_PATH_NONE) continue;
        if (host_move_file(log_path.c_str(), name.c_str()) != 0) {
            state->report.failed.push_back(log_path + " (" + last_error() + ")");
            return log_path;
        }
        spare = name;
    }
    if (spare.empty()) return log_path;
    std::vector<std::string> entries;
    if (!find_entries(state, log, SCOPE_UNINSTALL_KEY, "UninstallString", {log_path}, true,
                      &entries))
        return spare;
    for (const std::string& path : entries) {
        host_reg_key key;
        char command[1024];
        if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path.c_str(), &key) != 0 ||
            host_reg_get_string(&key, "UninstallString", command, sizeof command) != 0)
            continue;
        std::string moved = command;
        moved = moved.substr(0, moved.find(" -f") + 3) + spare;
        if (host_reg_set_string(&key, "UninstallString", moved.c_str()) != 0)
            state->report.failed.push_back("HKEY_LOCAL_MACHINE\\" + path + " (" + last_error() +
                                           ")");
    }
    return spare;
}

// Writes the log again with its header and the entries that remain.
bool rewrite_log(const install_log& log, const std::vector<bool>& remains, const std::string& path) {
    FILE* file = host_fopen(path.c_str(), "wt");
    if (!file) return false;
    for (const std::string& line : log.header) fprintf(file, "%s\n", line.c_str());
    for (size_t i = 0; i < log.items.size(); i++)
        if (remains[i]) fprintf(file, "%s\n", log.items[i].line.c_str());
    fprintf(file, "%s\n", LOG_END);
    return fclose(file) == 0;
}

const char* kind_name(log_item_kind kind) {
    switch (kind) {
    case log_item_kind::made_dir: return "folder";
    case log_item_kind::copied: return "file";
    case log_item_kind::made_shortcut: return "shortcut";
    case log_item_kind::added_reg_key: return "registry key";
    case log_item_kind::replaced: return "replaced";
    }
    return "";
}

std::string shown_path(const log_item& item) {
    return (item.kind == log_item_kind::added_reg_key ? "HKEY_LOCAL_MACHINE\\" : "") + item.path;
}

} // namespace

bool read_install_log(const std::string& path, install_log* log, std::string* error) {
    *log = install_log();
    if (host_path_type(path.c_str()) != HOST_PATH_FILE) {
        *error = path + (host_path_type(path.c_str()) == HOST_PATH_NONE
                             ? ": no such installation log"
                             : " is not a regular file, so it is no installation log");
        return false;
    }
    FILE* file = host_fopen(path.c_str(), "rt");
    if (!file) {
        *error = "cannot open the installation log " + path + ": " + last_error();
        return false;
    }
    char buffer[LINE_SIZE];
    bool first = true, banner = false, entries = false;
    int number = 0;
    std::string header_destination;
    while (fgets(buffer, sizeof buffer, file)) {
        number++;
        size_t length = strlen(buffer);
        if (length == sizeof buffer - 1 && buffer[length - 1] != '\n' && !feof(file)) {
            fclose(file);
            *error = path + ": line " + std::to_string(number) + " is longer than " +
                     std::to_string(LINE_SIZE - 1) + " bytes, so it is no installation log";
            return false;
        }
        buffer[strcspn(buffer, "\r\n")] = 0;
        std::string line = buffer;
        if (first) banner = line == LOG_BANNER;
        first = false;
        if (!entries) {
            if (line == LOG_BEGIN) entries = true;
            if (line.rfind(LOG_PROGRAM, 0) == 0) log->program = line.substr(strlen(LOG_PROGRAM));
            if (line.rfind(LOG_DESTINATION, 0) == 0) header_destination = line.substr(strlen(LOG_DESTINATION));
            log->header.push_back(line);
            continue;
        }
        log_entry entry = log_parse_line(buffer);
        log_item item = {log_item_kind::copied, entry.argument, line};
        switch (entry.kind) {
        case LOG_MADE_DIR: item.kind = log_item_kind::made_dir; break;
        case LOG_COPIED: item.kind = log_item_kind::copied; break;
        case LOG_MADE_SHORTCUT: item.kind = log_item_kind::made_shortcut; break;
        case LOG_REPLACED: item.kind = log_item_kind::replaced; break;
        case LOG_ADDED_REG_KEY:
            item.kind = log_item_kind::added_reg_key;
            if (item.path.size() <= strlen(LOG_MACHINE_KEY) ||
                strncasecmp(item.path.c_str(), LOG_MACHINE_KEY, strlen(LOG_MACHINE_KEY)) != 0)
                continue;
            item.path = item.path.substr(strlen(LOG_MACHINE_KEY));
            break;
        case LOG_OTHER: continue;
        }
        log->items.push_back(item);
    }
    bool read_error = ferror(file) != 0;
    fclose(file);
    if (read_error || !banner) {
        *error = path + (read_error ? ": read error" : " is not an installation log");
        return false;
    }
    // The log lies in its destination folder; only a log that could not be moved lies in a
    // drive's root, and then its header names the folder.
    // The installer writes that folder in its full form, a drive, a backslash and a folder: a
    // drive-relative "C:GAMES" (or a name cut short by a NUL byte) would be taken from whatever
    // folder is current on that drive.
    std::string folder = folder_of(path);
    bool header_full = header_destination.size() > 3 && isalpha(static_cast<unsigned char>(header_destination[0])) &&
                       header_destination[1] == ':' && header_destination[2] == '\\';
    log->destination = folder.size() > 3 ? folder : header_full ? header_destination : "";
    install_scope scope;
    if (log->destination.empty() ||
        !install_scope_init(&scope, log->destination.c_str(), path.c_str())) {
        *error = path + " does not say which folder its installation went to";
        return false;
    }
    return true;
}

std::vector<std::string> describe_plan(const install_log& log, const std::string& log_path) {
    scope_holder holder = scope_of(log, log_path);
    std::vector<std::string> plan;
    for (auto item = log.items.rbegin(); item != log.items.rend(); ++item) {
        if (item->kind == log_item_kind::replaced) continue;
        std::string target;
        scope_verdict verdict = judge(holder, *item, &target);
        plan.push_back(std::string(kind_name(item->kind)) + "  " + shown_path(*item) +
                       (verdict == SCOPE_OURS ? "" : std::string("  (") + scope_reason(verdict) + ")"));
    }
    return plan;
}

uninstall_report uninstall(const install_log& log, const std::string& log_path) {
    undo_state state;
    state.remains.assign(log.items.size(), false);
    scope_holder holder = scope_of(log, log_path);
    std::vector<size_t> folders;
    for (size_t i = log.items.size(); i-- > 0;) {
        const log_item& item = log.items[i];
        if (item.kind == log_item_kind::replaced) continue;
        // The uninstall entry goes last, and only when everything else has gone: the entries
        // that name this installation's log then go, wherever an earlier run left the log.
        if (item.kind == log_item_kind::added_reg_key && is_uninstall_entry(item.path)) {
            state.remains[i] = true;
            continue;
        }
        std::string target;
        scope_verdict verdict = judge(holder, item, &target);
        // Not this installation's (any more): listed and left alone, and dropped from the log.
        if (verdict == SCOPE_OUTSIDE || verdict == SCOPE_TAKEN) {
            state.report.left.push_back(shown_path(item) + " (" + scope_reason(verdict) + ")");
            continue;
        }
        if (verdict == SCOPE_UNKNOWN) {
            fail(&state, i, shown_path(item));
            continue;
        }
        switch (item.kind) {
        case log_item_kind::made_shortcut:
            remove_desktop_entry(&state, i, holder.scope, target);
            remove_file(&state, i, target);
            break;
        case log_item_kind::copied: remove_file(&state, i, target); break;
        case log_item_kind::added_reg_key:
            remove_key(&state, i, target);
            break;
        case log_item_kind::made_dir: folders.push_back(i); break;
        case log_item_kind::replaced: break;
        }
    }
    remove_entries(&state, log, SCOPE_APP_PATHS_KEY, "Path", {holder.scope.destination}, false);
    // The folders that do not hold the log go while the log still names them, newest first;
    // the log then leaves the others, which go after it.
    std::string log_folder = folder_of(log_path);
    std::vector<size_t> holding;
    for (size_t i : folders) {
        if (holds(log.items[i].path, log_folder))
            holding.push_back(i);
        else
            remove_folder(&state, i, log.items[i].path);
    }
    std::string kept = log_path;
    if (state.report.failed.empty() && !holding.empty()) kept = move_log_out(&state, log, log_path);
    bool go_on = state.report.failed.empty();
    for (size_t i : holding) {
        if (go_on)
            remove_folder(&state, i, log.items[i].path);
        else
            state.remains[i] = true; // not tried: still the log's to remove
    }
    // The uninstall entry and the log go last, and only when everything else has gone; a log
    // with failures stays to be tried again.
    if (state.report.failed.empty())
        remove_entries(&state, log, SCOPE_UNINSTALL_KEY, "UninstallString", entry_logs(log, kept),
                       true);
    if (state.report.failed.empty()) {
        if (host_delete_file(kept.c_str()) == 0)
            state.report.removed.push_back(log_path);
        else
            state.report.failed.push_back(kept + " (" + last_error() + ")");
    }
    state.report.log_path = kept;
    if (!state.report.failed.empty() && !rewrite_log(log, state.remains, kept))
        state.report.failed.push_back(kept + " (cannot be written again: " + last_error() + ")");
    return state.report;
}

namespace {

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = ascii_lower(c);
    return out;
}

struct named_sums {
    std::map<std::string, file_sum> by_name; // keyed by the name in lower case
};

void keep_sum(const file_sum* sum, void* user) {
    auto* sums = static_cast<named_sums*>(user);
    file_sum kept = *sum;
    kept.name = "";
    sums->by_name[lower(sum->name)] = kept;
}

// Every file below `folder` (Windows form) whose full path in lower case is not in `known`.
void find_added(const std::string& folder, const std::set<std::string>& known,
                std::vector<std::string>* added) {
    struct visit {
        std::vector<std::pair<std::string, bool>> entries;
    } seen;
    host_list_directory(
        folder.c_str(),
        [](const char* name, bool is_folder, void* user) {
            static_cast<visit*>(user)->entries.push_back({name, is_folder});
        },
        &seen);
    for (const auto& [name, is_folder] : seen.entries) {
        std::string path = folder + "\\" + name;
        if (is_folder)
            find_added(path, known, added);
        else if (!known.count(lower(path)))
            added->push_back(path);
    }
}

} // namespace

verify_report verify_installation(const install_log& log, const std::string& log_path) {
    verify_report report;
    named_sums sums;
    std::string sums_path = log.destination + "\\" + INSTALLED_SUMS_NAME;
    report.hashes = file_sums_read(sums_path.c_str(), keep_sum, &sums) == 1;
    scope_holder holder = scope_of(log, log_path);
    std::string below = lower(log.destination) + "\\";
    char full[HOST_PATH_MAX];
    std::set<std::string> known;
    if (host_full_path(log_path.c_str(), full, sizeof full) == 0) known.insert(lower(full));
    for (const log_item& item : log.items) {
        std::string target;
        if (item.kind != log_item_kind::copied || judge(holder, item, &target) != SCOPE_OURS) continue;
        std::string key = lower(target);
        // A file an upgrade copied again is recorded twice and looked at once.
        if (!known.insert(key).second || key.compare(0, below.size(), below) != 0) continue;
        report.checked++;
        auto record = sums.by_name.find(key.substr(below.size()));
        installed_state state =
            installed_file_state(target.c_str(), record == sums.by_name.end() ? nullptr : &record->second);
        if (state == INSTALLED_MISSING) report.missing.push_back(target);
        if (state == INSTALLED_CHANGED) report.changed.push_back(target);
    }
    find_added(log.destination, known, &report.added);
    return report;
}

bool installed_products(std::vector<installed_product>* products, std::string* error) {
    products->clear();
    host_reg_key uninstall_key;
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, SCOPE_UNINSTALL_KEY, &uninstall_key) != 0) {
        if (host_last_error() == HOST_ERROR_NOT_FOUND) return true;
        *error = last_error();
        return false;
    }
    char name[HOST_PATH_MAX];
    for (int i = 0; host_reg_enum_key(&uninstall_key, i, name, sizeof name) == 0; i++) {
        installed_product product;
        product.key = name;
        host_reg_key key;
        char value[1024];
        std::string path = std::string(SCOPE_UNINSTALL_KEY) + "\\" + name;
        if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path.c_str(), &key) == 0) {
            if (host_reg_get_string(&key, "DisplayName", value, sizeof value) == 0)
                product.display_name = value;
            if (host_reg_get_string(&key, "UninstallString", value, sizeof value) == 0)
                product.command = value;
        }
        products->push_back(product);
    }
    if (host_last_error() != HOST_ERROR_NOT_FOUND) {
        *error = last_error();
        return false;
    }
    return true;
}

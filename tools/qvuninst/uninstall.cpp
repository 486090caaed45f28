// Reading the installation log and undoing it through the host layer.
#include "tools/qvuninst/uninstall.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/host.h"

namespace {

const char BANNER[] = "Morvantek Uninstaller Version 1.0 (Aug 20 1997)";
const char REG_PREFIX[] = "\\\\HKEY_LOCAL_MACHINE\\";
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool same_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
           });
}

std::string trim_line_end(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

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

void remove_file(const std::string& path, uninstall_report* report) {
    if (host_path_type(path.c_str()) == HOST_PATH_NONE) return; // gone already
    if (host_delete_file(path.c_str()) == 0)
        report->removed.push_back(path);
    else
        report->left.push_back(path + " (" + last_error() + ")");
}

void remove_key(const std::string& path, uninstall_report* report) {
    host_reg_key key;
    std::string shown = "HKEY_LOCAL_MACHINE\\" + path;
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path.c_str(), &key) != 0) return; // gone
    if (host_reg_delete_key(HOST_REG_LOCAL_MACHINE, path.c_str()) == 0)
        report->removed.push_back(shown);
    else if (host_last_error() == HOST_ERROR_NOT_EMPTY)
        report->left.push_back(shown + " (holds keys of other programs)");
    else
        report->left.push_back(shown + " (" + last_error() + ")");
}

void remove_folder(const std::string& path, uninstall_report* report) {
    if (host_path_type(path.c_str()) != HOST_PATH_FOLDER) return;
    if (host_remove_directory(path.c_str()) == 0) {
        report->removed.push_back(path);
        return;
    }
    std::string contents = folder_contents(path);
    report->left.push_back(path + (contents.empty() ? " (" + last_error() + ")"
                                                    : " (still holds: " + contents + ")"));
}

// The file named after "-f" in an uninstall command.
std::string log_of_command(const std::string& command) {
    size_t at = command.find(" -f");
    return at == std::string::npos ? "" : command.substr(at + 3);
}

void remove_uninstall_entry(const std::string& log_path, uninstall_report* report) {
    char full_log[HOST_PATH_MAX];
    if (host_full_path(log_path.c_str(), full_log, sizeof full_log) != 0) return;
    for (const installed_product& product : installed_products()) {
        char named[HOST_PATH_MAX];
        std::string logged = log_of_command(product.command);
        if (logged.empty() || host_full_path(logged.c_str(), named, sizeof named) != 0) continue;
        if (same_text(named, full_log)) remove_key(std::string(UNINSTALL_KEY) + "\\" + product.key, report);
    }
}

const char* kind_name(log_item_kind kind) {
    switch (kind) {
    case log_item_kind::made_dir: return "folder";
    case log_item_kind::copied: return "file";
    case log_item_kind::made_shortcut: return "shortcut";
    case log_item_kind::added_reg_key: return "registry key";
    }
    return "";
}

} // namespace

bool read_install_log(const std::string& path, install_log* log, std::string* error) {
    FILE* file = host_fopen(path.c_str(), "rt");
    if (!file) {
        *error = "cannot open the installation log " + path + ": " + last_error();
        return false;
    }
    *log = install_log();
    char buffer[1024];
    bool first = true, banner = false;
    while (fgets(buffer, sizeof buffer, file)) {
        std::string line = trim_line_end(buffer);
        if (first) banner = line == BANNER;
        first = false;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos) continue;
        std::string keyword = line.substr(start, end - start);
        std::string argument = line.substr(end + 1);
        if (same_text(keyword, "Program:")) {
            log->program = argument;
        } else if (same_text(keyword, "MadeDir")) {
            log->items.push_back({log_item_kind::made_dir, argument});
        } else if (same_text(keyword, "Copied")) {
            log->items.push_back({log_item_kind::copied, argument});
        } else if (same_text(keyword, "MadeShortcut")) {
            log->items.push_back({log_item_kind::made_shortcut, argument});
        } else if (same_text(keyword, "AddedRegKey")) {
            if (argument.size() > strlen(REG_PREFIX) &&
                same_text(argument.substr(0, strlen(REG_PREFIX)), REG_PREFIX))
                log->items.push_back({log_item_kind::added_reg_key, argument.substr(strlen(REG_PREFIX))});
        }
    }
    bool read_error = ferror(file) != 0;
    fclose(file);
    if (read_error || !banner) {
        *error = path + (read_error ? ": read error" : " is not an installation log");
        return false;
    }
    return true;
}

std::vector<std::string> describe_plan(const install_log& log) {
    std::vector<std::string> plan;
    for (auto item = log.items.rbegin(); item != log.items.rend(); ++item)
        plan.push_back(std::string(kind_name(item->kind)) + "  " +
                       (item->kind == log_item_kind::added_reg_key ? "HKEY_LOCAL_MACHINE\\" : "") +
                       item->path);
    return plan;
}

uninstall_report uninstall(const install_log& log, const std::string& log_path) {
    uninstall_report report;
    for (auto item = log.items.rbegin(); item != log.items.rend(); ++item) {
        if (item->kind == log_item_kind::copied || item->kind == log_item_kind::made_shortcut)
            remove_file(item->path, &report);
        else if (item->kind == log_item_kind::added_reg_key)
            remove_key(item->path, &report);
    }
    // The log lies in the product's folder, which can only go once the log has gone.
    remove_file(log_path, &report);
    for (auto item = log.items.rbegin(); item != log.items.rend(); ++item)
        if (item->kind == log_item_kind::made_dir) remove_folder(item->path, &report);
    remove_uninstall_entry(log_path, &report);
    return report;
}

std::vector<installed_product> installed_products() {
    std::vector<installed_product> products;
    host_reg_key uninstall_key;
    if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, UNINSTALL_KEY, &uninstall_key) != 0) return products;
    char name[HOST_PATH_MAX];
    for (int i = 0; host_reg_enum_key(&uninstall_key, i, name, sizeof name) == 0; i++) {
        installed_product product;
        product.key = name;
        host_reg_key key;
        char value[1024];
        std::string path = std::string(UNINSTALL_KEY) + "\\" + name;
        if (host_reg_open_key(HOST_REG_LOCAL_MACHINE, path.c_str(), &key) == 0) {
            if (host_reg_get_string(&key, "DisplayName", value, sizeof value) == 0)
                product.display_name = value;
            if (host_reg_get_string(&key, "UninstallString", value, sizeof value) == 0)
                product.command = value;
        }
        products.push_back(product);
    }
    return products;
}

// The uninstaller's work: reading an installation log and undoing what it records, in reverse
// order, without touching anything the log does not name.
#pragma once

#include <string>
#include <vector>

enum class log_item_kind { made_dir, copied, made_shortcut, added_reg_key };

struct log_item {
    log_item_kind kind;
    std::string path; // Windows form; for registry keys the path below HKEY_LOCAL_MACHINE
};

struct install_log {
    std::string program; // the "Program:" line
    std::vector<log_item> items;
};

// Reads a log file (Windows-form path). False with `error` set when it cannot be read or is
// not an installation log.
bool read_install_log(const std::string& path, install_log* log, std::string* error);

struct uninstall_report {
    std::vector<std::string> removed;
    std::vector<std::string> left; // what stays, each with its reason
};

// Removes, in reverse order of the log, the shortcut files, the copied files and the registry
// keys it created (a key only when it holds no other subkeys), then the log itself, then the
// folders it created (only when empty), and finally the product's uninstall entry: the entry
// whose command names this log.
uninstall_report uninstall(const install_log& log, const std::string& log_path);

// A line of text for each item the uninstall would remove.
std::vector<std::string> describe_plan(const install_log& log);

struct installed_product {
    std::string key;
    std::string display_name;
    std::string command;
};
// The products with an uninstall entry in the registry.
std::vector<installed_product> installed_products();

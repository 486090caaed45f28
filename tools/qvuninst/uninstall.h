// The uninstaller's work: reading an installation log and undoing what it records, in reverse
// order, within the installation's scope: what the log names elsewhere is refused and listed,
// never removed.
#pragma once

#include <string>
#include <vector>

enum class log_item_kind { made_dir, copied, made_shortcut, added_reg_key, replaced };

struct log_item {
    log_item_kind kind;
    std::string path; // Windows form; for registry keys the path below HKEY_LOCAL_MACHINE
    std::string line; // the line as the log holds it
};

struct install_log {
    std::string program;     // the "Program:" line
    std::string destination; // the destination folder the installation belongs to
    std::vector<std::string> header; // the lines before the entries, for a log written again
    std::vector<log_item> items;
};

// Reads a log file (Windows-form path). False with `error` set when it is not a regular file,
// cannot be read, holds a line longer than 1023 bytes, or is not an installation log. The
// destination is the folder that holds the log; a log in a drive's root folder (one that could
// not be moved into the destination) belongs to the folder its header names.
bool read_install_log(const std::string& path, install_log* log, std::string* error);

struct uninstall_report {
    std::vector<std::string> removed;
    std::vector<std::string> left;   // what stays on purpose, each with its reason
    std::vector<std::string> failed; // what could not be removed, each with its reason
    std::string log_path;            // where the log lies now (rewritten with what failed)
};

// Removes, in reverse order of the log, the shortcut files, the copied files, the registry keys
// and the folders it created that do not hold the log (only when empty); then moves the log
// out of the folders that hold it into the root of its drive (pointing the uninstall entry at
// it there) and removes those folders; finally the product's uninstall entry (the entry whose
// command names this log) and the log. Only what lies in the installation's scope is touched.
// When something could not be removed, the log is written again with what remains (where
// `log_path` of the report says) and the uninstall entry stays, so that it can be retried; a
// run that stops anywhere leaves a log and an entry that finish the work.
uninstall_report uninstall(const install_log& log, const std::string& log_path);

// A line of text for each item the uninstall would remove or refuse.
std::vector<std::string> describe_plan(const install_log& log, const std::string& log_path);

struct verify_report {
    std::vector<std::string> missing; // recorded files that are gone
    std::vector<std::string> changed; // recorded files whose size or hash differs
    std::vector<std::string> added;   // files below the destination the log does not record
    size_t checked = 0;               // recorded files looked at
    bool hashes = false;              // whether the installed files' checksums could be read
};

// Compares the installation with what its log and the checksums beside it record. Reads only:
// nothing is written, locked or moved.
verify_report verify_installation(const install_log& log, const std::string& log_path);

struct installed_product {
    std::string key;
    std::string display_name;
    std::string command;
};
// The products with an uninstall entry in the registry. False with `error` set when the
// registry cannot be read.
bool installed_products(std::vector<installed_product>* products, std::string* error);

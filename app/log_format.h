// The installation log's format as its readers see it: the header lines, the markers and the
// entries, one keyword and its argument a line. The installer's roll-back and the uninstaller
// read logs through these.
#pragma once

#include <cstddef>

constexpr char INSTALL_LOG_NAME[] = "uninst.log";
// Beside the log in the destination: the SHA-256 and size of every file the copy installed,
// "<hex>  <size>  <name below the destination>" a line. The log records it as a copied file,
// so that a roll-back and the uninstaller remove it with the rest.
constexpr char INSTALLED_SUMS_NAME[] = "uninst.sha256";
constexpr char LOG_BANNER[] = "Morvantek Uninstaller Version 1.0 (Aug 20 1997)";
constexpr char LOG_BEGIN[] = "-- Log Begin --";
constexpr char LOG_END[] = "-- Log End--";
// The second header line names the destination folder after this text, so that a log lying
// outside that folder (one that could not be moved there) still tells where it belongs.
constexpr char LOG_DESTINATION[] = "Destination: ";
constexpr char LOG_PROGRAM[] = "Program: ";
// The prefix of every "AddedRegKey" argument; the key's path below it follows.
constexpr char LOG_MACHINE_KEY[] = "\\\\HKEY_LOCAL_MACHINE\\";
// Lines longer than this are no lines of a log the installer wrote.
constexpr int LOG_LINE_SIZE = 512;

enum log_entry_kind {
    LOG_OTHER,          // header text, markers, anything unknown
    LOG_MADE_DIR,       // "MadeDir <folder>"
    LOG_COPIED,         // "Copied <file>"
    LOG_MADE_SHORTCUT,  // "MadeShortcut <file>"
    LOG_ADDED_REG_KEY,  // "AddedRegKey \\HKEY_LOCAL_MACHINE\<key>"
    LOG_REPLACED,       // "Replaced <file>|<name>": the file that was there is kept as <name>
};

struct log_entry {
    log_entry_kind kind;
    char* argument;  // points into the line given to log_parse_line
};

// Splits one line of a log (its line end, if any, is removed in place). Keywords are matched
// without regard to letter case, as the installer's roll-back always did.
log_entry log_parse_line(char* line);
// The file name kept in a "Replaced" argument: splits "<file>|<name>" in place and returns
// <name>, or null when the argument has no "|".
char* log_replaced_name(char* argument);

// What the header of a log says: whether it starts with the banner, its product, its
// destination folder and whether the end marker was written.
struct log_header {
    bool banner;
    bool ended;
    char program[LOG_LINE_SIZE];
    char destination[LOG_LINE_SIZE];
};
// Reads the header facts of the log at `path`: 1, or 0 when it cannot be opened or holds a
// line longer than a log line.
int log_read_header(const char* path, log_header* out);

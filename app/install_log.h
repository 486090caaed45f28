// The installation log "uninst.log": one line for every folder, file, shortcut and registry
// key the installer made. It is written at "C:\uninst.log" during the installation, moved into
// the destination folder at the end, read back to roll a cancelled installation back, and read
// later by the uninstaller, which this module also copies into the Windows directory.
#pragma once

constexpr char INSTALL_LOG_NAME[] = "uninst.log";
constexpr char UNINSTALLER_NAME[] = "qvuninst.exe";
constexpr char LOG_BANNER[] = "Morvantek Uninstaller Version 1.0 (Aug 20 1997)";
constexpr char LOG_BEGIN[] = "-- Log Begin --";
constexpr char LOG_END[] = "-- Log End--";

// Opens the temporary log and writes its header. 1, or 0 when it cannot be created (nothing
// is logged for the rest of the run then).
int open_install_log(const char* product_title, const char* destination_folder);
// Formats one entry and appends it with a line end while the log is open. An entry longer
// than 511 characters is not written (a cut path would name another file). Returns the
// number of characters formatted.
int install_log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the end marker, closes the log and moves it into the destination folder; safe when
// the log was never opened. 1.
int close_install_log();
// Copies `from` to `to` and deletes `from`: 1, or 0 with `from` kept.
int move_file(const char* from, const char* to);
// Reads the log in the destination folder, deletes every file it lists as copied, removes the
// folders it made (newest first) and the log. Returns how many items could not be removed.
int roll_back_installation();
// Copies "qvuninst.exe" from the install database into the Windows directory. 1 or 0.
int install_uninstaller();
// The log's temporary and final paths as built by open_install_log.
const char* install_log_temporary_path();
const char* install_log_final_path();

// The installation log "uninst.log": one line for every folder, file, shortcut and registry
// key the installer made. It is written at "C:\uninst.log" during the installation, moved into
// the destination folder at the end, read back to roll a cancelled installation back, and read
// later by the uninstaller, which this module also copies into the Windows directory.
#pragma once

#include <cstdio>

#include "app/install_scope.h"
#include "app/log_format.h"
#include "app/paths.h"

constexpr char UNINSTALLER_NAME[] = "qvuninst.exe";

// The log of one installation while it is written. Zeroed, with lock -1, it is closed; the
// paths are set by open_install_log.
struct install_log {
    FILE* file;
    bool failed;  // a write failed: nothing more is written until resume_install_log
    int error;    // the system's error number of that write
    int lock;     // the machine-wide lock of the temporary log, -1 when not held
    char temporary_path[SETUP_PATH_SIZE];
    char final_path[SETUP_PATH_SIZE];  // in the destination folder, "" when it would not fit
    char location[SETUP_PATH_SIZE];    // where the log lies now
    // The log of the earlier installation this one replaces, kept aside until this log is
    // placed: then both logs' entries go into the log in the destination. "" for none.
    char earlier_log[SETUP_PATH_SIZE];
};

// A closed log that holds no lock.
void install_log_init(install_log* log);
// Takes the machine-wide lock of the temporary log for this run: 1, or 0 when another
// installation (of any product) holds it. Released by close_install_log and
// abandon_install_log.
int claim_install_log(install_log* log);
// Rolls back what a run that was killed left recorded in the temporary log, and says so; a
// completed log that was never moved is put aside under a name of its own. Call after
// claim_install_log, before open_install_log.
void recover_interrupted_installation();
// Opens the temporary log and writes its header. 1, or 0 when it cannot be created.
int open_install_log(install_log* log, const char* product_title, const char* destination);
// Formats one entry and appends it with a line end while the log is open. Returns the number
// of characters formatted, or -1 when the log is open but the entry could not be written to
// it (longer than 511 characters, or a write that failed): the caller then undoes what the
// entry would have recorded, since neither a roll-back nor the uninstaller could find it.
int install_log_line(install_log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lets a log whose write failed take entries again (after the user chose Retry): a line the
// failure may have cut short is ended first. 1, or 0 when the log still cannot be written.
int resume_install_log(install_log* log);
// Makes what the open log holds durable: 1, or 0 when that failed (the log counts as failed
// then). 1 when the log is not open.
int sync_install_log(install_log* log);
// Writes the end marker, closes the log and moves it into the destination folder; safe when
// the log was never opened. When the move fails the log is kept in the root of drive C under
// a name of its own (the log's location tells which) after the message. 1.
int close_install_log(install_log* log);
// Closes the log where it is, without its end marker, keeping the lock: the log of a run that
// is about to be rolled back. close_install_log releases the lock afterwards.
void stop_install_log(install_log* log);
// Moves the closed temporary log into the destination folder (merged with the earlier log when
// the log has one: the earlier entries first, then this run's, each once), or when that fails
// to a name of its own in the root of drive C (after the message, when `report`); the log's
// location tells where it went.
void place_install_log(install_log* log, bool report);
// Closes the log of a run that ends before its installing stage and removes what it recorded
// below `destination`.
void abandon_install_log(install_log* log, const char* destination);
// What this run's roll-back may remove: the destination and the log's final place. False
// (with an empty scope, which removes nothing outside the fixed system places) when they do
// not make one.
bool install_log_scope(const install_log* log, const char* destination, install_scope* scope);
// Writes to `out` the header of the log at `current`, the entries of the log at `earlier`
// (its "Replaced" entries, whose files are gone, left out) and then those of `current`, each
// entry once, and the end marker, and makes it durable: 1, or 0 when a log cannot be read or
// `out` cannot be written.
int merge_install_logs(const char* earlier, const char* current, const char* out);
// Copies `from` to `to` and deletes `from`: 1, or 0 with `from` kept.
int move_file(const char* from, const char* to);
// Copies "qvuninst.exe" from the install database into the Windows directory as a program
// the host can start. 1 or 0.
int install_uninstaller();

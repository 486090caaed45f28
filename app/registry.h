// The product's registry entries: the product key below its company, the "App Paths" entry of
// its executable and the uninstall entry that starts the uninstaller on the installation log.
// Every key the installer has to create is recorded in the installation log given; a key the
// log cannot record is deleted again. Every failed write is reported with "ErrCreateRegKey".
#pragma once

#include "platform/host.h"

struct install_log;
struct install_session;
struct sorted_dict;

// Opens `subkey` below `root`, creating it and every missing parent first (parents before
// children, each logged once as "AddedRegKey" in `log`, which may be null). 1 with the key in
// `out_key` (may be null), or 0.
int open_or_create_key(install_log* log, int root, const char* subkey, host_reg_key* out_key);
int register_product(install_log* log, const char* company, const char* title, const char* version,
                     const char* destination_folder, const char* executable);
// The uninstall entry: the command that starts the uninstaller on the destination's log, the
// product's title and its version (which a later installation reads, see installed_product.h).
int register_uninstaller(install_log* log, const char* title, const char* version,
                         const char* destination_folder);
// Points the uninstall entry written by register_uninstaller at the log where it lies, when it
// could not be moved into the destination folder. 1, or 0 when there is no such entry.
int point_uninstall_entry_at(const char* log_path);
// Writes the keys of both for the session's destination from the "Registry Settings" section,
// logging them in the session's log; reports missing settings.
void register_from_settings(install_session* session);
// After an installation over an earlier one: the uninstall entry this run wrote tells the
// settings' version.
void tell_registered_version(const sorted_dict* settings);

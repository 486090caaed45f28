// The product's registry entries: the product key below its company, the "App Paths" entry of
// its executable and the uninstall entry that starts the uninstaller on the installation log.
// Every key the installer has to create is reported through the log hook; a key the hook
// cannot record (it returns a negative number) is deleted again. Every failed write is
// reported with "ErrCreateRegKey".
#pragma once

#include "platform/host.h"

typedef int (*registry_log_fn)(const char* format, ...);

// Opens `subkey` below `root`, creating it and every missing parent first (parents before
// children, each reported once). 1 with the key in `out_key` (may be null), or 0.
int open_or_create_key(int root, const char* subkey, host_reg_key* out_key);
int register_product(const char* company, const char* title, const char* version,
                     const char* destination_folder, const char* executable);
int register_uninstaller(const char* title, const char* destination_folder);
// Points the uninstall entry written by register_uninstaller at the log where it lies, when it
// could not be moved into the destination folder. 1, or 0 when there is no such entry.
int point_uninstall_entry_at(const char* log_path);
void set_registry_log_hook(registry_log_fn writer);
// Writes the keys of both from the "Registry Settings" section; reports missing settings.
void register_from_settings(const char* destination_folder);

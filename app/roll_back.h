// Undoing what an installation log records: the roll-back of a cancelled or failed
// installation, and of one that a killed run left behind. Only what the installation's scope
// allows is removed; what cannot be removed stays listed in the log, which is kept then.
#pragma once

#include "app/install_scope.h"
#include "app/log_format.h"

// Removes what the log at `log_path` records, newest first: copied files, replaced files put
// back, shortcuts, registry keys and made folders. Deletes the log (which must lie outside
// those folders) when everything is gone; otherwise rewrites it with what is left. Returns how
// many items are left, or -1 when the log cannot be read.
int roll_back_log(const char* log_path, const install_scope* scope);
// The roll-back of this run's installation from its log at `log_path` (wherever the log lies
// now) within `scope`. Shows "ErrFindUninstLog" when the log cannot be read and "ErrDeinstall"
// when something is left. Returns how many items are left, or -1 when the log cannot be read.
int roll_back_installation(const char* log_path, const install_scope* scope);
// Deletes the files that the log at `log_path` records as kept aside for a roll-back; call when
// the installation has completed.
void finish_installation(const char* log_path, const install_scope* scope);
// Calls `visit` with every entry of the log at `path`: 1, or 0 when it cannot be read.
typedef void (*log_visit_fn)(const log_entry* entry, void* user);
int log_for_each_entry(const char* path, log_visit_fn visit, void* user);

// What one installation may undo: files and folders at or below its destination folder, the
// folders on the way to it, shortcuts and group folders below the Programs folder, and the
// registry keys of its product, its App Paths entry and its uninstall entry. The roll-back and
// the uninstaller ask here before they remove anything a log names, so that a log edited by
// hand, or one left by another program, cannot make them remove what is not theirs.
#pragma once

#include "platform/host.h"

struct install_scope {
    char destination[HOST_PATH_MAX];  // full Windows form; never a drive's root folder
    char log_path[HOST_PATH_MAX];     // full form of the log that the uninstall entry names
    char programs[HOST_PATH_MAX];     // full form of the Programs folder, "" when there is none
    bool registry_unreadable;         // the Programs folder could not be looked up
};

enum scope_verdict {
    SCOPE_OURS,     // this installation made it (or it is gone): it may be removed
    SCOPE_OUTSIDE,  // nothing this installation could have made
    SCOPE_TAKEN,    // it now belongs to another installation or holds what others put there
    SCOPE_UNKNOWN,  // it cannot be told (the registry cannot be read)
};

// Sets the scope of the installation into `destination` whose uninstall entry names
// `log_path`, and reads the Programs folder. 0 when the destination is no folder an
// installation can have (a drive's root, a name the host refuses).
int install_scope_init(install_scope* scope, const char* destination, const char* log_path);

// Each check writes the full form of the path it was given into `full` (HOST_PATH_MAX bytes),
// the form to remove. A "Copied" file: strictly below the destination folder.
scope_verdict scope_of_file(const install_scope* scope, const char* path, char* full);
// A "MadeDir" folder: the destination, a folder below it or on the way to it, or a folder below
// the Programs folder.
scope_verdict scope_of_folder(const install_scope* scope, const char* path, char* full);
// A "MadeShortcut" file: below the Programs folder, and when it exists, a shortcut to a file at
// or below the destination folder.
scope_verdict scope_of_shortcut(const install_scope* scope, const char* path, char* full);
// An "AddedRegKey" key below HKEY_LOCAL_MACHINE: a product key (SOFTWARE, or the 32-bit
// programs' SOFTWARE\Wow6432Node, and one to three names below it) that holds no values, an App Paths entry whose "Path" is the destination, or an
// uninstall entry whose command names the log. A key that no longer exists is SCOPE_OURS.
scope_verdict scope_of_key(const install_scope* scope, const char* key);
// Why a verdict keeps something, for the list of what was left ("" for SCOPE_OURS).
const char* scope_reason(scope_verdict verdict);

// The log named after "-f" in an uninstall command ("C:\WINDOWS\qvuninst.exe -fC:\X\uninst.log")
// in full form: 1, or 0 when the command names none.
int scope_command_log(const char* command, char* out, size_t size);
// Whether `path` is `folder` or lies below it (both in full form, letters in any case).
bool scope_path_within(const char* path, const char* folder);

constexpr char SCOPE_APP_PATHS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr char SCOPE_UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// What the Linux implementation's files share: the last-error record, the system root and its
// drive folders, and small file helpers. Used only inside platform/linux/.
#pragma once

#include <cstddef>
#include <cstdio>
#include <sys/stat.h>

#include "platform/host_fail.h"

// Host paths are longer than Windows paths: a drive folder plus up to 259 characters.
constexpr size_t NATIVE_PATH_MAX = 4096;

// Records the failure of a system call from its errno value; `what` names the object.
int host_fail_errno(int system_error, const char* what);
// The HOST_ERROR_* number for an errno value.
int host_error_from_errno(int system_error);

// The system root as an absolute host path without a trailing slash, created on first use: a
// new Wine prefix with drive C, C:\windows and the user's Programs folder, or in the older
// layout drives/c, C:\WINDOWS and C:\WINDOWS\Start Menu\Programs. Null (error recorded) when
// it cannot be made.
const char* host_root_folder();
// Writes root + "/" + name; -1 when it does not fit.
int host_root_file(const char* name, char* out, size_t size);

// Writes the resolved folder of a drive (`letter` 'a' to 'z'); -1 when there is no such drive.
int host_drive_folder(char letter, char* out, size_t size);
// Points `folders` at the resolved folders of the drives A to Z (null for no drive); valid
// until the next call. Returns a number that changes whenever the drives change (0 when the
// root cannot be made).
unsigned host_drive_folders(const char* folders[26]);

// What a translation learned of the path on the way, which spares the caller looks of its own.
struct native_lookup {
    bool missing;     // no entry matches one of its names, letter case aside
    bool known;       // the path exists as written: `info` is what lstat tells of it
    struct stat info;
};
// host_from_windows_path that also tells what it learned of the path. With `recall`, a path
// that the translation just before found missing is taken as missing without a new look,
// while nothing has changed through this layer since (a look, then the file made).
int host_native_path(const char* path, char* out, size_t size, native_lookup* lookup, bool recall = false);
// What stat tells of the path a translation produced (taken from the translation when it
// looked at a path that is not a link); false when it does not exist.
bool host_stat_of(const char* native, const native_lookup& lookup, struct stat* info);

// Wraps a stream opened for writing to drive `letter` so that its writes count against the
// drive's free-space figure and each passes host_op_begin. Takes ownership of `raw` on success;
// null (raw untouched) on failure.
FILE* host_limited_stream(FILE* raw, char letter, const char* mode);
// The descriptor of the file under a stream host_fopen opened (-1 for a text stream), and the
// drive whose free-space figure its writes count against (0 for none).
int host_stream_descriptor(FILE* stream, char* letter);

// The Windows-1252 form of a host name (`length` bytes of UTF-8) into `out`. A name with
// characters Windows-1252 cannot hold fails with HOST_ERROR_INVALID_NAME; bytes that are not
// UTF-8 (a name written by an older version) are kept as they are.
int host_windows_name(const char* name, size_t length, char* out, size_t size);

// A host name of 255 Windows-1252 characters takes up to three times as many bytes in UTF-8.
constexpr size_t HOST_NAME_BYTES = 255 * 3;

// Finds the entry of the host folder `folder` that matches the `length` bytes of `name` without
// regard to letter case (ASCII and the letters of Windows-1252; bytes that are not UTF-8 count
// as Windows-1252), preferring an exact match and else the first in byte order, so that the
// choice never depends on the listing. Writes the entry's name into `found` (HOST_NAME_BYTES
// + 1 bytes); false when nothing matches. The folder searched last is kept in memory, told
// apart by what stat tells of the folder (`folder_info`, when the caller has just looked).
bool host_listing_find(const char* folder, const struct stat* folder_info, const char* name, size_t length,
                       char* found);
// The folder whose listing is kept ("" when none).
const char* host_listing_folder();
// Tells the kept listing of a name this process has just added to a folder (a file made, a
// folder made, a file moved there), so that the folder is not read again for it.
void host_listing_added(const char* native_path);

// Creates every missing folder of a host path (like mkdir -p); 0 or -1 with errno set.
int host_make_folders(const char* native_path);

// Windows keeps a read-only attribute that stops every user, administrators included, from
// changing, replacing or deleting a file. Here a file without its owner's write permission is
// read-only, for the super-user too. -1 with HOST_ERROR_ACCESS when the host file `native`
// exists and is read-only (`path` names it in the message); 0 otherwise.
int host_refuse_read_only(const char* native, const char* path);

// Reads up to `size` bytes from a descriptor, retrying short and interrupted reads; returns how
// many arrived before the end of the file or a failure (errno then set).
size_t host_read_all(int descriptor, void* data, size_t size);

// Writes a whole buffer to a descriptor, retrying partial writes; 0, or -1 with errno set.
int host_write_all(int descriptor, const void* data, size_t size);

// Wraps a stream opened in binary mode into one that writes "\n" as CR LF and reads CR LF as
// "\n". `mode` is "r", "w" or "a", with "+" for update. Takes ownership of `raw` on success;
// null (raw untouched) on failure.
FILE* host_text_stream(FILE* raw, const char* mode);

// Whether the system root is a Wine prefix (system.reg or dosdevices/ in it, or made as one);
// false also when the root cannot be made.
bool host_root_is_prefix();

// The Programs folder a prefix made by the installer gets, as Wine names it:
// "C:\users\<user>\AppData\Roaming\Microsoft\Windows\Start Menu\Programs". -1 when it does not
// fit.
int host_wine_programs_folder(char* out, size_t size);

// 0 when no Wine server serves the prefix at the system root; -1 with HOST_ERROR_BUSY and a
// message that says how to end it when one does (it holds the registry in memory and would
// write it back over any change made beside it).
int host_wine_server_check();

// Before a shortcut below the Programs folder of a Wine prefix is deleted: removes the desktop
// entry made for it when that entry starts what the shortcut starts (host_desktop.h), so that
// whoever deletes the shortcut (the uninstaller, a roll-back) leaves no entry behind. 0 when
// there is nothing to remove, -1 when removing failed.
int host_desktop_entry_forget(const char* link_path);

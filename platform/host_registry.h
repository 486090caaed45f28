// The registry part of the host layer: keys below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
// with string values. Included by platform/host.h; callers include that header.
//
// On Linux the registry is the Wine prefix's system.reg and user.reg in Wine's format, or in a
// root of the older layout SETUP_ROOT/registry.reg in the REGEDIT4 text format. Every change
// locks the file against other processes, reads it, applies the change and replaces the file
// by a completely written new one, so neither a crash nor a second writer loses anything. A
// damaged or foreign file is never overwritten: every call then fails with
// HOST_ERROR_BAD_REGISTRY and host_last_error_text() names the file and the line. A read-only
// registry file is read but never replaced: changes fail with HOST_ERROR_ACCESS. A change that
// has to wait for another program's lock gives up with HOST_ERROR_CANCELLED when an interrupt
// arrives (host_interrupt_pending). In a prefix that a running Wine server holds, every change
// fails with HOST_ERROR_BUSY (see host_check_machine).
#pragma once

#include "platform/host.h"

constexpr int HOST_REG_LOCAL_MACHINE = 0;
constexpr int HOST_REG_CURRENT_USER = 1;

// An open key: which key it is, owned by the caller. Nothing needs closing.
struct host_reg_key {
    int root;                   // HOST_REG_*
    char path[HOST_PATH_MAX];   // subkey below the root, e.g. "SOFTWARE\Maker\Game"
};

// Key paths are names separated by single backslashes (one trailing backslash is ignored),
// at most HOST_PATH_MAX - 1 characters, names at most 255; names are compared without regard
// to letter case and keep the case they were created with. An empty path is the root itself.

// Opens an existing key; HOST_ERROR_NOT_FOUND when it does not exist.
int host_reg_open_key(int root, const char* subkey, host_reg_key* out);
// Opens a key, creating it and any missing parent first. `created_new` (may be null) receives
// 1 when the key itself did not exist before, 0 when it did.
int host_reg_create_key(int root, const char* subkey, host_reg_key* out, int* created_new);
// Deletes a key and its values. Refused with HOST_ERROR_NOT_EMPTY while it has subkeys.
int host_reg_delete_key(int root, const char* subkey);

// Sets a string value; a null or empty name is the key's default (unnamed) value. Names and
// values may not contain line breaks. HOST_ERROR_NOT_FOUND when the key was deleted meanwhile.
int host_reg_set_string(const host_reg_key* key, const char* name, const char* value);
// Sets several string values of a key, as host_reg_set_string each. Where the registry is a
// file, they reach it together in one change, or none of them does.
int host_reg_set_strings(const host_reg_key* key, const char* const names[], const char* const values[], int count);
// Reads a string value into `out`: HOST_ERROR_NOT_FOUND when there is none,
// HOST_ERROR_BUFFER_TOO_SMALL when it does not fit, HOST_ERROR_NOT_SUPPORTED when the value
// is not a string (binary and number values written by other tools are kept, not read).
int host_reg_get_string(const host_reg_key* key, const char* name, char* out, size_t size);
// Deletes a value; HOST_ERROR_NOT_FOUND when there is none.
int host_reg_delete_value(const host_reg_key* key, const char* name);

// The name of the subkey at `index` (0 and up, in the order they were created);
// HOST_ERROR_NOT_FOUND past the last one.
int host_reg_enum_key(const host_reg_key* key, int index, char* name, size_t size);
// How many subkeys and values (of any kind) the key holds; either pointer may be null.
int host_reg_query_info(const host_reg_key* key, int* subkeys, int* values);

// 1 when 32-bit programs see HKEY_LOCAL_MACHINE\SOFTWARE at SOFTWARE\Wow6432Node, apart from
// what 64-bit programs see there; 0 when there is one view (or the installer itself runs in
// the 32-bit one). On Linux, 1 for a 64-bit Wine prefix.
int host_reg_has_32bit_view();

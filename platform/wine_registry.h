// One registry file of a Wine prefix (system.reg for HKEY_LOCAL_MACHINE, user.reg for
// HKEY_CURRENT_USER) held in memory: parsing, looking keys and values up, changing them and
// writing the file again. The Linux registry service keeps a prefix's registry this way.
//
// Every key the caller does not change is written back exactly as it was read, with its time
// stamps, class, link mark and values; a changed key gets fresh time stamps and keeps the
// values it does not touch as they were written. Names and strings are UTF-8 here; the file
// holds UTF-16 text with escapes ("\x00dc"), which Wine reads and writes. Key and value names
// are compared without regard to letter case (ASCII and the Latin letters of Windows-1252).
#pragma once

#include <cstddef>
#include <cstdint>

struct winereg_value {
    char* name;           // "" is the default (unnamed) value
    char* text;           // the value's line or lines as they stand in the file, "\n" ends
    winereg_value* next;  // in file order
};

struct winereg_key {
    char* path;           // names separated by single backslashes
    char* folded;         // the path with letters folded, for comparisons
    char* text;           // the key's lines as read; null once the key has changed
    char* extra;          // its lines other than the time stamp and values (#class, #link)
    bool link;            // a symbolic link to another key ("#link")
    winereg_value* values;
    winereg_key* next;    // in file order
};

struct winereg {
    char* header;         // the lines before the first key, as read
    winereg_key* keys;
};

// Key paths deeper than this are refused.
constexpr int WINEREG_MAX_DEPTH = 512;

// Value kinds as the file marks them.
constexpr int WINEREG_SZ = 1;
constexpr int WINEREG_EXPAND_SZ = 2;
constexpr int WINEREG_MULTI_SZ = 7;

// Parses `length` bytes of a registry file into `out`, which must be zeroed. On failure
// returns -1, leaves `out` empty and writes the reason with its line number into `error`.
int winereg_parse(const char* text, size_t length, winereg* out, char* error, size_t error_size);
// Starts an empty file whose keys are relative to `relative_to` ("REGISTRY\\Machine" or
// "REGISTRY\\User\\S-1-5-21-0-0-0-1000"), marked as a 64-bit prefix when `win64`. 0, or -1 when
// memory runs out.
int winereg_new(winereg* out, const char* relative_to, bool win64);
// Writes the file text into a block from malloc (the caller frees it) and its length into
// `length`. Changed keys are stamped with `unix_time` (seconds and nanoseconds since 1970).
// Null when memory runs out.
char* winereg_write(const winereg* file, int64_t unix_seconds, long nanoseconds, size_t* length);
// Releases every key and value; the file is empty afterwards.
void winereg_free(winereg* file);

// Whether the header marks a 64-bit prefix ("#arch=win64").
bool winereg_is_win64(const winereg* file);

// The key `path` itself, or null. A key also exists without an entry of its own while keys
// below it do: see winereg_exists.
winereg_key* winereg_find(winereg* file, const char* path);
// Whether `path` is a key: "" (the root), a key of the file, or a name on the way to one.
bool winereg_exists(winereg* file, const char* path);
// Finds or adds the entry of `path`; `created` (may be null) receives 1 when the key did not
// exist before. Null when memory runs out or the path is malformed.
winereg_key* winereg_create(winereg* file, const char* path, int* created);
// Removes the entry of a key with its values; a parent left without keys below it keeps
// existing as an empty key. 0, or -1 when memory runs out (nothing changed).
int winereg_remove(winereg* file, winereg_key* key);
// The name of the direct subkey of `path` at `index` (in file order) into `out`; 0, -1 when
// there is no such subkey, -2 when the name does not fit in `size` bytes.
int winereg_subkey(winereg* file, const char* path, int index, char* out, size_t size);
// Follows the links on the way to `path` (a key below a "#link" key lies below the link's
// target) and writes the path that holds the key. -1 when it does not fit or a link is broken.
int winereg_resolve(winereg* file, const char* path, char* out, size_t size);

// The value called `name`, or null.
winereg_value* winereg_get(winereg_key* key, const char* name);
// Reads a string value: writes its kind (WINEREG_SZ, ...) and its text into a block from malloc
// (the caller frees it). 0; -1 when the value is not a string; -2 when memory runs out.
int winereg_string(const winereg_value* value, int* kind, char** out);
// Sets a string value of kind WINEREG_SZ, replacing one of the same name. 0, or -1 when
// memory runs out.
int winereg_set_string(winereg_key* key, const char* name, const char* data);
// Removes a value; 0, or -1 when there is none of that name.
int winereg_unset(winereg_key* key, const char* name);

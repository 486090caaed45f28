// A registry held in memory in the shape of its REGEDIT4 text file: parsing the file, looking
// keys and values up, changing them and writing the file again. The Linux registry service
// keeps its store this way; the tests and the fuzz target use it directly.
//
// Values other than strings (hex:, hex(n):, dword:) are kept as the text after "=" so that a
// registry written by another tool loses nothing when it is written back. Comments are not
// kept. Names are compared without regard to ASCII letter case.
#pragma once

#include <cstddef>

struct regfile_value {
    char* name;          // "" is the default (unnamed) value
    char* data;          // the string itself, or the text after "=" for other kinds
    bool is_string;
    regfile_value* next;
};

struct regfile_key {
    char* name;
    regfile_key* parent;    // null for a root such as HKEY_LOCAL_MACHINE
    regfile_key* children;  // in the order they were added
    regfile_key* next;
    regfile_value* values;  // in the order they were added
};

struct regfile {
    regfile_key* roots;     // start as {nullptr}
};

// Key paths deeper than this are refused, as Windows does.
constexpr int REGFILE_MAX_DEPTH = 512;

// Parses `length` bytes of REGEDIT4 text into `out`, which must be empty. On failure returns
// -1, leaves `out` empty and writes the reason with its line number into `error`.
int regfile_parse(const char* text, size_t length, regfile* out, char* error, size_t error_size);
// Writes the file text with CR LF line ends into a block from malloc (the caller frees it) and
// its length into `length`. Null when memory runs out.
char* regfile_write(const regfile* file, size_t* length);
// Releases every key and value; the registry is empty afterwards.
void regfile_free(regfile* file);

// Finds the key `path` (names separated by single backslashes, "" for the root itself) below
// the root called `root`. Null when it does not exist or the path has an empty name.
regfile_key* regfile_find(regfile* file, const char* root, const char* path);
// Finds or creates that key and the keys above it; `created` (may be null) receives 1 when the
// key itself was new. Null when memory runs out or the path is malformed.
regfile_key* regfile_create(regfile* file, const char* root, const char* path, int* created);
// Removes a key with all its subkeys and values.
void regfile_remove(regfile* file, regfile_key* key);

// The value called `name` ("" for the default value), or null.
regfile_value* regfile_get(regfile_key* key, const char* name);
// Sets a value, replacing one of the same name; 0, or -1 when memory runs out.
int regfile_set(regfile_key* key, const char* name, const char* data, bool is_string);
// Removes a value; 0, or -1 when there is none of that name.
int regfile_unset(regfile_key* key, const char* name);

// Checksum lists, "<SHA-256 in hex>  <size>  <name>" a line: the medium's list of its product
// files and the list of the installed files kept beside the log ("uninst.sha256"), and the
// check of one file against its line. Shared by the installer's copy and repair and by the
// uninstaller's verify.
#pragma once

#include <cstdint>

#include "platform/sha256.h"
#include "platform/xxh128.h"

struct file_sum {
    char hex[SHA256_HEX_SIZE];
    char fast[XXH128_HEX_SIZE];  // the XXH3-128 the medium's build recorded beside it, or ""
    uint64_t size;
    const char* name; // into the line it was read from
};

// Orders names as the lists match them: letter case ignored.
int file_name_compare(const char* a, const char* b);
// Reads one line (its line end already cut) into `sum`; false when it is not a checksum line.
// The name points into `line`.
bool file_sum_parse(const char* line, file_sum* sum);
// Reads a line of the same form whose hash has `digits` hexadecimal digits (32 for the lists of
// XXH3-128): the hash into `hex` (digits + 1 bytes), the size, the name (pointing into `line`).
bool file_hash_line_parse(const char* line, int digits, char* hex, uint64_t* size, const char** name);
// Calls `visit` for every checksum line of the file at `path` (other lines are skipped): 1, or
// 0 when the file cannot be opened or read.
typedef void (*file_sum_visit_fn)(const file_sum* sum, void* user);
int file_sums_read(const char* path, file_sum_visit_fn visit, void* user);
// Hashes the file at `path` into `out` (its name is left alone): 0, or -1 when it cannot be
// read.
int file_sum_of(const char* path, file_sum* out);

enum installed_state { INSTALLED_INTACT, INSTALLED_MISSING, INSTALLED_CHANGED };
// What became of a file since its checksum was taken: missing, changed (another size or hash,
// or it cannot be read), or intact. With `expected` null only whether it is there is known.
installed_state installed_file_state(const char* path, const file_sum* expected);

// The checksums of the product files that the medium's build recorded in the install database
// (the member "sha256.sum": "<SHA-256 in hex>  <size>  <name on the medium>" a line, and
// "xxh128.sum" in the same form with the XXH3-128), looked up by the copy to tell a damaged
// product file before it is kept.
#pragma once

#include <cstdint>

#include "app/file_sums.h"

constexpr char MEDIUM_SUMS_MEMBER[] = "sha256.sum";
constexpr char MEDIUM_FAST_SUMS_MEMBER[] = "xxh128.sum";

// A record's name points into the table's text; its XXH3-128 is "" when the build recorded none.
using medium_sum = file_sum;

struct medium_sums {
    char* text;         // the member's bytes, the names cut out in place
    medium_sum* records; // sorted by name, case ignored
    int32_t count;
};

// Reads the database's lists; an empty table (nothing checked) when the medium has none or this
// build cannot hash. Lines that are not records are skipped. 0, or -1 when a list is there but
// cannot be read, or memory ran out.
int medium_sums_load(medium_sums* sums);
void medium_sums_free(medium_sums* sums);
// The record of a source name of a file list, case ignored; null when it has none.
const medium_sum* medium_sums_find(const medium_sums* sums, const char* source);

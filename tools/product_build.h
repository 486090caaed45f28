// instdb build: turns a product folder into a complete medium (the install database, the
// installer programs and the product's files), written beside the medium's place and put there
// only when everything has been made, so that a failed build leaves the old medium as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/product_source.h"

struct product_build_options {
    std::string source;              // the product folder
    std::string medium;              // the medium's folder, made or replaced
    std::string setup;               // the installer written as "setup" (its extension kept)
    std::string uninstaller;         // put into the database as "qvuninst.exe"
    std::string windows_setup;       // when given: written as "setup.exe" too
    std::string windows_uninstaller; // with a Windows installer: the database's "qvuninst.exe"
    bool link_files = false;         // product files hard-linked into the medium when possible
    // Judges the medium once it is written, before it takes the old one's place: the number of
    // errors found (it reports them itself, naming the product folder's files by `origins`); any
    // error leaves the old medium as it was.
    int (*check)(const std::string& medium, const check_origins& origins) = nullptr;
};

struct product_build_result {
    std::vector<product_error> errors;
    std::vector<product_error> warnings;
    bool check_failed = false; // the check found errors in the written medium (it reported them)
    size_t members = 0;
    size_t product_files = 0;
};

// The name "instdb build" gives the settings file of the product folder and the file of its
// build settings (fonts and palette), which is not put on the medium.
constexpr char PRODUCT_SETTINGS[] = "setup.ini";
constexpr char PRODUCT_BUILD_SETTINGS[] = "build.ini";

// The checksums of the product files as the build copied them onto the medium: a member of
// the install database, one line per file, "<SHA-256 in hex>  <size in bytes>  <name on the
// medium>" (the name as the file lists give sources, backslashes, up to the line's end), and
// the same list in the medium's folder in the form "sha256sum -c" reads there ("<hex>  <path>"
// with forward slashes).
constexpr char PRODUCT_CHECKSUMS_MEMBER[] = "sha256.sum";
constexpr char PRODUCT_CHECKSUMS_FILE[] = "SHA256SUMS";
// The checksums of the database's own members in the same line form (the member's name), so
// that instdb verify can tell a member whose bytes changed but still decode to its size.
constexpr char PRODUCT_MEMBER_CHECKSUMS[] = "members.sum";
// The product files' XXH3-128 in the same line form ("<32 hex digits>  <size>  <name>"): the
// faster hash the installer's copy checks each file with, beside the SHA-256 it keeps.
constexpr char PRODUCT_FAST_CHECKSUMS_MEMBER[] = "xxh128.sum";

// The SHA-256 of a file as 64 lower-case hexadecimal digits, its XXH3-128 as 32 (when `fast`
// is given), and its size, from one read; false when it cannot be read.
bool product_hash_file(const std::string& path, std::string* hex, uint64_t* size, std::string* fast = nullptr);

// Builds the medium. False with the errors in `result`, or after the check's findings (the
// medium untouched then).
bool product_build(const product_build_options& options, product_build_result* result);

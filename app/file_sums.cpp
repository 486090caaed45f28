// Reading checksum lines and hashing files.
#include "app/file_sums.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/host.h"

namespace {

// Only lower-case digits count, so a hash written in upper case makes the whole line fail to
// parse.
bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Longest line read from a list file: a hash, a size and a long name.
constexpr int LINE_SIZE = 1024;

} // namespace

// Bytes are compared after ASCII lower-casing, so "Readme.TXT" and "readme.txt" give 0. The loop
// stops at the first difference, or when both strings end together.
int file_name_compare(const char* a, const char* b) {
    for (;; a++, b++) {
        int difference = (unsigned char)ascii_lower(*a) - (unsigned char)ascii_lower(*b);
        if (difference || !*a) return difference;
    }
}

// With 64 digits, a line "<64 hex>  1234  data/x.bin" gives size 1234 and the name "data/x.bin".
// Nothing is written to the outputs until every check has passed.
bool file_hash_line_parse(const char* line, int digits, char* hex, uint64_t* size_out, const char** name) {
    for (int i = 0; i < digits; i++)
        if (!is_hex(line[i])) return false;
    if (line[digits] != ' ' || line[digits + 1] != ' ' || line[digits + 2] < '0' || line[digits + 2] > '9')
        return false;
    const char* end = line + digits + 2;
    uint64_t size = 0;
    for (; *end >= '0' && *end <= '9'; end++) {
        // Rejects a size before the multiplication by ten could wrap around; a few sizes near the
        // top of the range are refused as well.
        if (size > (UINT64_MAX - 9) / 10) return false;
        size = size * 10 + uint64_t(*end - '0');
    }
    // The name after the two spaces must not be empty.
    if (end[0] != ' ' || end[1] != ' ' || !end[2]) return false;
    memcpy(hex, line, size_t(digits));
    hex[digits] = 0;
    *size_out = size;
    *name = end + 2;
    return true;
}

bool file_sum_parse(const char* line, file_sum* sum) {
    // A SHA-256 list line carries no XXH3 value.
    sum->fast[0] = 0;
    return file_hash_line_parse(line, 2 * SHA256_DIGEST_BYTES, sum->hex, &sum->size, &sum->name);
}

int file_sums_read(const char* path, file_sum_visit_fn visit, void* user) {
    FILE* file = host_fopen(path, "rb");
    if (!file) return 0;
    char line[LINE_SIZE];
    while (fgets(line, sizeof line, file)) {
        size_t length = strlen(line);
        // A line longer than the buffer is no line of a list this system wrote: its rest is
        // skipped with it.
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n') {
            }
            continue;
        }
        // Cutting at '\r' as well lets lists with CRLF line ends parse.
        line[strcspn(line, "\r\n")] = 0;
        file_sum sum;
        // sum.name points into `line`, which the next fgets overwrites, so it is valid only during
        // the visit call.
        if (file_sum_parse(line, &sum)) visit(&sum, user);
    }
    // A read error still returns 0 after some lines have been visited.
    bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? 0 : 1;
}

int file_sum_of(const char* path, file_sum* out) {
    FILE* file = host_fopen(path, "rb");
    if (!file) return -1;
    sha256_state hash;
    sha256_start(&hash);
    // The 64 KiB buffer is static: one buffer is shared by every call, and it is not on the stack.
    static unsigned char block[64 * 1024];
    uint64_t size = 0;
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) {
        sha256_add(&hash, block, got);
        size += got;
    }
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) return -1;
    unsigned char digest[SHA256_DIGEST_BYTES];
    sha256_finish(&hash, digest);
    sha256_hex(digest, out->hex);
    out->size = size;
    return 0;
}

installed_state installed_file_state(const char* path, const file_sum* expected) {
    int type = host_path_type(path);
    if (type == HOST_PATH_NONE) return INSTALLED_MISSING;
    // A folder or another non-file at the path counts as changed.
    if (type != HOST_PATH_FILE) return INSTALLED_CHANGED;
    // A build that cannot hash tells only whether the file is there.
    if (!expected || !sha256_available()) return INSTALLED_INTACT;
    file_sum now;
    if (file_sum_of(path, &now) != 0) return INSTALLED_CHANGED;
    return now.size == expected->size && strcmp(now.hex, expected->hex) == 0 ? INSTALLED_INTACT
                                                                             : INSTALLED_CHANGED;
}

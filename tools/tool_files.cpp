// Whole-file reading and writing for the product-maker tools, and their usage messages.
#include "tools/tool_files.h"

#include <cstdio>
#include <cstring>

// Reads in 4096-byte blocks and appends to whatever `bytes` already holds. A failed open and a
// read error give the same message, and after a read error the bytes read so far stay appended.
bool tool_read_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    bool ok = file != nullptr;
    if (file) {
        uint8_t block[4096];
        size_t got;
        while ((got = fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
        // fread returns 0 both at end of file and on error, so ferror is what tells a complete
        // read from a broken one.
        ok = !ferror(file);
        fclose(file);
    }
    if (!ok) *error = "cannot read " + path;
    return ok;
}

bool tool_write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path;
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes buffered output, so its failure also fails the write. It runs even when
    // fwrite fell short, so the handle is always closed.
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        // A file that could not be fully written is deleted rather than left partly written.
        remove(path.c_str());
        *error = "cannot write " + path;
    }
    return ok;
}

bool tool_help_asked(int argc, char** argv, const char* usage) {
    // Every argument from argv[1] on is scanned, so "-h" anywhere on the line prints the usage,
    // whatever else the line holds.
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
            fputs(usage, stdout);
            return true;
        }
    }
    return false;
}

int tool_usage_error(const char* tool, const std::string& error, const char* usage) {
    fprintf(stderr, "%s: %s\n%s", tool, error.c_str(), usage);
    return 2;
}

int tool_fail(const char* tool, const std::string& message) {
    fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}

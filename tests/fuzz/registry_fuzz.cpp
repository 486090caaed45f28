// Feeds arbitrary bytes to the registry file parser. What it accepts must write out as text
// that parses again and writes out unchanged; what it refuses must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    regfile file = {nullptr};
    char error[160];
    if (regfile_parse(reinterpret_cast<const char*>(data), size, &file, error, sizeof error) != 0) {
        if (file.roots || !error[0]) __builtin_trap();
        return 0;
    }
    size_t length = 0;
    char* written = regfile_write(&file, &length);
    regfile_free(&file);
    if (!written) return 0;

    regfile again = {nullptr};
    if (regfile_parse(written, length, &again, error, sizeof error) != 0) __builtin_trap();
    size_t second_length = 0;
    char* second = regfile_write(&again, &second_length);
    if (second && (second_length != length || memcmp(second, written, length) != 0))
        __builtin_trap();

    // Changes on what was read: every key gets a value and the first root loses a subkey.
    for (regfile_key* root = again.roots; root; root = root->next)
        for (regfile_key* key = root->children; key; key = key->next)
            regfile_set(key, "Fuzz", "C:\\\"x\"", true);
    if (again.roots && again.roots->children) regfile_remove(&again, again.roots->children);
    free(second);
    free(written);
    regfile_free(&again);
    return 0;
}

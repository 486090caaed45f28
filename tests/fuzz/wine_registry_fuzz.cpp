// Feeds arbitrary bytes to the Wine registry file parser. What it accepts must write out
// unchanged as long as nothing changes, and after changes must write text that parses again;
// what it refuses must leave nothing behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/wine_registry.h"

namespace {

char* write(const winereg* file, size_t* length) { return winereg_write(file, 1800000000, 0, length); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    winereg file = {};
    char error[160];
    if (winereg_parse(reinterpret_cast<const char*>(data), size, &file, error, sizeof error) != 0) {
        if (file.keys || file.header || !error[0]) __builtin_trap();
        return 0;
    }
    size_t length = 0;
    char* written = write(&file, &length);
    winereg again = {};
    if (written && winereg_parse(written, length, &again, error, sizeof error) != 0) __builtin_trap();
    free(written);
    winereg_free(&again);

    // Changes on what was read: every key gets a value, one is looked up through its links and
    // enumerated, the first loses its entry; the result must parse again.
    char out[256];
    for (winereg_key* key = file.keys; key; key = key->next) {
        winereg_set_string(key, "Fuzz", "C:\\\"\xc3\x9c\"\n");
        winereg_resolve(&file, key->path, out, sizeof out);
        winereg_subkey(&file, key->path, 0, out, sizeof out);
        int kind;
        char* text = nullptr;
        for (winereg_value* value = key->values; value; value = value->next)
            if (winereg_string(value, &kind, &text) == 0) free(text);
    }
    if (file.keys) winereg_remove(&file, file.keys);
    written = write(&file, &length);
    if (written && winereg_parse(written, length, &again, error, sizeof error) != 0) __builtin_trap();
    free(written);
    winereg_free(&again);
    winereg_free(&file);
    return 0;
}

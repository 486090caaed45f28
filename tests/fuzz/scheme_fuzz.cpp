// Loads arbitrary bytes as a scheme file through the file database: its first line names the
// pattern picture (the fuzzed file itself is there as "self.iff"), six lines of percentages
// follow. The scheme colours must stay 15-bit values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "db/file_db.h"
#include "wm/wm.h"

namespace {

std::string g_folder;

void write_file(const std::string& name, const uint8_t* data, size_t size) {
    FILE* file = fopen((g_folder + "/" + name).c_str(), "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    if (g_folder.empty()) {
        char pattern[] = "/tmp/scheme_fuzz_XXXXXX";
        if (!mkdtemp(pattern)) abort();
        g_folder = pattern;
        if (fdb_init(nullptr, nullptr, g_folder.c_str()) == FDB_NONE) abort();
    }
    write_file("scheme.txt", data, size);
    write_file("self.iff", data, size);
    wm_load_scheme("scheme.txt");
    for (int i = 1; i <= 6; i++)
        if (wm_scheme_colour(i) > 0x7FFF) abort();
    wm_reset_scheme();
    return 0;
}

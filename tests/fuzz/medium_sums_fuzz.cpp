// Reads arbitrary bytes as the database's lists of product-file checksums (the same bytes as
// both the SHA-256 list and the XXH3-128 one), as the copy loads them, and looks up every name
// it took and one it cannot hold: each record has 64 hex digits and a name, 32 more or none for
// the faster hash, and the lookup finds what the table holds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/medium_sums.h"
#include "db/file_db.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_folder("medium_sums");
    const std::vector<uint8_t> bytes(data, data + size);
    if (fuzz_write(folder, "sha256.sum", bytes).empty() || fuzz_write(folder, "xxh128.sum", bytes).empty()) return 0;
    fdb_handle database = fdb_init(nullptr, nullptr, folder.c_str());
    if (database == FDB_NONE) return 0;
    fdb_select(database);
    medium_sums sums;
    if (medium_sums_load(&sums) == 0) {
        if (sums.count < 0 || size_t(sums.count) > size / 68) __builtin_trap();
        for (int32_t i = 0; i < sums.count; i++) {
            const medium_sum& record = sums.records[i];
            size_t fast = strlen(record.fast);
            if (strlen(record.hex) != 64 || (fast != 0 && fast != 32) || !record.name[0] ||
                !medium_sums_find(&sums, record.name))
                __builtin_trap();
        }
        if (medium_sums_find(&sums, "\n")) __builtin_trap();
        medium_sums_free(&sums);
    }
    fdb_close(database);
    return 0;
}

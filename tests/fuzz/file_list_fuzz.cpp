// Reads arbitrary bytes as an install type's file list through the file database, line by
// line as the installer does, and splits every "f=" line into its source and destination
// names, quoted or not; "s=" and "d=" lines are taken as the installer takes them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/file_list.h"
#include "app/transfer.h"
#include "db/file_db.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzz_folder("file_list");
    if (fuzz_write(folder, "type.lst", std::vector<uint8_t>(data, data + size)).empty()) return 0;
    fdb_handle database = fdb_init(nullptr, nullptr, folder.c_str());
    if (database == FDB_NONE) return 0;
    fdb_select(database);
    fdb_stream* list = fdb_fopen("type.lst", "rb");
    if (list) {
        char line[FILE_LIST_LINE_SIZE];
        bool whole = true;
        int lines = 0;
        while (file_list_next(list, line, &whole) == 1) {
            size_t length = strnlen(line, sizeof line);
            if (length >= sizeof line || ++lines > int(size) + 1) __builtin_trap();
            if (!whole) continue;
            if (strncmp(line, "f=", 2) == 0) {
                char source[FILE_LIST_LINE_SIZE], destination[FILE_LIST_LINE_SIZE];
                memset(source, 'S', sizeof source);
                memset(destination, 'D', sizeof destination);
                if (split_file_names(line + 2, source, destination) == 1 &&
                    (strnlen(source, sizeof source) >= sizeof source ||
                     strnlen(destination, sizeof destination) >= sizeof destination))
                    __builtin_trap();
            } else if (strncmp(line, "s=", 2) == 0) {
                (void)strtoull(line + 2, nullptr, 10);
            }
        }
        fdb_fclose(list);
    }
    fdb_close(database);
    return 0;
}

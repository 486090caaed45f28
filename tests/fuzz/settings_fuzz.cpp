// Feeds arbitrary bytes to the settings parser, both line by line and as a whole file read
// from disk, then exercises the accessors and the writer on what was stored.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/settings.h"
#include "app/tracked_alloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sorted_dict table;
    if (!settings_create(&table, 4)) return 0;

    // Line by line, as settings_load hands lines over (at most 255 characters each).
    char line[SETTINGS_LINE_SIZE];
    size_t used = 0;
    for (size_t i = 0; i < size; i++) {
        line[used++] = char(data[i]);
        if (data[i] == '\n' || used == sizeof line - 1) {
            line[used] = 0;
            settings_parse_line(&table, line);
            used = 0;
        }
    }
    line[used] = 0;
    settings_parse_line(&table, line);

    // The same bytes as a file.
    char path[] = "/tmp/settings_fuzz_XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) {
        FILE* file = fdopen(fd, "wb");
        fwrite(data, 1, size, file);
        fclose(file);
        settings_load(&table, path, 0);
        settings_save(&table, path, 0);
        unlink(path);
    }

    for (int32_t s = 0; s < table.count; s++) {
        const sorted_dict* section = static_cast<const sorted_dict*>(table.entries[s].value);
        for (int32_t k = 0; k < section->count; k++) {
            int32_t count = 0, number = 0;
            char** list = settings_get_list(&table, table.entries[s].key,
                                            section->entries[k].key, &count);
            settings_free_list(list, count);
            settings_get_int(&table, table.entries[s].key, section->entries[k].key, &number);
        }
    }
    settings_free(&table);
    if (tracked_total() != 0) __builtin_trap();
    return 0;
}

// The product files' checksums of the install database.
#include "app/medium_sums.h"

#include <cstdlib>
#include <cstring>

#include "db/debug.h"
#include "db/file_db.h"
#include "db/memory.h"

namespace {

int compare_records(const void* a, const void* b) {
    return file_name_compare(static_cast<const medium_sum*>(a)->name, static_cast<const medium_sum*>(b)->name);
}

} // namespace

int medium_sums_load(medium_sums* sums) {
    *sums = {};
    archive_entry entry;
    if (!sha256_available() || fdb_file_info(MEDIUM_SUMS_MEMBER, &entry) != 0) return 0;
    fdb_stream* stream = fdb_fopen(MEDIUM_SUMS_MEMBER, "rb");
    if (!stream) return 0;
    sums->text = static_cast<char*>(heap_alloc(size_t(entry.size) + 1));
    int32_t got = sums->text ? fdb_fread(sums->text, 1, int32_t(entry.size), stream) : 0;
    fdb_fclose(stream);
    if (!sums->text) return -1;
    if (got != int32_t(entry.size)) {
        debug_printf("%s cannot be read: the product files are not checked\n", MEDIUM_SUMS_MEMBER);
        medium_sums_free(sums);
        return 0;
    }
    sums->text[got] = 0;
    int32_t lines = 1;
    for (int32_t i = 0; i < got; i++) lines += sums->text[i] == '\n';
    sums->records = static_cast<medium_sum*>(heap_alloc(sizeof(medium_sum) * size_t(lines)));
    if (!sums->records) {
        medium_sums_free(sums);
        return -1;
    }
    for (char* line = sums->text; *line;) {
        char* end = strchr(line, '\n');
        char* next = end ? end + 1 : line + strlen(line);
        if (end) *end = 0;
        if (end && end > line && end[-1] == '\r') end[-1] = 0;
        if (file_sum_parse(line, &sums->records[sums->count])) sums->count++;
        else debug_printf("%s: skipped a line that is not a checksum\n", MEDIUM_SUMS_MEMBER);
        line = next;
    }
    qsort(sums->records, size_t(sums->count), sizeof(medium_sum), compare_records);
    return 0;
}

void medium_sums_free(medium_sums* sums) {
    heap_free(sums->records);
    heap_free(sums->text);
    *sums = {};
}

const medium_sum* medium_sums_find(const medium_sums* sums, const char* source) {
    int32_t low = 0, high = sums->count;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        int order = file_name_compare(sums->records[middle].name, source);
        if (order == 0) return &sums->records[middle];
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return nullptr;
}

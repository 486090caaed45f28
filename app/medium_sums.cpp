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

// Reads the member `name` whole into a new block with a NUL after it. Null when it is absent,
// or with `*failed` set when it is there but cannot be read or memory ran out: a list that was
// recorded and cannot be taken must not let the copy go on unchecked.
char* read_member(const char* name, bool* failed) {
    archive_entry entry;
    *failed = false;
    if (fdb_file_info(name, &entry) != 0) return nullptr;
    fdb_stream* stream = fdb_fopen(name, "rb");
    char* text = stream ? static_cast<char*>(heap_alloc(size_t(entry.size) + 1)) : nullptr;
    int32_t got = text ? fdb_fread(text, 1, int32_t(entry.size), stream) : -1;
    if (stream) fdb_fclose(stream);
    if (got != int32_t(entry.size)) {
        debug_printf("%s cannot be read\n", name);
        heap_free(text);
        *failed = true;
        return nullptr;
    }
    text[got] = 0;
    return text;
}

// Calls `take` with each line of `text` in turn, cut at its end in place.
template <typename Take>
void each_line(char* text, Take take) {
    for (char* line = text; *line;) {
        char* end = strchr(line, '\n');
        char* next = end ? end + 1 : line + strlen(line);
        if (end) *end = 0;
        if (end && end > line && end[-1] == '\r') end[-1] = 0;
        take(line);
        line = next;
    }
}

// Adds the XXH3-128 of "xxh128.sum" to the records of the same name and size.
int attach_fast_sums(medium_sums* sums) {
    if (!xxh128_available()) return 0;
    bool failed;
    char* text = read_member(MEDIUM_FAST_SUMS_MEMBER, &failed);
    if (!text) return failed ? -1 : 0;
    each_line(text, [&](char* line) {
        char hex[XXH128_HEX_SIZE];
        uint64_t size;
        const char* name;
        medium_sum* record = nullptr;
        if (file_hash_line_parse(line, 2 * XXH128_DIGEST_BYTES, hex, &size, &name))
            record = const_cast<medium_sum*>(medium_sums_find(sums, name));
        if (record && record->size == size) memcpy(record->fast, hex, sizeof hex);
        else debug_printf("%s: skipped a line that names no checked file\n", MEDIUM_FAST_SUMS_MEMBER);
    });
    heap_free(text);
    return 0;
}

} // namespace

int medium_sums_load(medium_sums* sums) {
    *sums = {};
    if (!sha256_available()) return 0;
    bool failed;
    sums->text = read_member(MEDIUM_SUMS_MEMBER, &failed);
    if (!sums->text) return failed ? -1 : 0;
    int32_t lines = 1;
    for (const char* at = sums->text; *at; at++) lines += *at == '\n';
    sums->records = static_cast<medium_sum*>(heap_alloc(sizeof(medium_sum) * size_t(lines)));
    if (!sums->records) {
        medium_sums_free(sums);
        return -1;
    }
    each_line(sums->text, [&](char* line) {
        medium_sum& record = sums->records[sums->count];
        if (file_sum_parse(line, &record)) sums->count++;
        else debug_printf("%s: skipped a line that is not a checksum\n", MEDIUM_SUMS_MEMBER);
    });
    qsort(sums->records, size_t(sums->count), sizeof(medium_sum), compare_records);
    if (attach_fast_sums(sums) != 0) {
        medium_sums_free(sums);
        return -1;
    }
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

// The file form of the sorted dictionary (a four-word big-endian header, then each entry's
// length byte, key bytes and value), loaded from and saved to a standard-library file or a
// File stream. The archive's directory and file tables are read through it.
#include <cstring>

#include "db/fdb_records.h"

namespace {

constexpr uint32_t HEADER_SIZE = 16;
constexpr size_t MAX_KEY = 255;

// One side of a dictionary transfer: a standard-library file or a File stream.
struct endpoint {
    FILE* file;
    fdb_stream* stream;
};

bool read_exact(const endpoint& from, void* out, uint32_t size) {
    if (size == 0) return true;
    if (from.file) return fread(out, 1, size, from.file) == size;
    return fdb_fread(out, 1, int32_t(size), from.stream) == int32_t(size);
}

bool write_exact(const endpoint& to, const void* data, uint32_t size) {
    if (size == 0) return true;
    if (to.file) return fwrite(data, 1, size, to.file) == size;
    return fdb_fwrite(data, 1, int32_t(size), to.stream) == int32_t(size);
}

// Bytes between the read position and the end, or -1 when that cannot be told (a pipe).
int64_t bytes_left(const endpoint& from) {
    if (from.stream) {
        int32_t length = fdb_filelength(from.stream), at = fdb_ftell(from.stream);
        return length < 0 || at < 0 || at > length ? -1 : int64_t(length) - at;
    }
    long at = ftell(from.file);
    if (at < 0 || fseek(from.file, 0, SEEK_END) != 0) return -1;
    long end = ftell(from.file);
    if (fseek(from.file, at, SEEK_SET) != 0 || end < at) return -1;
    return int64_t(end) - at;
}

// Refuses headers that could not have come from a file of this size: more entries than the
// capacity, or more entries or slots than the bytes left could hold (each entry takes at least
// its length byte and its value).
bool header_plausible(uint32_t count, uint32_t capacity, uint32_t data_size, int64_t left) {
    if (count > capacity || capacity > uint32_t(INT32_MAX) || data_size > uint32_t(INT32_MAX))
        return false;
    if (left < 0) return true;
    if (uint64_t(count) * (1 + uint64_t(data_size)) > uint64_t(left)) return false;
    return capacity <= count || capacity <= uint64_t(left);
}

int load(const endpoint& from, sorted_dict* dict, void* user) {
    if (!dict) return -1;
    dict_element_functions functions = {0, dict->read_file, dict->write_file, dict->read_stream,
                                        dict->write_stream};
    if (dict->mark == DICT_VALID_MARK) dict_free(dict);
    dict->mark = 0;
    dict->entries = nullptr;
    dict->count = 0;

    uint8_t header[HEADER_SIZE];
    if (!read_exact(from, header, HEADER_SIZE)) return -1;
    uint32_t count = fdb_get_be32(header), capacity = fdb_get_be32(header + 4);
    uint32_t data_size = fdb_get_be32(header + 8);
    if (!header_plausible(count, capacity, data_size, bytes_left(from))) return -1;
    // The entry array holds the entries present, not the capacity the header states: that way
    // every slot, key and value allocated is paid for by bytes of the file (a length byte and
    // the value's bytes per entry), and loading asks for memory in proportion to the file.
    if (dict_init(dict, int32_t(count), int32_t(data_size), &functions) != 0) return -1;

    dict_element_fn reader = from.file ? dict->read_file : dict->read_stream;
    void* handle = from.file ? static_cast<void*>(from.file) : static_cast<void*>(from.stream);
    for (uint32_t i = 0; i < count; i++) {
        uint8_t length = 0;
        char* key = nullptr;
        void* value = nullptr;
        bool ok = read_exact(from, &length, 1) &&
                  (key = static_cast<char*>(dict_mem_alloc(size_t(length) + 1))) != nullptr &&
                  read_exact(from, key, length);
        if (ok && data_size > 0) {
            value = dict_mem_alloc(data_size);
            ok = value && (reader ? reader(handle, value, int32_t(data_size), user) == 0
                                  : read_exact(from, value, data_size));
        }
        if (!ok) {
            if (key) dict_mem_free(key);
            if (value) dict_mem_free(value);
            dict_free(dict);
            return -1;
        }
        key[length] = 0;
        dict->entries[i].key = key;
        dict->entries[i].value = value;
        dict->count = int32_t(i + 1);
    }
    return 0;
}

int save(const endpoint& to, const sorted_dict* dict, void* user) {
    if (!dict || dict->mark != DICT_VALID_MARK) return -1;
    // A key longer than its length byte can say would corrupt every entry after it.
    for (int32_t i = 0; i < dict->count; i++)
        if (strlen(dict->entries[i].key) > MAX_KEY) return -1;
    uint8_t header[HEADER_SIZE] = {};
    fdb_put_be32(header, uint32_t(dict->count));
    fdb_put_be32(header + 4, uint32_t(dict->capacity));
    fdb_put_be32(header + 8, uint32_t(dict->value_size));
    if (!write_exact(to, header, HEADER_SIZE)) return -1;

    dict_element_fn writer = to.file ? dict->write_file : dict->write_stream;
    void* handle = to.file ? static_cast<void*>(to.file) : static_cast<void*>(to.stream);
    uint32_t data_size = uint32_t(dict->value_size);
    for (int32_t i = 0; i < dict->count; i++) {
        const dict_entry& entry = dict->entries[i];
        uint8_t length = uint8_t(strlen(entry.key));
        if (!write_exact(to, &length, 1) || !write_exact(to, entry.key, length)) return -1;
        if (data_size == 0) continue;
        if (writer) {
            if (writer(handle, entry.value, int32_t(data_size), user) != 0) return -1;
        } else if (entry.value) {
            if (!write_exact(to, entry.value, data_size)) return -1;
        } else {
            // An entry added without a value is written as zero bytes.
            for (uint32_t k = 0; k < data_size; k++)
                if (!write_exact(to, "", 1)) return -1;
        }
    }
    return 0;
}

} // namespace

uint32_t fdb_get_be32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

void fdb_put_be32(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

int dict_load(FILE* file, sorted_dict* dict, void* user) {
    return file ? load({file, nullptr}, dict, user) : -1;
}

int dict_save(FILE* file, sorted_dict* dict, void* user) {
    return file ? save({file, nullptr}, dict, user) : -1;
}

int dict_load_stream(fdb_stream* stream, sorted_dict* dict, void* user) {
    return stream ? load({nullptr, stream}, dict, user) : -1;
}

int dict_save_stream(fdb_stream* stream, sorted_dict* dict, void* user) {
    return stream ? save({nullptr, stream}, dict, user) : -1;
}

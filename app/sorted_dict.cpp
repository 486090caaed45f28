// Sorted dictionary: binary search over case-insensitive keys, insertion that keeps the order,
// and the allocation hooks through which all of its memory passes.
#include "app/sorted_dict.h"

#include <cstdlib>
#include <cstring>

namespace {

// The three hooks through which every key, value and slot array passes; dict_set_allocators
// replaces them only as a set.
dict_alloc_fn g_alloc = malloc;
dict_realloc_fn g_realloc = realloc;
dict_free_fn g_free = free;

// Folds only ASCII A-Z; bytes of 128 and up compare unchanged.
inline unsigned fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32u : c; }

// A record not yet initialised, or cleared by dict_free, lacks the mark, so every operation
// refuses it.
bool valid(const sorted_dict* dict) { return dict && dict->mark == DICT_VALID_MARK; }

void release_entry(dict_entry* entry) {
    g_free(entry->key);
    // The value is null when the dictionary has no value size or dict_add was given none.
    if (entry->value) g_free(entry->value);
}

} // namespace

void dict_set_allocators(dict_alloc_fn allocate, dict_realloc_fn reallocate, dict_free_fn release) {
    // A partial set falls back to all three standard functions, so a block is never released by a
    // family other than the one that made it.
    if (allocate && reallocate && release) {
        g_alloc = allocate;
        g_realloc = reallocate;
        g_free = release;
    } else {
        g_alloc = malloc;
        g_realloc = realloc;
        g_free = free;
    }
}

void* dict_mem_alloc(size_t size) { return g_alloc(size); }
void* dict_mem_realloc(void* block, size_t size) { return g_realloc(block, size); }
void dict_mem_free(void* block) { g_free(block); }

// "Abc" against "abd": a=a, b=b, then c<d gives -1; "ab" against "abc" ends at 0 against c, so the
// prefix sorts first.
int dict_compare(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        unsigned x = fold(*p), y = fold(*q);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

int dict_init(sorted_dict* dict, int32_t capacity, int32_t value_size,
              const dict_element_functions* functions) {
    if (!dict || capacity < 0 || value_size < 0) return -1;
    // The mark is cleared first and set last, so a failed slot allocation leaves the record
    // invalid.
    dict->mark = 0;
    dict->count = 0;
    dict->capacity = capacity;
    dict->value_size = value_size;
    dict->read_file = functions ? functions->read_file : nullptr;
    dict->write_file = functions ? functions->write_file : nullptr;
    dict->read_stream = functions ? functions->read_stream : nullptr;
    dict->write_stream = functions ? functions->write_stream : nullptr;
    dict->entries = nullptr;
    if (capacity > 0) {
        dict->entries = static_cast<dict_entry*>(g_alloc(sizeof(dict_entry) * size_t(capacity)));
        if (!dict->entries) return -1;
    }
    dict->mark = DICT_VALID_MARK;
    return 0;
}

int dict_grow(sorted_dict* dict, int32_t new_capacity) {
    // A capacity below the count would drop entries and is refused; a failed reallocation keeps
    // the old array.
    if (!valid(dict) || new_capacity < dict->count) return -1;
    if (new_capacity == 0) {
        if (dict->entries) g_free(dict->entries);
        dict->entries = nullptr;
        dict->capacity = 0;
        return 0;
    }
    void* grown = dict->entries ? g_realloc(dict->entries, sizeof(dict_entry) * size_t(new_capacity))
                                : g_alloc(sizeof(dict_entry) * size_t(new_capacity));
    if (!grown) return -1;
    dict->entries = static_cast<dict_entry*>(grown);
    dict->capacity = new_capacity;
    return 0;
}

// Entries "b","d" and key "c": middle 0 gives c>b so low=1; middle 1 gives c<d so high=0; the loop
// ends with last<0 and position 1, between them.
int dict_search(const sorted_dict* dict, const char* key, int32_t* position) {
    if (!valid(dict) || !key) return -1;
    int32_t low = 0, high = dict->count - 1, middle = 0;
    int last = 0;
    while (high >= low) {
        middle = low + (high - low) / 2;
        last = dict_compare(key, dict->entries[middle].key);
        if (last == 0) {
            if (position) *position = middle;
            return 0;
        }
        if (last < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // With no entries, middle and last were never computed, so the insertion index is 0.
    if (position) *position = dict->count == 0 ? 0 : (last < 0 ? middle : middle + 1);
    return -1;
}

int32_t dict_find(const sorted_dict* dict, const char* key) {
    int32_t position = -1;
    return dict_search(dict, key, &position) == 0 ? position : -1;
}

int dict_add(sorted_dict* dict, const char* key, const void* value) {
    int32_t at = 0;
    if (!valid(dict) || !key || dict_search(dict, key, &at) == 0) return -1;
    if (dict->count == dict->capacity) {
        // Growth goes (capacity+1)*2, so 0, 2, 6, 14; the guard keeps that product within int32.
        if (dict->capacity > (INT32_MAX - 2) / 2) return -1;
        if (dict_grow(dict, (dict->capacity + 1) * 2) != 0) return -1;
    }
    // Copies are made before the slots move, so a failed allocation leaves the entries unchanged,
    // though the array may already be larger.
    size_t length = strlen(key) + 1;
    char* key_copy = static_cast<char*>(g_alloc(length));
    if (!key_copy) return -1;
    memcpy(key_copy, key, length);
    void* value_copy = nullptr;
    if (dict->value_size > 0 && value) {
        value_copy = g_alloc(size_t(dict->value_size));
        if (!value_copy) {
            g_free(key_copy);
            return -1;
        }
        memcpy(value_copy, value, size_t(dict->value_size));
    }
    // Shifts the count-at entries from the insertion index up one slot, keeping ascending order.
    memmove(dict->entries + at + 1, dict->entries + at, sizeof(dict_entry) * size_t(dict->count - at));
    dict->entries[at].key = key_copy;
    dict->entries[at].value = value_copy;
    dict->count++;
    return 0;
}

int dict_remove(sorted_dict* dict, const char* key) {
    int32_t at = 0;
    // A null key fails in dict_search, so nothing is released.
    if (!valid(dict) || dict_search(dict, key, &at) != 0) return -1;
    release_entry(&dict->entries[at]);
    memmove(dict->entries + at, dict->entries + at + 1,
            sizeof(dict_entry) * size_t(dict->count - at - 1));
    dict->count--;
    return 0;
}

int dict_free(sorted_dict* dict) {
    if (!valid(dict)) return -1;
    for (int32_t i = 0; i < dict->count; i++) release_entry(&dict->entries[i]);
    if (dict->entries) g_free(dict->entries);
    // Clearing the record removes the mark, so a second dict_free returns -1 rather than releasing
    // again.
    memset(dict, 0, sizeof *dict);
    return 0;
}

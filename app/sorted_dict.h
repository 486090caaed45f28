// The sorted dictionary: an array of case-insensitive text keys kept in ascending order, each
// with a private copy of a fixed-size value block. The settings table, the archive directory
// and the file listings are built on it. All memory comes from the module's allocation hooks.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t DICT_VALID_MARK = 0xFEBAFEBA;

// Optional per-entry value functions of the dictionary file form, in this order: read from a
// standard-library file, write to one, read from a File stream, write to one. Each is called
// as (file, value buffer, data size, user argument) and returns 0 on success.
typedef int (*dict_element_fn)(void* file, void* value, int32_t data_size, void* user);

// The record passed to dict_init; the first word is carried along unused, as in the file form.
struct dict_element_functions {
    uint32_t reserved;
    dict_element_fn read_file;
    dict_element_fn write_file;
    dict_element_fn read_stream;
    dict_element_fn write_stream;
};

struct dict_entry {
    char* key;
    void* value;
};

struct sorted_dict {
    uint32_t mark;       // DICT_VALID_MARK once initialised
    int32_t count;       // entries in use
    int32_t capacity;    // entry slots allocated
    int32_t value_size;  // bytes of each value block, 0 for none
    dict_element_fn read_file;
    dict_element_fn write_file;
    dict_element_fn read_stream;
    dict_element_fn write_stream;
    dict_entry* entries;
};

typedef void* (*dict_alloc_fn)(size_t size);
typedef void* (*dict_realloc_fn)(void* block, size_t size);
typedef void (*dict_free_fn)(void* block);

// Replaces the three allocation hooks; when any is null the standard library's are restored.
// Call before the first dictionary is initialised.
void dict_set_allocators(dict_alloc_fn allocate, dict_realloc_fn reallocate, dict_free_fn release);
void* dict_mem_alloc(size_t size);
void* dict_mem_realloc(void* block, size_t size);
void dict_mem_free(void* block);

// Case-insensitive order: A-Z fold onto a-z, then bytes compare as unsigned values; a prefix
// sorts first. Returns <0, 0 or >0 like strcmp.
int dict_compare(const char* a, const char* b);

// All return 0 on success and -1 on failure (including a dictionary without its valid mark).
int dict_init(sorted_dict* dict, int32_t capacity, int32_t value_size,
              const dict_element_functions* functions);
int dict_grow(sorted_dict* dict, int32_t new_capacity);
// 0 and the entry's index when found; -1 and the insertion index when not.
int dict_search(const sorted_dict* dict, const char* key, int32_t* position);
// The entry's index, or -1.
int32_t dict_find(const sorted_dict* dict, const char* key);
// Fails when the key is present already (nothing is replaced). The value block, when the
// dictionary has a value size and a value is given, is copied.
int dict_add(sorted_dict* dict, const char* key, const void* value);
int dict_remove(sorted_dict* dict, const char* key);
// Releases every key, value and the slot array and clears the record.
int dict_free(sorted_dict* dict);

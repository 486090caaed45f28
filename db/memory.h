// The window library's heap: three replaceable hooks (allocate, resize, release) that default
// to a guarded heap bracketing each block with a size word and two guard words.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void* (*heap_alloc_fn)(size_t size);
typedef void* (*heap_realloc_fn)(void* block, size_t size);
typedef void (*heap_free_fn)(void* block);

constexpr uint32_t HEAP_HEADER_GUARD = 0xFEEDFACE;
constexpr uint32_t HEAP_FOOTER_GUARD = 0xBEEFCAFE;
constexpr uint8_t HEAP_FILL = 0xCC;

void* heap_alloc(size_t size);
void* heap_realloc(void* block, size_t size);
void heap_free(void* block);
char* heap_strdup(const char* text);
// Ignored once the window system is initialised (heap_lock_hooks).
void heap_set_hooks(heap_alloc_fn allocate, heap_realloc_fn resize, heap_free_fn release);
// Called by the window system when it starts and stops; while locked the hooks stay fixed.
void heap_lock_hooks(bool locked);
void heap_report();

void* guarded_alloc(size_t size);
void* guarded_realloc(void* block, size_t size);
void guarded_free(void* block);
// `block` is the start of the guarded block (the caller's address minus 8). Reports damaged
// guards; when the header is damaged the size word is not trusted and the footer not looked
// for. guarded_free and guarded_realloc leave such a block alone (realloc returns null).
void guarded_check(void* block);

struct heap_stats {
    int32_t blocks;
    int32_t max_blocks;
    uint32_t bytes;
    uint32_t max_bytes;
};
heap_stats heap_statistics();

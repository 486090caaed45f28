// The tracked allocator: every heap block of the installer, and of the libraries it hands its
// adapters to, is counted here. Exhausted memory and a misused free end the process with a
// diagnostic naming the caller's source and line; callers never see a null result.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void* (*tracked_alloc_hook)(size_t size);
typedef void* (*tracked_realloc_hook)(void* block, size_t size);
typedef void (*tracked_free_hook)(void* block);
typedef void (*tracked_message_fn)(const char* text);

// Bytes in front of every block handed out. The requested size is kept as a 32-bit word in the
// last 4 of them, directly before the caller's address; the rest is padding that keeps the
// caller's address aligned for any type on 64-bit hosts.
constexpr size_t TRACKED_PREFIX = 16;

void* tracked_malloc(size_t size, const char* file, int line);
void* tracked_calloc(size_t count, size_t size, const char* file, int line);
// Given a null pointer it allocates like tracked_malloc.
void* tracked_realloc(void* block, size_t size, const char* file, int line);
void tracked_free(void* block, const char* file, int line);
char* tracked_strdup(const char* text, const char* file, int line);

// Bytes currently handed out: the sum of the requested sizes of all live blocks.
int32_t tracked_total();

// Replaces the three hooks at once (by default malloc, realloc and free).
void set_tracked_hooks(tracked_alloc_hook allocate, tracked_realloc_hook reallocate,
                       tracked_free_hook release);
// Replaces the hook that receives diagnostic lines (default: standard output); null drops them.
void set_tracked_message_hook(tracked_message_fn hook);

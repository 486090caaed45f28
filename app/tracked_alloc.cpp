// Tracked allocation: a size word in front of every block, a running total of live bytes, and
// fatal diagnostics for exhausted memory, a free of a null pointer and a total gone negative.
#include "app/tracked_alloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

tracked_alloc_hook g_alloc = malloc;
tracked_realloc_hook g_realloc = realloc;
tracked_free_hook g_free = free;

void print_to_stdout(const char* text) {
    printf("%s", text);
    fflush(stdout);
}
tracked_message_fn g_message = print_to_stdout;

int32_t g_total = 0;

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

void fatal(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (g_message) g_message(line);
    exit(1);
}

// Allocations never carry the total past INT32_MAX (too_big), so only a size word that claims
// more than was counted can take it out of range, below zero.
void change_total(int64_t delta) {
    int64_t total = int64_t(g_total) + delta;
    g_total = int32_t(total);
    if (total < 0) fatal("Total went negative!!! (Total: %d)\n", g_total);
}

// The requested size lives in the 4 bytes just before the caller's address.
uint32_t stored_size(const unsigned char* user) {
    uint32_t size;
    memcpy(&size, user - 4, 4);
    return size;
}

void* finish(void* raw, size_t size) {
    unsigned char* user = static_cast<unsigned char*>(raw) + TRACKED_PREFIX;
    uint32_t word = uint32_t(size);
    memcpy(user - 4, &word, 4);
    change_total(int64_t(size));
    return user;
}

// Sizes that do not fit the 32-bit size word, or would take the 32-bit total past what it can
// count, fail like exhausted memory.
bool too_big(size_t size) {
    return size > INT32_MAX - TRACKED_PREFIX || size > size_t(INT32_MAX - g_total);
}

[[noreturn]] void allocation_failed(const char* operation, size_t size, const char* file, int line) {
    fatal("%s: Error allocating block of size %ld (%lx), %s %d\n", operation, long(size),
          static_cast<unsigned long>(size), file, line);
}

} // namespace

void* tracked_malloc(size_t size, const char* file, int line) {
    void* raw = too_big(size) ? nullptr : g_alloc(size + TRACKED_PREFIX);
    if (!raw) allocation_failed("malloc", size, file, line);
    return finish(raw, size);
}

void* tracked_calloc(size_t count, size_t size, const char* file, int line) {
    size_t bytes = 0;
    bool overflow = __builtin_mul_overflow(count, size, &bytes);
    void* raw = (overflow || too_big(bytes)) ? nullptr : g_alloc(bytes + TRACKED_PREFIX);
    if (!raw) allocation_failed("calloc", overflow ? SIZE_MAX : bytes, file, line);
    void* user = finish(raw, bytes);
    memset(user, 0, bytes);
    return user;
}

void* tracked_realloc(void* block, size_t size, const char* file, int line) {
    if (!block) return tracked_malloc(size, file, line);
    unsigned char* user = static_cast<unsigned char*>(block);
    change_total(-int64_t(stored_size(user)));
    void* raw = too_big(size) ? nullptr : g_realloc(user - TRACKED_PREFIX, size + TRACKED_PREFIX);
    if (!raw) allocation_failed("realloc", size, file, line);
    return finish(raw, size);
}

void tracked_free(void* block, const char* file, int line) {
    if (!block) fatal("free: free of a null ptr, %s %d\n", file, line);
    unsigned char* user = static_cast<unsigned char*>(block);
    change_total(-int64_t(stored_size(user)));
    g_free(user - TRACKED_PREFIX);
}

char* tracked_strdup(const char* text, const char* file, int line) {
    size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(tracked_malloc(length, file, line));
    memcpy(copy, text, length);
    return copy;
}

int32_t tracked_total() { return g_total; }

void set_tracked_hooks(tracked_alloc_hook allocate, tracked_realloc_hook reallocate,
                       tracked_free_hook release) {
    g_alloc = allocate ? allocate : malloc;
    g_realloc = reallocate ? reallocate : realloc;
    g_free = release ? release : free;
}

void set_tracked_message_hook(tracked_message_fn hook) { g_message = hook; }

// The window library's heap: the three replaceable hooks every window-system allocation goes
// through, and the guarded heap they default to (size word, header and footer guards, fill
// byte, block and byte statistics with their peaks).
#include "db/memory.h"

#include <cstdlib>
#include <cstring>

#include "db/debug.h"

namespace {

const char SOURCE[] = "memory.cpp";
constexpr uint32_t OVERHEAD = 12;
constexpr size_t HEADER = 8;

heap_alloc_fn g_alloc = guarded_alloc;
heap_realloc_fn g_realloc = guarded_realloc;
heap_free_fn g_free = guarded_free;
bool g_locked = false;
heap_stats g_stats;

// The block words are little-endian whatever the host, so they are written byte by byte.
void put_word(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

uint32_t get_word(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void mark_block(uint8_t* block, uint32_t total) {
    put_word(block, total);
    put_word(block + 4, HEAP_HEADER_GUARD);
    put_word(block + total - 4, HEAP_FOOTER_GUARD);
}

void count_block_added() {
    g_stats.blocks++;
    if (g_stats.blocks > g_stats.max_blocks) g_stats.max_blocks = g_stats.blocks;
}

void count_bytes_added(uint32_t total) {
    g_stats.bytes += total;
    if (g_stats.bytes > g_stats.max_bytes) g_stats.max_bytes = g_stats.bytes;
}

// A request whose total would not fit the 32-bit size word cannot be represented.
bool too_large(size_t size) { return size > size_t(UINT32_MAX - OVERHEAD); }

} // namespace

void* heap_alloc(size_t size) { return g_alloc(size); }
void* heap_realloc(void* block, size_t size) { return g_realloc(block, size); }
void heap_free(void* block) { g_free(block); }

char* heap_strdup(const char* text) {
    if (!text) return nullptr;
    size_t length = strlen(text);
    // An empty text still gets two bytes, as callers of the window library have always seen.
    char* copy = static_cast<char*>(g_alloc(length ? length + 1 : 2));
    if (!copy) return nullptr;
    memcpy(copy, text, length + 1);
    return copy;
}

void heap_set_hooks(heap_alloc_fn allocate, heap_realloc_fn resize, heap_free_fn release) {
    if (g_locked) return;
    if (allocate && resize && release) {
        g_alloc = allocate;
        g_realloc = resize;
        g_free = release;
    } else {
        g_alloc = guarded_alloc;
        g_realloc = guarded_realloc;
        g_free = guarded_free;
    }
}

void heap_lock_hooks(bool locked) { g_locked = locked; }

void heap_report() {
    if (g_alloc != guarded_alloc) return;
    debug_printf("Current memory allocated: %6d blocks, %9u bytes total\n", g_stats.blocks,
                 g_stats.bytes);
    debug_printf("Max memory allocated:     %6d blocks, %9u bytes total\n", g_stats.max_blocks,
                 g_stats.max_bytes);
}

heap_stats heap_statistics() { return g_stats; }

void* guarded_alloc(size_t size) {
    if (size == 0 || too_large(size)) return nullptr;
    uint32_t total = uint32_t(size) + OVERHEAD;
    uint8_t* block = static_cast<uint8_t*>(malloc(total));
    if (!block) return nullptr;
    memset(block, HEAP_FILL, total);
    mark_block(block, total);
    count_block_added();
    count_bytes_added(total);
    return block + HEADER;
}

void guarded_check(void* block) {
    uint8_t* start = static_cast<uint8_t*>(block);
    if (get_word(start + 4) != HEAP_HEADER_GUARD) debug_printf("Memory header stomped.\n");
    uint32_t total = get_word(start);
    // A size word that is itself damaged must not send the footer check outside the block.
    if (total < OVERHEAD || get_word(start + total - 4) != HEAP_FOOTER_GUARD)
        debug_printf("Memory footer stomped.\n");
}

void guarded_free(void* pointer) {
    if (!pointer) return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - HEADER;
    guarded_check(block);
    uint32_t total = get_word(block);
    g_stats.bytes -= total;
    memset(block, HEAP_FILL, total >= OVERHEAD ? total : HEADER);
    free(block);
    g_stats.blocks--;
}

void* guarded_realloc(void* pointer, size_t size) {
    if (!pointer && size == 0) return nullptr;
    if (too_large(size)) return nullptr;
    uint8_t* block = nullptr;
    uint32_t old_total = 0;
    if (pointer) {
        block = static_cast<uint8_t*>(pointer) - HEADER;
        old_total = get_word(block);
        g_stats.bytes -= old_total;
        guarded_check(block);
    }
    if (size == 0) {
        free(block);
        g_stats.blocks--;
        return nullptr;
    }
    uint32_t total = uint32_t(size) + OVERHEAD;
    uint8_t* moved = static_cast<uint8_t*>(realloc(block, total));
    if (!moved) {
        if (block) {
            g_stats.bytes += old_total;
            debug_printf("(%s,%u): ", SOURCE, unsigned(__LINE__));
            debug_printf("Realloc failure.\n");
        }
        return nullptr;
    }
    if (!block) count_block_added();
    count_bytes_added(total);
    mark_block(moved, total);
    return moved + HEADER;
}

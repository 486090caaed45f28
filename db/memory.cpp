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
// Bytes obtained in front of each block: a word holding the complement of the block's size
// word, so that a damaged size word is noticed even when the header guard survived. The rest
// keeps the caller's address 16-byte aligned.
constexpr size_t SHADOW = 8;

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
    put_word(block - SHADOW, ~total);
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
bool too_large(size_t size) { return size > size_t(UINT32_MAX - OVERHEAD - SHADOW); }

// The size word can be trusted only while the header guard and the shadow word agree with it.
bool header_intact(const uint8_t* block) {
    uint32_t total = get_word(block);
    return get_word(block + 4) == HEAP_HEADER_GUARD && total >= OVERHEAD &&
           get_word(block - SHADOW) == ~total;
}

// Reports damaged guards. With a damaged header the block's size is unknown, so the footer is
// not looked for; false tells the caller to leave the block alone.
bool check_block(const uint8_t* block) {
    if (!header_intact(block)) {
        debug_printf("Memory header stomped.\n");
        return false;
    }
    if (get_word(block + get_word(block) - 4) != HEAP_FOOTER_GUARD) debug_printf("Memory footer stomped.\n");
    return true;
}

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
    uint8_t* raw = static_cast<uint8_t*>(malloc(total + SHADOW));
    if (!raw) return nullptr;
    uint8_t* block = raw + SHADOW;
    memset(block, HEAP_FILL, total);
    mark_block(block, total);
    count_block_added();
    count_bytes_added(total);
    return block + HEADER;
}

void guarded_check(void* block) { check_block(static_cast<uint8_t*>(block)); }

// A block with a damaged header is reported and kept: neither filled nor released by a size
// that may be wrong, and still counted.
void guarded_free(void* pointer) {
    if (!pointer) return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - HEADER;
    if (!check_block(block)) return;
    uint32_t total = get_word(block);
    g_stats.bytes -= total;
    memset(block - SHADOW, HEAP_FILL, total + SHADOW);
    free(block - SHADOW);
    g_stats.blocks--;
}

void* guarded_realloc(void* pointer, size_t size) {
    if (!pointer && size == 0) return nullptr;
    if (too_large(size)) return nullptr;
    uint8_t* block = nullptr;
    uint32_t old_total = 0;
    if (pointer) {
        // A block with a damaged header cannot be resized or released by its size word; it
        // stays as it is and the caller sees a failure.
        block = static_cast<uint8_t*>(pointer) - HEADER;
        if (!check_block(block)) return nullptr;
        old_total = get_word(block);
        g_stats.bytes -= old_total;
    }
    uint8_t* raw = block ? block - SHADOW : nullptr;
    if (size == 0) {
        free(raw);
        g_stats.blocks--;
        return nullptr;
    }
    uint32_t total = uint32_t(size) + OVERHEAD;
    uint8_t* moved_raw = static_cast<uint8_t*>(realloc(raw, total + SHADOW));
    uint8_t* moved = moved_raw ? moved_raw + SHADOW : nullptr;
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

// The guarded heap: statistics, fill byte, guard reports, resizing and the replaceable hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/debug.h"
#include "db/memory.h"

namespace {

// g_reported gathers every text the debug output hands to record, so each test can compare the
// heap's reports as exact strings.
std::string g_reported;

int record(const char* text) {
    g_reported += text;
    return 0;
}

// Each test routes the debug output to record and clears what it gathered. TearDown removes the
// target again, so output from later tests is dropped instead of piling up here.
class Heap : public ::testing::Test {
protected:
    void SetUp() override {
        g_reported.clear();
        debug_to_function(record);
    }
    void TearDown() override { debug_to_function(nullptr); }
};

// g_requested keeps the size of the last request remembering_alloc received, which shows how many
// bytes heap_strdup asks for.
size_t g_requested = 0;
void* remembering_alloc(size_t size) {
    g_requested = size;
    return malloc(size);
}
void* plain_realloc(void* block, size_t size) { return realloc(block, size); }

} // namespace

TEST_F(Heap, CountsBlocksAndBytesWithTheirOverheadAndFillsThem) {
    heap_stats before = heap_statistics();
    // A zero-byte request returns null and adds nothing to the statistics.
    EXPECT_EQ(guarded_alloc(0), nullptr);
    EXPECT_EQ(heap_statistics().bytes, before.bytes);

    uint8_t* block = static_cast<uint8_t*>(guarded_alloc(10));
    ASSERT_NE(block, nullptr);
    heap_stats during = heap_statistics();
    // 22 is the 10 requested bytes plus 12 bytes of overhead. The size word and header guard fill
    // the 8 bytes just before the block, as the header tests below show.
    EXPECT_EQ(during.bytes, before.bytes + 22);
    EXPECT_EQ(during.blocks, before.blocks + 1);
    EXPECT_GE(during.max_bytes, during.bytes);
    for (int i = 0; i < 10; i++) EXPECT_EQ(block[i], HEAP_FILL);
    guarded_free(block);
    EXPECT_EQ(heap_statistics().bytes, before.bytes);
    EXPECT_EQ(heap_statistics().blocks, before.blocks);
    // max_bytes is a high-water mark: releasing the block lowers bytes but leaves the peak at its
    // earlier value.
    EXPECT_EQ(heap_statistics().max_bytes, during.max_bytes);
    EXPECT_EQ(g_reported, "");
}

TEST_F(Heap, ReportsStompedGuardsAndGoesOn) {
    uint8_t* block = static_cast<uint8_t*>(guarded_alloc(10));
    // block[10] is the first byte past the 10 requested, so it lies in the footer guard.
    block[10] = 0;
    guarded_free(block);
    EXPECT_EQ(g_reported, "Memory footer stomped.\n");

    g_reported.clear();
    block = static_cast<uint8_t*>(guarded_alloc(10));
    // block[-2] falls in the header guard, the 4 bytes after the size word. The byte is saved so
    // the header can be mended afterwards.
    uint8_t guard_byte = block[-2];
    block[-2] = 0;
    guarded_free(block);
    EXPECT_EQ(g_reported, "Memory header stomped.\n");
    // The damaged block was left alone; mended, it is released as usual.
    block[-2] = guard_byte;
    g_reported.clear();
    guarded_free(block);
    EXPECT_EQ(g_reported, "");
}

TEST_F(Heap, ADamagedHeaderIsReportedAndTheBlockLeftAlone) {
    // A size word overwritten (guard intact), and an 8-byte underrun over size and guard: the
    // size can no longer be trusted, so nothing may be read, filled or released by it.
    const uint8_t damages[][8] = {{0xFF, 0xFF, 0xFF, 0x7F}, {0x30, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const uint8_t* damage : damages) {
        heap_stats before = heap_statistics();
        uint8_t* block = static_cast<uint8_t*>(guarded_alloc(10));
        ASSERT_NE(block, nullptr);
        // Only the third damage writes all 8 header bytes; the first two overwrite just the 4-byte
        // size word.
        bool underrun = damage[4] != 0;
        uint8_t header[8];
        memcpy(header, block - 8, 8);
        memcpy(block - 8, damage, underrun ? 8 : 4);
        g_reported.clear();
        // guarded_check takes the header's address, 8 bytes before the caller's pointer.
        guarded_check(block - 8);
        EXPECT_EQ(g_reported, "Memory header stomped.\n");
        g_reported.clear();
        // A resize of a damaged block reports and returns null rather than moving or copying it.
        EXPECT_EQ(guarded_realloc(block, 100), nullptr);
        EXPECT_EQ(g_reported, "Memory header stomped.\n");
        g_reported.clear();
        guarded_free(block);
        EXPECT_EQ(g_reported, "Memory header stomped.\n");
        // The block stays counted: it was never released.
        EXPECT_EQ(heap_statistics().blocks, before.blocks + 1);
        EXPECT_EQ(heap_statistics().bytes, before.bytes + 22);
        EXPECT_EQ(block[0], HEAP_FILL);
        // Putting back the 8 saved header bytes makes the block releasable again, so the
        // statistics return to their starting values.
        memcpy(block - 8, header, 8);
        guarded_free(block);
        EXPECT_EQ(heap_statistics().bytes, before.bytes);
    }
}

TEST_F(Heap, ResizingKeepsContentsAndMovesTheFooter) {
    heap_stats before = heap_statistics();
    EXPECT_EQ(guarded_realloc(nullptr, 0), nullptr);
    EXPECT_EQ(heap_statistics().blocks, before.blocks);

    // Resizing a null pointer allocates a fresh block.
    char* text = static_cast<char*>(guarded_realloc(nullptr, 6));
    ASSERT_NE(text, nullptr);
    memcpy(text, "hello", 6);
    text = static_cast<char*>(guarded_realloc(text, 5000));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    // 5012 is 5000 bytes plus the 12 bytes of overhead. The old 6-byte block is no longer counted.
    EXPECT_EQ(heap_statistics().bytes, before.bytes + 5012);
    text[4999] = 'x'; // the last byte of the grown block is the caller's
    // Resizing to zero releases the block and returns null.
    EXPECT_EQ(guarded_realloc(text, 0), nullptr);
    EXPECT_EQ(heap_statistics().blocks, before.blocks);
    EXPECT_EQ(heap_statistics().bytes, before.bytes);
    EXPECT_EQ(g_reported, "");
}

TEST_F(Heap, HooksCanBeReplacedUntilTheWindowSystemLocksThem) {
    heap_set_hooks(remembering_alloc, plain_realloc, free);
    char* copy = heap_strdup("");
    ASSERT_NE(copy, nullptr);
    // The empty string makes heap_strdup request 2 bytes; "abc" below requests 4.
    EXPECT_EQ(g_requested, 2u);
    EXPECT_STREQ(copy, "");
    heap_free(copy);
    EXPECT_EQ(heap_strdup(nullptr), nullptr);
    // Another allocator: the report stays silent.
    heap_report();
    EXPECT_EQ(g_reported, "");

    // While the hooks are locked, heap_set_hooks is ignored, so remembering_alloc still serves
    // heap_strdup.
    heap_lock_hooks(true);
    heap_set_hooks(nullptr, nullptr, nullptr);
    copy = heap_strdup("abc");
    EXPECT_EQ(g_requested, 4u);
    heap_free(copy);
    heap_lock_hooks(false);

    // Once unlocked, null hooks put the guarded heap back, and heap_report then writes both
    // figures.
    heap_set_hooks(nullptr, nullptr, nullptr);
    heap_report();
    EXPECT_NE(g_reported.find("Current memory allocated: "), std::string::npos);
    EXPECT_NE(g_reported.find("\nMax memory allocated:     "), std::string::npos);
}

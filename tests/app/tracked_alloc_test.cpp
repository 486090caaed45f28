// Tracked allocation: the running total, the size word, the hooks and the fatal diagnostics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/tracked_alloc.h"

namespace {

// Each check is made relative to the total read at the start. Zero-size requests still return
// distinct non-null blocks, and those blocks add nothing to the total.
TEST(TrackedAlloc, TotalFollowsEveryOperation) {
    int32_t start = tracked_total();
    void* empty = tracked_malloc(0, "test", 1);
    void* other = tracked_malloc(0, "test", 2);
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(empty, other);
    EXPECT_EQ(tracked_total(), start);

    char* block = static_cast<char*>(tracked_malloc(100, "test", 3));
    EXPECT_EQ(tracked_total(), start + 100);
    memset(block, 'x', 100);
    // realloc replaces the counted size: 100 and then 40 leaves start + 40. The first 40 bytes
    // survive the move.
    block = static_cast<char*>(tracked_realloc(block, 40, "test", 4));
    EXPECT_EQ(tracked_total(), start + 40);
    EXPECT_EQ(std::string(block, 40), std::string(40, 'x'));
    tracked_free(block, "test", 5);

    // calloc counts count times size, so 3 * 10 adds 30, and it zero-fills all 30 bytes.
    unsigned char* zeros = static_cast<unsigned char*>(tracked_calloc(3, 10, "test", 6));
    EXPECT_EQ(tracked_total(), start + 30);
    for (int i = 0; i < 30; i++) EXPECT_EQ(zeros[i], 0);
    tracked_free(zeros, "test", 7);

    // strdup counts the terminating NUL, so "abc" adds 4.
    char* copy = tracked_strdup("abc", "test", 8);
    EXPECT_EQ(tracked_total(), start + 4);
    EXPECT_STREQ(copy, "abc");
    tracked_free(copy, "test", 9);

    // realloc of null acts as a fresh allocation and adds its full 12 bytes.
    char* grown = static_cast<char*>(tracked_realloc(nullptr, 12, "test", 10));
    EXPECT_EQ(tracked_total(), start + 12);
    tracked_free(grown, "test", 11);

    tracked_free(empty, "test", 12);
    tracked_free(other, "test", 13);
    EXPECT_EQ(tracked_total(), start);
}

// Each user pointer follows a size prefix. For every size tried, the pointer still has to land on
// a max_align_t boundary.
TEST(TrackedAlloc, BlocksAreAlignedForPointers) {
    for (size_t size : {1, 3, 7, 64}) {
        void* block = tracked_malloc(size, "test", 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(max_align_t), 0u);
        tracked_free(block, "test", 2);
    }
}

size_t g_last_request = 0;
void* recording_alloc(size_t size) {
    g_last_request = size;
    return malloc(size);
}

// The hooks see the user size plus TRACKED_PREFIX, so the prefix lives in the same block as the
// data.
TEST(TrackedAlloc, HooksReceiveTheBlockWithItsPrefix) {
    set_tracked_hooks(recording_alloc, realloc, free);
    void* block = tracked_malloc(10, "test", 1);
    EXPECT_EQ(g_last_request, 10 + TRACKED_PREFIX);
    tracked_free(block, "test", 2);
    // Cleared so that later tests do not allocate through recording_alloc.
    set_tracked_hooks(nullptr, nullptr, nullptr);
}

void* failing_alloc(size_t) { return nullptr; }
void* failing_realloc(void*, size_t) { return nullptr; }
void print_to_stderr(const char* text) { fprintf(stderr, "%s", text); }

// Each message names the operation, the requested user size in decimal and in hex, and the
// caller's file and line, then exits with code 1. For example, 300 is shown as 12c. calloc reports
// the product 2 * 8 = 16, and strdup reports as malloc with the NUL included.
TEST(TrackedAllocDeath, ExhaustedMemoryNamesOperationSizeAndCaller) {
    set_tracked_message_hook(print_to_stderr);
    EXPECT_EXIT(
        {
            set_tracked_hooks(failing_alloc, realloc, free);
            tracked_malloc(300, "caller.cpp", 42);
        },
        testing::ExitedWithCode(1), "malloc: Error allocating block of size 300 \\(12c\\), caller.cpp 42");
    EXPECT_EXIT(
        {
            set_tracked_hooks(failing_alloc, realloc, free);
            tracked_calloc(2, 8, "c.cpp", 7);
        },
        testing::ExitedWithCode(1), "calloc: Error allocating block of size 16 \\(10\\), c.cpp 7");
    EXPECT_EXIT(
        {
            set_tracked_hooks(failing_alloc, realloc, free);
            tracked_strdup("abc", "s.cpp", 9);
        },
        testing::ExitedWithCode(1), "malloc: Error allocating block of size 4 \\(4\\), s.cpp 9");
    // The block is made before the failing realloc hook is installed. The message names the new
    // size, 64 (hex 40), not the old one.
    EXPECT_EXIT(
        {
            void* block = tracked_malloc(8, "r.cpp", 1);
            set_tracked_hooks(malloc, failing_realloc, free);
            tracked_realloc(block, 64, "r.cpp", 2);
        },
        testing::ExitedWithCode(1), "realloc: Error allocating block of size 64 \\(40\\), r.cpp 2");
    set_tracked_message_hook(nullptr);
}

TEST(TrackedAllocDeath, FreeOfNullAndNegativeTotalStopTheProgram) {
    set_tracked_message_hook(print_to_stderr);
    // Freeing null is fatal rather than ignored.
    EXPECT_EXIT(tracked_free(nullptr, "f.cpp", 12), testing::ExitedWithCode(1),
                "free: free of a null ptr, f.cpp 12");
    // The test writes into the four bytes just before the user pointer. tracked_free subtracts
    // what it finds there, so the claimed 1000000 pushes the total below zero.
    EXPECT_EXIT(
        {
            // A size word that claims more than was ever counted.
            unsigned char* block = static_cast<unsigned char*>(tracked_malloc(4, "n.cpp", 1));
            uint32_t lie = 1000000;
            memcpy(block - 4, &lie, 4);
            tracked_free(block, "n.cpp", 2);
        },
        testing::ExitedWithCode(1), "Total went negative!!! \\(Total: -");
    set_tracked_message_hook(nullptr);
}

// Hands out one block for any size: the tests below count sizes they never touch.
void* pretend_alloc(size_t) {
    // Static, so the block stays valid after return, and only its first bytes are ever written.
    static unsigned char block[64];
    return block;
}

// The total is an int32_t. After INT32_MAX - 4096 is counted, another 8192 would pass INT32_MAX.
// That call is refused as exhausted memory and reports 8192, hex 2000.
TEST(TrackedAllocDeath, ATotalBeyondWhatItCanCountIsExhaustedMemory) {
    set_tracked_message_hook(print_to_stderr);
    EXPECT_EXIT(
        {
            set_tracked_hooks(pretend_alloc, realloc, free);
            tracked_malloc(size_t(INT32_MAX) - 4096, "w.cpp", 1);
            tracked_malloc(8192, "w.cpp", 2);
        },
        testing::ExitedWithCode(1), "malloc: Error allocating block of size 8192 \\(2000\\), w.cpp 2");
    set_tracked_message_hook(nullptr);
}

} // namespace

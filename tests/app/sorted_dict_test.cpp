// Sorted dictionary: order, search positions, insertion, removal, growth and the hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/sorted_dict.h"

namespace {

// Collects the keys in the order the entries array holds them, from index 0 to count - 1, so a
// test can check the stored order directly instead of through the search functions.
std::vector<std::string> keys_of(const sorted_dict& dict) {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < dict.count; i++) keys.push_back(dict.entries[i].key);
    return keys;
}

// dict_compare folds case only for ASCII letters, so "Setup.PCX" equals "SETUP.pcx". A key that is
// a prefix of a longer one sorts first, so "ART" comes before "ART\\FONTS".
TEST(SortedDict, CompareFoldsOnlyAsciiLettersAndPrefixSortsFirst) {
    EXPECT_EQ(dict_compare("Setup.PCX", "SETUP.pcx"), 0);
    EXPECT_LT(dict_compare("ART", "ART\\FONTS"), 0);
    EXPECT_GT(dict_compare("b", "A"), 0);
    // '_' (95) lies between 'Z' (90) and 'a' (97): after folding, letters sort above it.
    EXPECT_LT(dict_compare("_", "a"), 0);
    EXPECT_LT(dict_compare("_", "A"), 0);
    // Bytes above 127 compare unsigned and are not folded.
    EXPECT_GT(dict_compare("\xC4", "z"), 0);
    EXPECT_NE(dict_compare("\xC4", "\xE4"), 0);
}

// Keys of one to three characters from "aBc_" give only 4 + 16 + 64 = 84 distinct keys. Over 2000
// rounds the test keeps adding keys that are already present and removing keys that are absent.
// The fixed seed makes every run draw the same sequence.
TEST(SortedDict, KeepsKeysSortedAndUniqueUnderRandomInsertsAndRemovals) {
    sorted_dict dict;
    // Capacity 0 means the very first add has to grow from an empty slot array.
    ASSERT_EQ(dict_init(&dict, 0, sizeof(int), nullptr), 0);
    std::mt19937 random(7);
    std::vector<std::string> present;
    for (int round = 0; round < 2000; round++) {
        std::string key;
        for (int i = 0, n = 1 + int(random() % 3); i < n; i++) key += "aBc_"[random() % 4];
        // Presence is checked with dict_find before each step and sets the expected result: remove
        // returns 0 only when the key is present, and add returns 0 only when it is absent.
        bool there = dict_find(&dict, key.c_str()) >= 0;
        if (random() % 3 == 0) {
            EXPECT_EQ(dict_remove(&dict, key.c_str()), there ? 0 : -1);
        } else {
            int value = round;
            EXPECT_EQ(dict_add(&dict, key.c_str(), &value), there ? -1 : 0);
        }
        // Checked every round, so any growth or removal that leaves fewer slots than entries stops
        // the test at once.
        ASSERT_GE(dict.capacity, dict.count);
    }
    std::vector<std::string> keys = keys_of(dict);
    // A strict less-than between neighbours proves both the order and uniqueness under folding, so
    // "aB" and "Ab" can never both be stored.
    for (size_t i = 1; i < keys.size(); i++)
        EXPECT_LT(dict_compare(keys[i - 1].c_str(), keys[i].c_str()), 0) << keys[i];
    EXPECT_EQ(dict_free(&dict), 0);
}

// dict_search returns 0 on a match and -1 otherwise. In both cases it writes, through its last
// argument, the index where the key is or would be inserted.
TEST(SortedDict, SearchReportsInsertionIndex) {
    sorted_dict dict;
    ASSERT_EQ(dict_init(&dict, 4, 0, nullptr), 0);
    // The value -5 shows that the position is written even for an empty dictionary, where it is 0.
    int32_t at = -5;
    EXPECT_EQ(dict_search(&dict, "m", &at), -1);
    EXPECT_EQ(at, 0);
    for (const char* key : {"d", "h", "p"}) ASSERT_EQ(dict_add(&dict, key, nullptr), 0);
    struct {
        const char* key;
        int result;
        int32_t position;
    } cases[] = {{"a", -1, 0}, {"D", 0, 0}, {"e", -1, 1}, {"H", 0, 1}, {"k", -1, 2}, {"z", -1, 3}};
    for (auto& c : cases) {
        EXPECT_EQ(dict_search(&dict, c.key, &at), c.result) << c.key;
        EXPECT_EQ(at, c.position) << c.key;
    }
    // dict_find returns a match's index regardless of case, or -1 when the key is absent.
    EXPECT_EQ(dict_find(&dict, "P"), 2);
    EXPECT_EQ(dict_find(&dict, "q"), -1);
    dict_free(&dict);
}

TEST(SortedDict, AddCopiesKeyAndValueAndGrowsFromFullCapacity) {
    sorted_dict dict;
    ASSERT_EQ(dict_init(&dict, 1, 8, nullptr), 0);
    char key[] = "First";
    char value[8] = "1234567";
    ASSERT_EQ(dict_add(&dict, key, value), 0);
    // Changing the caller's buffers after the add leaves the stored key and value unchanged, so
    // dict_add keeps its own copies.
    key[0] = 'X';
    value[0] = 'X';
    EXPECT_STREQ(dict.entries[0].key, "First");
    EXPECT_EQ(memcmp(dict.entries[0].value, "1234567", 8), 0);
    // The single slot is full, so this add grows the array. The new capacity is (capacity + 1) *
    // 2.
    ASSERT_EQ(dict_add(&dict, "second", nullptr), 0);
    EXPECT_EQ(dict.capacity, 4); // (1 + 1) * 2
    // A null value pointer is stored as null, not as a copy, even though the value size is 8.
    EXPECT_EQ(dict.entries[1].value, nullptr);
    // "FIRST" matches "First" under folding, so the add fails and count stays at 2.
    EXPECT_EQ(dict_add(&dict, "FIRST", value), -1); // no replacement
    EXPECT_EQ(dict.count, 2);
    EXPECT_EQ(dict_grow(&dict, 1), -1); // below count
    // dict_grow sets the capacity to exactly the number asked for, not a rounded-up size.
    EXPECT_EQ(dict_grow(&dict, 10), 0);
    EXPECT_EQ(dict.capacity, 10);
    dict_free(&dict);
}

// dict_free clears mark, and every operation checks it first, so each one refuses a freed record
// with -1, including a second dict_free.
TEST(SortedDict, EveryOperationRefusesARecordWithoutItsMark) {
    sorted_dict dict;
    ASSERT_EQ(dict_init(&dict, 2, 0, nullptr), 0);
    ASSERT_EQ(dict_add(&dict, "key", nullptr), 0);
    ASSERT_EQ(dict_free(&dict), 0);
    EXPECT_EQ(dict.mark, 0u); // cleared by dict_free
    int32_t at = 0;
    EXPECT_EQ(dict_search(&dict, "key", &at), -1);
    EXPECT_EQ(dict_find(&dict, "key"), -1);
    EXPECT_EQ(dict_add(&dict, "key", nullptr), -1);
    EXPECT_EQ(dict_remove(&dict, "key"), -1);
    EXPECT_EQ(dict_grow(&dict, 5), -1);
    EXPECT_EQ(dict_free(&dict), -1);
}

// When a functions struct is given, dict_init copies its hook pointers into the record. With a
// null struct the hooks are null. Capacity 0 leaves entries null.
TEST(SortedDict, ElementFunctionsAreCopiedOrCleared) {
    auto reader = [](void*, void*, int32_t, void*) { return 0; };
    dict_element_functions functions = {0, reader, nullptr, reader, nullptr};
    sorted_dict dict;
    ASSERT_EQ(dict_init(&dict, 0, 16, &functions), 0);
    EXPECT_EQ(dict.read_file, functions.read_file);
    EXPECT_EQ(dict.read_stream, functions.read_stream);
    EXPECT_EQ(dict.entries, nullptr);
    dict_free(&dict);
    ASSERT_EQ(dict_init(&dict, 0, 16, nullptr), 0);
    EXPECT_EQ(dict.read_file, nullptr);
    dict_free(&dict);
}

// Hooks that count live blocks and can be told to fail.
int g_live = 0;
// -1 means never fail. A positive value lets that many more allocations through, counting down,
// and at 0 every allocation returns null.
int g_fail_after = -1;
// Only successful allocations are counted, so g_live equals the number of blocks the dictionary
// holds.
void* counting_alloc(size_t size) {
    if (g_fail_after == 0) return nullptr;
    if (g_fail_after > 0) g_fail_after--;
    g_live++;
    return malloc(size);
}
// A resized block is still one block, so reallocation leaves g_live unchanged.
void* counting_realloc(void* block, size_t size) { return realloc(block, size); }
void counting_free(void* block) {
    g_live--;
    free(block);
}

TEST(SortedDict, AllMemoryGoesThroughTheHooksAndFailedValueReleasesTheKey) {
    dict_set_allocators(counting_alloc, counting_realloc, counting_free);
    g_live = 0;
    sorted_dict dict;
    ASSERT_EQ(dict_init(&dict, 2, 4, nullptr), 0);
    int value = 5;
    ASSERT_EQ(dict_add(&dict, "a", &value), 0);
    EXPECT_EQ(g_live, 3); // slots, key, value
    g_fail_after = 1;     // the key copy succeeds, the value copy fails
    // When the value copy fails, the add returns -1 and releases the key copy it had already made,
    // so both g_live and count stay as they were.
    EXPECT_EQ(dict_add(&dict, "b", &value), -1);
    g_fail_after = -1;
    EXPECT_EQ(g_live, 3);
    EXPECT_EQ(dict.count, 1);
    // "A" finds "a" by folding, and removing it frees both its key and value copies, leaving only
    // the slot array.
    ASSERT_EQ(dict_remove(&dict, "A"), 0);
    EXPECT_EQ(g_live, 1);
    dict_free(&dict);
    EXPECT_EQ(g_live, 0);
    // If any hook is null, all three fall back to the defaults. Otherwise counting_free would
    // release a block counting_alloc never counted, and g_live would drop to -1.
    dict_set_allocators(nullptr, counting_realloc, counting_free); // one missing: defaults
    ASSERT_EQ(dict_init(&dict, 2, 0, nullptr), 0);
    dict_free(&dict);
    EXPECT_EQ(g_live, 0);
}

} // namespace

// The HID-usage to key-number table: letters, digits and rows land on their set-1 codes, the
// keys sent after 0xE0 get 0x80 added, every key has a number of its own.
#include <gtest/gtest.h>

#include <map>

#include "platform/sdl_keymap.h"

namespace {

TEST(SdlKeymap, RowsOfTheMainBlock) {
    // a..z in HID order, and the set-1 codes of the same letters.
    const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; i++) EXPECT_EQ(sdl_scancode_to_key(0x04 + i), letters[i]) << i;
    for (int i = 0; i < 10; i++) EXPECT_EQ(sdl_scancode_to_key(0x1E + i), 0x02 + i);
    for (int i = 0; i < 10; i++) EXPECT_EQ(sdl_scancode_to_key(0x3A + i), 0x3B + i);  // F1..F10
    EXPECT_EQ(sdl_scancode_to_key(0x44), 0x57);  // F11
    EXPECT_EQ(sdl_scancode_to_key(0x45), 0x58);  // F12
    EXPECT_EQ(sdl_scancode_to_key(0x28), 0x1C);  // Enter
    EXPECT_EQ(sdl_scancode_to_key(0x29), 0x01);  // Escape
    EXPECT_EQ(sdl_scancode_to_key(0x64), 0x56);  // the ISO key left of Z
    EXPECT_EQ(sdl_scancode_to_key(0x32), 0x2B);  // the ISO key left of Enter
}

TEST(SdlKeymap, ExtendedKeysModifiersAndKeypad) {
    const std::pair<int, int> keys[] = {
        {0x52, 0xC8}, {0x51, 0xD0}, {0x50, 0xCB}, {0x4F, 0xCD}, {0x4A, 0xC7}, {0x4D, 0xCF},
        {0x4B, 0xC9}, {0x4E, 0xD1}, {0x49, 0xD2}, {0x4C, 0xD3}, {0xE4, 0x9D}, {0xE6, 0xB8},
        {0xE3, 0xDB}, {0xE7, 0xDC}, {0x65, 0xDD}, {0x58, 0x9C}, {0x54, 0xB5}, {0xE0, 0x1D},
        {0xE1, 0x2A}, {0xE2, 0x38}, {0xE5, 0x36}, {0x5F, 0x47}, {0x62, 0x52}, {0x63, 0x53},
        {0x55, 0x37}, {0x56, 0x4A}, {0x57, 0x4E}, {0x53, 0x45}, {0x39, 0x3A}, {0x47, 0x46},
    };
    for (const auto& key : keys) EXPECT_EQ(sdl_scancode_to_key(key.first), key.second) << key.first;
}

TEST(SdlKeymap, EveryKeyHasANumberOfItsOwn) {
    std::map<int, int> owner;
    for (int usage = 0; usage < 512; usage++) {
        int key = sdl_scancode_to_key(usage);
        if (!key) continue;
        // The two keys left of Enter (US backslash, ISO #) share a place on the board.
        if (usage == 0x32) continue;
        EXPECT_FALSE(owner.count(key)) << usage << " and " << owner[key];
        owner[key] = usage;
    }
    EXPECT_GE(owner.size(), 105u);
    EXPECT_EQ(sdl_scancode_to_key(0), 0);
    EXPECT_EQ(sdl_scancode_to_key(-1), 0);
    EXPECT_EQ(sdl_scancode_to_key(0x1FF), 0);
}

} // namespace

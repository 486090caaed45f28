// The layouts' key tables: BIOS codes of layout 0, the letter arrangements, national
// characters, empty cells, and the key-number tables being permutations.
#include <gtest/gtest.h>

#include <set>

#include "wm/kb_layouts.h"

namespace {

struct table_holder {
    kb_key_table cells;
};

// Rebuilds the shared static table for the asked layout on every call, so consecutive calls may
// switch layouts freely. A failed build is only reported as a test failure, and translation still
// runs on whatever the cells hold. The final argument (keypad lock) is always false here.
int code(int layout, int key, uint16_t modifiers) {
    static table_holder table;
    EXPECT_EQ(kb_layout_build(layout, table.cells), 0);
    return kb_layout_translate(layout, table.cells, uint8_t(key), modifiers, false);
}

// Plain, Shift, left Alt, right Alt, Ctrl.
std::vector<int> columns(int layout, int key) {
    // Right Ctrl stands for Ctrl in the last column. The two Alt columns sit side by side so that
    // a layout whose right Alt types national characters shows up as a difference between columns
    // three and four.
    return {code(layout, key, 0), code(layout, key, KB_MOD_LSHIFT), code(layout, key, KB_MOD_LALT),
            code(layout, key, KB_MOD_RALT), code(layout, key, KB_MOD_RCTRL)};
}

// In layout 0 both Alts give the same code. Alt on a character key gives 0x100 plus the key
// number: key 0x19 gives 0x119 and key 0x2E gives 0x12E. Ctrl on a letter gives its place in the
// alphabet: P gives 0x10 and C gives 0x03.
TEST(KbLayouts, Layout0GivesTheBiosCodes) {
    EXPECT_EQ(columns(0, 0x3B), (std::vector<int>{0x13B, 0x154, 0x168, 0x168, 0x15E}));
    EXPECT_EQ(columns(0, 0x19), (std::vector<int>{'p', 'P', 0x119, 0x119, 0x10}));
    EXPECT_EQ(columns(0, 0x2E), (std::vector<int>{'c', 'C', 0x12E, 0x12E, 0x03}));
    EXPECT_EQ(columns(0, 0x01), (std::vector<int>{0x1B, 0x1B, 0x1B, 0x1B, 0x1B}));
    EXPECT_EQ(code(0, 0x2D, KB_MOD_LALT), 0x12D);   // Alt+X
    EXPECT_EQ(code(0, 0x3E, KB_MOD_LALT), 0x16B);   // Alt+F4
    EXPECT_EQ(code(0, 0x0F, KB_MOD_RSHIFT), 0x10F); // Shift+Tab
    EXPECT_EQ(code(0, 0x1C, 0), 0x0D);
    // Extended keys carry the top bit in their key number. Their code is 0x100 plus the number
    // without that bit: 0xC8 gives 0x148. Shift leaves these codes unchanged.
    const int navigation[][2] = {{0xC8, 0x148}, {0xCB, 0x14B}, {0xCD, 0x14D}, {0xD0, 0x150},
                                 {0xC7, 0x147}, {0xCF, 0x14F}, {0xC9, 0x149}, {0xD1, 0x151},
                                 {0xD2, 0x152}, {0xD3, 0x153}};
    for (const auto& key : navigation) {
        EXPECT_EQ(code(0, key[0], 0), key[1]);
        EXPECT_EQ(code(0, key[0], KB_MOD_LSHIFT), key[1]);
    }
    // The key is looked up with kb_layout_letter_key rather than fixed, so the loop checks Ctrl+a
    // = 1 through Ctrl+z = 26 by letter.
    for (char letter = 'a'; letter <= 'z'; letter++)
        EXPECT_EQ(code(0, kb_layout_letter_key(0, letter), KB_MOD_LCTRL), letter - 'a' + 1);
}

// -1 is the "no code" answer for key 0, a modifier key, a blank cell such as Ctrl+1, and a layout
// number the tables do not know.
TEST(KbLayouts, EmptyCellsGiveNoCode) {
    EXPECT_EQ(code(0, 0x00, 0), -1);
    EXPECT_EQ(code(0, 0x2A, 0), -1);                // Shift itself
    EXPECT_EQ(code(0, 0x02, KB_MOD_LCTRL), -1);     // Ctrl+1
    EXPECT_EQ(code(1, 0x29, KB_MOD_LSHIFT), -1);    // the French superscript-two key shifted
    table_holder table;
    EXPECT_EQ(kb_layout_build(5, table.cells), -1);
    // A table built for layout 0 still gives -1 when translated as layout 5, so translation checks
    // the layout number itself and does not rely only on the cells.
    kb_layout_build(0, table.cells);
    EXPECT_EQ(kb_layout_translate(5, table.cells, 0x1E, 0, false), -1);
}

// For each layout, every letter is checked plain (lowercase), with Caps Lock (uppercase), and with
// Caps Lock plus Shift (lowercase again, since the two cancel). The 26 letters must land on 26
// distinct keys.
TEST(KbLayouts, LetterArrangements) {
    const char* arrangements[] = {"QWERTY", "AZERTY", "QWERTZ", "QWERTY", "QWERTY"};
    for (int layout = 0; layout < KB_LAYOUT_COUNT; layout++) {
        SCOPED_TRACE(layout);
        std::set<int> keys;
        for (char letter = 'a'; letter <= 'z'; letter++) {
            int key = kb_layout_letter_key(layout, letter);
            keys.insert(key);
            EXPECT_EQ(code(layout, key, 0), letter);
            EXPECT_EQ(code(layout, key, KB_MOD_CAPS), letter - 'a' + 'A');
            EXPECT_EQ(code(layout, key, KB_MOD_CAPS | KB_MOD_LSHIFT), letter);
        }
        EXPECT_EQ(keys.size(), 26u);
        std::string top;
        // The shifted keys 0x10 to 0x15 spell the arrangement's name, for example "AZERTY" for
        // layout 1.
        for (int key = 0x10; key < 0x16; key++) top += char(code(layout, key, KB_MOD_LSHIFT));
        EXPECT_EQ(top, arrangements[layout]);
    }
    // French swaps A with Q and Z with W and moves M to key 0x27; German swaps Y and Z. The lookup
    // for 'M' is given an uppercase letter and still finds the key.
    EXPECT_EQ(kb_layout_letter_key(1, 'a'), 0x10);
    EXPECT_EQ(kb_layout_letter_key(1, 'z'), 0x11);
    EXPECT_EQ(kb_layout_letter_key(1, 'q'), 0x1E);
    EXPECT_EQ(kb_layout_letter_key(1, 'w'), 0x2C);
    EXPECT_EQ(kb_layout_letter_key(1, 'M'), 0x27);
    EXPECT_EQ(kb_layout_letter_key(2, 'y'), 0x2C);
    EXPECT_EQ(kb_layout_letter_key(2, 'z'), 0x15);
    // Caps Lock leaves the French digits row alone: it is not a letter row.
    EXPECT_EQ(code(1, 0x03, KB_MOD_CAPS), 0xE9);
}

// National characters come out as single byte values above 0x7F. Shift on the French digit row
// gives the digit. Right Alt types extra characters in national layouts, while left Alt keeps the
// BIOS code 0x110. The closing loop expects 0x80 on right Alt + key 0x12 in every national layout.
TEST(KbLayouts, NationalCharacters) {
    EXPECT_EQ(code(1, 0x03, 0), 0xE9);              // e acute
    EXPECT_EQ(code(1, 0x03, KB_MOD_LSHIFT), '2');
    EXPECT_EQ(code(1, 0x0B, KB_MOD_RALT), '@');
    EXPECT_EQ(code(2, 0x0C, 0), 0xDF);              // sharp s
    EXPECT_EQ(code(2, 0x10, KB_MOD_RALT), '@');
    EXPECT_EQ(code(2, 0x10, KB_MOD_LALT), 0x110);   // left Alt keeps the BIOS code
    EXPECT_EQ(code(3, 0x27, 0), 0xF1);              // n tilde
    // Caps Lock changes only the 26 letters, so the n-tilde key stays lowercase.
    EXPECT_EQ(code(3, 0x27, KB_MOD_CAPS), 0xF1);    // not one of the 26 letters
    EXPECT_EQ(code(4, 0x28, 0), 0xE0);              // a grave
    EXPECT_EQ(code(2, 0x53, KB_MOD_NUM), ',');      // the German keypad's decimal comma
    for (int layout = 1; layout < KB_LAYOUT_COUNT; layout++)
        EXPECT_EQ(code(layout, 0x12, KB_MOD_RALT), 0x80) << layout;  // euro sign on E
}

// On the keypad digit block, Num Lock alone gives the digit, no lock gives the navigation code
// 0x147, and Num Lock plus Shift goes back to navigation. With Ctrl the code is fixed (0x18D for
// keypad 8), and Alt gives no code at all.
TEST(KbLayouts, NumLockInvertsShiftOnTheDigitBlockUnlessAltIsDown) {
    EXPECT_EQ(code(0, 0x47, KB_MOD_NUM), '7');
    EXPECT_EQ(code(0, 0x47, 0), 0x147);
    EXPECT_EQ(code(0, 0x47, KB_MOD_NUM | KB_MOD_LSHIFT), 0x147);
    EXPECT_EQ(code(0, 0x53, KB_MOD_NUM), '.');
    EXPECT_EQ(code(0, 0x48, KB_MOD_NUM | KB_MOD_LCTRL), 0x18D);
    EXPECT_EQ(code(0, 0x4A, KB_MOD_NUM), '-');      // keypad minus is not in the block
    EXPECT_EQ(code(0, 0x47, KB_MOD_NUM | KB_MOD_LALT), -1);
}

// With the keypad lock flag set, every keypad key gives -1, including the extended ones 0xB5 and
// 0x9C. The arrow key 0xC8 is not on the keypad and still translates.
TEST(KbLayouts, KeypadLockSwallowsKeypadKeys) {
    table_holder table;
    kb_layout_build(0, table.cells);
    for (int key : {0xB5, 0x37, 0x4A, 0x4E, 0x9C, 0x47, 0x4C, 0x53})
        EXPECT_EQ(kb_layout_translate(0, table.cells, uint8_t(key), KB_MOD_NUM, true), -1) << key;
    EXPECT_EQ(kb_layout_translate(0, table.cells, 0xC8, 0, true), 0x148);
}

TEST(KbLayouts, KeyNumberTablesArePermutationsThatMoveCharacterKeys) {
    // Where the US minus key number lands in each layout: itself in layout 0, 0x07 in French, 0x35
    // in the rest.
    const int minus[KB_LAYOUT_COUNT] = {0x0C, 0x07, 0x35, 0x35, 0x35};
    for (int layout = 0; layout < KB_LAYOUT_COUNT; layout++) {
        SCOPED_TRACE(layout);
        uint8_t map[256];
        ASSERT_EQ(kb_layout_scan_map(layout, map), 0);
        // 256 distinct values out of 256 entries means every byte appears exactly once, so the
        // table is a permutation.
        std::set<int> seen(map, map + 256);
        EXPECT_EQ(seen.size(), 256u);
        EXPECT_EQ(map[0x0C], minus[layout]);
        // Keys other than the character keys stay where they are.
        for (int key : {0x01, 0x0E, 0x1C, 0x1D, 0x2A, 0x39, 0x3B, 0x47, 0x9D, 0xC8})
            EXPECT_EQ(map[key], key);
        // The key number of a letter lands on the key that types it.
        EXPECT_EQ(map[0x1E], kb_layout_letter_key(layout, 'a'));
        EXPECT_EQ(map[0x2C], kb_layout_letter_key(layout, 'z'));
    }
    uint8_t map[256];
    kb_layout_scan_map(0, map);
    // Layout 0's table is the identity, and an unknown layout is refused with -1.
    for (int key = 0; key < 256; key++) EXPECT_EQ(map[key], key);
    EXPECT_EQ(kb_layout_scan_map(5, map), -1);
}

} // namespace

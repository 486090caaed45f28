// The five keyboard layouts: for each, the key table that turns a key index and a column
// (plain, Shift, left Alt, right Alt, Ctrl) into a key code, the letter arrangement that Caps
// Lock works on, and the table from DirectInput key numbers to scan codes. The keyboard
// (wm/keyboard.cpp) builds its tables from here when a layout is selected and calls
// kb_layout_translate for every entry it takes out of its key ring.
#pragma once

#include <cstdint>

constexpr int KB_LAYOUT_COUNT = 5;
constexpr int KB_LAYOUT_US = 0;       // QWERTY, the installer's layout
constexpr int KB_LAYOUT_FRENCH = 1;   // AZERTY
constexpr int KB_LAYOUT_GERMAN = 2;   // QWERTZ
constexpr int KB_LAYOUT_SPANISH = 3;  // QWERTY
constexpr int KB_LAYOUT_ITALIAN = 4;  // QWERTY

// Key table columns.
constexpr int KB_COLUMN_MARKER = 0;   // the layout's number on every key it fills; never read
constexpr int KB_COLUMN_PLAIN = 1;
constexpr int KB_COLUMN_SHIFT = 2;
constexpr int KB_COLUMN_ALT = 3;      // left Alt
constexpr int KB_COLUMN_ALTGR = 4;    // right Alt
constexpr int KB_COLUMN_CTRL = 5;
constexpr int KB_COLUMNS = 6;
constexpr int KB_TABLE_KEYS = 256;
// An empty cell: the key gives no code in that column.
constexpr uint16_t KB_NO_CODE = 0xFFFF;

typedef uint16_t kb_key_table[KB_TABLE_KEYS][KB_COLUMNS];

// Modifier word of a key ring entry.
constexpr uint16_t KB_MOD_CAPS = 0x001;
constexpr uint16_t KB_MOD_NUM = 0x002;
constexpr uint16_t KB_MOD_SCROLL = 0x004;
constexpr uint16_t KB_MOD_LSHIFT = 0x008;
constexpr uint16_t KB_MOD_RSHIFT = 0x010;
constexpr uint16_t KB_MOD_LALT = 0x020;
constexpr uint16_t KB_MOD_RALT = 0x040;
constexpr uint16_t KB_MOD_LCTRL = 0x080;
constexpr uint16_t KB_MOD_RCTRL = 0x100;
constexpr uint16_t KB_MOD_SHIFT = KB_MOD_LSHIFT | KB_MOD_RSHIFT;
constexpr uint16_t KB_MOD_CTRL = KB_MOD_LCTRL | KB_MOD_RCTRL;
constexpr uint16_t KB_MOD_ALT = KB_MOD_LALT | KB_MOD_RALT;

// Fills `table` for a layout (0 to 4): every cell 0xFFFF first, then the layout's keys.
// -1 for an unknown layout (the table is then left alone).
int kb_layout_build(int layout, kb_key_table table);

// Fills `map` with the scan code of every DirectInput key number for a layout. Key numbers
// of character keys name the US key that types the same character, so a national layout
// moves them to the key that types it there (the key number 0x0C, "-", is scan code 0x0C in
// layout 0, 0x07 in layout 1 and 0x35 in layouts 2 to 4); all other keys map to themselves,
// and the result is always a permutation. -1 for an unknown layout.
int kb_layout_scan_map(int layout, uint8_t map[256]);

// The key index that types `character` (a Windows-1252 code) in a layout: plainly, else
// shifted (then *shift is set). -1 when no key of the layout's character rows types it.
int kb_layout_char_key(int layout, uint8_t character, bool* shift);

// The character a key types plainly in a layout, or -1 for none.
int kb_layout_key_char(int layout, int key);

// The key index of a letter ('a' to 'z', either case) in a layout's arrangement, or -1.
int kb_layout_letter_key(int layout, char letter);

// The key code for one key ring entry {key index, modifier word} in a layout whose table is
// `table`: Caps Lock inverts Shift on the 26 letter keys, a locked keypad swallows keypad keys,
// Num Lock inverts Shift on the digit block unless an Alt is down, and the column is Ctrl, else
// left Alt, else right Alt, else Shift, else plain. -1 for an empty cell or a swallowed key.
int kb_layout_translate(int layout, const kb_key_table table, uint8_t key, uint16_t modifiers,
                        bool keypad_locked);

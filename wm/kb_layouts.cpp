// The keyboard layouts' tables and their translation (see kb_layouts.h). Keys that mean the
// same in every layout (Escape, function keys, keypad, navigation block) are filled by one
// routine; each layout adds its character keys, written as rows of consecutive scan codes with
// the plain and the shifted character of every key, and its right-Alt (AltGr) characters.
// National characters are Windows-1252 codes.
#include "wm/kb_layouts.h"

#include <cstring>

#include "platform/input_codes.h"

namespace {

// One row of consecutive character keys; a space in either string means "no character".
struct char_row {
    // Scan code of the row's first key: character i of `plain` and `shift` belongs to key first +
    // i. The length of `plain` sets the row's length, so `shift` must be at least as long.
    uint8_t first;
    const char* plain;
    const char* shift;
};

// Pairs a scan code with the code that key gives, either a character or a Ctrl code.
struct key_code {
    uint8_t key;
    uint8_t code;
};

// One layout's character keys. `altgr` may be null with a count of 0, as for US.
struct layout_def {
    const char_row* rows;
    int row_count;
    const key_code* altgr;
    int altgr_count;
    uint8_t keypad_decimal;  // Shift (or Num Lock) on the keypad's Del key
};

// ---- US (layout 0) --------------------------------------------------------------------------

const char_row US_ROWS[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x56, "\\", "|"},
};

// ---- French AZERTY (layout 1) ---------------------------------------------------------------

const char_row FRENCH_ROWS[] = {
    {0x02, "&\xE9\"'(-\xE8_\xE7\xE0)=", "1234567890\xB0+"},
    {0x10, "azertyuiop^$", "AZERTYUIOP\xA8\xA3"},
    {0x1E, "qsdfghjklm\xF9\xB2", "QSDFGHJKLM% "},
    {0x2B, "*wxcvbn,;:!", "\xB5WXCVBN?./\xA7"},
    {0x56, "<", ">"},
};
const key_code FRENCH_ALTGR[] = {
    {0x03, '~'}, {0x04, '#'}, {0x05, '{'}, {0x06, '['}, {0x07, '|'}, {0x08, '`'},
    {0x09, '\\'}, {0x0A, '^'}, {0x0B, '@'}, {0x0C, ']'}, {0x0D, '}'}, {0x12, 0x80},
    {0x1B, 0xA4},
};

// ---- German QWERTZ (layout 2) ---------------------------------------------------------------

const char_row GERMAN_ROWS[] = {
    {0x02, "1234567890\xDF\xB4", "!\"\xA7$%&/()=?`"},
    {0x10, "qwertzuiop\xFC+", "QWERTZUIOP\xDC*"},
    {0x1E, "asdfghjkl\xF6\xE4^", "ASDFGHJKL\xD6\xC4\xB0"},
    {0x2B, "#yxcvbnm,.-", "'YXCVBNM;:_"},
    {0x56, "<", ">"},
};
const key_code GERMAN_ALTGR[] = {
    {0x03, 0xB2}, {0x04, 0xB3}, {0x08, '{'}, {0x09, '['}, {0x0A, ']'}, {0x0B, '}'},
    {0x0C, '\\'}, {0x10, '@'}, {0x12, 0x80}, {0x1B, '~'}, {0x32, 0xB5}, {0x56, '|'},
};

// ---- Spanish QWERTY (layout 3) --------------------------------------------------------------

const char_row SPANISH_ROWS[] = {
    {0x02, "1234567890'\xA1", "!\"\xB7$%&/()=?\xBF"},
    {0x10, "qwertyuiop`+", "QWERTYUIOP^*"},
    {0x1E, "asdfghjkl\xF1\xB4\xBA", "ASDFGHJKL\xD1\xA8\xAA"},
    {0x2B, "\xE7zxcvbnm,.-", "\xC7ZXCVBNM;:_"},
    {0x56, "<", ">"},
};
const key_code SPANISH_ALTGR[] = {
    {0x02, '|'}, {0x03, '@'}, {0x04, '#'}, {0x05, '~'}, {0x06, 0x80}, {0x07, 0xAC},
    {0x12, 0x80}, {0x1A, '['}, {0x1B, ']'}, {0x28, '{'}, {0x29, '\\'}, {0x2B, '}'},
};

// ---- Italian QWERTY (layout 4) --------------------------------------------------------------

const char_row ITALIAN_ROWS[] = {
    {0x02, "1234567890'\xEC", "!\"\xA3$%&/()=?^"},
    {0x10, "qwertyuiop\xE8+", "QWERTYUIOP\xE9*"},
    {0x1E, "asdfghjkl\xF2\xE0\\", "ASDFGHJKL\xE7\xB0|"},
    {0x2B, "\xF9zxcvbnm,.-", "\xA7ZXCVBNM;:_"},
    {0x56, "<", ">"},
};
const key_code ITALIAN_ALTGR[] = {
    {0x12, 0x80}, {0x1A, '['}, {0x1B, ']'}, {0x27, '@'}, {0x28, '#'},
};

// Expands to a table and its element count, filling two fields of layout_def at once. LAYOUTS is
// indexed by layout number, so its entries must stay in layout order.
#define ROWS(r) r, int(sizeof r / sizeof r[0])
const layout_def LAYOUTS[KB_LAYOUT_COUNT] = {
    {ROWS(US_ROWS), nullptr, 0, '.'},
    {ROWS(FRENCH_ROWS), ROWS(FRENCH_ALTGR), '.'},
    {ROWS(GERMAN_ROWS), ROWS(GERMAN_ALTGR), ','},
    {ROWS(SPANISH_ROWS), ROWS(SPANISH_ALTGR), '.'},
    {ROWS(ITALIAN_ROWS), ROWS(ITALIAN_ALTGR), '.'},
};
#undef ROWS

// Ctrl codes of the non-letter keys, by position (the BIOS's).
const key_code CTRL_PUNCTUATION[] = {
    {0x07, 0x1E}, {0x0C, 0x1F}, {0x1A, 0x1B}, {0x1B, 0x1D}, {0x2B, 0x1C},
};

// Navigation keys: the code's low byte is the key's scan code; the Ctrl codes are the BIOS's.
struct nav_key {
    // A keypad scan code. Its twin in the navigation block is SCAN_EXTENDED + scan.
    uint8_t scan;
    uint16_t ctrl;
};
const nav_key NAV_KEYS[] = {
    {SCAN_KP_7, 0x177}, {SCAN_KP_8, 0x18D}, {SCAN_KP_9, 0x184}, {SCAN_KP_4, 0x173},
    {SCAN_KP_5, 0x18F}, {SCAN_KP_6, 0x174}, {SCAN_KP_1, 0x175}, {SCAN_KP_2, 0x191},
    {SCAN_KP_3, 0x176}, {SCAN_KP_0, 0x192}, {SCAN_KP_DECIMAL, 0x193},
};

// Writes one key's row of the table. The marker column records the layout number, and the other
// five columns hold the key's code for each modifier state.
void set_key(kb_key_table table, int key, int layout, uint16_t plain, uint16_t shift,
             uint16_t alt, uint16_t altgr, uint16_t ctrl) {
    uint16_t* cell = table[key];
    cell[KB_COLUMN_MARKER] = uint16_t(layout);
    cell[KB_COLUMN_PLAIN] = plain;
    cell[KB_COLUMN_SHIFT] = shift;
    cell[KB_COLUMN_ALT] = alt;
    cell[KB_COLUMN_ALTGR] = altgr;
    cell[KB_COLUMN_CTRL] = ctrl;
}

// Puts the same code in all five columns, so no modifier changes what the key gives.
void set_same(kb_key_table table, int key, int layout, uint16_t code) {
    set_key(table, key, layout, code, code, code, code, code);
}

// The keys every layout shares.
void build_common(kb_key_table table, int layout, uint8_t keypad_decimal) {
    set_same(table, SCAN_ESCAPE, layout, KEY_ESCAPE);
    set_key(table, SCAN_BACKSPACE, layout, KEY_BACKSPACE, KEY_BACKSPACE, 0x10E, 0x10E, 0x7F);
    set_key(table, SCAN_TAB, layout, KEY_TAB, KEY_SHIFT_TAB, 0x1A5, 0x1A5, 0x194);
    set_key(table, SCAN_ENTER, layout, KEY_ENTER, KEY_ENTER, 0x11C, 0x11C, 0x0A);
    set_same(table, SCAN_SPACE, layout, KEY_SPACE);
    // F1 to F10 sit on consecutive scan codes, and every column's code steps by one per key. For
    // example, F3 (i = 2) gets 0x156 shifted, 0x16A with either Alt and 0x160 with Ctrl.
    for (int i = 0; i < 10; i++)
        set_key(table, SCAN_F1 + i, layout, uint16_t(KEY_F1 + i), 0x154 + i, 0x168 + i, 0x168 + i,
                0x15E + i);
    // F11 and F12 do not continue the F1 to F10 runs, so each is set on its own.
    set_key(table, SCAN_F11, layout, 0x185, 0x187, 0x18B, 0x18B, 0x189);
    set_key(table, SCAN_F12, layout, 0x186, 0x188, 0x18C, 0x18C, 0x18A);
    set_key(table, SCAN_KP_MULTIPLY, layout, '*', '*', 0x137, 0x137, 0x196);
    set_key(table, SCAN_KP_MINUS, layout, '-', '-', 0x14A, 0x14A, 0x18E);
    set_key(table, SCAN_KP_PLUS, layout, '+', '+', 0x14E, 0x14E, 0x190);
    set_key(table, SCAN_KP_ENTER, layout, KEY_ENTER, KEY_ENTER, 0x1A6, 0x1A6, 0x0A);
    set_key(table, SCAN_KP_DIVIDE, layout, '/', '/', 0x1A4, 0x1A4, 0x195);
    // The keypad's digit block gives navigation codes plain and digits shifted (Num Lock
    // inverts Shift there); the navigation block beside it gives the codes in both columns.
    static const char KEYPAD_DIGITS[] = "789-456+1230";
    // The digit comes from KEYPAD_DIGITS at the key's distance from SCAN_KP_7. The string's '-'
    // and '+' fill the places of keypad minus and plus, which lie inside that scan range but are
    // not in NAV_KEYS. The decimal key sits just past the string and takes the layout's own
    // character instead.
    for (const nav_key& nav : NAV_KEYS) {
        uint16_t code = uint16_t(KEY_EXTENDED + nav.scan);
        uint16_t digit = nav.scan == SCAN_KP_DECIMAL ? keypad_decimal
                                                     : uint8_t(KEYPAD_DIGITS[nav.scan - SCAN_KP_7]);
        // Either Alt on the digit block gives nothing.
        set_key(table, nav.scan, layout, code, digit, KB_NO_CODE, KB_NO_CODE, nav.ctrl);
        if (nav.scan == SCAN_KP_5) continue;  // keypad 5 has no twin
        // The twin's Alt code is its navigation code plus 0x50, for example KEY_EXTENDED +
        // SCAN_KP_7 + 0x50 for Home.
        uint16_t alt = uint16_t(code + 0x50);
        set_key(table, SCAN_EXTENDED + nav.scan, layout, code, code, alt, alt, nav.ctrl);
    }
}

// Casting through uint8_t keeps Windows-1252 bytes in the range 0x80 to 0xFF instead of letting a
// signed char turn them negative. Because a space marks an empty slot, the rows can never place a
// real space; the space key comes from build_common.
uint16_t char_code(char c) { return c == ' ' ? KB_NO_CODE : uint8_t(c); }

// The BIOS's left-Alt code of a character key, by position.
uint16_t alt_code(int key) {
    // Number-row keys get a consecutive run from 0x178; for example, key 0x05 gives 0x17B.
    if (key >= 0x02 && key <= 0x0D) return uint16_t(0x178 + key - 0x02);
    if (key == 0x56) return KB_NO_CODE;
    return uint16_t(KEY_EXTENDED + key);
}

void build_characters(kb_key_table table, int layout, const layout_def& def) {
    for (int r = 0; r < def.row_count; r++) {
        const char_row& row = def.rows[r];
        for (int i = 0; row.plain[i]; i++) {
            int key = row.first + i;
            uint16_t plain = char_code(row.plain[i]);
            uint16_t ctrl = KB_NO_CODE;
            // Letters take Ctrl codes 1 to 26 from their plain character, so the codes follow the
            // layout. On French AZERTY key 0x10 types 'a' and gets Ctrl code 1, while on US the
            // same key types 'q' and gets 17.
            if (plain >= 'a' && plain <= 'z') ctrl = uint16_t(plain - 'a' + 1);
            // Punctuation Ctrl codes go by key position and apply only where no letter code was
            // set.
            for (const key_code& c : CTRL_PUNCTUATION)
                if (c.key == key && ctrl == KB_NO_CODE) ctrl = c.code;
            if (key == 0x03 && ctrl == KB_NO_CODE) ctrl = 0x103;  // Ctrl+2 gives NUL
            // AltGr starts out equal to Alt. The loop below then overwrites it for the keys in the
            // layout's AltGr table.
            set_key(table, key, layout, plain, char_code(row.shift[i]), alt_code(key),
                    alt_code(key), ctrl);
        }
    }
    // This runs after the rows so that the AltGr characters are not overwritten by the Alt codes.
    for (int i = 0; i < def.altgr_count; i++)
        table[def.altgr[i].key][KB_COLUMN_ALTGR] = def.altgr[i].code;
}

// The plain character of every key of a layout's character rows (0 for none).
void plain_characters(const layout_def& def, uint8_t plain[256], uint8_t shifted[256]) {
    // Zero means "no character". Space slots also stay zero.
    memset(plain, 0, 256);
    memset(shifted, 0, 256);
    for (int r = 0; r < def.row_count; r++)
        for (int i = 0; def.rows[r].plain[i]; i++) {
            int key = def.rows[r].first + i;
            if (def.rows[r].plain[i] != ' ') plain[key] = uint8_t(def.rows[r].plain[i]);
            if (def.rows[r].shift[i] != ' ') shifted[key] = uint8_t(def.rows[r].shift[i]);
        }
}

// Layout numbers run from 0 to KB_LAYOUT_COUNT - 1.
bool valid_layout(int layout) { return layout >= 0 && layout < KB_LAYOUT_COUNT; }

// Keypad minus and plus fall inside the scan range from KP_7 to KP_DECIMAL, so they are excluded
// by name.
bool is_digit_block(int key) {
    return key >= SCAN_KP_7 && key <= SCAN_KP_DECIMAL && key != SCAN_KP_MINUS && key != SCAN_KP_PLUS;
}

bool is_keypad(int key) {
    return is_digit_block(key) || key == SCAN_KP_DIVIDE || key == SCAN_KP_MULTIPLY ||
           key == SCAN_KP_MINUS || key == SCAN_KP_PLUS || key == SCAN_KP_ENTER;
}

// The first row whose span covers the key decides. Only a plain a to z counts, so national letters
// are not affected by Caps Lock. On French, key 0x27 types 'm' and is a letter key; on US the same
// key types ';' and is not.
bool is_letter_key(int layout, int key) {
    const layout_def& def = LAYOUTS[layout];
    for (int r = 0; r < def.row_count; r++) {
        int offset = key - def.rows[r].first;
        if (offset < 0 || offset >= int(strlen(def.rows[r].plain))) continue;
        char c = def.rows[r].plain[offset];
        return c >= 'a' && c <= 'z';
    }
    return false;
}

// When any Shift bit is set, all of them are cleared. Otherwise left Shift is added.
uint16_t invert_shift(uint16_t modifiers) {
    if (modifiers & KB_MOD_SHIFT) return uint16_t(modifiers & ~KB_MOD_SHIFT);
    return uint16_t(modifiers | KB_MOD_LSHIFT);
}

} // namespace

// Every cell not set below keeps all-ones bytes, including the marker column of keys the layout
// lacks.
int kb_layout_build(int layout, kb_key_table table) {
    if (!valid_layout(layout)) return -1;
    memset(table, 0xFF, sizeof(kb_key_table));
    build_common(table, layout, LAYOUTS[layout].keypad_decimal);
    build_characters(table, layout, LAYOUTS[layout]);
    return 0;
}

// For each US key with a character, finds the key of `layout` that types the same character. For
// example, on French, US key 0x10 'q' maps to key 0x1E. US key 0x02 '1' finds no plain match, so
// it maps to key 0x02, which gives '1' shifted.
int kb_layout_scan_map(int layout, uint8_t map[256]) {
    if (!valid_layout(layout)) return -1;
    uint8_t us_plain[256], us_shift[256], plain[256], shifted[256];
    plain_characters(LAYOUTS[KB_LAYOUT_US], us_plain, us_shift);
    plain_characters(LAYOUTS[layout], plain, shifted);
    bool mapped[256] = {}, used[256] = {};
    for (int k = 0; k < 256; k++) map[k] = uint8_t(k);

    // The key that types the US key's character plainly, else shifted; else the key itself
    // when nothing took it; what is left pairs up in order, so no key is lost or doubled.
    const uint8_t* columns[2] = {plain, shifted};
    // The plain column is searched for every key before the shifted one, so a plain match always
    // wins. The `used` flags stop two US keys from taking the same key.
    for (const uint8_t* column : columns)
        for (int u = 0; u < 256; u++) {
            if (!us_plain[u] || mapped[u]) continue;
            for (int p = 0; p < 256; p++)
                if (column[p] == us_plain[u] && !used[p]) {
                    map[u] = uint8_t(p);
                    mapped[u] = used[p] = true;
                    break;
                }
        }
    // An unmatched key whose own scan code is still free keeps it.
    for (int u = 0; u < 256; u++)
        if (us_plain[u] && !mapped[u] && !used[u]) mapped[u] = used[u] = true;
    // Each remaining US key takes the next key, in scan order, that has a US character and is not
    // used yet.
    int next = 0;
    for (int u = 0; u < 256; u++) {
        if (!us_plain[u] || mapped[u]) continue;
        while (!us_plain[next] || used[next]) next++;
        map[u] = uint8_t(next);
        used[next] = true;
    }
    return 0;
}

// Plain is searched before shifted, and lower scan codes before higher ones, so a character found
// on two keys returns the lowest plain one. Zero and space are refused because both mark empty
// slots in the arrays.
int kb_layout_char_key(int layout, uint8_t character, bool* shift) {
    if (!valid_layout(layout) || character == 0 || character == ' ') return -1;
    uint8_t plain[256], shifted[256];
    plain_characters(LAYOUTS[layout], plain, shifted);
    for (int pass = 0; pass < 2; pass++)
        for (int key = 0; key < 256; key++)
            if ((pass == 0 ? plain : shifted)[key] == character) {
                if (shift) *shift = pass == 1;
                return key;
            }
    return -1;
}

// Only the plain character is returned; a key that types something only when shifted gives -1.
int kb_layout_key_char(int layout, int key) {
    if (!valid_layout(layout) || key < 0 || key > 255) return -1;
    uint8_t plain[256], shifted[256];
    plain_characters(LAYOUTS[layout], plain, shifted);
    return plain[key] ? plain[key] : -1;
}

// Uppercase is folded to lowercase. A letter reachable only with Shift counts as absent and gives
// -1.
int kb_layout_letter_key(int layout, char letter) {
    if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
    if (letter < 'a' || letter > 'z') return -1;
    bool shift = false;
    int key = kb_layout_char_key(layout, uint8_t(letter), &shift);
    return shift ? -1 : key;
}

// The order of steps matters. Caps Lock inverts Shift on letter keys. Then a locked keypad
// swallows its keys. Then Num Lock inverts Shift on the digit block unless Alt is held. Finally
// the column is chosen with Ctrl first, then left Alt, right Alt and Shift. For example, with Num
// Lock on, keypad 7 alone reads the shifted column and gives '7', while Shift with keypad 7 reads
// the plain column and gives the navigation code.
int kb_layout_translate(int layout, const kb_key_table table, uint8_t key, uint16_t modifiers,
                        bool keypad_locked) {
    if (!valid_layout(layout)) return -1;
    if ((modifiers & KB_MOD_CAPS) && is_letter_key(layout, key)) modifiers = invert_shift(modifiers);
    if (keypad_locked && is_keypad(key)) return -1;
    if (is_digit_block(key) && !(modifiers & KB_MOD_ALT) && (modifiers & KB_MOD_NUM))
        modifiers = invert_shift(modifiers);
    int column = KB_COLUMN_PLAIN;
    if (modifiers & KB_MOD_CTRL) column = KB_COLUMN_CTRL;
    else if (modifiers & KB_MOD_LALT) column = KB_COLUMN_ALT;
    else if (modifiers & KB_MOD_RALT) column = KB_COLUMN_ALTGR;
    else if (modifiers & KB_MOD_SHIFT) column = KB_COLUMN_SHIFT;
    uint16_t code = table[key][column];
    return code == KB_NO_CODE ? -1 : code;
}

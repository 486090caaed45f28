// The words of input that every layer shares: the key numbers the display implementations
// report, the key codes input_get hands to the screens, the pointer button bits and the lock
// key bits. The display implementations, the keyboard and its layouts, the recorded-input
// scripts, the widgets and the screens take their codes from here, so that each code is
// written down once.
#pragma once

#include <cstdint>

// ---- Key numbers ----------------------------------------------------------------------------

// A key number is the key's PC set-1 scan code (1 to 0x7F), plus SCAN_EXTENDED for the keys
// a PC keyboard sends after the 0xE0 prefix; DirectInput numbers its keys the same way. Keys
// that type characters are numbered by their place on the US board; the tables that list
// whole rows of them keep the plain numbers.
constexpr uint8_t SCAN_EXTENDED = 0x80;

constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr uint8_t SCAN_BACKSPACE = 0x0E;
constexpr uint8_t SCAN_TAB = 0x0F;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_LCTRL = 0x1D;
constexpr uint8_t SCAN_LSHIFT = 0x2A;
constexpr uint8_t SCAN_RSHIFT = 0x36;
constexpr uint8_t SCAN_KP_MULTIPLY = 0x37;
constexpr uint8_t SCAN_LALT = 0x38;
constexpr uint8_t SCAN_SPACE = 0x39;
constexpr uint8_t SCAN_CAPS_LOCK = 0x3A;
constexpr uint8_t SCAN_F1 = 0x3B;  // F2 to F10 follow one by one (0x3C to 0x44)
constexpr uint8_t SCAN_NUM_LOCK = 0x45;
constexpr uint8_t SCAN_SCROLL_LOCK = 0x46;
constexpr uint8_t SCAN_KP_7 = 0x47;  // the keypad's digit block: 7 8 9 - 4 5 6 + 1 2 3 0 .
constexpr uint8_t SCAN_KP_8 = 0x48;
constexpr uint8_t SCAN_KP_9 = 0x49;
constexpr uint8_t SCAN_KP_MINUS = 0x4A;
constexpr uint8_t SCAN_KP_4 = 0x4B;
constexpr uint8_t SCAN_KP_5 = 0x4C;
constexpr uint8_t SCAN_KP_6 = 0x4D;
constexpr uint8_t SCAN_KP_PLUS = 0x4E;
constexpr uint8_t SCAN_KP_1 = 0x4F;
constexpr uint8_t SCAN_KP_2 = 0x50;
constexpr uint8_t SCAN_KP_3 = 0x51;
constexpr uint8_t SCAN_KP_0 = 0x52;
constexpr uint8_t SCAN_KP_DECIMAL = 0x53;
constexpr uint8_t SCAN_ISO_BACKSLASH = 0x56;  // the key left of Z on ISO boards
constexpr uint8_t SCAN_F11 = 0x57;
constexpr uint8_t SCAN_F12 = 0x58;
constexpr uint8_t SCAN_KP_ENTER = 0x9C;
constexpr uint8_t SCAN_RCTRL = 0x9D;
constexpr uint8_t SCAN_KP_DIVIDE = 0xB5;
constexpr uint8_t SCAN_PRINT_SCREEN = 0xB7;
constexpr uint8_t SCAN_RALT = 0xB8;
constexpr uint8_t SCAN_PAUSE = 0xC5;
constexpr uint8_t SCAN_BREAK = 0xC6;  // Ctrl+Break
// The navigation block: the keypad's digit block keys plus SCAN_EXTENDED.
constexpr uint8_t SCAN_HOME = 0xC7;
constexpr uint8_t SCAN_UP = 0xC8;
constexpr uint8_t SCAN_PAGE_UP = 0xC9;
constexpr uint8_t SCAN_LEFT = 0xCB;
constexpr uint8_t SCAN_RIGHT = 0xCD;
constexpr uint8_t SCAN_END = 0xCF;
constexpr uint8_t SCAN_DOWN = 0xD0;
constexpr uint8_t SCAN_PAGE_DOWN = 0xD1;
constexpr uint8_t SCAN_INSERT = 0xD2;
constexpr uint8_t SCAN_DELETE = 0xD3;
constexpr uint8_t SCAN_LWIN = 0xDB;
constexpr uint8_t SCAN_RWIN = 0xDC;
constexpr uint8_t SCAN_MENU = 0xDD;

// ---- Key codes ------------------------------------------------------------------------------

// What input_get returns for a key, in the PC keyboard BIOS convention: a key that types a
// character gives its 8-bit code (letters, digits, Ctrl+letter 1 to 26); every other key or
// combination gives KEY_EXTENDED plus the BIOS extended code.
constexpr int KEY_EXTENDED = 0x100;

constexpr int KEY_BACKSPACE = 0x08;
constexpr int KEY_TAB = 0x09;
constexpr int KEY_ENTER = 0x0D;
constexpr int KEY_ESCAPE = 0x1B;
constexpr int KEY_SPACE = 0x20;
constexpr int KEY_SHIFT_TAB = 0x10F;
constexpr int KEY_ALT_P = 0x119;
constexpr int KEY_ALT_X = 0x12D;
constexpr int KEY_ALT_C = 0x12E;
constexpr int KEY_F1 = 0x13B;  // F2 to F10 follow one by one
constexpr int KEY_HOME = 0x147;
constexpr int KEY_UP = 0x148;
constexpr int KEY_PAGE_UP = 0x149;
constexpr int KEY_LEFT = 0x14B;
constexpr int KEY_RIGHT = 0x14D;
constexpr int KEY_END = 0x14F;
constexpr int KEY_DOWN = 0x150;
constexpr int KEY_PAGE_DOWN = 0x151;
constexpr int KEY_INSERT = 0x152;
constexpr int KEY_DELETE = 0x153;
constexpr int KEY_ALT_F4 = 0x16B;

// ---- Pointer buttons and lock keys ----------------------------------------------------------

// Pointer button bits, as the display reports the buttons held and as the pointer takes them.
constexpr int POINTER_BUTTON_LEFT = 0x01;
constexpr int POINTER_BUTTON_RIGHT = 0x02;
constexpr int POINTER_BUTTON_MIDDLE = 0x04;

// Lock keys that are on, as the display reports them and as the keyboard keeps them.
constexpr int LOCK_NUM = 0x01;
constexpr int LOCK_CAPS = 0x02;
constexpr int LOCK_SCROLL = 0x04;

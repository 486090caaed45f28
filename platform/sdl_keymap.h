// The DirectInput key number (the PC set-1 scan code, +0x80 for the keys sent after 0xE0) of
// a key named by its USB HID usage, which is what an SDL scan code is. The SDL display
// backend calls it for every key press and release; keys are named by their place on the
// board, so national layouts stay the keyboard layouts' business.
#pragma once

#include <cstdint>

// 0 for a usage that is no key of a PC keyboard.
uint8_t sdl_scancode_to_key(int scancode);

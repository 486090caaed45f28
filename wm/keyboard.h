// The keyboard: key states, lock states, the ring of pressed keys waiting to be read, key
// repeat and the translation of ring entries into key codes through the selected layout. The
// platform hands over each key press and release as a DirectInput key number (kb_key_event);
// the event loop calls kb_repeat_tick once per pass and reads keys with kb_get_key.
//
// The keyboard keeps no clock of its own: the event loop sets the time source (kb_set_clock)
// before kb_start; until then the time is 0.
#pragma once

#include <cstdint>

#include "platform/input_codes.h"
#include "wm/kb_layouts.h"

constexpr int KB_KEY_COUNT = 256;
// The ring keeps one slot free: 63 keys can wait.
constexpr int KB_RING_SIZE = 64;
constexpr uint32_t KB_DEFAULT_REPEAT_DELAY = 500;
constexpr uint32_t KB_DEFAULT_REPEAT_INTERVAL = 80;

// Key states.
constexpr uint8_t KB_KEY_UP = 0;
constexpr uint8_t KB_KEY_PRESSED = 1;
constexpr uint8_t KB_KEY_HELD = 2;  // down and repeating

// The lock state (kb_start, kb_locks) is made of LOCK_* bits and a key index is a key number
// (SCAN_*), both of platform/input_codes.h.

// One key ring entry: the key index and the modifier word (KB_MOD_*) at the time of the press.
struct kb_entry {
    uint8_t key;
    uint8_t spare;
    uint16_t modifiers;
};

// Milliseconds of the event loop's clock.
typedef uint32_t (*kb_clock_fn)();
// One round of the platform's message pump, for kb_wait_key: 0, or -1 when no key can come
// any more (a played script is used up, the window was closed).
typedef int (*kb_pump_fn)();

void kb_set_clock(kb_clock_fn clock);
void kb_set_pump(kb_pump_fn pump);

// Starts the keyboard: clears every state, takes the lock toggles the platform reports
// (LOCK_* bits), selects layout 0 and notes the time as that of the last key byte.
void kb_start(uint8_t locks);
// Stops it: clears the key states, the ring and the repeat timers.
void kb_stop();

// A key pressed (down 1) or released (down 0), as a DirectInput key number (the set-1 scan
// code, +0x80 for the keys sent after 0xE0). While reading is disabled presses are ignored;
// releases still count, so no key stays down or repeats.
void kb_key_event(uint8_t key_number, int down);
// One byte of a PC scan-code stream (0xE0 prefixes the next byte's key).
void kb_feed_scan(uint8_t byte);
// Key repeat, once per pass of the event loop with the current time: every key held longer
// than the repeat delay since its press repeats, then again each time the repeat interval
// has passed since its last repeat. A clock that went backwards counts as a long time.
void kb_repeat_tick(uint32_t now);
// Milliseconds from `now` until kb_repeat_tick has a repeat to make (0 when one is due now),
// or 0x7FFFFFFF when no key is held or reading is disabled: the event loop sleeps no longer.
uint32_t kb_repeat_wait(uint32_t now);

// The next key code from the ring (a character, or 0x100 + a BIOS extended code), or -1 when
// the ring is empty or the key gives no code in its column (the entry is used up either way).
int kb_get_key();
// Clears the keyboard, pumps until any key is down, clears it again. -1 when the pump says no
// key can come (or there is no pump), else 0.
int kb_wait_key();
// Clears key states, the ring, the pending prefix and the repeat timers; the locks stay.
void kb_reset();
void kb_disable();
void kb_enable();
// Milliseconds since the last key byte (0x7FFFFFFF when that lies in the future); kb_touch
// makes it now.
uint32_t kb_idle_time();
void kb_touch();
void kb_toggle_caps();
void kb_toggle_num();
void kb_toggle_scroll();
// Puts a raw entry into the ring or takes the oldest out: 0, or -1 when full or empty.
int kb_push_raw(const kb_entry* entry);
int kb_pop_raw(kb_entry* entry);

// Layouts 0 to 4 (wm/kb_layouts.h); other values keep the current one.
void kb_select_layout(int layout);
int kb_layout();
// The key index whose table entry gives `code` in any of its five code columns, or -1.
int kb_find_code(int code);

// When set, keypad keys give no code (they are read and dropped).
void kb_set_keypad_locked(bool locked);

int kb_key_state(uint8_t index);
int kb_keys_down();
// Entries waiting in the key ring.
int kb_keys_waiting();
uint8_t kb_locks();
// The modifier word as it stands (locks and modifier keys down).
uint16_t kb_modifiers();
void kb_set_repeat_delay(uint32_t milliseconds);
void kb_set_repeat_interval(uint32_t milliseconds);

// The keyboard's state, its key ring and key repeat (see keyboard.h). The platform layer feeds
// key events in, the event loop drives repeat and reads key codes out; all on one thread.
#include "wm/keyboard.h"

#include <cstring>

namespace {

// Repeat timing of one key, indexed by DirectInput key number; kb_key_event starts it on a press
// and stops it on a release, and kb_repeat_tick advances it.
struct repeat_timer {
    bool down;
    uint32_t time;   // of the press or the last repeat
    uint32_t count;  // repeats since the press
};

// The single state behind every kb_ function. `state` and the ring hold key indices after the
// layout's scan map, while `repeat` is indexed by the key number before it, so a key the layout
// moves sits at different positions in the two arrays.
struct keyboard {
    uint8_t state[KB_KEY_COUNT];
    int keys_down;
    uint8_t locks;
    uint8_t prefix;  // 0, or SCAN_EXTENDED after a 0xE0 byte
    kb_entry ring[KB_RING_SIZE];
    int ring_read;
    int ring_write;
    repeat_timer repeat[KB_KEY_COUNT];
    uint32_t repeat_delay = KB_DEFAULT_REPEAT_DELAY;
    uint32_t repeat_interval = KB_DEFAULT_REPEAT_INTERVAL;
    uint32_t last_byte_time;
    bool disabled;
    bool keypad_locked;
    int layout = -1;  // none before kb_start
    kb_key_table table;
    uint8_t scan_map[KB_KEY_COUNT];
    kb_clock_fn clock;
    kb_pump_fn pump;
};

keyboard g_kb;

uint32_t now_ms() { return g_kb.clock ? g_kb.clock() : 0; }

// now - then, or 0x7FFFFFFF when `then` lies after `now`.
uint32_t elapsed(uint32_t now, uint32_t then) { return now >= then ? now - then : 0x7FFFFFFF; }

bool ring_full() { return (g_kb.ring_write + 1) % KB_RING_SIZE == g_kb.ring_read; }
bool ring_empty() { return g_kb.ring_read == g_kb.ring_write; }

// A full ring refuses the entry with -1; feed_scan_at ignores that result, so a press arriving
// into a full ring is lost while its key state still changes.
int ring_push(const kb_entry& entry) {
    if (ring_full()) return -1;
    g_kb.ring[g_kb.ring_write] = entry;
    g_kb.ring_write = (g_kb.ring_write + 1) % KB_RING_SIZE;
    return 0;
}

int ring_pop(kb_entry* entry) {
    if (ring_empty()) return -1;
    *entry = g_kb.ring[g_kb.ring_read];
    g_kb.ring_read = (g_kb.ring_read + 1) % KB_RING_SIZE;
    return 0;
}

// In layout 0 Caps Lock toggles; in the other layouts it only sets the bit, which a Shift press in
// feed_scan_at clears, so pressing Caps Lock twice there leaves it on.
void lock_keys(uint8_t index, bool repeat) {
    // A held lock key repeats like any other, but only its first press switches the lock.
    if (repeat) return;
    if (index == SCAN_CAPS_LOCK) {
        if (g_kb.layout == KB_LAYOUT_US) g_kb.locks ^= LOCK_CAPS;
        else g_kb.locks |= LOCK_CAPS;
    } else if (index == SCAN_NUM_LOCK) {
        g_kb.locks ^= LOCK_NUM;
    } else if (index == SCAN_SCROLL_LOCK) {
        g_kb.locks ^= LOCK_SCROLL;
    }
}

// 0xE0 only arms the prefix; the next byte's low seven bits plus the prefix give the key index,
// and bit 7 marks a release, so 0xE0 then 0x9D releases key 0x1D + SCAN_EXTENDED. Every byte, the
// prefix included, resets kb_idle_time.
void feed_scan_at(uint8_t byte, uint32_t now) {
    g_kb.last_byte_time = now;
    if (byte == 0xE0) {
        g_kb.prefix = SCAN_EXTENDED;
        return;
    }
    bool release = byte & 0x80;
    uint8_t index = uint8_t((byte & 0x7F) + g_kb.prefix);
    g_kb.prefix = 0;
    uint8_t& state = g_kb.state[index];
    if (release) {
        if (state != KB_KEY_UP) g_kb.keys_down--;
        state = KB_KEY_UP;
    } else {
        // A press of a key already down is a repeat: it marks the key held, leaves keys_down
        // alone, switches no lock and still queues an entry.
        bool repeat = state != KB_KEY_UP;
        if (!repeat) g_kb.keys_down++;
        state = repeat ? KB_KEY_HELD : KB_KEY_PRESSED;
        lock_keys(index, repeat);
        // In the national layouts Caps Lock works as a shift lock: Shift releases it.
        if (g_kb.layout != KB_LAYOUT_US && (index == SCAN_LSHIFT || index == SCAN_RSHIFT))
            g_kb.locks &= uint8_t(~LOCK_CAPS);
        kb_entry entry = {index, 0, kb_modifiers()};
        ring_push(entry);
    }
    // While Break is down the key states, the ring (including the entry just queued) and the
    // repeat timers are cleared, and Break itself is marked up again.
    if (g_kb.state[SCAN_BREAK] != KB_KEY_UP) kb_reset();
}

// Feeds the scan bytes of one key number: 0xE0 first for the keys above 0x7F.
void feed_key_number(uint8_t key_number, bool down, uint32_t now) {
    uint8_t scan = g_kb.scan_map[key_number];
    uint8_t release = down ? 0 : 0x80;
    // The key number decides whether 0xE0 is sent; the extended base is taken off the mapped code
    // because feed_scan_at adds it back through the prefix.
    if (key_number >= SCAN_EXTENDED) {
        feed_scan_at(0xE0, now);
        feed_scan_at(uint8_t((scan - SCAN_EXTENDED) | release), now);
    } else {
        feed_scan_at(uint8_t(scan | release), now);
    }
}

void clear_repeat() {
    for (repeat_timer& timer : g_kb.repeat) timer = repeat_timer{};
}

} // namespace

void kb_set_clock(kb_clock_fn clock) { g_kb.clock = clock; }
void kb_set_pump(kb_pump_fn pump) { g_kb.pump = pump; }

void kb_start(uint8_t locks) {
    kb_reset();
    g_kb.disabled = false;
    g_kb.keypad_locked = false;
    g_kb.locks = uint8_t(locks & (LOCK_NUM | LOCK_CAPS | LOCK_SCROLL));
    g_kb.layout = -1;
    kb_select_layout(KB_LAYOUT_US);
    kb_touch();
}

void kb_stop() { kb_reset(); }

// Releases pass even when disabled so keys_down and the repeat timers come back down; each press
// restarts its timer at count 0, so the first repeat waits the full delay.
void kb_key_event(uint8_t key_number, int down) {
    if (g_kb.layout < 0 || (down && g_kb.disabled)) return;
    uint32_t now = now_ms();
    repeat_timer& timer = g_kb.repeat[key_number];
    if (down) {
        timer.down = true;
        timer.time = now;
        timer.count = 0;
    } else {
        timer.down = false;
    }
    feed_key_number(key_number, down != 0, now);
}

void kb_feed_scan(uint8_t byte) { feed_scan_at(byte, now_ms()); }

// A repeat feeds the same key number down again, which feed_scan_at records as held and queues.
// With delay 500 and interval 80, a key pressed at 1000 does nothing at 1500, repeats at 1501 and
// next at 1581 or later; the timer takes the tick's time, so a late tick delays the following
// repeats.
void kb_repeat_tick(uint32_t now) {
    if (g_kb.disabled) return;
    for (int k = 0; k < KB_KEY_COUNT; k++) {
        repeat_timer& timer = g_kb.repeat[k];
        if (!timer.down) continue;
        uint32_t waited = elapsed(now, timer.time);
        // The first repeat comes once the delay is exceeded, the later ones each interval.
        bool due = timer.count == 0 ? waited > g_kb.repeat_delay : waited >= g_kb.repeat_interval;
        if (!due) continue;
        feed_key_number(uint8_t(k), true, now);
        timer.time = now;
        timer.count++;
    }
}

// The delay case needs delay + 1 because kb_repeat_tick's test is strictly greater. Pressed at
// 1000 with delay 500, a call at 1200 gives 301; a clock that went back makes `waited` huge, so
// the result is 0.
uint32_t kb_repeat_wait(uint32_t now) {
    uint32_t wait = 0x7FFFFFFF;
    if (g_kb.disabled) return wait;
    for (int k = 0; k < KB_KEY_COUNT; k++) {
        const repeat_timer& timer = g_kb.repeat[k];
        if (!timer.down) continue;
        uint32_t waited = elapsed(now, timer.time);
        // As kb_repeat_tick counts: the first repeat once the delay is exceeded, then each interval.
        uint32_t due = timer.count == 0 ? g_kb.repeat_delay + 1 : g_kb.repeat_interval;
        uint32_t left = waited >= due ? 0 : due - waited;
        if (left < wait) wait = left;
    }
    return wait;
}

int kb_get_key() {
    kb_entry entry;
    if (g_kb.layout < 0 || ring_pop(&entry) < 0) return -1;
    return kb_layout_translate(g_kb.layout, g_kb.table, entry.key, entry.modifiers,
                               g_kb.keypad_locked);
}

// The first reset keeps keys already down from counting; only a new press ends the loop, and the
// second reset removes that press and its ring entry, so the key that ended the wait is never read
// by kb_get_key.
int kb_wait_key() {
    kb_reset();
    int result = 0;
    while (g_kb.keys_down == 0) {
        if (!g_kb.pump || g_kb.pump() < 0) {
            result = -1;
            break;
        }
    }
    kb_reset();
    return result;
}

void kb_reset() {
    memset(g_kb.state, 0, sizeof g_kb.state);
    g_kb.keys_down = 0;
    g_kb.prefix = 0;
    g_kb.ring_read = g_kb.ring_write = 0;
    clear_repeat();
}

void kb_disable() { g_kb.disabled = true; }
void kb_enable() { g_kb.disabled = false; }

uint32_t kb_idle_time() { return elapsed(now_ms(), g_kb.last_byte_time); }
void kb_touch() { g_kb.last_byte_time = now_ms(); }

void kb_toggle_caps() { g_kb.locks ^= LOCK_CAPS; }
void kb_toggle_num() { g_kb.locks ^= LOCK_NUM; }
void kb_toggle_scroll() { g_kb.locks ^= LOCK_SCROLL; }

int kb_push_raw(const kb_entry* entry) { return entry ? ring_push(*entry) : -1; }
int kb_pop_raw(kb_entry* entry) { return entry ? ring_pop(entry) : -1; }

void kb_select_layout(int layout) {
    if (layout < 0 || layout >= KB_LAYOUT_COUNT) return;
    g_kb.layout = layout;
    kb_layout_build(layout, g_kb.table);
    kb_layout_scan_map(layout, g_kb.scan_map);
}

int kb_layout() { return g_kb.layout; }

// Columns start at KB_COLUMN_PLAIN so the marker column never matches, and codes from KB_NO_CODE
// up are refused so an empty cell cannot match; the lowest matching key index wins.
int kb_find_code(int code) {
    if (g_kb.layout < 0 || code < 0 || code >= int(KB_NO_CODE)) return -1;
    for (int key = 0; key < KB_KEY_COUNT; key++)
        for (int column = KB_COLUMN_PLAIN; column < KB_COLUMNS; column++)
            if (g_kb.table[key][column] == code) return key;
    return -1;
}

void kb_set_keypad_locked(bool locked) { g_kb.keypad_locked = locked; }

int kb_key_state(uint8_t index) { return g_kb.state[index]; }
int kb_keys_down() { return g_kb.keys_down; }
// Adding KB_RING_SIZE keeps the difference positive after the write index wraps: read 60 and write
// 2 give (2 - 60 + 64) % 64 = 6.
int kb_keys_waiting() { return (g_kb.ring_write - g_kb.ring_read + KB_RING_SIZE) % KB_RING_SIZE; }
uint8_t kb_locks() { return g_kb.locks; }

// Built fresh from the lock bits and the key states, a modifier key counting while pressed or
// held: Caps Lock on with left Shift down gives 0x001 | 0x008 = 0x009.
uint16_t kb_modifiers() {
    uint16_t modifiers = 0;
    if (g_kb.locks & LOCK_CAPS) modifiers |= KB_MOD_CAPS;
    if (g_kb.locks & LOCK_NUM) modifiers |= KB_MOD_NUM;
    if (g_kb.locks & LOCK_SCROLL) modifiers |= KB_MOD_SCROLL;
    static const struct {
        uint8_t index;
        uint16_t bit;
    } KEYS[] = {
        {SCAN_LSHIFT, KB_MOD_LSHIFT}, {SCAN_RSHIFT, KB_MOD_RSHIFT},
        {SCAN_LALT, KB_MOD_LALT},     {SCAN_RALT, KB_MOD_RALT},
        {SCAN_LCTRL, KB_MOD_LCTRL},   {SCAN_RCTRL, KB_MOD_RCTRL},
    };
    for (const auto& key : KEYS)
        if (g_kb.state[key.index] != KB_KEY_UP) modifiers |= key.bit;
    return modifiers;
}

void kb_set_repeat_delay(uint32_t milliseconds) { g_kb.repeat_delay = milliseconds; }
void kb_set_repeat_interval(uint32_t milliseconds) { g_kb.repeat_interval = milliseconds; }

// The keyboard: repeat timing on explicit times, the lock keys per layout, modifiers and
// extended keys, the ring's capacity, Ctrl+Break, disabling and waiting for a key.
#include <gtest/gtest.h>

#include <vector>

#include "wm/keyboard.h"

namespace {

// Virtual clock handed to the keyboard through kb_set_clock. Tests set it to place key bytes in
// time, and the idle time is measured against it.
uint32_t g_now = 0;
uint32_t test_clock() { return g_now; }

class Keyboard : public ::testing::Test {
protected:
    // The clock, the pump and both repeat timings are restored before kb_start, because tests
    // change each of them and would otherwise leak into the next test. kb_start(0) begins with
    // every lock off.
    void SetUp() override {
        g_now = 0;
        kb_set_clock(test_clock);
        kb_set_pump(nullptr);
        kb_set_repeat_delay(KB_DEFAULT_REPEAT_DELAY);
        kb_set_repeat_interval(KB_DEFAULT_REPEAT_INTERVAL);
        kb_start(0);
    }
    void TearDown() override { kb_stop(); }

    // Only the press puts an entry in the ring: releases add nothing, as the drained sequences
    // show.
    static void tap(uint8_t key) {
        kb_key_event(key, 1);
        kb_key_event(key, 0);
    }
    // Every code waiting in the ring, in order.
    static std::vector<int> drain() {
        // Presses that have no code still occupy a ring entry and come out of kb_get_key as -1, so
        // drained vectors may hold -1.
        std::vector<int> codes;
        while (kb_keys_waiting() > 0) codes.push_back(kb_get_key());
        return codes;
    }
};

// Character keys by their place on the US board (the others are named in platform/input_codes.h).
constexpr uint8_t SCAN_A = 0x1E, SCAN_C = 0x2E, SCAN_P = 0x19, SCAN_1 = 0x02, SCAN_Q = 0x10;

TEST_F(Keyboard, HeldKeyRepeatsAfterMoreThanTheDelayThenEveryInterval) {
    kb_key_event(SCAN_A, 1);
    EXPECT_EQ(drain(), std::vector<int>{'a'});
    std::vector<uint32_t> repeats;
    for (uint32_t t = 1; t <= 900; t++) {
        // One tick per millisecond, each followed by a read, so every repeat is seen at the exact
        // tick that made it: 501, then every 80.
        kb_repeat_tick(t);
        if (kb_get_key() == 'a') repeats.push_back(t);
    }
    EXPECT_EQ(repeats, (std::vector<uint32_t>{501, 581, 661, 741, 821}));
    EXPECT_EQ(kb_key_state(SCAN_A), KB_KEY_HELD);

    // After the release, even a tick far in the future makes no repeat and leaves no key counted
    // as down.
    kb_key_event(SCAN_A, 0);
    kb_repeat_tick(5000);
    EXPECT_EQ(kb_get_key(), -1);
    EXPECT_EQ(kb_keys_down(), 0);
}

// The event loop sleeps until the next repeat: kb_repeat_wait says how long, and it reaches 0
// exactly when kb_repeat_tick makes a repeat.
TEST_F(Keyboard, RepeatWaitSaysWhenTheNextRepeatIsDue) {
    // 0x7FFFFFFF is the "nothing will repeat" answer.
    EXPECT_EQ(kb_repeat_wait(0), 0x7FFFFFFFu) << "no key held";
    kb_key_event(SCAN_A, 1);
    EXPECT_EQ(drain(), std::vector<int>{'a'});
    EXPECT_EQ(kb_repeat_wait(0), 501u);
    // The wait counts down to the first repeat at 501: 501 - 300 = 201.
    EXPECT_EQ(kb_repeat_wait(300), 201u);
    std::vector<uint32_t> due;
    for (uint32_t t = 1; t <= 700; t++) {
        // The wait is asked before the tick at the same time, so it reads 0 exactly at each repeat
        // time.
        if (kb_repeat_wait(t) == 0) due.push_back(t);
        kb_repeat_tick(t);
        kb_get_key();
    }
    EXPECT_EQ(due, (std::vector<uint32_t>{501, 581, 661}));
    // After the repeat at 661 the next one is due at 741, and 741 - 700 = 41.
    EXPECT_EQ(kb_repeat_wait(700), 41u);
    kb_disable();
    EXPECT_EQ(kb_repeat_wait(700), 0x7FFFFFFFu) << "reading disabled: nothing repeats";
    kb_enable();
    kb_key_event(SCAN_A, 0);
    EXPECT_EQ(kb_repeat_wait(700), 0x7FFFFFFFu);
}

// The press is stamped from the clock at 1000, not from a tick. With a delay of 200, tick 1200
// gives nothing and 1201 repeats; with an interval of 30, 1230 gives nothing and 1231 repeats.
TEST_F(Keyboard, RepeatTimingIsSettableAndSurvivesAClockGoingBack) {
    kb_set_repeat_delay(200);
    kb_set_repeat_interval(30);
    g_now = 1000;
    kb_key_event(SCAN_A, 1);
    kb_get_key();
    kb_repeat_tick(1200);
    EXPECT_EQ(kb_get_key(), -1);
    kb_repeat_tick(1201);
    EXPECT_EQ(kb_get_key(), 'a');
    kb_repeat_tick(1230);
    EXPECT_EQ(kb_get_key(), -1);
    kb_repeat_tick(1231);
    EXPECT_EQ(kb_get_key(), 'a');
    // Time that runs backwards counts as a long wait, not as a key stuck forever.
    kb_repeat_tick(10);
    EXPECT_EQ(kb_get_key(), 'a');
}

// Layout 0: each Caps Lock press toggles it. Shift with Caps Lock gives lowercase, and the digit
// key is unaffected.
TEST_F(Keyboard, CapsLockTogglesInLayout0AndInvertsShiftOnLettersOnly) {
    tap(SCAN_CAPS_LOCK);
    tap(SCAN_A);
    tap(SCAN_1);
    kb_key_event(SCAN_LSHIFT, 1);
    tap(SCAN_A);
    kb_key_event(SCAN_LSHIFT, 0);
    tap(SCAN_CAPS_LOCK);
    tap(SCAN_A);
    // Shift and Caps Lock themselves give no code.
    EXPECT_EQ(drain(), (std::vector<int>{-1, 'A', '1', -1, 'a', -1, 'a'}));
}

// In national layouts a second Caps Lock press leaves Caps on, and a Shift tap turns it off.
// kb_feed_scan takes raw bytes of the physical key, with bit 0x80 marking the release, so 0x10 is
// where AZERTY puts A.
TEST_F(Keyboard, CapsLockInNationalLayoutsIsSwitchedOnByItAndOffByShift) {
    kb_select_layout(KB_LAYOUT_FRENCH);
    tap(SCAN_CAPS_LOCK);
    tap(SCAN_CAPS_LOCK);
    EXPECT_TRUE(kb_locks() & LOCK_CAPS);
    kb_feed_scan(SCAN_Q);  // the AZERTY A key
    kb_feed_scan(SCAN_Q | 0x80);
    tap(SCAN_LSHIFT);
    EXPECT_FALSE(kb_locks() & LOCK_CAPS);
    kb_feed_scan(SCAN_Q);
    kb_feed_scan(SCAN_Q | 0x80);
    EXPECT_EQ(drain(), (std::vector<int>{-1, -1, 'A', -1, 'a'}));
}

TEST_F(Keyboard, HoldingALockKeySwitchesItOnce) {
    kb_key_event(SCAN_CAPS_LOCK, 1);
    // Two seconds of ticks make the held Caps Lock key repeat, yet the lock is switched only once.
    for (uint32_t t = 0; t <= 2000; t += 10) kb_repeat_tick(t);
    kb_key_event(SCAN_CAPS_LOCK, 0);
    EXPECT_TRUE(kb_locks() & LOCK_CAPS);
}

TEST_F(Keyboard, NumLockDecidesBetweenDigitsAndNavigationOnTheKeypad) {
    // Restarts the keyboard with Num Lock on. The expected codes trace as: digit, Shift press -1,
    // Shift+7 navigation, Num Lock press -1 (now off), navigation, then the arrow.
    kb_start(LOCK_NUM);
    tap(SCAN_KP_7);
    kb_key_event(SCAN_LSHIFT, 1);
    tap(SCAN_KP_7);
    kb_key_event(SCAN_LSHIFT, 0);
    tap(SCAN_NUM_LOCK);
    tap(SCAN_KP_7);
    tap(SCAN_UP);  // the arrow block ignores Num Lock
    EXPECT_EQ(drain(), (std::vector<int>{'7', -1, 0x147, -1, 0x147, 0x148}));

    // With the keypad locked, the keypad press still takes a ring entry but reads -1, while the A
    // key goes through.
    kb_set_keypad_locked(true);
    tap(SCAN_KP_7);
    tap(SCAN_A);
    EXPECT_EQ(drain(), (std::vector<int>{-1, 'a'}));
    kb_set_keypad_locked(false);
}

TEST_F(Keyboard, AltPAndAltCGiveThePauseAndDumpCodesInEveryLayout) {
    for (int layout = 0; layout < KB_LAYOUT_COUNT; layout++) {
        SCOPED_TRACE(layout);
        kb_select_layout(layout);
        for (uint8_t alt : {SCAN_LALT, SCAN_RALT}) {
            kb_key_event(alt, 1);
            for (uint8_t scan : {SCAN_P, SCAN_C}) {
                kb_feed_scan(scan);
                kb_feed_scan(scan | 0x80);
            }
            kb_key_event(alt, 0);
            // The Alt press gives -1, and Alt+P and Alt+C give 0x119 and 0x12E with either Alt,
            // even in layouts where right Alt types national characters.
            EXPECT_EQ(drain(), (std::vector<int>{-1, 0x119, 0x12E}));
        }
    }
}

TEST_F(Keyboard, ExtendedKeysAndRightHandModifiers) {
    kb_key_event(SCAN_UP, 1);
    // The extended up arrow is tracked as key 0xC8, separate from keypad 8 at 0x48.
    EXPECT_EQ(kb_key_state(0xC8), KB_KEY_PRESSED);
    EXPECT_EQ(kb_key_state(0x48), KB_KEY_UP);
    EXPECT_EQ(kb_keys_down(), 1);
    kb_key_event(SCAN_UP, 0);
    kb_key_event(SCAN_RCTRL, 1);
    // Right Ctrl sets only its own bit within KB_MOD_CTRL.
    EXPECT_EQ(kb_modifiers() & KB_MOD_CTRL, KB_MOD_RCTRL);
    tap(SCAN_C);
    kb_key_event(SCAN_RCTRL, 0);
    EXPECT_EQ(kb_keys_down(), 0);
    EXPECT_EQ(drain(), (std::vector<int>{0x148, -1, 0x03}));
}

TEST_F(Keyboard, TheRingHoldsSixtyThreeKeysAndDropsTheNext) {
    // The ring keeps one of its KB_RING_SIZE slots empty, so one tap short of that many fit and
    // the last one is dropped.
    for (int i = 0; i < KB_RING_SIZE; i++) tap(SCAN_A);
    std::vector<int> codes = drain();
    EXPECT_EQ(codes.size(), size_t(KB_RING_SIZE - 1));

    kb_entry entry = {SCAN_A, 0, 0};
    // kb_push_raw returns -1 once the ring is full, and kb_pop_raw returns -1 once it is empty.
    for (int i = 0; i < KB_RING_SIZE - 1; i++) EXPECT_EQ(kb_push_raw(&entry), 0);
    EXPECT_EQ(kb_push_raw(&entry), -1);
    for (int i = 0; i < KB_RING_SIZE - 1; i++) EXPECT_EQ(kb_pop_raw(&entry), 0);
    EXPECT_EQ(kb_pop_raw(&entry), -1);
}

TEST_F(Keyboard, CtrlBreakResetsTheKeyboard) {
    kb_key_event(SCAN_LCTRL, 1);
    kb_key_event(SCAN_A, 1);
    // The E0 46 pair, sent while Ctrl is down, empties the ring, forgets the held keys, leaves
    // Scroll Lock off, and stops A from repeating.
    kb_feed_scan(0xE0);
    kb_feed_scan(0x46);
    EXPECT_EQ(kb_keys_down(), 0);
    EXPECT_EQ(kb_get_key(), -1);
    EXPECT_FALSE(kb_locks() & LOCK_SCROLL);
    kb_repeat_tick(5000);
    EXPECT_EQ(kb_get_key(), -1);
}

TEST_F(Keyboard, WhileDisabledPressesAreIgnoredAndReleasesStillCount) {
    // While disabled, the press of C is ignored but the release of A still counts, so no key stays
    // stuck down and nothing repeats after re-enabling.
    kb_key_event(SCAN_A, 1);
    kb_get_key();
    kb_disable();
    kb_key_event(SCAN_C, 1);
    kb_key_event(SCAN_A, 0);
    EXPECT_EQ(kb_keys_down(), 0);
    kb_enable();
    kb_repeat_tick(5000);
    EXPECT_EQ(kb_get_key(), -1);
}

int g_pumps = 0;
int press_on_third_pump() {
    // The pump presses A only on its third call, so the count proves kb_wait_key kept pumping
    // until a key was down.
    if (++g_pumps == 3) kb_key_event(SCAN_A, 1);
    return 0;
}

TEST_F(Keyboard, WaitKeyPumpsUntilAKeyIsDownAndClearsAfterwards) {
    tap(SCAN_C);
    g_pumps = 0;
    kb_set_pump(press_on_third_pump);
    // Returns 0 once a key is down, then clears the keys down and the ring, which also discards
    // the C tapped before. With no pump set, it returns -1 at once.
    EXPECT_EQ(kb_wait_key(), 0);
    EXPECT_EQ(g_pumps, 3);
    EXPECT_EQ(kb_keys_down(), 0);
    EXPECT_EQ(kb_get_key(), -1);
    kb_set_pump(nullptr);
    EXPECT_EQ(kb_wait_key(), -1);
}

TEST_F(Keyboard, IdleTimeCountsFromTheLastKeyByte) {
    g_now = 1000;
    tap(SCAN_A);
    g_now = 1500;
    // The idle time is the clock minus the time of the last key byte: 1500 - 1000 = 500. A clock
    // behind that time gives 0x7FFFFFFF.
    EXPECT_EQ(kb_idle_time(), 500u);
    kb_touch();
    EXPECT_EQ(kb_idle_time(), 0u);
    g_now = 900;
    EXPECT_EQ(kb_idle_time(), 0x7FFFFFFFu);
}

TEST_F(Keyboard, FindCodeSearchesEveryCodeColumn) {
    EXPECT_EQ(kb_find_code(0x12E), 0x2E);
    EXPECT_EQ(kb_find_code('A'), 0x1E);
    EXPECT_EQ(kb_find_code(0x1B), 0x01);
    EXPECT_EQ(kb_find_code(0x16B), 0x3E);  // Alt+F4
    // The search goes up through the key numbers, so keypad 8 (0x48) is found before the extended
    // arrow (0xC8) for the same code.
    EXPECT_EQ(kb_find_code(0x148), 0x48);  // keypad 8 comes before the arrow key
    EXPECT_EQ(kb_find_code(0x999), -1);
    EXPECT_EQ(kb_find_code(-1), -1);
    kb_select_layout(KB_LAYOUT_GERMAN);
    EXPECT_EQ(kb_find_code(0xDF), 0x0C);  // sharp s
    // An out-of-range layout number leaves the current layout unchanged.
    kb_select_layout(7);
    EXPECT_EQ(kb_layout(), KB_LAYOUT_GERMAN);
}

TEST_F(Keyboard, KeyNumbersOfNationalLayoutsNameTheCharacter) {
    // Key numbers say which character the key types (the US key of that character); the
    // layout's table moves them to the key that types it there.
    kb_select_layout(KB_LAYOUT_FRENCH);
    tap(SCAN_A);
    tap(0x0C);  // "-"
    EXPECT_EQ(drain(), (std::vector<int>{'a', '-'}));
    kb_select_layout(KB_LAYOUT_GERMAN);
    // Key 0x15 is the US Y key. The German table moves it to the key that types y there.
    tap(0x15);  // "y", on the key that types z in US
    tap(0x0C);
    EXPECT_EQ(drain(), (std::vector<int>{'y', '-'}));
}

} // namespace

// The event-loop fixture (see input_fixture.h).
#include "tests/wm/input_fixture.h"

#include <cstring>

#include "platform/display_headless.h"
#include "wm/input.h"
#include "wm/input_record.h"

namespace {

// Pointer position and held buttons stamped on every pushed event, so key and button events carry
// where the pointer last moved. SetUp resets them for each test.
int32_t g_x = 0, g_y = 0;
int g_buttons = 0;

// Copies the current pointer state into the event before queueing it on the headless display.
void push(display_event event) {
    event.x = g_x;
    event.y = g_y;
    event.buttons = g_buttons;
    display_headless_push(&event);
}

} // namespace

void InputTest::SetUp() {
    ScreenTest::SetUp();
    input_record_clear();
    g_x = g_y = 0;
    g_buttons = 0;
    // Each test starts the headless clock at the same time, 1000.
    display_headless_set_time(1000);
}

void InputTest::TearDown() {
    // Stops any script a test left playing before the screen goes away.
    input_play_stop();
    ScreenTest::TearDown();
}

void InputTest::move(int32_t x, int32_t y) {
    g_x = x;
    g_y = y;
    display_event event = {};
    event.type = DISPLAY_EVENT_POINTER_MOVE;
    push(event);
}

void InputTest::button(int bit, bool down) {
    // The mask changes before the push, so the event's buttons field already includes this press
    // or lacks this release.
    if (down)
        g_buttons |= bit;
    else
        g_buttons &= ~bit;
    display_event event = {};
    event.type = DISPLAY_EVENT_POINTER_BUTTON;
    event.code = bit;
    event.down = down;
    push(event);
}

void InputTest::key(int key_number, bool down) {
    display_event event = {};
    event.type = DISPLAY_EVENT_KEY;
    event.code = key_number;
    event.down = down;
    push(event);
}

void InputTest::stroke(int key_number) {
    key(key_number, true);
    key(key_number, false);
}

int InputTest::pass() { return input_get(); }

std::vector<int> InputTest::passes(int count) {
    std::vector<int> codes;
    for (int i = 0; i < count; i++)
        if (int code = input_get(); code != INPUT_NONE) codes.push_back(code);
    return codes;
}

std::vector<int> InputTest::move_and_pass(int32_t x, int32_t y) {
    move(x, y);
    return passes(1);
}

// One pass after the move, one after the press and two after the release; the codes of all of them
// are returned in order.
std::vector<int> InputTest::click(int32_t x, int32_t y) {
    std::vector<int> codes = move_and_pass(x, y);
    button(POINTER_BUTTON_LEFT, true);
    for (int code : passes(1)) codes.push_back(code);
    button(POINTER_BUTTON_LEFT, false);
    for (int code : passes(2)) codes.push_back(code);
    return codes;
}

std::vector<int> InputTest::run_script(const char* text) {
    input_script script;
    char error[200];
    std::vector<int> codes;
    EXPECT_EQ(script_parse("test", text, strlen(text), &script, error, sizeof error), 0) << error;
    EXPECT_EQ(input_play_start(&script, nullptr), 0);
    while (input_playing()) {
        int code = input_get();
        // Codes returned once the script's events are used up are dropped, so only what the script
        // caused is returned.
        if (code != INPUT_NONE && !input_play_ended()) codes.push_back(code);
    }
    input_play_stop();
    return codes;
}

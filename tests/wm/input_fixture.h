// The window system on the headless display with its event loop, and the platform's input as a
// test pushes it: pointer moves and buttons, key presses, and the passes of input_get that
// collect what came out.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "tests/wm/screen_fixture.h"

class InputTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The platform pointer moves to (x, y) / a button (POINTER_BUTTON_*) goes down or up there.
    static void move(int32_t x, int32_t y);
    static void button(int bit, bool down);
    // A key (DirectInput key number) goes down or up.
    static void key(int key_number, bool down);
    static void stroke(int key_number);
    // One input_get; and input_get until it has returned `passes` times, keeping what is not -1.
    static int pass();
    static std::vector<int> passes(int count);
    // Moves there and lets one pass see it; the codes that came out.
    static std::vector<int> move_and_pass(int32_t x, int32_t y);
    static std::vector<int> click(int32_t x, int32_t y);
    // Plays a script (one event each time input_get looks) and returns the codes input_get
    // gave until the script was used up.
    static std::vector<int> run_script(const char* text);
};

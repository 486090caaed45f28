// Buttons driven by scripted pointer input on the headless display: the codes of hovering,
// pressing and releasing, the cases where nothing may be sent, toggles, groups, callbacks,
// disabled buttons and dragging, and what the buttons paint.
#include <gtest/gtest.h>

#include <vector>

#include "tests/wm/input_fixture.h"
#include "wm/button.h"
#include "wm/input.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

constexpr int ENTER = 101, LEAVE = 102, DOWN = 103, UP = 104;
constexpr int BW = 20, BH = 10;

struct Buttons : InputTest {
    int window = -1;
    std::vector<uint8_t> up, down, hover;
    static std::vector<std::pair<int, int>> calls;

    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(start(0), WM_OK);
        window = wm_create(100, 100, 200, 100, 7, 0);
        ASSERT_GE(window, 0);
        wm_draw(window);
        mouse_show();
        up.assign(BW * BH, 1);
        down.assign(BW * BH, 2);
        hover.assign(BW * BH, 3);
        calls.clear();
    }
    // A button at (x, y) of the window, screen (100 + x, 100 + y).
    int32_t make(int32_t x, int32_t y, int32_t flags = 0, bool with_hover = true) {
        return btn_create(window, x, y, BW, BH, ENTER, LEAVE, DOWN, UP, up.data(), down.data(),
                          with_hover ? hover.data() : nullptr, flags);
    }
    // The colour on screen at a point of the window.
    uint8_t shown(int32_t x, int32_t y) { return screen_pixels()[size_t(100 + y) * 640 + 100 + x]; }
    static void record(int32_t id, int32_t code) { calls.push_back({id, code}); }
    Button* window_hover() { return wm_window(window)->hover_button; }
};
std::vector<std::pair<int, int>> Buttons::calls;

using Codes = std::vector<int>;

} // namespace

TEST_F(Buttons, HoverPressAndReleaseSendTheirCodesAndShowTheirPictures) {
    int32_t id = make(10, 10);
    ASSERT_GE(id, 1);
    EXPECT_EQ(shown(15, 15), 1);
    EXPECT_EQ(run_script("move 115 115"), (Codes{ENTER}));
    EXPECT_EQ(shown(15, 14), 3);
    EXPECT_EQ(run_script("press"), (Codes{DOWN}));
    EXPECT_EQ(shown(15, 14), 2);
    EXPECT_EQ(run_script("release"), (Codes{UP}));
    EXPECT_EQ(shown(15, 14), 3);
    EXPECT_EQ(run_script("move 50 50"), (Codes{LEAVE}));
    EXPECT_EQ(shown(15, 14), 1);
    int32_t x, y;
    input_event_position(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
}

TEST_F(Buttons, AModalWindowAboveStopsTheSearchEvenWhileHidden) {
    make(10, 10);
    // A modal window elsewhere on the screen, above the button's window: the pointer never
    // reaches the windows below it, shown or hidden.
    int modal = wm_create(400, 300, 50, 50, 7, WF_MODAL);
    ASSERT_GE(modal, 0);
    wm_hide(modal);
    EXPECT_EQ(run_script("move 115 115\npress\nrelease"), (Codes{INPUT_MOUSE, INPUT_MOUSE}))
        << "no button takes the press";
    wm_destroy(modal);
    EXPECT_EQ(run_script("move 116 116"), (Codes{ENTER}));
}

TEST_F(Buttons, ReleasingOutsideSendsDownThenLeaveAndNoUp) {
    make(10, 10);
    EXPECT_EQ(run_script("move 115 115\npress\nmove 160 160\nrelease"),
              (Codes{ENTER, DOWN, LEAVE, INPUT_MOUSE}));
    // Pressing again needs the pointer to come back first.
    EXPECT_EQ(run_script("press\nrelease"), (Codes{INPUT_MOUSE, INPUT_MOUSE}));
}

TEST_F(Buttons, APressOnAButtonNotEnteredBeforeSendsNothing) {
    make(10, 10);
    // The move and the press reach the program in the same pass.
    move(115, 115);
    button(POINTER_BUTTON_LEFT, true);
    EXPECT_EQ(passes(1), (Codes{INPUT_MOUSE}));
    button(POINTER_BUTTON_LEFT, false);
    // Released, the pointer rests on the button: only now does it enter.
    EXPECT_EQ(passes(2), (Codes{INPUT_MOUSE, ENTER}));
}

TEST_F(Buttons, BackOverThePressedButtonItEntersAgainAndReleasesThere) {
    make(10, 10);
    EXPECT_EQ(run_script("move 115 115\npress\nmove 160 160\nmove 116 116\nrelease"),
              (Codes{ENTER, DOWN, LEAVE, ENTER, UP}));
}

TEST_F(Buttons, RightClicksCountOnlyWhenSet) {
    int32_t id = make(10, 10);
    EXPECT_EQ(run_script("move 115 115\nrpress\nrrelease"), (Codes{ENTER, INPUT_MOUSE, INPUT_MOUSE}));
    ASSERT_EQ(btn_set_right(id, 201, 202, nullptr, nullptr), 0);
    EXPECT_EQ(run_script("rpress\nrrelease"), (Codes{201, 202}));
    ASSERT_EQ(btn_set_right(id, -1, -1, nullptr, nullptr), 0);
    EXPECT_EQ(run_script("rpress\nrrelease"), (Codes{INPUT_MOUSE, INPUT_MOUSE}));
}

TEST_F(Buttons, ACallbackConsumesTheCodeUnlessKeepCode) {
    int32_t plain = make(10, 10);
    int32_t keep = make(50, 10, BF_KEEP_CODE);
    btn_set_callbacks(plain, record, record, record, record);
    btn_set_callbacks(keep, record, record, record, record);
    // Leaving a button is a pass of its own, entering the next one another; a leave callback
    // does not take the leave code.
    EXPECT_EQ(run_script("move 115 115\npress\nrelease\nmove 155 115\nwait 2\npress\nrelease"),
              (Codes{INPUT_MOUSE, INPUT_MOUSE, LEAVE, ENTER, DOWN, UP}));
    std::vector<std::pair<int, int>> expected = {{plain, ENTER}, {plain, DOWN}, {plain, UP},
                                                 {plain, LEAVE}, {keep, ENTER}, {keep, DOWN}, {keep, UP}};
    EXPECT_EQ(calls, expected);
}

TEST_F(Buttons, TogglesChangeOnReleaseOrOnPressAndMayRefuseToUncheck) {
    int32_t on_release = make(10, 10, BF_TOGGLE);
    int32_t on_press = make(50, 10, BF_TOGGLE | BF_TOGGLE_ON_PRESS);
    int32_t sticky = make(90, 10, BF_TOGGLE | BF_NO_UNCHECK);
    EXPECT_EQ(run_script("move 115 115\npress\nrelease"), (Codes{ENTER, INPUT_MOUSE, DOWN}));
    EXPECT_EQ(btn_is_checked(on_release), 1);
    EXPECT_EQ(shown(15, 14), 3);  // hovered
    EXPECT_EQ(run_script("press\nrelease\nmove 155 115\nwait 2"), (Codes{INPUT_MOUSE, UP, LEAVE, ENTER}));
    EXPECT_EQ(btn_is_checked(on_release), 0);
    EXPECT_EQ(run_script("press\nrelease"), (Codes{DOWN, INPUT_MOUSE}));
    EXPECT_EQ(btn_is_checked(on_press), 1);
    EXPECT_EQ(run_script("click 195 115\nclick 195 115\nmove 195 150"),
              (Codes{LEAVE, ENTER, INPUT_MOUSE, DOWN, INPUT_MOUSE, INPUT_MOUSE, LEAVE}));
    EXPECT_EQ(btn_is_checked(sticky), 1);
    // A checked toggle rests in its down picture.
    EXPECT_EQ(shown(95, 15), 2);
    // Flags that only toggles have are dropped from a plain button.
    int32_t plain = make(130, 10, BF_TOGGLE_ON_PRESS | BF_NO_UNCHECK);
    EXPECT_EQ(btn_find(plain)->flags & (BF_TOGGLE_ON_PRESS | BF_NO_UNCHECK), 0);
}

TEST_F(Buttons, ARadioGroupUnchecksTheCheckedMemberAndCallsItsUpCallback) {
    int32_t a = make(10, 10, BF_TOGGLE);
    int32_t b = make(50, 10, BF_TOGGLE);
    btn_set_callbacks(a, nullptr, nullptr, nullptr, record);
    int32_t ids[] = {a, b};
    ASSERT_EQ(btn_radio_group(2, ids), 0);
    btn_set_checked(a, 1, 0);
    EXPECT_EQ(shown(15, 15), 2);
    EXPECT_EQ(run_script("click 155 115"), (Codes{ENTER, INPUT_MOUSE, DOWN}));
    EXPECT_EQ(btn_is_checked(a), 0);
    EXPECT_EQ(btn_is_checked(b), 1);
    EXPECT_EQ(shown(15, 15), 1);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{a, UP}}));
}

TEST_F(Buttons, AFullGroupRefusesAndNamesTheRefusedButton) {
    static int32_t refused = -1;
    int32_t ids[3] = {make(10, 10, BF_TOGGLE), make(50, 10, BF_TOGGLE), make(90, 10, BF_TOGGLE)};
    ASSERT_EQ(btn_group_create(3, [](int32_t id) { refused = id; }, ids, 2), 0);
    run_script("click 115 115\nclick 155 115\nclick 195 115");
    EXPECT_EQ(btn_is_checked(ids[0]) + btn_is_checked(ids[1]) + btn_is_checked(ids[2]), 2);
    EXPECT_EQ(refused, ids[2]);
    EXPECT_EQ(shown(95, 15), 1);  // refused: back to its up picture
    // Unchecking one makes room again.
    btn_set_checked(ids[0], 0, 0);
    run_script("press\nrelease");
    EXPECT_EQ(btn_is_checked(ids[2]), 1);
}

TEST_F(Buttons, ADisabledButtonIsSkippedSoTheWindowIsDragged) {
    wm_destroy(window);
    window = wm_create(100, 100, 200, 100, 7, WF_DRAGGABLE);
    wm_draw(window);
    int32_t id = make(10, 10);
    btn_disable(id);
    // The drag's first reading only notes where the pointer is.
    EXPECT_EQ(run_script("move 115 115\npress\nwait 1\nmove 125 135\nmove 135 155\nrelease\nwait 5"),
              (Codes{INPUT_MOUSE}));
    Rect r;
    wm_rect(window, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 140);
    // Enabled again, the same press is the button's.
    btn_enable(id);
    EXPECT_EQ(run_script("move 131 150\nmove 131 151\npress\nrelease"), (Codes{ENTER, DOWN, UP}));
}

TEST_F(Buttons, DisablingTheHoveredButtonQueuesItsLeaveCode) {
    int32_t id = make(10, 10);
    EXPECT_EQ(run_script("move 115 115"), (Codes{ENTER}));
    btn_disable(id);
    EXPECT_EQ(passes(1), (Codes{LEAVE}));
    EXPECT_EQ(window_hover(), nullptr);
}

TEST_F(Buttons, AMaskLeavesHolesOutOfTheButton) {
    int32_t id = make(10, 10);
    std::vector<uint8_t> mask(BW * BH, 1);
    for (int x = 0; x < BW; x++) mask[x] = 0;  // the top row is not the button
    btn_set_mask(id, mask.data());
    EXPECT_EQ(run_script("move 115 110"), Codes{});
    EXPECT_EQ(run_script("move 115 111"), (Codes{ENTER}));
}

TEST_F(Buttons, NewerButtonsWinWhereButtonsOverlap) {
    make(10, 10);
    std::vector<uint8_t> other(BW * BH, 5);
    int32_t newer = btn_create(window, 15, 10, BW, BH, 301, 302, 303, 304, other.data(), nullptr, nullptr, 0);
    ASSERT_GE(newer, 0);
    EXPECT_EQ(shown(17, 15), 5);
    EXPECT_EQ(run_script("move 117 115"), (Codes{301}));
}

TEST_F(Buttons, SimulatedPressesAndDestroyedButtons) {
    int32_t first = make(10, 10);
    int32_t second = make(50, 10);
    ASSERT_EQ(btn_press(first), 0);
    EXPECT_EQ(passes(2), (Codes{DOWN, UP}));
    EXPECT_EQ(run_script("move 155 115"), (Codes{ENTER}));
    ASSERT_EQ(btn_destroy(second), 0);
    EXPECT_EQ(window_hover(), nullptr);
    EXPECT_EQ(wm_buffer(window)[15 * 200 + 55], 7);  // filled with the window's colour
    EXPECT_EQ(make(90, 10), second);                 // the smallest free id again
    EXPECT_EQ(btn_destroy(999), -1);
    EXPECT_EQ(btn_window(first), window);
    EXPECT_EQ(btn_press(999), -1);
}

TEST_F(Buttons, CreationRefusesWhatDoesNotFit) {
    EXPECT_EQ(btn_create(window, 190, 0, BW, BH, -1, -1, -1, -1, up.data(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(btn_create(window, -1, 0, BW, BH, -1, -1, -1, -1, up.data(), nullptr, nullptr, 0), -1);
    EXPECT_EQ(btn_create(window, 0, 0, BW, BH, -1, -1, -1, -1, nullptr, down.data(), nullptr, 0), -1);
    EXPECT_EQ(btn_create(99, 0, 0, BW, BH, -1, -1, -1, -1, up.data(), nullptr, nullptr, 0), -1);
    EXPECT_GE(btn_create(window, 180, 90, BW, BH, -1, -1, -1, -1, up.data(), nullptr, nullptr, 0), 1);
}

TEST_F(Buttons, TextButtonsAreSizedToTheirTextAndSinkWhenPressed) {
    int32_t id = btn_create_text(window, 10, 50, -1, -1, -1, 7, "Done", 0);
    ASSERT_GE(id, 1);
    const Button* button = btn_find(id);
    EXPECT_EQ(button->rect.right - button->rect.left + 1, 4 * TEST_FONT_ADVANCE + 16);
    EXPECT_EQ(button->rect.bottom - button->rect.top + 1, TEST_FONT_HEIGHT + 6);
    EXPECT_EQ(button->flags & BF_CALLER_IMAGES, 0);
    EXPECT_NE(button->image_up, button->image_down);
    EXPECT_EQ(run_script("move 120 155\npress\nrelease"), (Codes{INPUT_MOUSE, 7}));
    // The window frees the pictures with the button.
    wm_destroy(window);
}

TEST_F(Buttons, PictureCallbacksHearPressAndRelease) {
    int32_t id = make(10, 10, 0, false);
    btn_set_sounds(id, record, nullptr);
    run_script("move 115 115\npress\nrelease");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, id);
}

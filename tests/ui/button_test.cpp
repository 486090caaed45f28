// Managed buttons: creation and replacement by name, pictures and hit masks, labels, and the
// dispatch of the window library's button events to the screens' procedures.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/window.h"
#include "ui/window_button.h"
#include "ui/window_internal.h"
#include "wm/button.h"
#include "wm/input.h"
#include "wm/mouse.h"

namespace {

// The calls are kept in a global because the procedure is a plain function that receives only its
// value and the event.
std::vector<std::pair<int32_t, int32_t>> g_calls;
void record(int32_t value, int32_t event) { g_calls.push_back({value, event}); }

using Calls = std::vector<std::pair<int32_t, int32_t>>;

class ManagedButton : public UiTest {
protected:
    // The recorded calls are global and outlive each test, so they are cleared before every test.
    void SetUp() override {
        UiTest::SetUp();
        g_calls.clear();
        window_refresh();
        mouse_show();
    }
    // The pointer goes to (x, y) and the left button down and up there, one input pass each.
    void click(int32_t x, int32_t y) {
        mouse_platform_move(x, y);
        input_get();
        mouse_platform_buttons(POINTER_BUTTON_LEFT);
        input_get();
        mouse_platform_buttons(0);
        input_get();
    }
    void move(int32_t x, int32_t y) {
        mouse_platform_move(x, y);
        input_get();
    }
};

TEST_F(ManagedButton, EventsReachTheProcedureWithItsValue) {
    ASSERT_EQ(button_create("Next", 100, 100, 40, 20, 0), 1);
    // Names are matched regardless of case, so "next" finds "Next". The value 7 comes back with
    // every event.
    ASSERT_EQ(button_set_proc("next", record, 7), 1);
    click(110, 110);
    // Moving off the button after the click adds BUTTON_LEFT, which makes four calls.
    move(300, 300);
    EXPECT_EQ(g_calls, (Calls{{7, BUTTON_ENTERED}, {7, BUTTON_PRESSED}, {7, BUTTON_RELEASED}, {7, BUTTON_LEFT}}));
}

TEST_F(ManagedButton, ButtonsOfAWindowThatIsNotCurrentStillDispatch) {
    window_create("panel", 200, 200, 100, 100, TEST_BLACK, 0);
    window_select("panel");
    button_create("OK", 10, 10, 30, 15, 0);
    button_set_proc("OK", record, 3);
    window_refresh();
    window_select("Main");
    // Button coordinates are relative to their window: the panel at (200, 200) puts the button at
    // 210..239 by 210..224, so (215, 215) hits it. The pointer stays on it, so no BUTTON_LEFT
    // follows.
    click(215, 215);
    EXPECT_EQ(g_calls, (Calls{{3, BUTTON_ENTERED}, {3, BUTTON_PRESSED}, {3, BUTTON_RELEASED}}));
}

TEST_F(ManagedButton, WithoutAProcedureNothingIsCalled) {
    button_create("Exit", 100, 100, 40, 20, 0);
    click(110, 110);
    EXPECT_TRUE(g_calls.empty());
    // Events for ids that match no button must return without effect.
    button_event(9999, BUTTON_PRESSED);
    button_event(-1, BUTTON_PRESSED);
}

TEST_F(ManagedButton, CreatingANameAgainReplacesTheButtonInPlace) {
    button_create("Exit", 10, 10, 40, 20, 0);
    button_create("Next", 60, 10, 40, 20, 0);
    int old_id = button_find("Next");
    // Creating "NEXT" reuses the slot of "Next", so the count stays 2 and slot 1 takes the new
    // name and rectangle.
    ASSERT_EQ(button_create("NEXT", 200, 300, 50, 25, 0), 1);
    const managed_window* window = window_current_record();
    ASSERT_EQ(window->button_count, 2);
    EXPECT_STREQ(window->buttons[1].name, "NEXT");
    EXPECT_EQ(window->buttons[1].x, 200);
    EXPECT_EQ(window->buttons[1].width, 50);
    const Button* replaced = btn_find(old_id);
    // The old id either no longer resolves or names the button now at the new place.
    EXPECT_TRUE(replaced == nullptr || replaced->rect.left == 200) << "the old button is gone";
    EXPECT_EQ(button_find("next"), window->buttons[1].id);
}

TEST_F(ManagedButton, CallerPicturedButtonsReactOnlyWhereTheUpPictureIsNotZero) {
    // A button with its own pictures is hit only where its up picture is not 0, so before any
    // picture is set nothing reacts.
    ASSERT_EQ(button_create("Round", 100, 100, 20, 20, BUTTON_OWN_PICTURES), 1);
    button_set_proc("Round", record, 1);
    click(110, 110);
    EXPECT_TRUE(g_calls.empty()) << "no picture yet: the mask is all 0";
    // A 10 x 10 source scaled to 20 x 20: its left half is 0.
    std::vector<uint8_t> up(100, 0), down(100, 0);
    for (int y = 0; y < 10; y++)
        for (int x = 5; x < 10; x++) up[size_t(y * 10 + x)] = down[size_t(y * 10 + x)] = 0xE0;
    ASSERT_EQ(button_set_pictures("Round", down.data(), up.data(), nullptr, 10, 10, 10), 1);
    EXPECT_EQ(pixel(105, 105), TEST_BLACK) << "0 is transparent";
    EXPECT_EQ(pixel(115, 105), 0xE0);
    // Leaving between clicks means each click starts with a fresh BUTTON_ENTERED.
    move(300, 300);
    click(105, 110);
    EXPECT_TRUE(g_calls.empty());
    move(300, 300);
    click(115, 110);
    EXPECT_EQ(g_calls, (Calls{{1, BUTTON_ENTERED}, {1, BUTTON_PRESSED}, {1, BUTTON_RELEASED}}));
}

TEST_F(ManagedButton, PicturesAreScaledToTheButtonAndAHoverPictureIsAdded) {
    button_create("B", 0, 0, 4, 2, BUTTON_OWN_PICTURES);
    const uint8_t source[2] = {30, 40};
    // The arguments are down, up, hover, width, height and pitch. A 2 x 1 source on a 4 x 2 button
    // repeats each pixel twice across and the row twice down.
    EXPECT_EQ(button_set_pictures("B", nullptr, source, source, 2, 1, 2), 1);
    const managed_button* button = button_record("b");
    ASSERT_NE(button->hover, nullptr);
    const uint8_t expected[8] = {30, 30, 40, 40, 30, 30, 40, 40};
    EXPECT_EQ(std::vector<uint8_t>(button->up, button->up + 8), std::vector<uint8_t>(expected, expected + 8));
    EXPECT_EQ(std::vector<uint8_t>(button->hover, button->hover + 8), std::vector<uint8_t>(expected, expected + 8));
    EXPECT_EQ(button->down[0], 0) << "no down source: the down picture stays as it was";
}

TEST_F(ManagedButton, ALabelWiderThanTheButtonStartsAtItsLeftEdge) {
    text_flags_set(0);
    button_create("Wide", 0, 0, 20, 20, BUTTON_OWN_PICTURES);
    // With flags 0 the label is drawn in white into the button's pictures, which is why it can be
    // read from `up` and `down`.
    ASSERT_EQ(button_set_label("Wide", "AAAAAA"), 1);
    const managed_button* button = button_record("Wide");
    // A 9-pixel label box (font height + 1) in 20 rows starts at row 5; 2 lower when down.
    for (int x = 0; x < 6; x++) EXPECT_EQ(button->up[5 * 20 + x], TEST_WHITE) << x;
    // Column 6 is blank within the label's first row, so the label starts at column 0 and is not
    // shifted right.
    EXPECT_EQ(button->up[5 * 20 + 6], 0);
    EXPECT_EQ(button->up[5 * 20 + 7], TEST_WHITE);
    EXPECT_EQ(button->up[4 * 20], 0);
    // The pressed picture has the label 2 rows lower, at row 7, and row 6 above it is empty.
    EXPECT_EQ(button->down[7 * 20], TEST_WHITE);
    EXPECT_EQ(button->down[6 * 20], 0);
}

TEST_F(ManagedButton, ALabelSitsCentredAndMovesWhenPressed) {
    text_flags_set(0);
    button_create("OK", 0, 0, 40, 20, BUTTON_OWN_PICTURES);
    ASSERT_EQ(button_set_label("OK", "A"), 1);
    const managed_button* button = button_record("OK");
    // Label box 8 wide (7 + 1): x (40 - 8) / 2 = 16.
    EXPECT_EQ(button->up[5 * 40 + 16], TEST_WHITE);
    EXPECT_EQ(button->up[5 * 40 + 15], 0);
    // When pressed, the label moves 2 right and 2 down, to (18, 7).
    EXPECT_EQ(button->down[7 * 40 + 18], TEST_WHITE);
    EXPECT_EQ(button->down[7 * 40 + 17], 0);
}

TEST_F(ManagedButton, UnknownNamesAndMissingWindowsAreRefused) {
    EXPECT_EQ(button_find("none"), -1);
    EXPECT_EQ(button_set_proc("none", record, 0), 0);
    EXPECT_EQ(button_set_label("none", "x"), 0);
    EXPECT_EQ(button_set_pictures("none", nullptr, nullptr, nullptr, 1, 1, 1), 0);
    // 630 + 40 goes past the window's right edge, so the button is refused and no name is
    // registered.
    EXPECT_EQ(button_create("outside", 630, 470, 40, 20, 0), 0) << "a rectangle leaving the window";
    EXPECT_EQ(button_find("outside"), -1);
    EXPECT_EQ(button_create("flat", 0, 0, 0, 20, 0), 0);
    window_delete("Main");
    // With no window left to hold it, creation fails and nothing can be found.
    EXPECT_EQ(button_create("Next", 0, 0, 10, 10, 0), 0);
    EXPECT_EQ(button_find("Next"), -1);
}

TEST_F(ManagedButton, DeletingTheWindowFreesItsButtons) {
    window_create("panel", 0, 0, 100, 100, TEST_BLACK, 0);
    window_select("panel");
    button_create("a", 0, 0, 10, 10, BUTTON_OWN_PICTURES);
    uint8_t source[100] = {};
    button_set_pictures("a", source, source, source, 10, 10, 10);
    button_create("b", 20, 0, 10, 10, 0);
    // Deleting the window must free both buttons together with the three scaled pictures of "a".
    window_delete("panel");
    // The fixture's end checks that every tracked block came back.
    window_create("panel", 0, 0, 100, 100, TEST_BLACK, 0);
    window_select("panel");
    EXPECT_EQ(button_find("a"), -1) << "a new window of the name has no buttons";
}

} // namespace

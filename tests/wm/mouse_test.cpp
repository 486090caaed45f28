// The drawn pointer on the headless display: button bits and their auto-repeat on the virtual
// clock, following the platform pointer, clamping, hiding, picture changes, composition over
// windows, and the platform pointer shown only off the frame.
#include <gtest/gtest.h>

#include <vector>

#include "db/color.h"
#include "platform/display_headless.h"
#include "tests/wm/input_fixture.h"
#include "wm/input.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

struct Pointer : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(start(0), WM_OK);
    }
    // The hot spot's position.
    static std::pair<int32_t, int32_t> at() {
        int32_t x, y;
        mouse_position(&x, &y);
        return {x, y};
    }
};

// A 4 x 3 picture: 9 everywhere but a transparent (0) top-left pixel.
const uint8_t PICTURE[12] = {0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

} // namespace

TEST_F(Pointer, HoldingRepeatsThePressEvery250MillisecondsAndReleasing) {
    mouse_show();
    std::vector<int> states;
    mouse_apply(0, 0, POINTER_BUTTON_LEFT);
    states.push_back(mouse_buttons());
    for (uint32_t t : {1100u, 1250u, 1251u, 1300u, 1502u}) {
        display_headless_set_time(t);
        mouse_apply(0, 0, POINTER_BUTTON_LEFT);
        states.push_back(mouse_buttons());
    }
    mouse_apply(0, 0, 0);
    states.push_back(mouse_buttons());
    mouse_apply(0, 0, 0);
    states.push_back(mouse_buttons());
    EXPECT_EQ(states, (std::vector<int>{0x01, 0x04, 0x04, 0x05, 0x04, 0x05, 0x10, 0}));
    // Both buttons at once keep their own bits.
    mouse_apply(0, 0, POINTER_BUTTON_LEFT | POINTER_BUTTON_RIGHT);
    EXPECT_EQ(mouse_buttons(), 0x03);
    mouse_apply(0, 0, POINTER_BUTTON_RIGHT);
    EXPECT_EQ(mouse_buttons(), 0x18);
}

TEST_F(Pointer, WhileHiddenClicksProduceNoEvents) {
    EXPECT_EQ(mouse_is_hidden(), 1);
    move(100, 100);
    button(POINTER_BUTTON_LEFT, true);
    button(POINTER_BUTTON_LEFT, false);
    EXPECT_EQ(passes(3), std::vector<int>{});
    // Shown, a click outside every button gives -2 for the press and for the release.
    mouse_show();
    EXPECT_EQ(passes(1), std::vector<int>{});
    button(POINTER_BUTTON_LEFT, true);
    button(POINTER_BUTTON_LEFT, false);
    EXPECT_EQ(passes(3), (std::vector<int>{INPUT_MOUSE, INPUT_MOUSE}));
    int32_t x, y;
    input_event_position(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
}

TEST_F(Pointer, TheHotSpotFollowsThePlatformPointerExactlyAndStaysOnTheScreen) {
    mouse_show();
    move(17, 33);
    passes(1);
    EXPECT_EQ(at(), std::make_pair(17, 33));
    move(639, 479);
    passes(1);
    EXPECT_EQ(at(), std::make_pair(639, 479));
    Rect r;
    mouse_rect(&r);
    EXPECT_EQ(r.left, 638);  // hot spot (1, 1) of the 8 x 8 picture
    EXPECT_EQ(r.right, 645);
    mouse_set_position(-50, 900);
    EXPECT_EQ(at(), std::make_pair(0, 479));
    // Sensitivity is kept within its range and does not bend the absolute position.
    mouse_set_sensitivity(2.0);
    mouse_set_sensitivity(0);
    EXPECT_EQ(mouse_sensitivity(), 1.0);
    mouse_set_sensitivity(0.5);
    EXPECT_EQ(mouse_sensitivity(), 0.5);
    move(200, 100);
    passes(1);
    EXPECT_EQ(at(), std::make_pair(200, 100));
}

TEST_F(Pointer, ANewPictureKeepsTheHotSpotAndIsDrawnOverTheWindows) {
    int window = wm_create(0, 0, 300, 200, 7, 0);
    wm_draw(window);
    mouse_show();
    move(100, 50);
    passes(1);
    ASSERT_EQ(mouse_set_shape(PICTURE, 4, 3, 4, 2, 1, 0), 0);
    EXPECT_EQ(at(), std::make_pair(100, 50));
    std::vector<uint8_t> screen = screen_pixels();
    EXPECT_EQ(screen[49 * 640 + 98], 7);  // transparent: the window shows through
    EXPECT_EQ(screen[49 * 640 + 99], 9);
    EXPECT_EQ(screen[51 * 640 + 101], 9);
    // Moving away leaves the window exactly as it was drawn.
    move(400, 300);
    passes(1);
    screen = screen_pixels();
    std::vector<uint8_t> model = painter_model(false);
    for (int y = 300 - 1; y < 300 + 2; y++)
        for (int x = 400 - 2; x < 400 + 2; x++) model[size_t(y) * 640 + x] = 9;
    model[299 * 640 + 398] = 0;
    std::string where;
    EXPECT_EQ(count_differences(screen, model, &where), 0) << where;
    // Hidden, nothing of it is left.
    mouse_hide();
    EXPECT_EQ(count_differences(screen_pixels(), painter_model(false), &where), 0) << where;
    // The default picture comes back with null.
    ASSERT_EQ(mouse_set_shape(nullptr, 0, 0, 0, 0, 0, 0), 0);
    int32_t hot_x, hot_y;
    mouse_hot_spot(&hot_x, &hot_y);
    EXPECT_EQ(hot_x, 1);
    EXPECT_EQ(at(), std::make_pair(400, 300));
}

TEST_F(Pointer, TheDefaultPictureFollowsThePaletteAndItsHotSpotChanges) {
    // The window system started with an all-black palette; the pointer's colours are matched
    // in the palette of the moment.
    uint8_t ramp[768];
    for (int i = 0; i < 256; i++) ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = uint8_t(i);
    colortable_set_palette(ramp, nullptr);
    mouse_set_position(10, 10);
    mouse_show();
    std::vector<uint8_t> screen = screen_pixels();
    EXPECT_EQ(screen[9 * 640 + 9], color_match(0x2108));  // top-left corner: dark grey
    EXPECT_EQ(screen[10 * 640 + 10], color_match(0x7FFF));
    EXPECT_NE(color_match(0x7FFF), color_match(0x2108));
    EXPECT_EQ(screen[16 * 640 + 9], 0);  // a transparent pixel: window 0 shows
    mouse_set_hot_spot(3, 3);
    EXPECT_EQ(at(), std::make_pair(10, 10));
    Rect r;
    mouse_rect(&r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(mouse_overlaps(0, 0, 7, 7), 1);
    EXPECT_EQ(mouse_overlaps(0, 0, 6, 6), 0);
    EXPECT_EQ(mouse_in_rect(10, 10, 10, 10), 1);
}

TEST_F(Pointer, AnAnimationAdvancesByItsIdleTask) {
    static uint8_t frames[2 * 12];
    for (int i = 0; i < 12; i++) {
        frames[i] = 4;
        frames[12 + i] = 5;
    }
    mouse_set_position(50, 50);
    mouse_show();
    ASSERT_EQ(mouse_set_animation(frames, 2, 0, 4, 3, 0, 0, 0, 100), 0);
    EXPECT_EQ(screen_pixels()[50 * 640 + 50], 4);
    passes(50);
    EXPECT_EQ(screen_pixels()[50 * 640 + 50], 4);  // 50 ms of empty passes: not yet
    passes(60);
    EXPECT_EQ(screen_pixels()[50 * 640 + 50], 5);
    const uint8_t* running;
    EXPECT_EQ(mouse_get_animation(&running, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    mouse_set_shape(nullptr, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(mouse_get_animation(&running, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(Pointer, ThePlatformPointerIsHiddenOnlyOverTheFrame) {
    mouse_show();
    move(10, 10);
    passes(1);
    EXPECT_EQ(display_headless_platform_pointer(), 0);
    move(-20, 10);  // over the border of a scaled window
    passes(1);
    EXPECT_EQ(display_headless_platform_pointer(), 1);
    EXPECT_EQ(at(), std::make_pair(0, 10));
    move(30, 40);
    passes(1);
    EXPECT_EQ(display_headless_platform_pointer(), 0);
}

TEST_F(Pointer, IdleTimeCountsFromTheLastMovement) {
    mouse_show();
    move(10, 10);
    passes(1);
    mouse_reset_idle();
    passes(30);
    EXPECT_GE(mouse_idle_time(), 29u);
    move(11, 10);
    passes(1);
    EXPECT_LE(mouse_idle_time(), 1u);
    mouse_freeze();
    EXPECT_EQ(mouse_idle_time(), 0u);
    move(50, 50);
    passes(1);
    EXPECT_EQ(at(), std::make_pair(11, 10));  // frozen: not read
    mouse_unfreeze();
    passes(1);
    EXPECT_EQ(at(), std::make_pair(50, 50));
}

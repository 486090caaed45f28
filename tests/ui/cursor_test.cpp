// Cursor pictures: the hot spot rule, the picture from the settings, and the built-in arrow.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/ui_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/mousemgr.h"
#include "wm/mouse.h"

namespace {

struct hot_spot {
    int32_t x, y;
};

hot_spot spot_of(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    // Starting at -1 shows it if the call leaves either output unset.
    hot_spot spot = {-1, -1};
    cursor_hot_spot(pixels.data(), width, height, &spot.x, &spot.y);
    return spot;
}

// The search runs row by row from the top, so (5, 2) wins over (1, 3) even though 1 is further
// left.
TEST(CursorHotSpot, IsTheFirstPixelThatIsNotTransparent) {
    std::vector<uint8_t> square(16 * 16, 0);
    square[2 * 16 + 5] = 9;
    square[3 * 16 + 1] = 9;
    EXPECT_EQ(spot_of(square, 16, 16).x, 5);
    EXPECT_EQ(spot_of(square, 16, 16).y, 2);
    std::vector<uint8_t> wide(32 * 16, 0);
    wide[70] = 1;
    // Index 70 in rows of 32 is 2 * 32 + 6, which is column 6 of row 2.
    EXPECT_EQ(spot_of(wide, 32, 16).x, 6);
    EXPECT_EQ(spot_of(wide, 32, 16).y, 2);
    std::vector<uint8_t> empty(8 * 5, 0);
    EXPECT_EQ(spot_of(empty, 8, 5).x, 0);
    // With no opaque pixel the spot is x 0 and y equal to the height.
    EXPECT_EQ(spot_of(empty, 8, 5).y, 5) << "all transparent: below the picture";
}

class Cursor : public UiTest {
protected:
    void TearDown() override {
        // The cursor is freed before the base TearDown, which checks that every tracked block came
        // back.
        cursor_free();
        UiTest::TearDown();
    }
    struct shape {
        const uint8_t* pixels;
        int32_t width, height, pitch, hot_x, hot_y;
        uint8_t transparent;
    };
    shape current() {
        shape s = {};
        mouse_get_shape(&s.pixels, &s.width, &s.height, &s.pitch, &s.hot_x, &s.hot_y, &s.transparent);
        return s;
    }
};

TEST_F(Cursor, WithoutAPictureTheArrowPointsWithItsTip) {
    load_settings("[Startup]\nFont=0\n");
    debug_capture debug;
    cursor_load();
    shape s = current();
    EXPECT_EQ(s.width, CURSOR_DEFAULT_WIDTH);
    EXPECT_EQ(s.height, CURSOR_DEFAULT_HEIGHT);
    // The built-in arrow's hot spot is its tip at (0, 0), and 0 is its transparent value.
    EXPECT_EQ(s.hot_x, 0);
    EXPECT_EQ(s.hot_y, 0);
    EXPECT_EQ(s.transparent, 0);
    EXPECT_EQ(s.pixels[0], TEST_BLACK);
    EXPECT_EQ(s.pixels[1], 0);
    EXPECT_EQ(s.pixels[2 * 9 + 1], TEST_WHITE);
    EXPECT_FALSE(mouse_is_hidden());
    EXPECT_TRUE(debug.contains("(using default cursor)\n"));
}

TEST_F(Cursor, APictureFromTheSettingsKeepsItsOwnPixelValues) {
    std::vector<uint8_t> pixels(16 * 16, 0);
    pixels[2 * 16 + 5] = 77;
    pixels[15 * 16 + 15] = 200;
    // Entry 0 of the picture's palette is green, yet 0 stays the transparent value.
    write_pcx("arrow.pcx", 16, 16, pixels, ramp_palette());
    load_settings("[Startup]\nMouse=arrow.pcx\n");
    debug_capture debug;
    cursor_load();
    shape s = current();
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.hot_x, 5);
    EXPECT_EQ(s.hot_y, 2);
    EXPECT_EQ(s.transparent, 0);
    EXPECT_EQ(s.pixels[2 * 16 + 5], 77);
    EXPECT_EQ(s.pixels[255], 200);
    EXPECT_TRUE(debug.contains("(hot spot x: 5, y: 2)\n"));
    // Loaded again, the first picture is let go (the fixture checks every block came back).
    cursor_load();
    EXPECT_EQ(current().hot_x, 5);
}

TEST_F(Cursor, AMissingOrDamagedPictureFallsBackToTheArrow) {
    // A missing file and a file that is not a picture both leave the built-in arrow in place.
    dir_.write("broken.pcx", "not a picture");
    for (const char* settings : {"[Startup]\nMouse=missing.pcx\n", "[Startup]\nMouse=broken.pcx\n"}) {
        load_settings(settings);
        cursor_load();
        EXPECT_EQ(current().width, CURSOR_DEFAULT_WIDTH) << settings;
    }
}

TEST_F(Cursor, FreeGivesThePointerItsOwnPictureBack) {
    load_settings("[Startup]\n");
    cursor_load();
    // Freeing returns 1, gives the pointer back its own 8-wide picture and leaves it hidden.
    EXPECT_EQ(cursor_free(), 1);
    EXPECT_EQ(current().width, 8);
    EXPECT_TRUE(mouse_is_hidden());
}

} // namespace

// The window system on the headless display for the screen-building-block tests: the test
// bitmap font (every glyph 6 wide with a gap of 1, 8 high), a colour model with a known
// palette, the managed-window layer started and the window "Main" (640 × 480) current. Every
// tracked block the test made must be given back when it ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Palette of the tests: index 0 black but never matched (it is the transparent value),
// index 1 black, every other index i the 3-3-2 colour of i (red in bits 5 to 7, green in
// bits 2 to 4, blue in bits 0 and 1), so 255 is white.
constexpr uint8_t TEST_BLACK = 1;
constexpr uint8_t TEST_WHITE = 255;
void use_test_palette();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes "setup.ini" with `text` into the medium and loads it as the installer's settings.
    void load_settings(const std::string& text);
    // Writes a version-5 PCX picture of width × height `pixels` into the medium.
    void write_pcx(const std::string& name, int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                   const std::vector<uint8_t>& palette) const;
    // Pixel (x, y) of the current managed window's buffer.
    uint8_t pixel(int32_t x, int32_t y) const;
    // Pixel (x, y) of the headless screen.
    uint8_t screen(int32_t x, int32_t y) const;

    TempDir dir_;
    int32_t tracked_before_ = 0;
};

// A window system on the headless display for tests: a folder with a small bitmap font as the
// file database's disk directory, the title set, wm_init run; and a painter's model of what
// the screen must show, to compare the headless frame with pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "wm/wm.h"

// Writes "font0.fon": 256 glyphs of width 6 (glyph c has width 6, solid ink in its left
// `c % 6 + 1` columns), line height 8, gap 1.
void write_test_font(const TempDir& dir);
constexpr int TEST_FONT_HEIGHT = 8;
// The bytes of that font file; with `height`, the same glyphs that many rows high.
std::string test_font_bytes(int height = TEST_FONT_HEIGHT);
constexpr int TEST_FONT_ADVANCE = 7;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs wm_init with mode 640 x 480 and the given flags; the result code.
    int start(int32_t flags);

    TempDir dir_;
    bool started_ = false;
};

// What the screen must show: window 0's colour, then every visible window from the bottom up;
// with `buffered`, colour 0 of transparent windows shows what lies below.
std::vector<uint8_t> painter_model(bool buffered, uint8_t background = 0);
// The headless display's frame (640 x 480).
std::vector<uint8_t> screen_pixels();
// Number of pixels that differ, with the first difference described in `where`.
int count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::string* where);

// Drawing primitives: copies at every width and alignment that the row loops split
// differently, transparency, lines in both directions, pattern phases, and the shading and
// swapping passes, each checked against a plain per-pixel model of the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "db/color.h"
#include "wm/draw.h"

namespace {

// Row stride of every test buffer, and also the side of the square buffer in line_pixels, so
// random end points taken modulo PITCH always fall inside it.
constexpr int32_t PITCH = 64;
constexpr int32_t ROWS = 8;
// Fill for destination bytes outside the copied area; each of them must still hold it afterwards.
constexpr uint8_t SENTINEL = 0xA5;

// Each byte is 0 with a chance of zero_percent in 100 and otherwise a value from 1 to 255. So 0
// gives no zeros, 100 gives only zeros, and the caller's seeded generator makes every run repeat.
std::vector<uint8_t> random_bytes(size_t size, std::mt19937& random, int zero_percent) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = int(random() % 100) < zero_percent ? 0 : uint8_t(1 + random() % 255);
    return bytes;
}

// The pixels a line sets, as (x, y) pairs, drawn on a clean buffer.
std::set<std::pair<int, int>> line_pixels(int x1, int y1, int x2, int y2) {
    // The buffer starts at zero and the line is drawn in colour 7, so every byte equal to 7
    // afterwards was set by draw_line.
    std::vector<uint8_t> buffer(PITCH * PITCH, 0);
    draw_line(buffer.data(), PITCH, x1, y1, x2, y2, 7);
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < PITCH; y++)
        for (int x = 0; x < PITCH; x++)
            if (buffer[y * PITCH + x] == 7) pixels.insert({x, y});
    return pixels;
}

} // namespace

// Widths 0 to 17 are tried against destination offsets 0 to 7 and source offsets 0, 3 and 6, and
// width 0 must write nothing. For example, with offset 2, width 3 and source offset 3, row 1 of
// the destination gets source bytes 3 to 5 at columns 2 to 4.
TEST(Draw, CopyRectCopiesExactlyTheAreaAtEveryWidthAndAlignment) {
    std::mt19937 random(1);
    std::vector<uint8_t> source = random_bytes(PITCH * ROWS, random, 30);
    for (int32_t width = 0; width <= 17; width++) {
        for (int32_t align = 0; align < 8; align++) {
            for (int32_t source_align = 0; source_align < 8; source_align += 3) {
                std::vector<uint8_t> dest(PITCH * ROWS, SENTINEL);
                // The copy lands one row down and covers ROWS - 2 rows, so rows 0 and ROWS - 1 act
                // as guard rows that must keep SENTINEL.
                copy_rect(source.data() + source_align, width, ROWS - 2, PITCH,
                          dest.data() + PITCH + align, PITCH);
                for (int32_t y = 0; y < ROWS; y++) {
                    for (int32_t x = 0; x < PITCH; x++) {
                        bool inside = y >= 1 && y < ROWS - 1 && x >= align && x < align + width;
                        uint8_t want = inside ? source[(y - 1) * PITCH + source_align + x - align]
                                              : SENTINEL;
                        ASSERT_EQ(dest[y * PITCH + x], want)
                            << "width " << width << " alignment " << align << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(Draw, TransparentCopyKeepsTheDestinationWhereTheSourceIsZero) {
    std::mt19937 random(2);
    // Mostly zero, mostly opaque and mixed sources reach the skip, the whole store and the
    // merge of the eight-pixel blocks.
    for (int zero_percent : {0, 10, 50, 90, 100}) {
        std::vector<uint8_t> source = random_bytes(PITCH * ROWS, random, zero_percent);
        for (int32_t width = 1; width <= 40; width++) {
            for (int32_t align = 0; align < 8; align++) {
                // A fresh destination drawn with no zero bytes, so a zero wrongly copied from the
                // source shows up as a mismatch.
                std::vector<uint8_t> before = random_bytes(PITCH * ROWS, random, 0);
                std::vector<uint8_t> dest = before;
                // The source pointer starts one byte into its buffer, which is why the model below
                // reads source[... + 1 + x - align].
                copy_rect_transparent(source.data() + 1, width, ROWS, PITCH, dest.data() + align, PITCH);
                for (int32_t y = 0; y < ROWS; y++) {
                    for (int32_t x = 0; x < PITCH; x++) {
                        uint8_t want = before[y * PITCH + x];
                        if (x >= align && x < align + width && source[y * PITCH + 1 + x - align])
                            want = source[y * PITCH + 1 + x - align];
                        ASSERT_EQ(dest[y * PITCH + x], want) << "zeros " << zero_percent << "% width "
                                                             << width << " alignment " << align;
                    }
                }
            }
        }
    }
}

TEST(Draw, LinesCoverTheSamePixelsInBothDirections) {
    // A line whose two ends coincide sets exactly that one pixel.
    EXPECT_EQ(line_pixels(10, 10, 10, 10), (std::set<std::pair<int, int>>{{10, 10}}));
    std::mt19937 random(3);
    for (int n = 0; n < 2000; n++) {
        int x1 = random() % PITCH, y1 = random() % PITCH, x2 = random() % PITCH, y2 = random() % PITCH;
        auto forward = line_pixels(x1, y1, x2, y2);
        ASSERT_EQ(forward, line_pixels(x2, y2, x1, y1)) << x1 << "," << y1 << " " << x2 << "," << y2;
        // Both end points; one pixel per step of the longer axis; each pixel next to the
        // previous one.
        ASSERT_TRUE(forward.count({x1, y1}) && forward.count({x2, y2}));
        // The longer axis length. From (0,0) to (5,2) it is 5, so the line must set 6 pixels.
        int major = std::max(abs(x2 - x1), abs(y2 - y1));
        ASSERT_EQ(int(forward.size()), major + 1) << x1 << "," << y1 << " " << x2 << "," << y2;
        // When both axes are equal in length, x counts as the major axis.
        bool x_major = abs(x2 - x1) >= abs(y2 - y1);
        std::vector<std::pair<int, int>> ordered(forward.begin(), forward.end());
        // Sorting by the major coordinate puts the pixels in drawing order, since there is exactly
        // one pixel per major step.
        std::sort(ordered.begin(), ordered.end(), [&](auto a, auto b) {
            return x_major ? a.first < b.first : a.second < b.second;
        });
        for (size_t i = 1; i < ordered.size(); i++) {
            ASSERT_LE(abs(ordered[i].first - ordered[i - 1].first), 1);
            ASSERT_LE(abs(ordered[i].second - ordered[i - 1].second), 1);
        }
        // Every pixel lies within half a pixel of the exact line (measured along the minor axis).
        for (auto [x, y] : forward) {
            // major is 0 only when both ends coincide, and then the division below would be by
            // zero.
            if (major == 0) break;
            double along = x_major ? x - x1 : y - y1;
            // The exact minor coordinate at this step. From (0,0) to (4,1), x = 2 gives y = 0.5,
            // so a pixel at y = 0 or y = 1 both pass the half-pixel bound.
            double exact = x_major ? y1 + along * (y2 - y1) / double(x2 - x1)
                                   : x1 + along * (x2 - x1) / double(y2 - y1);
            ASSERT_LE(std::abs((x_major ? y : x) - exact), 0.5 + 1e-9);
        }
    }
}

TEST(Draw, ShadedRectangleDrawsLightTopLeftAndDarkBottomRight) {
    std::vector<uint8_t> buffer(PITCH * PITCH, 0);
    // The corners (2,3) and (9,7) are inclusive, the light colour is 15 and the dark colour is 8.
    draw_shaded_rect(buffer.data(), PITCH, 2, 3, 9, 7, 15, 8);
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            uint8_t got = buffer[y * PITCH + x];
            bool edge = (x >= 2 && x <= 9 && (y == 3 || y == 7)) || (y >= 3 && y <= 7 && (x == 2 || x == 9));
            // The right column and the bottom row take the dark colour, including the corners
            // (9,3) and (2,7). The rest of the border is light and everything else stays 0.
            if (!edge)
                EXPECT_EQ(got, 0) << x << "," << y;
            else if (x == 9 || y == 7)
                EXPECT_EQ(got, 8) << x << "," << y;
            else
                EXPECT_EQ(got, 15) << x << "," << y;
        }
    }
    // A rectangle of one pixel is one pixel.
    std::vector<uint8_t> dot(PITCH * PITCH, 0);
    // With both corners at (5,5), exactly one byte may change.
    draw_rect(dot.data(), PITCH, 5, 5, 5, 5, 3);
    EXPECT_EQ(std::count(dot.begin(), dot.end(), 3), 1);
}

TEST(Draw, PatternTilesFromItsPhase) {
    // A 3 × 2 pattern whose pixel (x, y) holds 10 × y + x + 1.
    std::vector<uint8_t> pattern = {3, 0, 2, 0, 1, 2, 3, 11, 12, 13};
    // The phases cover zero, whole multiples of the pattern size, negative values and a large
    // value, which the model below folds back into range.
    for (auto [px, py] : std::vector<std::pair<int, int>>{{0, 0}, {3, 2}, {-6, 4}, {1, 1}, {-1, -1}, {302, 7}}) {
        std::vector<uint8_t> buffer(PITCH * ROWS, 0);
        // The 11 × 5 area starts one byte into the buffer. buffer[0] and buffer[12] are the bytes
        // just left and right of its first row and must stay 0.
        tile_pattern(buffer.data() + 1, 11, 5, PITCH, pattern.data(), px, py);
        for (int y = 0; y < 5; y++) {
            for (int x = 0; x < 11; x++) {
                // The double modulo keeps negative phases in range. With phase (-1,-1), pixel
                // (0,0) gets column 2 and row 1, so value 10 × 1 + 2 + 1 = 13.
                int col = ((px + x) % 3 + 3) % 3, row = ((py + y) % 2 + 2) % 2;
                ASSERT_EQ(buffer[y * PITCH + 1 + x], 10 * row + col + 1) << px << "," << py;
            }
        }
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(buffer[12], 0);
    }
}

TEST(Draw, FillsSwapsAndShades) {
    std::vector<uint8_t> buffer(PITCH * ROWS, 0);
    // A 5 × 2 fill at row 1, column 3 covers columns 3 to 7 of rows 1 and 2, which is 10 bytes;
    // column 8 of row 2 is just past its right edge.
    fill_rect(buffer.data() + PITCH + 3, 5, 2, PITCH, 4);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 4), 10);
    EXPECT_EQ(buffer[PITCH + 3], 4);
    EXPECT_EQ(buffer[2 * PITCH + 7], 4);
    EXPECT_EQ(buffer[2 * PITCH + 8], 0);

    buffer[0] = 9;
    // Over the whole buffer, the ten 4s become 9s and the single 9 at buffer[0] becomes 4.
    swap_colours(buffer.data(), PITCH, ROWS, PITCH, 4, 9);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 9), 10);

    uint8_t words[40];
    memset(words, 0, sizeof words);
    // Bytes 3 to 6 sum to 1 + 2 + 3 + 4 = 10 in either byte order. Eight four-byte words from
    // offset 3 end at byte 34, so byte 35 must stay 0.
    fill_words(words + 3, 0x04030201, 8);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[3] + words[4] + words[5] + words[6], 10);
    EXPECT_EQ(words[35], 0);
    // Bytes 1 to 37 become 0xEE, overwriting the word fill. A count of exactly 37 shows nothing
    // outside that range changed.
    fill_bytes(words + 1, 0xEE, 37);
    EXPECT_EQ(std::count(words, words + 40, 0xEE), 37);

    // Shading looks every pixel up in the intensity table at level 147.
    uint8_t palette[COLOR_PALETTE_BYTES];
    // A grey ramp in which entry i has red, green and blue all equal to i.
    for (int i = 0; i < 256; i++) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
    // Builds the table that color_intensity and shade_area read, so this must run before either is
    // used.
    ASSERT_EQ(colortable_from_palette(palette, nullptr), 0);
    std::vector<uint8_t> area(PITCH * ROWS);
    // i × 7 wraps modulo 256, giving the area many different colours to look up.
    for (size_t i = 0; i < area.size(); i++) area[i] = uint8_t(i * 7);
    std::vector<uint8_t> before = area;
    // Shades 30 columns by 3 rows, starting at column 2 of the first row.
    shade_area(area.data() + 2, 30, 3, PITCH);
    for (int y = 0; y < ROWS; y++)
        for (int x = 0; x < PITCH; x++) {
            uint8_t p = before[y * PITCH + x];
            bool inside = y < 3 && x >= 2 && x < 32;
            ASSERT_EQ(area[y * PITCH + x], inside ? color_intensity(147 << 9, p) : p);
        }
    // On this ramp level 147 brightens, so grey 100 maps above 100. Shading is therefore not the
    // identity, and the check above could not pass with unchanged pixels.
    EXPECT_GT(color_intensity(147 << 9, 100), 100);
}

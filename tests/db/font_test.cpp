// Bitmap fonts and the manager registry: files made here from glyph pictures, loaded through a
// disk database, drawn into buffers and compared pixel by pixel; damaged files of every kind
// must leave their slot empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "tests/db/db_test_support.h"

namespace {

typedef std::vector<std::string> picture;  // rows of '#' (ink) and '.'

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

// A font file whose glyph c is pictures[c] (all the same height); widths from the pictures.
std::vector<uint8_t> font_file(int32_t gap, const std::vector<picture>& pictures, int32_t height) {
    std::vector<uint8_t> out, block;
    put32(out, uint32_t(pictures.size()));
    put32(out, uint32_t(height));
    put32(out, uint32_t(gap));
    put32(out, 0xDEADBEEF);
    put32(out, 0xDEADBEEF);
    for (const picture& p : pictures) {
        int32_t width = p.empty() ? 0 : int32_t(p[0].size());
        put32(out, uint32_t(width));
        put32(out, uint32_t(block.size()));
        for (int32_t y = 0; y < height; y++) {
            for (int32_t byte = 0; byte < (width + 7) / 8; byte++) {
                uint8_t bits = 0;
                for (int32_t bit = 0; bit < 8 && byte * 8 + bit < width; bit++)
                    if (p[size_t(y)][size_t(byte * 8 + bit)] == '#') bits |= uint8_t(0x80 >> bit);
                block.push_back(bits);
            }
        }
    }
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Glyphs 0 to 'C': 'A' is 3 wide, 'B' 1 wide, 'C' 9 wide (its ninth column set), '@' a
// 2 × 2 block, the rest empty and 2 wide; two rows high.
std::vector<picture> sample_glyphs() {
    std::vector<picture> glyphs('D', picture{"..", ".."});
    glyphs['A'] = {"###", "#.#"};
    glyphs['B'] = {"#", "#"};
    glyphs['C'] = {"........#", "#........"};
    glyphs['@'] = {"##", "##"};
    return glyphs;
}

class Font : public ::testing::Test {
protected:
    void SetUp() override { bitmap_fonts_exit(); }
    void TearDown() override {
        bitmap_fonts_exit();
        fdb_close_all();
    }
    void open_folder() { ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE); }
    // Draws into a fresh 40 × 6 buffer (filled with '.') and returns its rows, '#' for ink 1
    // and 's' for the shadow's colour.
    std::vector<std::string> draw(const char* text, int32_t limit, uint32_t colour) {
        std::vector<uint8_t> buffer(40 * 6, 0);
        font_draw_text(buffer.data(), text, limit, 40, colour | 1);
        std::vector<std::string> rows;
        for (int y = 0; y < 6; y++) {
            std::string row;
            for (int x = 0; x < 40; x++) {
                uint8_t p = buffer[size_t(y * 40 + x)];
                row += p == 0 ? '.' : p == 1 ? '#' : 's';
            }
            rows.push_back(row.substr(0, 16));
        }
        return rows;
    }
    temp_folder folder_;
};

} // namespace

TEST_F(Font, InitLoadsWhatIsThereAndSelectsTheLowest) {
    open_folder();
    EXPECT_EQ(bitmap_fonts_init(), -1);
    folder_.write("font3.fon", font_file(1, sample_glyphs(), 2));
    folder_.write("font7.fon", font_file(0, sample_glyphs(), 2));
    ASSERT_EQ(bitmap_fonts_init(), 0);
    EXPECT_EQ(font_current(), 3);
    EXPECT_EQ(font_gap(), 1);
    EXPECT_EQ(font_line_height(), 2);
    font_select(7);
    EXPECT_EQ(font_gap(), 0);
    font_select(5);  // served by the bitmap manager but not loaded: font 7 stays in use
    EXPECT_EQ(font_gap(), 0);
    // The registry refuses overlapping, empty and surplus ranges, and keeps the current
    // font's manager.
    font_manager other = {5, 20, nullptr, {}};
    EXPECT_EQ(font_add_manager(&other), -1);
    other = {30, 30, nullptr, {}};
    EXPECT_EQ(font_add_manager(&other), -1);
    EXPECT_EQ(font_remove_manager(4), -1);
    int added = 0;
    for (int i = 0; i < FONT_MAX_MANAGERS; i++) {
        other = {100 + 10 * i, 105 + 10 * i, nullptr, {}};
        added += font_add_manager(&other) == 0;
    }
    EXPECT_EQ(added, FONT_MAX_MANAGERS - 1);
    for (int i = 0; i < added; i++) EXPECT_EQ(font_remove_manager(102 + 10 * i), 0);
    EXPECT_EQ(font_remove_manager(102), -1);
}

TEST_F(Font, DrawsGlyphBitsAndMeasures) {
    folder_.write("font0.fon", font_file(1, sample_glyphs(), 2));
    open_folder();
    ASSERT_EQ(bitmap_fonts_init(), 0);
    // 'C' is 9 wide: its ninth pixel is the top bit of the second byte of the row.
    EXPECT_EQ(draw("ACB", 40, 0), (std::vector<std::string>{"###.........#.#.", "#.#.#.........#.",
                                                           "................", "................",
                                                           "................", "................"}));
    EXPECT_EQ(font_text_width(""), 0);
    EXPECT_EQ(font_text_width("B"), 2);
    EXPECT_EQ(font_text_width("ACB"), 4 + 10 + 2);
    EXPECT_EQ(font_glyph_width('C'), 9);
    EXPECT_EQ(font_glyph_width('Z'), 0);  // beyond the glyph count
    EXPECT_EQ(font_glyph_width(-1), 0);
    EXPECT_EQ(font_widest_cell(), 10);
    EXPECT_EQ(font_fixed_width("AB"), 20);
    EXPECT_EQ(font_text_area("ACB"), 32);
    // Characters the font lacks are skipped without moving the pen.
    EXPECT_EQ(draw("AZB", 40, 0)[0], "###.#...........");
}

TEST_F(Font, WidthLimitDrawsWholeGlyphsOnly) {
    folder_.write("font0.fon", font_file(1, sample_glyphs(), 2));
    open_folder();
    ASSERT_EQ(bitmap_fonts_init(), 0);
    // Pens after A, A, A: 4, 8, 12. A limit of 11 stops before the third.
    EXPECT_EQ(draw("AAA", 11, 0)[0], "###.###.........");
    EXPECT_EQ(draw("AAA", 12, 0)[0], "###.###.###.....");
    // The shadow is cut the same way: two shadow glyphs, one pixel right and down, in the
    // colour matching black.
    uint8_t palette[COLOR_PALETTE_BYTES] = {};
    for (int i = 0; i < 256; i++) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
    palette[0] = 255;  // index 0 is not black, so the shadow's colour is another index
    ASSERT_EQ(colortable_from_palette(palette, nullptr), 0);
    ASSERT_NE(color_match(0), 1);
    EXPECT_EQ(draw("AAA", 11, FONT_SHADOW),
              (std::vector<std::string>{"###.###.........", "#s#s#s#s........", ".s.s.s.s........",
                                        "................", "................", "................"}));
}

TEST_F(Font, MonospacedGlyphsAreCentredInTheirCells) {
    folder_.write("font0.fon", font_file(1, sample_glyphs(), 2));
    open_folder();
    ASSERT_EQ(bitmap_fonts_init(), 0);
    // Cells of 10: 'A' (3) sits at (10 − 1 − 3) / 2 = 3, 'B' (1) at 10 + 4.
    EXPECT_EQ(draw("AB", 40, FONT_FIXED)[0], "...###........#.");
    EXPECT_EQ(draw("AB", 19, FONT_FIXED)[0], "...###..........");
    // '@' (2) leaves 7 pixels: 3 on the left, the odd one goes to the right.
    EXPECT_EQ(draw("@", 40, FONT_FIXED)[0], "...##...........");
}

TEST_F(Font, UnderlineRunsAcrossTheGaps) {
    folder_.write("font0.fon", font_file(2, sample_glyphs(), 2));
    open_folder();
    ASSERT_EQ(bitmap_fonts_init(), 0);
    EXPECT_EQ(draw("BAB", 40, FONT_UNDERLINE),
              (std::vector<std::string>{"#..###..#.......", "###########.....", "................",
                                        "................", "................", "................"}));
    EXPECT_EQ(draw("", 40, FONT_UNDERLINE)[1], "................");
}

TEST_F(Font, DamagedFilesLeaveTheSlotEmpty) {
    std::vector<uint8_t> good = font_file(1, sample_glyphs(), 2);
    open_folder();
    // Cut anywhere: refused.
    for (size_t cut = 0; cut < good.size(); cut++) {
        folder_.write("font1.fon", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        ASSERT_EQ(bitmap_font_load(1), -1) << cut;
    }
    auto with_word = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; i++) bad[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bad;
    };
    const size_t entries = BITMAP_FONT_HEADER_SIZE;
    const size_t c_entry = entries + 'C' * 8;
    std::vector<std::vector<uint8_t>> damaged = {
        with_word(0, 0),                      // no glyphs
        with_word(0, 0x10000000),             // more glyphs than the file holds
        with_word(0, 0xFFFFFFFF),
        with_word(4, 0x7FFFFFFF),             // absurd height
        with_word(4, 3),                      // taller than the bitmaps
        with_word(8, 0x80000000),             // absurd gap
        with_word(c_entry, 2000),             // absurd width
        with_word(c_entry, 100),              // wider than its bitmap
        with_word(c_entry + 4, 0xFFFFFFF0),   // bitmap far outside the block
        with_word(entries + 4, 0x7FFFFFFF),   // first glyph's bitmap outside the block
    };
    for (size_t i = 0; i < damaged.size(); i++) {
        folder_.write("font1.fon", damaged[i]);
        EXPECT_EQ(bitmap_font_load(1), -1) << i;
    }
    // A sound file loads; a damaged one then keeps what the slot held.
    folder_.write("font1.fon", good);
    ASSERT_EQ(bitmap_font_load(1), 0);
    folder_.write("font1.fon", damaged[1]);
    EXPECT_EQ(bitmap_font_load(1), -1);
    EXPECT_EQ(bitmap_font_load(10), -1);
    // Extra bytes after the block are ignored.
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 100, 0xEE);
    folder_.write("font2.fon", longer);
    EXPECT_EQ(bitmap_font_load(2), 0);
}

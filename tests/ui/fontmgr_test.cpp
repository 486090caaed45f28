// Anti-aliased fonts: files made here glyph by glyph, loaded through a disk database, measured,
// and drawn over a known background, every pixel compared with the ink's blend table; files
// that break the format in any way must be refused and leave their record as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "tests/db/db_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/fontmgr.h"

namespace {

// Rows of a glyph, each character one coverage level in hexadecimal ('0' to 'f').
typedef std::vector<std::string> levels;

struct aaf_design {
    int32_t height = 12;
    int32_t spacing = 1;
    int32_t space_width = 4;
    int32_t line_spacing = 2;
    std::map<int, levels> glyphs;
};

void put16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, int32_t(v >> 16));
    put16(out, int32_t(v & 0xFFFF));
}

int level_of(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

std::vector<uint8_t> aaf_file(const aaf_design& design) {
    std::vector<uint8_t> out = {'A', 'A', 'F', 'F'}, pixels;
    put16(out, design.height);
    put16(out, design.spacing);
    put16(out, design.space_width);
    put16(out, design.line_spacing);
    for (int c = 0; c < 256; c++) {
        auto found = design.glyphs.find(c);
        levels rows = found == design.glyphs.end() ? levels() : found->second;
        put16(out, rows.empty() ? 0 : int32_t(rows[0].size()));
        put16(out, int32_t(rows.size()));
        put32(out, uint32_t(pixels.size()));
        for (const std::string& row : rows)
            for (char c : row) pixels.push_back(uint8_t(level_of(c)));
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// 'a' 3 wide and 2 rows of every level 0 to 5; 'b' 2 wide, 5 rows, fully covered; 'W' the
// widest (6); the space 4 wide.
aaf_design sample_font() {
    aaf_design design;
    design.glyphs['a'] = {"012", "345"};
    design.glyphs['b'] = {"77", "77", "77", "77", "77"};
    design.glyphs['W'] = {"737373", "373737", "7000f7"};
    design.glyphs['.'] = {"7"};
    return design;
}

class AafFont : public ::testing::Test {
protected:
    void SetUp() override {
        allocated_ = tracked_total();
        // Every entry in a 15-bit cell of its own, so that each matches itself.
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 256; i++) {
            palette[size_t(i * 3)] = uint8_t((i & 7) * 32 + 16);
            palette[size_t(i * 3 + 1)] = uint8_t((i >> 3 & 7) * 32 + 16);
            palette[size_t(i * 3 + 2)] = uint8_t((i >> 6) * 64 + 32);
        }
        ASSERT_EQ(colortable_from_palette(palette.data(), nullptr), 0);
        ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE);
    }
    void TearDown() override {
        aaf_exit();
        fdb_close_all();
        color_shutdown();
        EXPECT_EQ(tracked_total(), allocated_) << "a tracked block was not given back";
    }
    void write_font(int index, const aaf_design& design) {
        folder_.write("font" + std::to_string(index) + ".aaf", aaf_file(design));
    }
    // A background whose every pixel differs from its neighbours.
    static std::vector<uint8_t> background(int32_t w, int32_t h) {
        std::vector<uint8_t> pixels(size_t(w * h));
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 13 + 5);
        return pixels;
    }
    temp_folder folder_;
    int32_t allocated_ = 0;
};

// What drawing `glyph` with its top-left at (x, y) does to `expected`, through `blend`.
void blend_into(std::vector<uint8_t>& expected, int32_t pitch, const levels& glyph, int32_t x,
                int32_t y, const uint8_t* blend) {
    for (size_t r = 0; r < glyph.size(); r++)
        for (size_t c = 0; c < glyph[r].size(); c++) {
            uint8_t& d = expected[size_t((y + int32_t(r)) * pitch + x + int32_t(c))];
            d = blend[level_of(glyph[r][c]) * 256 + d];
        }
}

} // namespace

TEST_F(AafFont, MeasuresFromTheFileMetrics) {
    write_font(0, sample_font());
    ASSERT_EQ(aaf_init(), 0);
    EXPECT_EQ(aaf_line_height(), 14);
    EXPECT_EQ(aaf_char_spacing(), 1);
    EXPECT_EQ(aaf_text_width("ab"), 3 + 2 + 2 * 1);
    EXPECT_EQ(aaf_text_width("a b"), 3 + 4 + 2 + 3 * 1);
    EXPECT_EQ(aaf_text_width(""), 0);
    EXPECT_EQ(aaf_char_width(' '), 4);
    EXPECT_EQ(aaf_char_width('W'), 6);
    EXPECT_EQ(aaf_char_width('z'), 0);
    EXPECT_EQ(aaf_char_width(300), 0);
    EXPECT_EQ(aaf_cell_width(), 1 + 6);
    EXPECT_EQ(aaf_fixed_text_width("abc"), 3 * 7);
    EXPECT_EQ(aaf_text_area("ab"), 7 * 14);

    // The space wins the cell only when strictly wider than the widest glyph.
    aaf_design equal = sample_font();
    equal.space_width = 6;
    write_font(1, equal);
    aaf_design wider = sample_font();
    wider.space_width = 10;
    write_font(2, wider);
    ASSERT_EQ(aaf_init(), 0);
    aaf_select(101);
    EXPECT_EQ(aaf_cell_width(), 7);
    aaf_select(102);
    EXPECT_EQ(aaf_cell_width(), 11);
}

TEST_F(AafFont, CoverageBlendsOverTheBackground) {
    write_font(0, sample_font());
    ASSERT_EQ(aaf_init(), 0);
    const int32_t w = 40, h = 14;
    const uint8_t ink = 200;
    std::vector<uint8_t> buffer = background(w, h), expected = buffer;
    aaf_draw(buffer.data(), "ab.", w, w, ink);

    const uint8_t* blend = blend_table_get(ink);
    ASSERT_NE(blend, nullptr);
    // Glyphs stand on the bottom of the 12-row box: 'a' (2 rows) on rows 10 and 11, 'b'
    // (5 rows) on rows 7 to 11, after 'a' and one column of spacing.
    const aaf_design design = sample_font();
    blend_into(expected, w, design.glyphs.at('a'), 0, 10, blend);
    blend_into(expected, w, design.glyphs.at('b'), 4, 7, blend);
    blend_into(expected, w, design.glyphs.at('.'), 7, 11, blend);
    EXPECT_EQ(buffer, expected);
    // Level 0 left its pixel alone; level 7 wrote the ink.
    EXPECT_EQ(buffer[10 * w], background(w, h)[10 * w]);
    EXPECT_EQ(buffer[7 * w + 4], ink);
    blend_table_release(ink);
}

TEST_F(AafFont, ShadowUnderlineAndFixedPitch) {
    write_font(0, sample_font());
    ASSERT_EQ(aaf_init(), 0);
    const int32_t w = 40, h = 14;
    const uint8_t ink = 77;
    const uint8_t black = color_match(0);
    const uint8_t* blend = blend_table_get(ink);
    const uint8_t* shade = blend_table_get(black);
    ASSERT_TRUE(blend && shade);
    const aaf_design design = sample_font();

    // The shadow goes first, one pixel right and down; the text covers it.
    std::vector<uint8_t> buffer = background(w, h), expected = buffer;
    aaf_draw(buffer.data(), "b", w, w, ink | FONT_SHADOW);
    blend_into(expected, w, design.glyphs.at('b'), 1, 8, shade);
    blend_into(expected, w, design.glyphs.at('b'), 0, 7, blend);
    EXPECT_EQ(buffer, expected);

    // The underline fills row 11 from the start to the final pen position, spacing included.
    buffer = background(w, h);
    expected = buffer;
    aaf_draw(buffer.data(), "ab", w, w, ink | FONT_UNDERLINE);
    blend_into(expected, w, design.glyphs.at('a'), 0, 10, blend);
    blend_into(expected, w, design.glyphs.at('b'), 4, 7, blend);
    for (int32_t x = 0; x < 7; x++) expected[size_t(11 * w + x)] = ink;
    EXPECT_EQ(buffer, expected);

    // Fixed pitch: cells of 7; 'b' (2 wide) sits at (7 − 1 − 2) / 2 = 2 within its cell.
    buffer = background(w, h);
    expected = buffer;
    aaf_draw(buffer.data(), "Wb", w, w, ink | FONT_FIXED);
    blend_into(expected, w, design.glyphs.at('W'), 0, 9, blend);
    blend_into(expected, w, design.glyphs.at('b'), 7 + 2, 7, blend);
    EXPECT_EQ(buffer, expected);
    blend_table_release(ink);
    blend_table_release(black);
}

TEST_F(AafFont, WidthLimitStopsBeforeAGlyphThatDoesNotFit) {
    write_font(0, sample_font());
    ASSERT_EQ(aaf_init(), 0);
    const int32_t w = 40, h = 14;
    std::vector<uint8_t> buffer = background(w, h);
    aaf_draw(buffer.data(), "ab", 3, w, 9);  // 'a' needs 4 with its spacing
    EXPECT_EQ(buffer, background(w, h));
    aaf_draw(buffer.data(), "ab", 6, w, 9);  // 'a' fits, 'b' would end at 7
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 4; x < w; x++) EXPECT_EQ(buffer[size_t(y * w + x)], background(w, h)[size_t(y * w + x)]);
    EXPECT_NE(buffer, background(w, h));
}

TEST_F(AafFont, InitPicksTheLowestLoadedFontAndSelectsOnlyLoadedOnes) {
    EXPECT_EQ(aaf_init(), -1);
    EXPECT_EQ(aaf_line_height(), 0);
    EXPECT_EQ(aaf_text_width("ab"), 0);

    aaf_design three = sample_font(), twelve = sample_font();
    three.height = 9;
    twelve.height = 20;
    write_font(3, three);
    write_font(12, twelve);
    ASSERT_EQ(aaf_init(), 0);
    EXPECT_EQ(aaf_line_height(), 11);
    aaf_select(100);  // not loaded
    aaf_select(99);
    aaf_select(116);
    EXPECT_EQ(aaf_line_height(), 11);
    aaf_select(112);
    EXPECT_EQ(aaf_line_height(), 22);

    // Through the registry only 100 to 110 reach this manager: font12.aaf loads but 112 is not
    // served.
    static const bool registered = font_add_manager(&aaf_font_manager) == 0;
    ASSERT_TRUE(registered);
    font_select(103);
    EXPECT_EQ(font_current(), 103);
    EXPECT_EQ(font_line_height(), 11);
    EXPECT_EQ(font_text_width("ab"), 7);
    font_select(112);
    EXPECT_EQ(font_current(), 103);

    // After aaf_exit nothing is drawn or measured from freed glyphs.
    aaf_exit();
    EXPECT_EQ(font_line_height(), 0);
    std::vector<uint8_t> buffer = background(20, 14);
    font_draw_text(buffer.data(), "ab", 20, 20, 9);
    EXPECT_EQ(buffer, background(20, 14));
}

TEST_F(AafFont, MalformedFilesAreRefused) {
    std::vector<uint8_t> good = aaf_file(sample_font());
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> file = good;
        for (uint8_t b : bytes) file[at++] = b;
        return file;
    };
    auto entry = [](int c) { return size_t(12 + c * 8); };
    aaf_design tall = sample_font();
    tall.glyphs['x'] = levels(13, "1");
    aaf_design bright = sample_font();
    bright.glyphs['x'] = {"0g"};  // level 16
    aaf_design big_space = sample_font();
    big_space.glyphs[' '] = {"0000", "0000"};
    big_space.space_width = 40;

    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;
    } cases[] = {
        {"wrong magic", patched(0, {'A', 'A', 'F', 'G'}), "does not start with"},
        {"shorter than the glyph table", std::vector<uint8_t>(good.begin(), good.begin() + 2059), "is cut short"},
        {"a glyph past the pixels", patched(entry('a') + 4, {0, 0, 0x10, 0}), "outside the glyph pixels"},
        {"an offset that wraps", patched(entry('a') + 4, {0xFF, 0xFF, 0xFF, 0xFF}), "outside the glyph pixels"},
        {"a glyph wider than the screen", patched(entry('a'), {0x7F, 0xFF}), "wider than the screen"},
        {"a glyph wider than the pixels", patched(entry('a'), {0x01, 0x00}), "outside the glyph pixels"},
        {"a negative width", patched(entry('a'), {0xFF, 0xFE}), "negative size"},
        {"a glyph taller than the box", aaf_file(tall), "taller than the character box"},
        {"a level above 15", aaf_file(bright), "coverage level above 15"},
        {"a space that reads past the pixels", aaf_file(big_space), "space glyph"},
        {"a negative height", patched(4, {0xFF, 0xF0}), "negative height"},
        {"a negative spacing", patched(6, {0x80, 0x00}), "negative height, spacing"},
        {"a line height below 0", patched(10, {0xFF, 0x00}), "line height negative"},
    };
    // Font 5 is loaded and current; every refused file leaves it as it was.
    write_font(5, sample_font());
    ASSERT_EQ(aaf_init(), 0);
    for (const auto& c : cases) {
        debug_capture debug;
        folder_.write("font5.aaf", c.file);
        EXPECT_EQ(aaf_load(5), -1) << c.what;
        EXPECT_TRUE(debug.contains(c.says)) << c.what << ": " << (debug.lines().empty() ? "" : debug.lines()[0]);
        EXPECT_TRUE(debug.contains("font5.aaf")) << c.what;
        EXPECT_EQ(aaf_text_width("ab"), 7) << c.what;
    }
    EXPECT_EQ(aaf_init(), -1) << "with only a refused file, nothing loads";
}

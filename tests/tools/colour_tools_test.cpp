// makepal and makefont, run as a product maker runs them: their files read back by the colour
// model and the bitmap font loader, palettes from PNG files written here, and bad input that
// must give one clear error.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "tests/db/db_test_support.h"

namespace {

struct result {
    int status;
    std::string err;
};

// Reads a whole file. A missing one gives an empty text, so a tool that wrote nothing to stderr
// leaves err empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A 4 × 2 PNG; with `colours` entries of palette when indexed, else plain RGB.
void write_png(const std::string& path, int colours, bool indexed) {
    // Every row is zeros: 12 bytes are four RGB pixels, and an indexed image reads only the first
    // four bytes, all palette index 0.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 4, 2, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Holds at least one entry so data() is not null when no palette is asked for. Entry i is
    // (13i, 255-7i, 31i), so entry 3 is (39, 234, 93).
    std::vector<png_color> palette(size_t(colours > 0 ? colours : 1));
    for (int i = 0; i < colours; i++)
        palette[size_t(i)] = {uint8_t(i * 13), uint8_t(255 - i * 7), uint8_t(i * 31)};
    if (indexed) png_set_PLTE(png, info, palette.data(), colours);
    png_write_info(png, info);
    std::vector<uint8_t> row(12, 0);
    for (int y = 0; y < 2; y++) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

class ColourTools : public ::testing::Test {
protected:
    // Shuts down the font loader, colour model and file databases a test may have opened, so no
    // state reaches the next test.
    void TearDown() override {
        bitmap_fonts_exit();
        color_shutdown();
        fdb_close_all();
    }
    // Runs a built tool through the shell, discarding stdout and capturing stderr in err.txt
    // inside the test folder. A tool that did not exit normally gives status -1.
    result run(const std::string& tool, const std::string& arguments) {
        std::string err = at("err.txt");
        std::string command = std::string(SETUP_BIN_DIR) + "/" + tool + " " + arguments + " >/dev/null 2>" + err;
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(err)};
    }
    // A clear failure is a nonzero status plus a message that holds `fragment` and carries the
    // tool's name followed by ": ".
    void expect_clear_failure(const std::string& tool, const std::string& arguments,
                              const std::string& fragment) {
        result r = run(tool, arguments);
        EXPECT_NE(r.status, 0) << arguments;
        EXPECT_NE(r.err.find(fragment), std::string::npos) << arguments << ": " << r.err;
        EXPECT_NE(r.err.find(tool + ": "), std::string::npos) << r.err;
    }
    std::string at(const std::string& name) { return folder_.path() + "/" + name; }
    // fdb_init must not return FDB_NONE for the test folder; colortable_load then finds color.pal
    // there by its bare name.
    void open_folder() { ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE); }
    temp_folder folder_;
};

} // namespace

TEST_F(ColourTools, MakepalRawPaletteLoadsAsTheModelBuildsIt) {
    std::vector<uint8_t> raw(COLOR_PALETTE_BYTES);
    // Byte i is i*37 + i/3 modulo 256; for example, byte 3 is 112.
    for (size_t i = 0; i < raw.size(); i++) raw[i] = uint8_t(i * 37 + i / 3);
    folder_.write("palette.raw", raw);
    ASSERT_EQ(run("makepal", at("color.pal") + " --raw " + at("palette.raw")).status, 0);
    // The file's size is fixed: 768 + 32768 + 4 + 3*65536 = 230148 bytes.
    EXPECT_EQ(slurp(at("color.pal")).size(), size_t(768 + 32768 + 4 + 3 * 65536));

    // Builds the tables in this process from the same bytes and keeps copies of them as the
    // expected result.
    ASSERT_EQ(colortable_from_palette(raw.data(), nullptr), 0);
    std::vector<uint8_t> inverse(color_inverse_table(), color_inverse_table() + COLOR_INVERSE_SIZE);
    std::vector<uint8_t> add(color_add_table(), color_add_table() + COLOR_TABLE_SIZE);
    std::vector<uint8_t> intensity(color_intensity_table(), color_intensity_table() + COLOR_TABLE_SIZE);
    std::vector<uint8_t> palette(model_palette(), model_palette() + COLOR_PALETTE_BYTES);
    // Loads a different palette so the tables no longer match the copies; the load below must
    // replace every one of them for the comparisons to pass.
    colortable_from_palette(std::vector<uint8_t>(768, 0).data(), nullptr);

    open_folder();
    ASSERT_EQ(colortable_load("color.pal"), 1);
    EXPECT_EQ(memcmp(model_palette(), palette.data(), COLOR_PALETTE_BYTES), 0);
    EXPECT_EQ(memcmp(color_inverse_table(), inverse.data(), COLOR_INVERSE_SIZE), 0);
    EXPECT_EQ(memcmp(color_intensity_table(), intensity.data(), COLOR_TABLE_SIZE), 0);
    EXPECT_EQ(memcmp(color_add_table(), add.data(), COLOR_TABLE_SIZE), 0);
    for (int i = 0; i < 256; i++) EXPECT_TRUE(color_is_valid(uint8_t(i)));
}

TEST_F(ColourTools, MakepalTakesAPngPaletteAndMarksTheRestUnusable) {
    write_png(at("twenty.png"), 20, true);
    ASSERT_EQ(run("makepal", at("color.pal") + " " + at("twenty.png")).status, 0);
    open_folder();
    ASSERT_EQ(colortable_load("color.pal"), 1);
    // Only the 20 entries the PNG holds are valid.
    for (int i = 0; i < 256; i++) EXPECT_EQ(color_is_valid(uint8_t(i)), i < 20) << i;
    uint8_t r, g, b;
    model_palette_get_entry(3, &r, &g, &b);
    // Entry 3 was written as (39, 234, 93), and the model returns each component shifted right by
    // two, giving (9, 58, 23).
    EXPECT_EQ(r, 39 >> 2);
    EXPECT_EQ(g, (255 - 21) >> 2);
    EXPECT_EQ(b, 93 >> 2);
    // No cell of the inverse table maps to an entry beyond the PNG's palette.
    for (int cell = 0; cell < COLOR_INVERSE_SIZE; cell++) ASSERT_LT(color_match(uint32_t(cell)), 20);
}

TEST_F(ColourTools, MakepalRefusesBadInput) {
    // Wrong arguments exit with 2; the failures below need only a nonzero status with a message.
    EXPECT_EQ(run("makepal", "").status, 2);
    EXPECT_EQ(run("makepal", at("a.pal") + " --raw").status, 2);
    folder_.write("short.raw", std::vector<uint8_t>(767, 1));
    expect_clear_failure("makepal", at("a.pal") + " --raw " + at("short.raw"), "not 768");
    expect_clear_failure("makepal", at("a.pal") + " " + at("missing.png"), "cannot read");
    // short.raw serves again as a file that is not a PNG.
    expect_clear_failure("makepal", at("a.pal") + " " + at("short.raw"), "not a PNG");
    write_png(at("rgb.png"), 0, false);
    expect_clear_failure("makepal", at("a.pal") + " " + at("rgb.png"), "no palette");
    write_png(at("ok.png"), 4, true);
    // The output folder does not exist, so creating the palette fails.
    expect_clear_failure("makepal", folder_.path() + "/no/such/dir/a.pal " + at("ok.png"), "cannot create");
}

TEST_F(ColourTools, MakefontRendersAFontTheLoaderReads) {
    ASSERT_EQ(run("makefont", at("font0.fon") + " " + DEMO_TEXT_FONT + " --size 12").status, 0);
    open_folder();
    ASSERT_EQ(bitmap_fonts_init(), 0);
    EXPECT_EQ(font_current(), 0);
    EXPECT_GE(font_line_height(), 14);
    EXPECT_LE(font_line_height(), 16);
    EXPECT_LT(font_glyph_width('i'), font_glyph_width('W'));
    // Widths are proportional, and character 0 draws nothing.
    EXPECT_EQ(font_glyph_width(0), 0);
    EXPECT_GT(font_glyph_width(0xE9), 0);  // é in Windows-1252
    EXPECT_GT(font_glyph_width(0x80), 0);  // the euro sign

    // Characters 24 and 25 are arrows: the up arrow's ink widens downward from its point at
    // the top, the down arrow's the other way.
    int32_t height = font_line_height();
    // Draws one character into a 64-pixel-wide buffer with a spare row. Returns, top first, how
    // many pixels equal 1 in each row that has any.
    auto ink_rows = [&](char c) {
        std::vector<uint8_t> buffer(size_t(64 * (height + 1)), 0);
        char text[2] = {c, 0};
        font_draw_text(buffer.data(), text, 64, 64, 1);
        std::vector<int> widths;
        for (int y = 0; y < height; y++) {
            int w = int(std::count(buffer.begin() + y * 64, buffer.begin() + (y + 1) * 64, 1));
            if (w) widths.push_back(w);
        }
        return widths;
    };
    std::vector<int> up = ink_rows(24), down = ink_rows(25);
    ASSERT_GE(up.size(), 4u);
    ASSERT_GE(down.size(), 4u);
    EXPECT_EQ(up.front(), 1);
    EXPECT_GT(up[2], up.front());
    EXPECT_EQ(down.back(), 1);
    EXPECT_GT(down[down.size() - 3], down.back());
    EXPECT_FALSE(ink_rows('A').empty());
    // A space puts no ink on any row.
    EXPECT_TRUE(ink_rows(' ').empty());
}

TEST_F(ColourTools, MakefontRefusesBadInput) {
    // Exit status 2 for no arguments, a missing --size, a size of 0, a size with a unit and an
    // unknown option.
    EXPECT_EQ(run("makefont", "").status, 2);
    EXPECT_EQ(run("makefont", at("f.fon") + " " + DEMO_TEXT_FONT).status, 2);
    EXPECT_EQ(run("makefont", at("f.fon") + " " + DEMO_TEXT_FONT + " --size 0").status, 2);
    EXPECT_EQ(run("makefont", at("f.fon") + " " + DEMO_TEXT_FONT + " --size 12px").status, 2);
    EXPECT_EQ(run("makefont", at("f.fon") + " " + DEMO_TEXT_FONT + " --size 12 --bold").status, 2);
    folder_.write("not-a-font.ttf", std::string("hello"));
    // A file that is not a font is refused as unreadable.
    expect_clear_failure("makefont", at("f.fon") + " " + at("not-a-font.ttf") + " --size 12", "cannot read");
    expect_clear_failure("makefont", folder_.path() + "/no/dir/f.fon " + DEMO_TEXT_FONT + " --size 12",
                         "cannot create");
}

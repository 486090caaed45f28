// The PNG writer: what libpng reads back is the same size, the same palette indexes and the
// palette widened to 8 bits; bad arguments and unwritable places leave no file.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/png_write.h"
#include "tests/support/temp_dir.h"

namespace {

// What libpng reports for one file; pixels hold one byte per pixel, with rows packed at the image
// width, which matches 8-bit palette images.
struct png_contents {
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
};

// Reads the header, the palette and every row in order. It returns false if the file cannot be
// opened or libpng stops on an error, and frees the read structures and closes the file either
// way.
bool read_png(const std::string& path, png_contents* out) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a read error by jumping back here, so any failing call below ends in this
    // cleanup and a false result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bit_depth = png_get_bit_depth(png, info);
    out->colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // With no palette in the file the pointer stays null and the count stays zero, so the palette
    // is left empty.
    png_get_PLTE(png, info, &colours, &count);
    out->palette.assign(colours, colours + count);
    out->pixels.resize(size_t(out->width) * out->height);
    // Row y lands at y * width; e.g. the third row of a 5-wide image starts at byte 10.
    for (uint32_t y = 0; y < out->height; y++) png_read_row(png, &out->pixels[y * out->width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return true;
}

std::string windows_path(const std::string& host_path) {
    char path[HOST_PATH_MAX];
    EXPECT_EQ(host_to_windows_path(host_path.c_str(), path, sizeof path), 0);
    return path;
}

TEST(PngWrite, ReadsBackAsTheSameIndexesAndPalette) {
    TempDir dir;
    uint8_t palette[768];
    // Every component stays within 0..63, the range the writer widens; e.g. i = 10 gives 70 % 64 =
    // 6.
    for (int i = 0; i < 768; i++) palette[i] = uint8_t((i * 7) % 64);
    // 5 x 3 pixels inside rows of 8 bytes: the bytes past the width are not written.
    std::vector<uint8_t> rows(8 * 3, 0xEE);
    // Pixel (x, y) gets y * 5 + x, so the packed read-back runs 0..14 in order only if the 0xEE
    // padding was skipped.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) rows[size_t(y) * 8 + size_t(x)] = uint8_t(y * 5 + x);
    ASSERT_EQ(png_write_indexed(windows_path(dir.file("a.png")).c_str(), 5, 3, rows.data(), 8,
                                palette), 0);

    png_contents read;
    ASSERT_TRUE(read_png(dir.file("a.png"), &read));
    EXPECT_EQ(read.width, 5u);
    EXPECT_EQ(read.height, 3u);
    EXPECT_EQ(read.bit_depth, 8);
    EXPECT_EQ(read.colour_type, PNG_COLOR_TYPE_PALETTE);
    // The whole 256-entry palette is written, not only the 15 entries the pixels use.
    ASSERT_EQ(read.palette.size(), 256u);
    for (int i = 0; i < 15; i++) EXPECT_EQ(read.pixels[size_t(i)], i);
    for (int i = 0; i < 256; i++) {
        // Widening repeats the top bits: 6 becomes 24 | 0 = 24, and 35 becomes 140 | 2 = 142.
        EXPECT_EQ(read.palette[size_t(i)].red, (palette[3 * i] << 2) | (palette[3 * i] >> 4));
        EXPECT_EQ(read.palette[size_t(i)].blue, (palette[3 * i + 2] << 2) | (palette[3 * i + 2] >> 4));
    }
    uint8_t white[768];
    for (uint8_t& c : white) c = 63;
    // A 1 x 1 image with stride 1 whose only pixel is index 0, so entry 0 must reach the top: 63
    // becomes 252 | 3 = 255.
    ASSERT_EQ(png_write_indexed(windows_path(dir.file("w.png")).c_str(), 1, 1, rows.data(), 1,
                                white), 0);
    ASSERT_TRUE(read_png(dir.file("w.png"), &read));
    EXPECT_EQ(read.palette[0].green, 255);
}

TEST(PngWrite, RefusesBadArgumentsAndLeavesNoFile) {
    TempDir dir;
    uint8_t palette[768] = {};
    uint8_t pixels[4] = {};
    std::string path = windows_path(dir.file("b.png"));
    // Width 0, then a stride of 1 below the width of 2, then no pixel buffer: each is refused
    // before any file is made.
    EXPECT_EQ(png_write_indexed(path.c_str(), 0, 1, pixels, 1, palette), -1);
    EXPECT_EQ(png_write_indexed(path.c_str(), 2, 2, pixels, 1, palette), -1);
    EXPECT_EQ(png_write_indexed(path.c_str(), 2, 2, nullptr, 2, palette), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.png")));
    // A folder that does not exist makes the write fail.
    EXPECT_EQ(png_write_indexed(windows_path(dir.file("none")).append("\\c.png").c_str(), 2, 2,
                                pixels, 2, palette), -1);
}

} // namespace

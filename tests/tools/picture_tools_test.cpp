// makepcx, makepal --from-images and makefont --aaf, run as a product maker runs them: PNG
// pictures written here turned into PCX files and read back by the installer's PCX reader,
// one palette made from several pictures, anti-aliased fonts loaded by the font manager, and
// bad input that must give one clear error.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "tests/db/db_test_support.h"
#include "tests/support/run_program.h"
#include "ui/datafile.h"
#include "ui/fontmgr.h"
#include "ui/pcx.h"

namespace {

// Runs makepcx, makepal and makefont as separate programs on PNG pictures written here with
// libpng, then reads what they produce back through the installer's own readers (pcx_load,
// colortable_load, model_palette, aaf_init) and compares the result pixel by pixel with the source
// RGBA. few_colours makes pictures whose colours fit a palette exactly, and gradient makes ones
// that must be reduced. Every test works in the fixture's temporary folder: SetUp opens the file
// database on it, the loaders are then given bare names such as "pic.pcx", and TearDown closes
// fonts, colour tables and databases so no state carries into the next test.
struct rgba {
    uint8_t r, g, b, a;
};

// Writes width × height RGBA pixels as a PNG.
void write_rgba_png(const std::string& path, int32_t width, int32_t height, const std::vector<rgba>& pixels) {
    // ASSERT_* here returns from this void helper only; the calling test carries on and fails
    // later, when the tool finds no picture.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Eight bits per channel in RGBA makes each row width × 4 bytes, the layout of four packed
    // uint8_t fields in rgba.
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++)
        png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[size_t(y * width)]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

// A picture of `colours` different opaque colours in a repeating pattern, with a transparent
// column 2 (alpha 0 and, on odd rows, 127) and a half-transparent pixel (alpha 128) that counts
// as opaque.
std::vector<rgba> few_colours(int32_t width, int32_t height, int colours) {
    std::vector<rgba> pixels;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            // The colour number cycles through 0 to colours − 1; with 40 colours, x = 1 and y = 0
            // give 7.
            int c = (x * 7 + y * 3) % colours;
            // Red (3c) and green (255 − c) differ for every c below 86, so each colour number is
            // one distinct RGB colour.
            rgba p = {uint8_t(c * 3), uint8_t(255 - c), uint8_t(c * 11), 255};
            // Both alphas of column 2 (0 on even rows, 127 on odd) are below 128, which the tests
            // treat as transparent.
            if (x == 2) p = {uint8_t(200), 10, 10, uint8_t(y % 2 ? 127 : 0)};
            pixels.push_back(p);
        }
    // Pixel 1 is x = 1 on row 0; at alpha 128 it sits exactly on the threshold and must still get
    // an opaque index.
    pixels[1].a = 128;
    return pixels;
}

// A smooth picture with thousands of colours.
std::vector<rgba> gradient(int32_t width, int32_t height) {
    std::vector<rgba> pixels;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            pixels.push_back({uint8_t(x * 255 / (width - 1)), uint8_t(y * 255 / (height - 1)),
                              uint8_t((x + y) * 127 / (width + height)), 255});
    return pixels;
}

class PictureTools : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp skips the test body.
    void SetUp() override { ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE); }
    // Runs after every test, failed or not, so the next test starts with no font, colour table or
    // database open.
    void TearDown() override {
        aaf_exit();
        color_shutdown();
        fdb_close_all();
    }
    std::string at(const std::string& name) { return folder_.path() + "/" + name; }
    // The arguments are joined to the program path after one space and run as a single command
    // line.
    ProgramResult run(const std::string& tool, const std::string& arguments) {
        return run_program(std::string(SETUP_BIN_DIR) + "/" + tool + " " + arguments);
    }
    // Loads a PCX file of the folder: its pixels and palette.
    bool load(const std::string& name, std::vector<uint8_t>* pixels, std::vector<uint8_t>* palette,
              int32_t* w, int32_t* h) {
        // pcx_load writes 256 RGB triples, so the palette is sized to 768 bytes before the call.
        palette->assign(768, 0);
        uint8_t* image = pcx_load(name.c_str(), w, h, palette->data());
        if (!image) return false;
        // One index byte per pixel; the size_t casts keep w × h from overflowing int32_t.
        pixels->assign(image, image + size_t(*w) * size_t(*h));
        // The image comes from the tracked allocator, so it goes back through tracked_free; the
        // tag and line only label the call.
        tracked_free(image, "test", __LINE__);
        return true;
    }
    std::vector<uint8_t> file_bytes(const std::string& name) {
        std::ifstream in(at(name), std::ios::binary);
        // istreambuf_iterator reads every byte as it is, with no skipping of whitespace.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    temp_folder folder_;
};

} // namespace

TEST_F(PictureTools, FewColoursAreKeptExactlyAndAlphaBecomesZero) {
    // Widths 5 and 13 are odd and 8 is even, so line padding is exercised both ways.
    for (int32_t width : {5, 8, 13}) {
        const int32_t height = 4;
        std::vector<rgba> source = few_colours(width, height, 40);
        write_rgba_png(at("pic.png"), width, height, source);
        ProgramResult made = run("makepcx", at("pic.pcx") + " " + at("pic.png"));
        ASSERT_EQ(made.status, 0) << made.output;

        std::vector<uint8_t> file = file_bytes("pic.pcx");
        // A PCX file needs its 128-byte header, then image data, then a 0x0C marker and 768
        // palette bytes.
        ASSERT_GT(file.size(), 128u + 769u);
        EXPECT_EQ(file[1], 5);
        // Bytes 66 and 67 hold bytes per line, little-endian: width 13 gives 14, width 8 stays 8.
        EXPECT_EQ(file[66] | file[67] << 8, width + width % 2) << "lines are padded to an even length";
        EXPECT_EQ(file[file.size() - 769], 0x0C) << "the palette ends the file";

        std::vector<uint8_t> pixels, palette;
        int32_t w, h;
        ASSERT_TRUE(load("pic.pcx", &pixels, &palette, &w, &h));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        // Index 0 is the transparent index and is kept black.
        EXPECT_EQ(palette[0] | palette[1] | palette[2], 0) << "index 0 is black";
        for (size_t i = 0; i < source.size(); i++) {
            if (source[i].a < 128) {
                EXPECT_EQ(pixels[i], 0) << i;
                continue;
            }
            ASSERT_NE(pixels[i], 0) << "an opaque pixel on the transparent index, " << i;
            // Forty colours fit in the 255 opaque entries, so every opaque pixel's colour must
            // come back exactly.
            const uint8_t* rgb = &palette[size_t(pixels[i]) * 3];
            EXPECT_EQ(rgb[0], source[i].r) << i;
            EXPECT_EQ(rgb[1], source[i].g) << i;
            EXPECT_EQ(rgb[2], source[i].b) << i;
        }
    }
}

TEST_F(PictureTools, TrueColourIsReducedCloseToTheSource) {
    const int32_t w = 96, h = 64;
    std::vector<rgba> source = gradient(w, h);
    write_rgba_png(at("grad.png"), w, h, source);
    // The empty string runs the default (dithered) reduction; both runs must keep the mean error
    // of the three channels' sum under 12.
    for (const char* dither : {"", " --no-dither"}) {
        ProgramResult made = run("makepcx", at("grad.pcx") + " " + at("grad.png") + dither);
        ASSERT_EQ(made.status, 0) << made.output;
        std::vector<uint8_t> pixels, palette;
        int32_t lw, lh;
        ASSERT_TRUE(load("grad.pcx", &pixels, &palette, &lw, &lh));
        double error = 0;
        for (size_t i = 0; i < source.size(); i++) {
            // The gradient is fully opaque, so no pixel may land on the transparent index.
            ASSERT_NE(pixels[i], 0) << i;
            const uint8_t* rgb = &palette[size_t(pixels[i]) * 3];
            error += std::abs(rgb[0] - source[i].r) + std::abs(rgb[1] - source[i].g) + std::abs(rgb[2] - source[i].b);
        }
        EXPECT_LT(error / double(source.size()), 12.0) << "mean error per pixel" << dither;
    }
}

TEST_F(PictureTools, OneSharedPaletteForSeveralPictures) {
    // Two pictures, one of them a cursor-like picture with transparent surroundings.
    write_rgba_png(at("a.png"), 64, 48, gradient(64, 48));
    std::vector<rgba> cursor = few_colours(9, 7, 5);
    write_rgba_png(at("b.png"), 9, 7, cursor);
    ProgramResult made = run("makepal", at("color.pal") + " --from-images " + at("a.png") + " " + at("b.png") +
                                            " --keep FFFFFF --keep ffff5c --shade 60");
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_EQ(colortable_load("color.pal"), 1);
    const uint8_t* model = model_palette();
    EXPECT_EQ(model[0] | model[1] | model[2], 0) << "index 0 is black";
    auto has = [&](uint8_t r, uint8_t g, uint8_t b) {
        for (int i = 1; i < 256; i++)
            if (color_is_valid(uint8_t(i)) && model[i * 3] == r && model[i * 3 + 1] == g && model[i * 3 + 2] == b)
                return true;
        return false;
    };
    EXPECT_TRUE(has(63, 63, 63)) << "white";
    // The model palette holds 6-bit values: FF becomes 63 and 5C becomes 0x5C >> 2 = 23.
    EXPECT_TRUE(has(63, 63, 0x5C >> 2)) << "yellow";
    EXPECT_TRUE(has(1, 1, 1)) << "the near-black";
    // Black matches an opaque index, and no colour at all matches the transparent index.
    EXPECT_NE(color_match(0), 0);
    // Every cell of the inverse table must map to an opaque index, index 0 included in none of
    // them.
    for (uint32_t cell = 0; cell < uint32_t(COLOR_INVERSE_SIZE); cell++) ASSERT_NE(color_match(cell), 0) << cell;

    // Copied now, because colortable_from_palette below rebuilds what model_palette returns.
    std::vector<uint8_t> table(model, model + 768);
    std::vector<uint8_t> valid(256);
    for (int i = 0; i < 256; i++) valid[size_t(i)] = uint8_t(color_is_valid(uint8_t(i)));

    // Both pictures mapped onto it carry its palette and use only its usable entries.
    for (const char* name : {"a", "b"}) {
        std::string pcx = std::string(name) + ".pcx";
        made = run("makepcx", at(pcx) + " " + at(std::string(name) + ".png") + " --palette " + at("color.pal"));
        ASSERT_EQ(made.status, 0) << made.output;
        std::vector<uint8_t> pixels, palette;
        int32_t w, h;
        ASSERT_TRUE(load(pcx, &pixels, &palette, &w, &h));
        for (int i = 0; i < 768; i++) {
            uint8_t v = table[size_t(i)];
            // The PCX palette is 8-bit: a 6-bit v expands to v << 2 | v >> 4, so 63 gives 255 and
            // 23 gives 93; unusable entries are written as zero.
            ASSERT_EQ(palette[size_t(i)], valid[size_t(i / 3)] ? uint8_t(v << 2 | v >> 4) : 0) << i;
        }
        for (size_t i = 0; i < pixels.size(); i++)
            if (pixels[i] != 0) {
                ASSERT_TRUE(valid[pixels[i]]) << name << " " << i;
            }
        if (std::string(name) == "b") {
            // In the cursor, a pixel is on index 0 exactly when its source alpha is below 128.
            for (size_t i = 0; i < cursor.size(); i++) EXPECT_EQ(pixels[i] == 0, cursor[i].a < 128) << i;
        }
        // A background rebuilds the model from its palette: the table's colours come back.
        ASSERT_EQ(colortable_from_palette(palette.data(), nullptr), 0);
        for (int i = 0; i < 768; i++)
            if (valid[size_t(i / 3)]) {
                ASSERT_EQ(model_palette()[i], table[size_t(i)]) << i;
            }
    }
}

TEST_F(PictureTools, PaletteMappingTakesExactColoursAsTheyAre) {
    // A table whose 20 colours are those of the picture (and black): with --no-dither every
    // pixel gets the entry holding its colour; the unusable entries 21 to 255 are never used.
    std::vector<uint8_t> raw(768, 0);
    std::vector<rgba> source;
    for (int i = 1; i <= 20; i++) {
        uint8_t rgb[3] = {uint8_t(i * 12), uint8_t(250 - i * 9), uint8_t(i % 4 * 60)};
        // (rgb >> 2) << 2 | rgb >> 6 equals the 6-bit expansion of rgb >> 2, so each colour
        // survives the 6-bit table exactly; for example 241 becomes 243.
        for (int k = 0; k < 3; k++) raw[size_t(i * 3 + k)] = uint8_t((rgb[k] >> 2) << 2 | rgb[k] >> 6);
        // Three pixels per colour give 60 pixels, a 6 × 10 picture in which pixel i holds colour i
        // / 3 + 1.
        for (int n = 0; n < 3; n++) source.push_back({raw[size_t(i * 3)], raw[size_t(i * 3 + 1)], raw[size_t(i * 3 + 2)], 255});
    }
    // makepal --raw marks nothing unusable; a 21-entry palette PNG does.
    FILE* out = fopen(at("p.png").c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (int i = 0; i <= 20; i++) entries.push_back({raw[size_t(i * 3)], raw[size_t(i * 3 + 1)], raw[size_t(i * 3 + 2)]});
    // Twenty-one entries: black at 0 followed by the twenty picture colours.
    png_set_PLTE(png, info, entries.data(), 21);
    png_write_info(png, info);
    // The single pixel only makes the file complete; makepal reads the palette.
    uint8_t row[1] = {0};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(out);
    ASSERT_EQ(run("makepal", at("color.pal") + " " + at("p.png")).status, 0);

    write_rgba_png(at("pic.png"), 6, 10, source);
    ProgramResult made = run("makepcx", at("pic.pcx") + " " + at("pic.png") + " --palette " + at("color.pal") + " --no-dither");
    ASSERT_EQ(made.status, 0) << made.output;
    std::vector<uint8_t> pixels, palette;
    int32_t w, h;
    ASSERT_TRUE(load("pic.pcx", &pixels, &palette, &w, &h));
    // Without dithering each pixel must take the entry holding its exact colour.
    for (size_t i = 0; i < source.size(); i++) EXPECT_EQ(pixels[i], i / 3 + 1) << i;
    for (int i = 21 * 3; i < 768; i++) EXPECT_EQ(palette[size_t(i)], 0) << i;
}

TEST_F(PictureTools, AntiAliasedFontLoadsAndDraws) {
    ProgramResult made = run("makefont", at("font0.aaf") + " " + DEMO_TITLE_FONT + " --size 28 --aaf");
    ASSERT_EQ(made.status, 0) << made.output;
    std::vector<uint8_t> file = file_bytes("font0.aaf");
    ASSERT_GT(file.size(), 2060u);
    // Every byte after the first 2060 is expected to be a coverage level between 0 and 7.
    for (size_t i = 2060; i < file.size(); i++) ASSERT_LE(file[i], 7) << "only levels 0 to 7 are written";

    std::vector<uint8_t> grey(768);
    // Entry n of this palette is grey with all three channels equal to n.
    for (int i = 0; i < 768; i++) grey[size_t(i)] = uint8_t(i / 3);
    ASSERT_EQ(colortable_from_palette(grey.data(), nullptr), 0);
    ASSERT_EQ(aaf_init(), 0);
    EXPECT_GE(aaf_line_height(), 30);
    EXPECT_LE(aaf_line_height(), 40);
    EXPECT_LT(aaf_char_width('i'), aaf_char_width('W'));
    EXPECT_GT(aaf_char_width(' '), 4);
    EXPECT_GT(aaf_char_width(0xE9), 0);  // é in Windows-1252

    // Drawn over black: full coverage gives white (the lowest index that holds it), edges some
    // of the greys between.
    const uint8_t white = color_match(0x7FFF);
    const char* text = "Star Courier";
    int32_t width = aaf_text_width(text), height = aaf_line_height();
    // One index byte per pixel, all 0, so the text is drawn over black.
    std::vector<uint8_t> buffer(size_t(width * height), 0);
    // The row stride equals the text width, and 255 is passed as the colour.
    aaf_draw(buffer.data(), text, width, width, 255);
    int full = 0, partial = 0;
    for (uint8_t v : buffer) {
        full += v == white;
        // Under the grey palette, indices strictly between 0 and white are the intermediate greys
        // of the edges.
        partial += v > 0 && v < white;
    }
    EXPECT_GT(full, 300);
    EXPECT_GT(partial, 100);
}

// Usage errors are expected to exit with 2 and bad input with 1.
TEST_F(PictureTools, BadInputGivesOneClearError) {
    const struct {
        const char* tool;
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"makepcx", "", 2, "give an output file"},
        {"makepcx", at("o.pcx") + " " + at("x.png") + " --bogus", 2, "unknown option --bogus"},
        {"makepcx", at("o.pcx") + " " + at("missing.png"), 1, "cannot read"},
        {"makepcx", at("o.pcx") + " " + at("text.png"), 1, "is not a PNG file"},
        {"makepcx", at("o.pcx") + " " + at("ok.png") + " --palette " + at("text.png"), 1, "too short to be a colour table"},
        {"makepcx", at("o.pcx") + " " + at("ok.png") + " --palette", 2, "--palette needs"},
        {"makepcx", folder_.path() + "/no/dir/o.pcx " + at("ok.png"), 1, "cannot create"},
        {"makepal", at("o.pal") + " --from-images", 1, "at least one PNG"},
        {"makepal", at("o.pal") + " --from-images " + at("ok.png") + " --keep 12345", 1, "six hexadecimal digits"},
        {"makepal", at("o.pal") + " --from-images " + at("ok.png") + " --shade 100", 1, "1 to 99"},
        {"makepal", at("o.pal") + " --from-images " + at("clear.png"), 1, "no opaque pixel"},
        {"makefont", at("o.aaf") + " " + DEMO_TITLE_FONT + " --aaf", 2, "give --size"},
    };
    folder_.write("text.png", "not a picture");
    write_rgba_png(at("ok.png"), 2, 2, few_colours(2, 2, 3));
    // Both alphas, 0 and 10, are below half, so the picture holds no opaque pixel.
    write_rgba_png(at("clear.png"), 2, 1, {{1, 2, 3, 0}, {4, 5, 6, 10}});
    for (const auto& c : cases) {
        ProgramResult r = run(c.tool, c.arguments);
        EXPECT_EQ(r.status, c.status) << c.tool << " " << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.tool << " " << c.arguments << ": " << r.output;
        // Each message must name the tool, followed by a colon and a space.
        EXPECT_NE(r.output.find(std::string(c.tool) + ": "), std::string::npos) << r.output;
    }
    ProgramResult help = run("makepcx", "--help");
    EXPECT_EQ(help.status, 0);
    // Help exits with 0 and states the transparency rule.
    EXPECT_NE(help.output.find("alpha below half"), std::string::npos) << help.output;
}

// PCX pictures read through the file database: row padding and runs that go on across row
// ends, the palette at the end of a version-5 file and the shared picture palette, remapping
// onto the colour model's inverse table, and damaged files that must give null and say why.
#include <gtest/gtest.h>

#include <cstring>

#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/file_db.h"
#include "tests/db/db_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/datafile.h"
#include "ui/pcx.h"

namespace {

class Pcx : public ::testing::Test {
protected:
    void SetUp() override {
        allocated_ = tracked_total();
        ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE);
    }
    void TearDown() override {
        fdb_close_all();
        color_shutdown();
        EXPECT_EQ(tracked_total(), allocated_) << "a tracked block was not given back";
    }
    // Loads `file` (written as `name`) with pcx_load; the pixels as a vector, or none.
    bool load(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels, int32_t* w, int32_t* h,
              uint8_t* palette, const std::string& name = "pic.pcx") {
        folder_.write(name, file);
        uint8_t* image = pcx_load(name.c_str(), w, h, palette);
        if (!image) return false;
        pixels->assign(image, image + size_t(*w) * size_t(*h));
        tracked_free(image, "test", __LINE__);
        return true;
    }
    temp_folder folder_;
    int32_t allocated_ = 0;
};

std::vector<uint8_t> counting_pixels(int32_t w, int32_t h) {
    std::vector<uint8_t> pixels(size_t(w * h));
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 37 + 1);
    return pixels;
}

} // namespace

TEST_F(Pcx, OddWidthRowsDropTheirPadding) {
    // Three pixels in four-byte lines: the padding byte of every row is thrown away.
    std::vector<uint8_t> pixels = counting_pixels(3, 4);
    for (bool cross : {false, true}) {
        std::vector<uint8_t> loaded;
        int32_t w = -1, h = -1;
        uint8_t palette[768] = {};
        ASSERT_TRUE(load(pcx_file({3, 4, 4}, pixels, ramp_palette(), cross, 0xEE), &loaded, &w, &h, palette));
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 4);
        EXPECT_EQ(loaded, pixels) << "runs crossing rows: " << cross;
        EXPECT_EQ(std::vector<uint8_t>(palette, palette + 768), ramp_palette());
    }
}

TEST_F(Pcx, RunsGoOnAcrossRowEnds) {
    // Rows of 5 pixels in lines of 6 bytes. A run of 7 fills the end of row 0, its padding byte
    // and the start of row 1; a run of none is skipped with its value; bytes of 0xC0 and above
    // come as runs of one; a run of 63 then fills many rows.
    std::vector<uint8_t> file = pcx_header({5, 14, 6});
    const uint8_t codes[] = {1, 2, 3, 0xC7, 9, 0xC0, 0x55, 4, 5, 6, 0xC1, 0xFF, 7, 0xC1, 0xC8,
                             0xFF, 0x42, 0xC5, 0x42};
    file.insert(file.end(), std::begin(codes), std::end(codes));
    file.push_back(0x0C);
    std::vector<uint8_t> palette = ramp_palette();
    file.insert(file.end(), palette.begin(), palette.end());

    std::vector<uint8_t> want = {1, 2, 3, 9, 9,         // padding: 9
                                 9, 9, 9, 9, 4,         // padding: 5
                                 6, 0xFF, 7, 0xC8, 0x42};
    want.resize(5 * 14, 0x42);
    std::vector<uint8_t> loaded;
    int32_t w, h;
    uint8_t out[768];
    ASSERT_TRUE(load(file, &loaded, &w, &h, out));
    EXPECT_EQ(loaded, want);
}

TEST_F(Pcx, PaletteComesFromTheEndOfVersionFiveFilesOnly) {
    std::vector<uint8_t> pixels = counting_pixels(4, 3);
    std::vector<uint8_t> first = ramp_palette(), second(768, 0x5A);
    folder_.write("a.pcx", pcx_file({4, 3}, pixels, first, false));
    folder_.write("b.PCX", pcx_file({4, 3}, pixels, second, false));
    // A version-5 file whose byte at length − 769 is not the marker keeps the last palette; so
    // does a version-3 file. Both still load their pixels.
    std::vector<uint8_t> no_marker = pcx_file({4, 3}, pixels, second, false);
    no_marker[no_marker.size() - 769] = 0x0D;
    folder_.write("c.pcx", no_marker);
    pcx_layout old_version{4, 3};
    old_version.version = 3;
    folder_.write("d.Pcx", pcx_file(old_version, pixels, {}, false));

    const struct {
        const char* name;
        const std::vector<uint8_t>& palette;
    } steps[] = {{"a.pcx", first}, {"b.PCX", second}, {"a.pcx", first}, {"c.pcx", first}, {"d.Pcx", first}};
    for (const auto& step : steps) {
        int32_t w, h;
        uint8_t* image = load_picture(step.name, &w, &h);
        ASSERT_NE(image, nullptr) << step.name;
        EXPECT_EQ(std::vector<uint8_t>(image, image + 12), pixels) << step.name;
        tracked_free(image, "test", __LINE__);
        EXPECT_EQ(std::vector<uint8_t>(picture_palette(), picture_palette() + 768), step.palette) << step.name;
    }
}

TEST_F(Pcx, OnlyPcxNamesLoad) {
    std::vector<uint8_t> file = pcx_file({2, 2}, counting_pixels(2, 2), ramp_palette(), false);
    folder_.write("pic.bmp", file);
    folder_.write("pic", file);
    folder_.write("pic.pcx.bak", file);
    folder_.write("art.pcx/pic", file);
    int32_t w = 9, h = 9;
    for (const char* name : {"pic.bmp", "pic", "pic.pcx.bak", "art.pcx/pic", "missing.pcx"}) {
        EXPECT_EQ(load_picture(name, &w, &h), nullptr) << name;
        EXPECT_EQ(w, 0);
    }
    EXPECT_EQ(load_picture(nullptr, &w, &h), nullptr);
}

TEST_F(Pcx, ReadsFromAnArchiveMember) {
    std::vector<uint8_t> pixels = counting_pixels(33, 7);
    std::vector<uint8_t> picture = pcx_file({33, 7, 34}, pixels, ramp_palette(), false);
    for (archive_method method : {archive_method::stored, archive_method::whole, archive_method::chunked}) {
        fdb_close_all();
        folder_.write("pics.dat", build_archive({{"ART\\BACK.PCX", picture}}, method));
        ASSERT_NE(fdb_init((folder_.path() + "/pics.dat").c_str(), nullptr, nullptr), FDB_NONE);
        int32_t w, h;
        uint8_t* image = load_picture("art\\back.pcx", &w, &h);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(image, image + 33 * 7), pixels);
        tracked_free(image, "test", __LINE__);
    }
}

TEST_F(Pcx, RemapFollowsTheInverseTableAndKeepsZero) {
    // The model: a grey ramp. The picture's palette: entry i is grey 255 − i, entry 0 white.
    std::vector<uint8_t> model(768), picture(768);
    for (int i = 0; i < 256; i++) {
        memset(&model[size_t(i * 3)], i, 3);
        memset(&picture[size_t(i * 3)], 255 - i, 3);
    }
    ASSERT_EQ(colortable_from_palette(model.data(), nullptr), 0);
    std::vector<uint8_t> pixels(256);
    for (int i = 0; i < 256; i++) pixels[size_t(i)] = uint8_t(i);
    remap_picture(pixels.data(), picture.data(), 16, 16);
    EXPECT_EQ(pixels[0], 0) << "0 is transparent and stays";
    for (int i = 1; i < 256; i++) {
        uint32_t v = uint32_t(255 - i) >> 3;
        EXPECT_EQ(pixels[size_t(i)], color_match(v << 10 | v << 5 | v)) << i;
    }

    // load_picture_remapped does the same with the file's own palette.
    std::vector<uint8_t> source(256);
    for (int i = 0; i < 256; i++) source[size_t(i)] = uint8_t(i);
    folder_.write("grey.pcx", pcx_file({256, 1}, source, picture, false));
    int32_t w, h;
    uint8_t* image = load_picture_remapped("grey.pcx", &w, &h);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 256), pixels);
    tracked_free(image, "test", __LINE__);
}

TEST_F(Pcx, DamagedFilesGiveNullAndSayWhy) {
    std::vector<uint8_t> pixels = counting_pixels(6, 5);
    std::vector<uint8_t> good = pcx_file({6, 5}, pixels, ramp_palette(), false);
    auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::vector<uint8_t> file = good;
        for (uint8_t b : bytes) file[at++] = b;
        return file;
    };
    // Version 5 with its palette, but only 10 bytes of image data.
    std::vector<uint8_t> cut_short(good.begin(), good.begin() + 138);
    cut_short.insert(cut_short.end(), good.end() - 769, good.end());
    std::vector<uint8_t> no_data = pcx_header({6, 5});
    no_data.push_back(0x0C);
    no_data.resize(no_data.size() + 768, 0);
    std::vector<uint8_t> huge = pcx_header({60000, 60000});
    huge.resize(huge.size() + 200, 0xFF);
    huge.insert(huge.end(), good.end() - 769, good.end());
    pcx_layout v3{6, 5};
    v3.version = 3;
    std::vector<uint8_t> short_v3 = pcx_file(v3, pixels, {}, false);
    short_v3.resize(short_v3.size() - 3);
    std::vector<uint8_t> tiny_v5 = pcx_header({1, 1});
    tiny_v5.push_back(7);
    // Codes after the last row: a run count somewhere above was damaged.
    std::vector<uint8_t> left_over = good;
    left_over.insert(left_over.end() - 769, {0x01, 0x02});
    // Two pixels from a run of five.
    std::vector<uint8_t> run_past = pcx_header({2, 1});
    run_past.insert(run_past.end(), {0xC5, 0x07, 0x0C});
    run_past.resize(run_past.size() + 768, 0);

    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;
    } cases[] = {
        {"no header", std::vector<uint8_t>(good.begin(), good.begin() + 127), "too short for a PCX picture"},
        {"x max below x min", with(4, {9, 0}), "enclose no pixel"},
        {"y max below y min", with(6, {0, 1}), "enclose no pixel"},
        {"lines shorter than the width", with(66, {5, 0}), "lines of 5 bytes cannot hold 6 pixels"},
        {"no planes", with(65, {0}), "in 0 planes; only 8 bits in one plane"},
        {"a huge picture in a small file", huge, "cannot come from 200 bytes"},
        {"image data cut short before the palette", cut_short, "image data: it ends in row"},
        {"the palette where the data should be", no_data, "cannot come from 0 bytes"},
        {"data ending in the last row", short_v3, "ends in row 5 of 5"},
        {"version 5 with no room for a palette", tiny_v5, "no room for the palette"},
        {"not a PCX file", with(0, {'B'}), "is not a PCX picture"},
        {"another encoding", with(2, {0}), "is not a PCX picture"},
        {"4 bits per pixel", with(3, {4}), "4 bits per pixel in 1 plane"},
        {"codes after the last row", left_over, "2 bytes are left after the last row"},
        {"a run past the last row", run_past, "a run goes 3 pixels past the last row"},
    };
    for (const auto& c : cases) {
        debug_capture debug;
        std::vector<uint8_t> loaded;
        int32_t w = 7, h = 7;
        uint8_t palette[768] = {};
        EXPECT_FALSE(load(c.file, &loaded, &w, &h, palette)) << c.what;
        EXPECT_EQ(w, 0) << c.what;
        EXPECT_EQ(h, 0) << c.what;
        EXPECT_TRUE(debug.contains(c.says)) << c.what << ": " << (debug.lines().empty() ? "" : debug.lines()[0]);
        EXPECT_EQ(palette[5], 0) << c.what << ": the palette is left alone";
    }
}

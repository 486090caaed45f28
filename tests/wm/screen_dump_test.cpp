// The screen-dump writers: the bitmap's bytes, the "scr%.5d.bmp" numbering that never
// overwrites, the choice of form by the name's ending, and failures that leave no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "tests/support/temp_dir.h"
#include "wm/screen_dump.h"

namespace {

// Reads a 32-bit little-endian field of the written file; each char goes through uint8_t first so
// bytes of 0x80 and above are not sign-extended. For example, the bytes 36 04 00 00 give 1078.
uint32_t u32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}
// The 16-bit fields (planes and bits per pixel) are read the same way and widened to uint32_t so
// they compare with unsigned literals.
uint32_t u16(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8;
}

// Each test writes into a fresh temporary folder that it makes the current directory, so relative
// names such as "shot.bmp" and the numbered dumps land there. TearDown returns to the saved
// directory and clears the existence hook, so a later test searches names with the default check.
class ScreenDump : public ::testing::Test {
protected:
    void SetUp() override {
        // Every component stays within 0..63, like a 6-bit palette, so the writer's times-4
        // widening still fits a byte. For example, entry 70 is (6, 17, 57).
        for (int i = 0; i < 256; i++) {
            palette[3 * i] = uint8_t(i & 63);
            palette[3 * i + 1] = uint8_t((i >> 2) & 63);
            palette[3 * i + 2] = uint8_t(63 - (i & 63));
        }
        // The old directory is saved before the change so that TearDown can return to it.
        ASSERT_EQ(host_get_cwd(saved, sizeof saved), 0);
        ASSERT_EQ(host_to_windows_path(dir.path.c_str(), folder, sizeof folder), 0);
        ASSERT_EQ(host_set_cwd(folder), 0);
    }
    void TearDown() override {
        host_set_cwd(saved);
        screen_dump_set_exists(nullptr);
    }

    TempDir dir;
    uint8_t palette[768];
    char saved[HOST_PATH_MAX];
    char folder[HOST_PATH_MAX];
};

// The pixel data starts at 1078 = 14 (file header) + 40 (info header) + 256 * 4 (palette). Rows
// are stored bottom-up, so the bottom row 5 6 7 8 comes first. Each palette entry is stored as
// blue, green, red, 0, each component times 4.
TEST_F(ScreenDump, BitmapBytesFieldByField) {
    // 4 x 2: the top row 1 2 3 4, the bottom row 5 6 7 8.
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(screen_dump_write_bmp("shot.bmp", 4, 2, pixels, palette), 0);
    std::string bytes = dir.read("shot.bmp");
    ASSERT_EQ(bytes.size(), 8u + 1078u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(u32(bytes, 2), 8u + 1078u);
    EXPECT_EQ(u32(bytes, 6), 0u);
    EXPECT_EQ(u32(bytes, 10), 1078u);
    EXPECT_EQ(u32(bytes, 14), 40u);
    EXPECT_EQ(u32(bytes, 18), 4u);
    EXPECT_EQ(u32(bytes, 22), 2u);
    EXPECT_EQ(u16(bytes, 26), 1u);
    EXPECT_EQ(u16(bytes, 28), 8u);
    // Offsets 30 to 53 hold six words, all expected to be zero.
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(u32(bytes, at), 0u) << at;
    for (int i = 0; i < 256; i++) {
        size_t at = 54 + 4 * size_t(i);
        EXPECT_EQ(uint8_t(bytes[at]), palette[3 * i + 2] * 4);
        EXPECT_EQ(uint8_t(bytes[at + 1]), palette[3 * i + 1] * 4);
        EXPECT_EQ(uint8_t(bytes[at + 2]), palette[3 * i] * 4);
        EXPECT_EQ(uint8_t(bytes[at + 3]), 0);
    }
    EXPECT_EQ(bytes.substr(1078), std::string("\5\6\7\10\1\2\3\4", 8));
}

// A row 3 pixels wide is padded to 4 bytes, so 2 rows take 8 bytes even though there are only 6
// pixels.
TEST_F(ScreenDump, RowsOfOddWidthArePaddedToFourBytes) {
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(screen_dump_write_bmp("odd.bmp", 3, 2, pixels, palette), 0);
    std::string bytes = dir.read("odd.bmp");
    EXPECT_EQ(u32(bytes, 2), 8u + 1078u);
    EXPECT_EQ(bytes.substr(1078), std::string("\4\5\6\0\1\2\3\0", 8));
}

// The existing scr00001.bmp is skipped, so three dumps take numbers 0, 2 and 3, and "keep me"
// survives.
TEST_F(ScreenDump, NumbersCountUpAndNeverOverwrite) {
    std::vector<uint8_t> screen(640 * 480, 7);
    dir.write("scr00001.bmp", "keep me");
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(screen_dump_bmp(640, 480, screen.data(), palette), 0);
    EXPECT_EQ(dir.read("scr00000.bmp").size(), 640u * 480u + 1078u);
    EXPECT_EQ(dir.read("scr00001.bmp"), "keep me");
    EXPECT_EQ(dir.read("scr00002.bmp").size(), 640u * 480u + 1078u);
    EXPECT_EQ(dir.read("scr00003.bmp").size(), 640u * 480u + 1078u);
}

// Reports every name as taken, so the name search runs out and fails with -1.
int everything_taken(const char*) { return 1; }
std::string g_last_asked;
int remember_name(const char* name) {
    g_last_asked = name;
    // name[7] is the last digit of "scr0000N". Digits 0 to 3 are reported as taken, so the first
    // free name is scr00004.bmp.
    return name[7] < '4';  // scr00000 to scr00003 are taken
}

TEST_F(ScreenDump, TheNameSearchAsksTheExistenceCheck) {
    char name[16];
    screen_dump_set_exists(remember_name);
    ASSERT_EQ(screen_dump_next_name(name, sizeof name), 0);
    EXPECT_STREQ(name, "scr00004.bmp");
    screen_dump_set_exists(everything_taken);
    // When no name is free, screen_dump_bmp fails with -1 as well.
    EXPECT_EQ(screen_dump_next_name(name, sizeof name), -1);
    const uint8_t pixels[4] = {};
    EXPECT_EQ(screen_dump_bmp(2, 2, pixels, palette), -1);
}

// The ending is matched without regard to case, since "a.BMP" still gives a bitmap. An unknown
// ending, a zero width and a folder that does not exist all fail, and the failed d.bmp leaves no
// file behind.
TEST_F(ScreenDump, TheNameChoosesTheForm) {
    const uint8_t pixels[4] = {1, 2, 3, 4};
    ASSERT_EQ(screen_dump_write_file("a.BMP", 2, 2, pixels, palette), 0);
    ASSERT_EQ(screen_dump_write_file("b.png", 2, 2, pixels, palette), 0);
    EXPECT_EQ(dir.read("a.BMP").substr(0, 2), "BM");
    EXPECT_EQ(dir.read("b.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(screen_dump_write_file("c.gif", 2, 2, pixels, palette), -1);
    EXPECT_EQ(screen_dump_write_bmp("d.bmp", 0, 2, pixels, palette), -1);
    EXPECT_EQ(screen_dump_write_bmp("missing\\e.bmp", 2, 2, pixels, palette), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("d.bmp")));
}

} // namespace

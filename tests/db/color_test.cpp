// The colour model: the incremental inverse table against a search over every cell and entry
// on random palettes, colour-table files (with and without the marker, damaged, missing),
// the derived tables, blend table references, the stack, and the hardware palette's output.
#include <array>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "db/color.h"
#include "db/file_db.h"
#include "tests/db/db_test_support.h"

namespace {

typedef std::vector<uint8_t> bytes;

// Palettes of 8-bit triples of different kinds: spread, greys, duplicated, near one
// another, crowded into a corner.
bytes random_palette(std::mt19937& random, int kind) {
    // Entry i fills bytes i*3 to i*3+2, so the buffer must hold the 768 bytes that 256 triples
    // take; kind % 5 picks the shape, and callers pass a loop counter so consecutive palettes
    // cycle through all five.
    bytes palette(COLOR_PALETTE_BYTES);
    for (int i = 0; i < 256; i++) {
        uint8_t* rgb = &palette[i * 3];
        switch (kind % 5) {
        case 0:
            for (int k = 0; k < 3; k++) rgb[k] = uint8_t(random());
            break;
        case 1:
            rgb[0] = rgb[1] = rgb[2] = uint8_t(random());
            // One grey in four has one component flipped by XOR with 1 to 8, which moves it by at
            // most 8, giving near-greys that are not exact greys.
            if (random() % 4 == 0) rgb[random() % 3] ^= uint8_t(1 + random() % 8);
            break;
        case 2:
            // random() % i picks an index from 0 to i - 1, so only entries already filled are
            // copied; the i > 0 check keeps entry 0 from taking a modulo by zero.
            if (i > 0 && random() % 2) {
                memcpy(rgb, &palette[(random() % i) * 3], 3);
            } else {
                for (int k = 0; k < 3; k++) rgb[k] = uint8_t(random());
            }
            break;
        case 3:
            if (i > 0 && random() % 3) {
                memcpy(rgb, &palette[(random() % i) * 3], 3);
                // Each copied component moves by -3 to +3 and is clamped to 0..255, so neighbours
                // sit within a few steps of one another without wrapping.
                for (int k = 0; k < 3; k++) rgb[k] = uint8_t(std::clamp(int(rgb[k]) + int(random() % 7) - 3, 0, 255));
            } else {
                for (int k = 0; k < 3; k++) rgb[k] = uint8_t(random());
            }
            break;
        default:
            // Components stay in 0..39, so every entry is crowded into the dark corner of the
            // cube.
            for (int k = 0; k < 3; k++) rgb[k] = uint8_t(random() % 40);
            break;
        }
    }
    return palette;
}

// Entry i is (i, i, i), so an index equals its own component, and tests can predict matches from
// it: grey 200 is 5-bit 25 and 6-bit 50.
bytes grey_palette() {
    bytes palette(COLOR_PALETTE_BYTES);
    for (int i = 0; i < 256; i++) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
    return palette;
}

// Red goes in the high five bits: (31, 0, 0) is 31744. Components are not masked, so callers must
// keep each in 0..31.
uint32_t rgb555(int r, int g, int b) { return uint32_t(r << 10 | g << 5 | b); }

// A colour-table file image: 6-bit palette, inverse table, optionally the marker and tables.
bytes table_file(const bytes& palette6, const bytes& inverse, const bytes* tables) {
    // Layout: the 768 palette bytes, then the inverse table, then, only when tables are given, the
    // four marker bytes followed by the tables.
    bytes file = palette6;
    file.insert(file.end(), inverse.begin(), inverse.end());
    if (tables) {
        file.insert(file.end(), COLOR_MARKER, COLOR_MARKER + 4);
        file.insert(file.end(), tables->begin(), tables->end());
    }
    return file;
}

std::vector<bytes> sent;  // palettes received by the output hook, 768 values each
// Each call appends one 768-byte snapshot and copies count triples into it from entry first onward
// (byte first*3); tests read sent.back() for the latest output.
void record_output(const uint8_t* rgb, int32_t first, int32_t count) {
    if (sent.empty() || first != 0) sent.push_back(bytes(COLOR_PALETTE_BYTES, 0));
    else sent.push_back(sent.back());
    memcpy(&sent.back()[first * 3], rgb, size_t(count) * 3);
}

// Counts blocks held through the blend allocator; a resize keeps it unchanged because one block
// stays one block.
long live_blocks;
void* counting_alloc(size_t size) {
    live_blocks++;
    return malloc(size);
}
void* counting_resize(void* block, size_t size) { return realloc(block, size); }
void counting_free(void* block) {
    // Releasing null is allowed and must not lower the count.
    if (block) live_blocks--;
    free(block);
}

// SetUp installs the output and blend hooks before each test; TearDown calls color_shutdown before
// checking live_blocks, so blocks the shutdown releases are counted, and only then removes the
// hooks.
class Color : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        color_set_palette_output(record_output);
        color_set_blend_allocator(counting_alloc, counting_resize, counting_free);
        live_blocks = 0;
    }
    void TearDown() override {
        color_shutdown();
        EXPECT_EQ(live_blocks, 0);
        color_set_palette_output(nullptr);
        color_set_blend_allocator(nullptr, nullptr, nullptr);
        fdb_close_all();
    }
    // Opens the temporary folder as a disk database so that the default file hooks find
    // files written there.
    void open_folder() { ASSERT_NE(fdb_init(nullptr, nullptr, folder_.path().c_str()), FDB_NONE); }
    // A fresh folder for each test, removed with its files when the fixture is destroyed.
    temp_folder folder_;
};

} // namespace

// Seed 11 keeps the 60 palettes repeatable; n % 3 chooses no mask, a mask skipping about a quarter
// of entries, or a mask left all zero, so a mask that skips nothing is covered too.
TEST_F(Color, IncrementalInverseTableEqualsTheSearchOverEveryEntry) {
    std::mt19937 random(11);
    bytes fast(COLOR_INVERSE_SIZE), slow(COLOR_INVERSE_SIZE);
    for (int n = 0; n < 60; n++) {
        bytes palette = random_palette(random, n);
        bytes skip(256, 0);
        if (n % 3 == 1)
            for (auto& s : skip) s = random() % 4 == 0;
        const uint8_t* mask = n % 3 == 0 ? nullptr : skip.data();
        ASSERT_EQ(color_build_inverse(palette.data(), mask, fast.data()), 0);
        color_build_inverse_brute(palette.data(), mask, slow.data());
        for (int cell = 0; cell < COLOR_INVERSE_SIZE; cell++) {
            ASSERT_EQ(fast[cell], slow[cell]) << "palette " << n << " kind " << n % 5 << " cell " << cell;
        }
        // With a mask, no cell may name a skipped entry.
        for (int cell = 0; mask && cell < COLOR_INVERSE_SIZE; cell++) ASSERT_FALSE(mask[fast[cell]]);
    }
}

TEST_F(Color, DuplicatesAndSkippedEntriesNeverWin) {
    bytes palette = grey_palette();
    // Entries 200 and 201 copy grey 40, so the only way they could appear is by beating an equal
    // colour at a lower index.
    memcpy(&palette[200 * 3], &palette[40 * 3], 3);
    memcpy(&palette[201 * 3], &palette[40 * 3], 3);
    bytes skip(256, 0);
    skip[0] = skip[100] = 1;
    bytes table(COLOR_INVERSE_SIZE);
    ASSERT_EQ(color_build_inverse(palette.data(), skip.data(), table.data()), 0);
    for (uint8_t index : table) {
        EXPECT_NE(index, 200);
        EXPECT_NE(index, 201);
        EXPECT_NE(index, 0);
        EXPECT_NE(index, 100);
    }
    // Everything skipped: the table stays cleared.
    bytes all(256, 1);
    // With every entry skipped there is nothing to choose; the test expects all cells to read 0.
    ASSERT_EQ(color_build_inverse(palette.data(), all.data(), table.data()), 0);
    EXPECT_EQ(std::count(table.begin(), table.end(), 0), COLOR_INVERSE_SIZE);
}

TEST_F(Color, ModelFromPaletteMarksSkippedIndicesAndKeepsTheirEntries) {
    // Entry 7 is given (1, 2, 3) beforehand; because 7 is skipped below, the test expects that
    // value to survive the rebuild, summing to 6.
    model_palette_set_entry(7, 1, 2, 3);
    bytes palette = grey_palette();
    bytes skip(256, 0);
    skip[7] = 1;
    ASSERT_EQ(colortable_from_palette(palette.data(), skip.data()), 0);
    uint8_t r, g, b;
    model_palette_get_entry(7, &r, &g, &b);
    EXPECT_EQ(r + g + b, 6);
    EXPECT_FALSE(color_is_valid(7));
    model_palette_get_entry(200, &r, &g, &b);
    // Grey 200 reads back as 6-bit 50 (200 >> 2) and as 5-bit 25 (200 >> 3).
    EXPECT_EQ(r, 50);
    EXPECT_TRUE(color_is_valid(200));
    EXPECT_EQ(color_rgb555(200), rgb555(25, 25, 25));
    // Cells stand for the middle of their range: 5-bit 0 is 8-bit 4, 31 is 252.
    EXPECT_EQ(color_match(rgb555(31, 31, 31)), 252);
    EXPECT_EQ(color_match(0), 4);
    // Building the model from a palette sends nothing to the output hook; colortable_set_palette
    // sends exactly one palette.
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(colortable_set_palette(palette.data(), nullptr), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][200 * 3], 50);
}

TEST_F(Color, IntensityAddAndMultiplyTables) {
    bytes palette = grey_palette();
    // 5-bit (20, 5, 5) twice adds to (40, 10, 10): 9 over, so (31, 1, 1) brightened to 137.
    palette[3] = 160, palette[4] = 40, palette[5] = 40;
    palette[6] = 248, palette[7] = 8, palette[8] = 8;
    ASSERT_EQ(colortable_from_palette(palette.data(), nullptr), 0);
    for (int c : {1, 50, 128, 255}) {
        // COLOR_LEVEL_SAME keeps a colour, COLOR_LEVEL_BLACK gives the match of 0, and
        // COLOR_LEVEL_WHITE should land at or above grey 244.
        EXPECT_EQ(color_intensity(COLOR_LEVEL_SAME, uint8_t(c)), color_match(color_rgb555(uint8_t(c))));
        EXPECT_EQ(color_intensity(COLOR_LEVEL_BLACK, uint8_t(c)), color_match(0));
        EXPECT_GE(color_intensity(COLOR_LEVEL_WHITE, uint8_t(c)), 244);  // nearly white
        // Levels past either end are clamped rather than read from the next row.
        EXPECT_EQ(color_intensity(-5, uint8_t(c)), color_match(0));
        EXPECT_EQ(color_intensity(1 << 30, uint8_t(c)), color_intensity(COLOR_LEVEL_WHITE, uint8_t(c)));
    }
    // 137 << 9 is 70144, on the same level scale as the 65535 and 131071 that the blend test
    // passes.
    EXPECT_EQ(color_add(1, 1), color_intensity(137 << 9, color_match(rgb555(31, 1, 1))));
    // Grey 80 is 5-bit 10, so adding it to itself gives (20, 20, 20).
    EXPECT_EQ(color_add(80, 80), color_match(rgb555(20, 20, 20)));
    EXPECT_EQ(color_multiply(255, 80), color_match(rgb555(9, 9, 9)));
    EXPECT_EQ(color_multiply(0, 200), color_match(0));

    // An unusable index gives way to the other colour.
    bytes skip(256, 0);
    skip[9] = 1;
    ASSERT_EQ(colortable_from_palette(palette.data(), skip.data()), 0);
    // Index 9 is skipped, so the mixing tables give back the other operand, and its own intensity
    // row reads 0.
    EXPECT_EQ(color_add(9, 100), 100);
    EXPECT_EQ(color_multiply(100, 9), 100);
    EXPECT_EQ(color_intensity(COLOR_LEVEL_SAME, 9), 0);
}

// Entries whose components are the same three values in other orders: each is matched, read
// back, darkened and mixed as itself, so no two components can trade places unseen.
TEST_F(Color, ColoursMadeOfTheSameComponentsInOtherOrdersStayApart) {
    bytes palette = grey_palette();
    const uint8_t orders[6][3] = {{200, 96, 40}, {200, 40, 96}, {96, 200, 40},
                                  {96, 40, 200}, {40, 200, 96}, {40, 96, 200}};
    for (int i = 0; i < 6; i++) memcpy(&palette[(100 + i) * 3], orders[i], 3);
    ASSERT_EQ(colortable_from_palette(palette.data(), nullptr), 0);
    for (int i = 0; i < 6; i++) {
        uint8_t index = uint8_t(100 + i);
        int r = orders[i][0] >> 3, g = orders[i][1] >> 3, b = orders[i][2] >> 3;
        EXPECT_EQ(color_rgb555(index), rgb555(r, g, b)) << i;
        EXPECT_EQ(color_match(rgb555(r, g, b)), index) << i;
        uint8_t red, green, blue;
        model_palette_get_entry(index, &red, &green, &blue);
        EXPECT_EQ((std::array<int, 3>{red, green, blue}), (std::array<int, 3>{orders[i][0] >> 2, orders[i][1] >> 2, orders[i][2] >> 2}));
        // White leaves a colour as it is, in the tables that mix two colours.
        EXPECT_EQ(color_multiply(255, index), index) << i;
        EXPECT_EQ(color_add(index, 0), index) << i;
        EXPECT_EQ(color_intensity(COLOR_LEVEL_SAME, index), index) << i;
    }
}

TEST_F(Color, TableFileWithoutMarkerComputesTheTablesAndMarksBadEntries) {
    bytes palette8 = grey_palette();
    ASSERT_EQ(colortable_from_palette(palette8.data(), nullptr), 0);
    bytes inverse(color_inverse_table(), color_inverse_table() + COLOR_INVERSE_SIZE);
    bytes intensity(color_intensity_table(), color_intensity_table() + COLOR_TABLE_SIZE);
    bytes palette6(model_palette(), model_palette() + COLOR_PALETTE_BYTES);
    // Byte 15 is index 5's red; 64 lies one past the 6-bit range 0..63, which is the damage this
    // test expects the load to mark.
    palette6[15] = 64;  // index 5 reads 64, 0, 0
    palette6[16] = palette6[17] = 0;
    folder_.write("color.pal", table_file(palette6, inverse, nullptr));
    open_folder();

    std::mt19937 random(5);
    // A random model is installed first, so a passing load must replace it rather than leave the
    // grey tables in place.
    ASSERT_EQ(colortable_from_palette(random_palette(random, 0).data(), nullptr), 0);
    ASSERT_EQ(colortable_load("color.pal"), 1);
    EXPECT_FALSE(color_is_valid(5));
    uint8_t r, g, b;
    model_palette_get_entry(5, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    // Intensity rows are laid out as index * 256 + level; the bad entry's whole row is expected to
    // be 0.
    for (int level = 0; level < 256; level++) EXPECT_EQ(color_intensity_table()[5 * 256 + level], 0);
    // Rows 6 to 255, 250 rows of 256 bytes, must equal the tables computed from the grey palette.
    EXPECT_EQ(memcmp(color_intensity_table() + 6 * 256, &intensity[6 * 256], 250 * 256), 0);
    // Without the marker the inverse table is taken from the file unchanged.
    EXPECT_EQ(memcmp(color_inverse_table(), inverse.data(), COLOR_INVERSE_SIZE), 0);
}

TEST_F(Color, TableFileWithMarkerSuppliesItsTables) {
    bytes palette6(COLOR_PALETTE_BYTES, 10), inverse(COLOR_INVERSE_SIZE, 3), tables(3 * COLOR_TABLE_SIZE);
    // i * 31 repeats every 256 bytes; the i / 65536 term shifts the pattern between 65536-byte
    // stretches, so tables loaded in the wrong order would not compare equal.
    for (size_t i = 0; i < tables.size(); i++) tables[i] = uint8_t(i * 31 + i / 65536);
    folder_.write("color.pal", table_file(palette6, inverse, &tables));
    open_folder();
    ASSERT_EQ(colortable_load("color.pal"), 1);
    EXPECT_EQ(memcmp(color_intensity_table(), &tables[0], COLOR_TABLE_SIZE), 0);
    EXPECT_EQ(memcmp(color_add_table(), &tables[COLOR_TABLE_SIZE], COLOR_TABLE_SIZE), 0);
    EXPECT_EQ(memcmp(color_multiply_table(), &tables[2 * COLOR_TABLE_SIZE], COLOR_TABLE_SIZE), 0);
    // Every inverse cell in the file holds 3, so any 15-bit colour, here 12345, must match 3.
    EXPECT_EQ(color_match(12345), 3);
    EXPECT_STREQ(color_error_text(), "color: No errors\n");
}

TEST_F(Color, MissingOrShortTableFilesLeaveTheModelAlone) {
    bytes palette6(COLOR_PALETTE_BYTES, 10), inverse(COLOR_INVERSE_SIZE, 3), tables(3 * COLOR_TABLE_SIZE, 1);
    bytes whole = table_file(palette6, inverse, &tables);
    open_folder();
    ASSERT_EQ(colortable_from_palette(grey_palette().data(), nullptr), 0);
    bytes before(color_inverse_table(), color_inverse_table() + COLOR_INVERSE_SIZE);
    EXPECT_EQ(colortable_load("missing.pal"), 0);
    EXPECT_STREQ(color_error_text(), "color: color table not found\n");
    // Cut inside the palette, inside the inverse table and inside the marked tables.
    for (size_t cut : {size_t(0), size_t(700), size_t(768 + 30000), whole.size() - 1}) {
        folder_.write("cut.pal", bytes(whole.begin(), whole.begin() + long(cut)));
        EXPECT_EQ(colortable_load("cut.pal"), 0) << cut;
        EXPECT_STREQ(color_error_text(), "color: color table damaged\n");
        EXPECT_EQ(memcmp(color_inverse_table(), before.data(), COLOR_INVERSE_SIZE), 0) << cut;
        // Entry 255 is still valid from the grey model, so a failed load did not mark anything.
        EXPECT_TRUE(color_is_valid(255));
    }
    // A name hook redirects the open.
    folder_.write("other.pal", whole);
    // A lambda without captures converts to a plain function pointer; this one turns any requested
    // name into other.pal.
    color_set_name_hook([](const char*) { return "other.pal"; });
    EXPECT_EQ(colortable_load("missing.pal"), 1);
    color_set_name_hook(nullptr);
}

TEST_F(Color, InitLoadsOnceAndSetsTheHardwarePalette) {
    // With no database open yet, both calls are expected to fail with 0.
    EXPECT_EQ(colortable_init(), 0);
    EXPECT_EQ(colortable_init(), 0);
    color_shutdown();
    bytes palette6(COLOR_PALETTE_BYTES, 20), inverse(COLOR_INVERSE_SIZE, 0);
    folder_.write("color.pal", table_file(palette6, inverse, nullptr));
    open_folder();
    EXPECT_EQ(colortable_init(), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], palette6);
    // A second init after a successful one still returns 1 but sends nothing more.
    EXPECT_EQ(colortable_init(), 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(Color, BlendTablesAreCountedAndRebuiltWithTheModel) {
    ASSERT_EQ(colortable_from_palette(grey_palette().data(), nullptr), 0);
    // A second get for the same colour must return the same pointer, which holds two references.
    const uint8_t* table = blend_table_get(200);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(blend_table_get(200), table);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(table[i], i);
        // Row 0 is the identity, row 7 is solid colour 200, and rows 8 and 15 are its intensities
        // at 65535 and 131071.
        EXPECT_EQ(table[7 * 256 + i], color_match(color_rgb555(200)));
        EXPECT_EQ(table[8 * 256 + i], color_intensity(65535, 200));
        EXPECT_EQ(table[15 * 256 + i], color_intensity(131071, 200));
    }
    // Row 3 mixes three sevenths of grey 200 (5-bit 25) into grey 60 (5-bit 7).
    EXPECT_EQ(table[3 * 256 + 60], color_match(rgb555(14, 14, 14)));
    blend_table_release(200);
    blend_table_release(200);
    // After both releases the table is still allocated; only color_shutdown frees it.
    EXPECT_EQ(live_blocks, 1);

    bytes dark = grey_palette();
    for (auto& v : dark) v /= 2;
    ASSERT_EQ(colortable_from_palette(dark.data(), nullptr), 0);
    // The held pointer still reads valid data after the model changes, because the table is
    // rebuilt in place for the dark palette.
    EXPECT_EQ(table[7 * 256], color_match(color_rgb555(200)));
    color_shutdown();
    EXPECT_EQ(live_blocks, 0);
}

TEST_F(Color, StackSavesSixteenModels) {
    ASSERT_EQ(colortable_from_palette(grey_palette().data(), nullptr), 0);
    uint8_t grey_match = color_match(rgb555(31, 0, 0));
    // Popping an empty stack fails and sets the underflow text.
    EXPECT_EQ(palette_pop(), 0);
    EXPECT_STREQ(color_error_text(), "color: colorpalettestack underflow");
    // COLOR_STACK_DEPTH pushes succeed and the next one fails with overflow.
    for (int i = 0; i < COLOR_STACK_DEPTH; i++) ASSERT_EQ(palette_push(), 1);
    EXPECT_EQ(palette_push(), 0);
    EXPECT_STREQ(color_error_text(), "color: colorpalettestack overflow\n");

    bytes red = grey_palette();
    // Bytes 300 to 302 are entry 100, now pure red, so 5-bit (31, 0, 0) is expected to match 100.
    red[300] = 255, red[301] = 0, red[302] = 0;
    ASSERT_EQ(colortable_from_palette(red.data(), nullptr), 0);
    EXPECT_EQ(color_match(rgb555(31, 0, 0)), 100);
    ASSERT_EQ(palette_pop(), 1);
    EXPECT_EQ(color_match(rgb555(31, 0, 0)), grey_match);
    // The pop restores the intensity table along with the inverse table, and neither push nor pop
    // sends anything to the output.
    EXPECT_EQ(color_intensity(COLOR_LEVEL_SAME, 100), color_match(color_rgb555(100)));
    EXPECT_TRUE(sent.empty());
    // The rest are released by color_shutdown (TearDown checks nothing is left).
}

TEST_F(Color, HardwarePaletteGoesThroughTheGammaMap) {
    bytes palette(COLOR_PALETTE_BYTES);
    // i % 64 keeps every component within the 6-bit range, so a gamma of 1.0 sends the palette
    // unchanged.
    for (int i = 0; i < COLOR_PALETTE_BYTES; i++) palette[i] = uint8_t(i % 64);
    gamma_set(1.0);
    palette_set(palette.data());
    EXPECT_EQ(sent.back(), palette);
    gamma_set(2.0);
    EXPECT_EQ(gamma_get(), 2.0);
    // Changing the gamma resends the current palette, so sent.back() is already the brightened
    // one.
    const bytes& bright = sent.back();
    EXPECT_EQ(bright[0], 0);
    EXPECT_EQ(bright[63], 63);
    EXPECT_EQ(bright[16], 32);  // 63 × (16 / 63) ^ (1 / 2), rounded
    for (int i = 1; i < 63; i++) EXPECT_GE(bright[i], palette[i]);
    gamma_set(0);  // ignored
    EXPECT_EQ(gamma_get(), 2.0);
    gamma_set(1.0);

    // Components above 63 are clamped rather than read past the gamma map.
    palette_set_entry(4, 200, 1, 2);
    uint8_t r, g, b;
    palette_get_entry(4, &r, &g, &b);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(sent.back()[12], 63);
    // A count of 400 from entry 250 runs past entry 255; the test expects the entries that exist
    // to be written, up to 255.
    palette_set_range(palette.data(), 250, 400);
    EXPECT_EQ(sent.back()[255 * 3], palette[255 * 3]);

    palette_black();
    EXPECT_EQ(sent.back(), bytes(COLOR_PALETTE_BYTES, 0));
}

TEST_F(Color, FadeStepsTowardTheTarget) {
    bytes from(COLOR_PALETTE_BYTES, 60), to(COLOR_PALETTE_BYTES, 0);
    from[1] = 0, to[1] = 63;
    // Static so that a capture-free lambda, which converts to a function pointer, can reach it.
    static int steps_seen;
    steps_seen = 0;
    color_set_fade_step_hook([](int32_t) { steps_seen++; });
    sent.clear();
    palette_fade(from.data(), to.data(), 4);
    color_set_fade_step_hook(nullptr);
    // Four steps give five outputs, the start and one per step, while the hook runs once per step.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(steps_seen, 4);
    EXPECT_EQ(sent[0], from);
    // 60 - 60 × 1 / 4 = 45, and after three steps 60 - 60 × 3 / 4 = 15.
    EXPECT_EQ(sent[1][0], 45);
    EXPECT_EQ(sent[3][0], 15);
    EXPECT_EQ(sent[1][1], 15);  // 0 − (0 − 63) × 1 / 4, truncated
    EXPECT_EQ(sent[4], to);
}

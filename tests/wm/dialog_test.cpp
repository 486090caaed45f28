// The standard dialogs under the keyboard: Enter and Space press the focused button, Tab and
// the arrows move the focus and outline it; and their text: lines given and lines broken to
// fit the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/wm/input_fixture.h"
#include "wm/dialog.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

// The dialog's window as the last look at the input saw it.
struct Seen {
    int32_t left = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
Seen g_seen;

void note_dialog() {
    const Window* top = wm_window_at_depth(wm_window_count() - 1);
    int id = top->id;
    g_seen.left = top->rect.left;
    g_seen.width = wm_width(id);
    g_seen.height = wm_height(id);
    const uint8_t* buffer = wm_buffer(id);
    if (buffer) g_seen.pixels.assign(buffer, buffer + size_t(g_seen.width) * size_t(g_seen.height));
}

struct Dialogs : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_EQ(start(0), WM_OK);
        mouse_show();
        g_seen = Seen();
        idle_task_add(note_dialog);
    }
    void TearDown() override {
        idle_task_remove(note_dialog);
        InputTest::TearDown();
    }
    static void play(const std::string& keys) {
        input_script script;
        char error[100];
        ASSERT_EQ(script_parse("t", keys.c_str(), keys.size(), &script, error, sizeof error), 0) << error;
        input_play_start(&script, nullptr);
    }
    // Whether the outline two pixels around a button at (left, top), `width` wide, is drawn in
    // the ink colour all round.
    static bool outlined(int32_t left, int32_t top, int32_t width, uint8_t ink) {
        int32_t right = left + width + 1, bottom = top + TEST_FONT_HEIGHT + 7;
        left -= 2;
        top -= 2;
        for (int32_t x = left; x <= right; x++)
            if (g_seen.pixels[top * g_seen.width + x] != ink || g_seen.pixels[bottom * g_seen.width + x] != ink)
                return false;
        for (int32_t y = top; y <= bottom; y++)
            if (g_seen.pixels[y * g_seen.width + left] != ink || g_seen.pixels[y * g_seen.width + right] != ink)
                return false;
        return true;
    }
};

TEST_F(Dialogs, EnterAndSpacePressTheFocusedButton) {
    struct {
        const char* keys;
        int answer;
    } yes_no[] = {{"key Enter", 1},           {"key Space", 1},     {"key Tab\nkey Enter", 0},
                  {"key Tab\nkey Tab\nkey Space", 1}, {"key Shift+Tab\nkey Space", 0},
                  {"key Right\nkey Left\nkey Enter", 1}, {"key Tab\ntype y", 1}},
      retry_cancel[] = {{"key Enter", 1}, {"key Tab\nkey Space", 0}, {"type c", 0},
                        {"key Shift+r", 1}, {"key Escape", 0}, {"key Tab\nkey Escape", 0}};
    for (auto& c : yes_no) {
        play(c.keys);
        EXPECT_EQ(dialog_yes_no("Go?", 100, 100, WM_SCHEME_1 + 3), c.answer) << c.keys;
        EXPECT_EQ(input_play_ended(), 0) << c.keys; // answered by the keys, not the script's end
        input_play_stop();
    }
    for (auto& c : retry_cancel) {
        play(c.keys);
        EXPECT_EQ(dialog_retry_cancel("Again?", 100, 100, WM_SCHEME_1 + 3), c.answer) << c.keys;
        EXPECT_EQ(input_play_ended(), 0) << c.keys;
        input_play_stop();
        EXPECT_EQ(g_seen.width, 160);
    }
    // The message box's "Done" closes with Enter and Space as with Escape; other keys wait.
    for (const char* keys : {"key Enter", "key Space", "type x\nkey Tab\nkey Enter"}) {
        play(keys);
        EXPECT_EQ(dialog_message("Hi", 100, 100, 15), 0) << keys;
        EXPECT_EQ(input_play_ended(), 0) << keys;
        input_play_stop();
    }
}

TEST_F(Dialogs, TheFocusIsOutlinedOnceItMoves) {
    const uint8_t ink = uint8_t(wm_convert_colour(15) & 0xFF);
    // "Go?" gives the smallest yes/no dialog: 160 wide, its buttons on row 18, "Yes" at 16 and
    // "No" at 96; button widths are the text's width + 16.
    const int32_t yes_width = 3 * TEST_FONT_ADVANCE + 16, no_width = 2 * TEST_FONT_ADVANCE + 16;
    play("wait 2\nkey Enter");
    EXPECT_EQ(dialog_yes_no("Go?", 100, 100, 15), 1);
    input_play_stop();
    ASSERT_EQ(g_seen.width, 160);
    EXPECT_FALSE(outlined(16, 18, yes_width, ink)); // unmoved: the dialog looks as it always did
    EXPECT_FALSE(outlined(96, 18, no_width, ink));

    play("key Tab\nwait 2\nkey Enter");
    EXPECT_EQ(dialog_yes_no("Go?", 100, 100, 15), 0);
    input_play_stop();
    EXPECT_FALSE(outlined(16, 18, yes_width, ink));
    EXPECT_TRUE(outlined(96, 18, no_width, ink));

    play("key Tab\nkey Tab\nwait 2\nkey Enter");
    EXPECT_EQ(dialog_yes_no("Go?", 100, 100, 15), 1);
    input_play_stop();
    EXPECT_TRUE(outlined(16, 18, yes_width, ink));
    EXPECT_FALSE(outlined(96, 18, no_width, ink)); // the old outline is gone
}

TEST_F(Dialogs, TextIsShownOnItsLinesAndBrokenToFitTheScreen) {
    play("key Escape");
    EXPECT_EQ(dialog_message("first line\nsecond", 100, 100, 15), 0);
    input_play_stop();
    EXPECT_EQ(g_seen.height, 4 * TEST_FONT_HEIGHT + 16);
    EXPECT_EQ(g_seen.width, 10 * TEST_FONT_ADVANCE + 32);

    // 120 words of 4 letters: 600 characters, far wider than the screen in one line. The lines
    // are broken at seven tenths of the screen, and the box, too wide for its place, is centred.
    std::string words;
    for (int i = 0; i < 120; i++) words += i ? " word" : "word";
    play("key Escape");
    EXPECT_EQ(dialog_message(words.c_str(), 300, 100, 15), 0);
    input_play_stop();
    EXPECT_LE(g_seen.width, 640 * 7 / 10 + 32);
    EXPECT_GT(g_seen.width, 640 * 7 / 10 + 32 - 5 * TEST_FONT_ADVANCE);
    EXPECT_EQ(g_seen.left, (640 - g_seen.width) / 2);
    EXPECT_GT(g_seen.height, 3 * TEST_FONT_HEIGHT + 16);

    // One word wider than the screen cannot be broken: the dialog refuses as before.
    std::string wide(200, 'w');
    EXPECT_EQ(dialog_message(wide.c_str(), 0, 0, 15), -1);
}

} // namespace

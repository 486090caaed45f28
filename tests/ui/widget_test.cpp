// Widgets: text regions, the edit box's keys, caret and scrolling, the status bar's place and
// progress; and backgrounds from pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/color.h"
#include "platform/display.h"
#include "platform/display_headless.h"
#include "platform/input_codes.h"
#include "tests/ui/ui_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "wm/input.h"
#include "wm/wm.h"

namespace {

using TextRegion = UiTest;

// Region ids start at 1; an unused id, 0, or a region whose window was deleted draws nothing and
// returns 0, and a deleted region's record is handed out again.
TEST_F(TextRegion, DrawsItsTextOverItsBackgroundAndDiesWithItsWindow) {
    window_create("panel", 0, 0, 200, 100, TEST_BLACK, 0);
    window_select("panel");
    // Height 0 gives one line of the 8-pixel test font, so the field covers rows 20 to 27 and
    // columns 10 to 59.
    int region = text_region_create(10, 20, 50, 0, ALIGN_RIGHT, TEST_WHITE, 0xE0);
    ASSERT_EQ(region, 1);
    EXPECT_EQ(text_region_draw(region, "A"), 1);
    EXPECT_EQ(pixel(10, 20), 0xE0) << "cleared with the background";
    EXPECT_EQ(pixel(59, 27), 0xE0) << "the field is 50 wide and one line high";
    EXPECT_EQ(pixel(60, 20), TEST_BLACK);
    // Right alignment: A is 6 columns plus a gap of 1, so against the last column 59 it inks 53 to
    // 58 and 52 stays background.
    EXPECT_EQ(pixel(53, 20), TEST_WHITE) << "right-aligned: the glyph ends one gap before the edge";
    EXPECT_EQ(pixel(52, 20), 0xE0);
    EXPECT_EQ(text_region_draw(2, "A"), 0);
    EXPECT_EQ(text_region_draw(0, "A"), 0);
    window_delete("panel");
    EXPECT_EQ(text_region_draw(region, "A"), 0);
    window_select("Main");
    EXPECT_EQ(text_region_create(0, 0, 10, 0, ALIGN_LEFT, TEST_WHITE, 0), region) << "the record is reused";
}

TEST_F(TextRegion, TheShadowBitMakesTheFieldOneLarger) {
    // The shadow bit widens the field to 51 × 9: column 50 and row 8 are cleared, column 51 and
    // row 9 are not.
    int region = text_region_create(0, 0, 50, 0, ALIGN_LEFT, TEST_WHITE | WM_TEXT_SHADOW, 0xE0);
    text_region_draw(region, "");
    EXPECT_EQ(pixel(50, 8), 0xE0);
    EXPECT_EQ(pixel(51, 8), TEST_BLACK);
    EXPECT_EQ(pixel(50, 9), TEST_BLACK);
}

// ---- The edit box ------------------------------------------------------------------------------

class EditBox : public UiTest {
protected:
    // The default limit of 259 fits buffer_, 300 bytes; the field sits at (100, 50).
    void open(const char* text, int32_t max_length = 259, int32_t width = 200) {
        strcpy(buffer_, text);
        region_ = text_region_create(100, 50, width, 0, ALIGN_LEFT, TEST_WHITE, TEST_BLACK);
        edit_box_open(region_, buffer_, max_length, nullptr, 0);
    }
    void TearDown() override {
        // The box is closed before UiTest::TearDown takes the window system down.
        edit_box_close();
        UiTest::TearDown();
    }
    void type(const std::string& keys) {
        // Through unsigned char, bytes above 127 arrive as positive keys rather than as negative
        // values, which the box ignores.
        for (char c : keys) edit_box_key(static_cast<unsigned char>(c));
    }
    char buffer_[300] = {};
    int region_ = 0;
};

// The caret blinks on the loop's clock: the box asks the loop to wake for each change, and a
// pass that changes nothing draws nothing, so that the screen has nothing to present at rest.
TEST_F(EditBox, TheCaretWakesTheLoopForItsBlinkAndDrawsOnlyWhenItChanges) {
    display_headless_set_time(5000);
    open("ab");
    while (input_get() != INPUT_NONE) {}  // a rest uses up whatever was reported before
    display_headless_set_time(5000);
    // With the clock at 5000 the box asks to wake after a full blink; at 5200 it asks for the 200
    // ms left.
    edit_box_key(INPUT_NONE);
    EXPECT_EQ(input_next_wake(), EDIT_CARET_BLINK_MS);
    display_present();
    int presents = display_present_count();
    display_headless_set_time(5200);
    edit_box_key(INPUT_NONE);
    EXPECT_EQ(input_next_wake(), EDIT_CARET_BLINK_MS - 200);
    display_present();
    EXPECT_EQ(display_present_count(), presents) << "nothing changed, nothing drawn";
    display_headless_set_time(5000 + EDIT_CARET_BLINK_MS);
    edit_box_key(INPUT_NONE);
    display_present();
    EXPECT_EQ(display_present_count(), presents + 1) << "the caret blinked";
    // After the rest that woke for it, the next blink is asked for.
    while (input_get() != INPUT_NONE) {}
    display_headless_set_time(5000 + EDIT_CARET_BLINK_MS);
    edit_box_key(INPUT_NONE);
    EXPECT_EQ(input_next_wake(), EDIT_CARET_BLINK_MS);
}

TEST_F(EditBox, TypingInsertsAtTheCursorUpToTheMaximum) {
    open("ac");
    EXPECT_EQ(edit_box_cursor(), 2) << "the cursor starts at the end";
    edit_box_key(KEY_LEFT);
    type("b");
    EXPECT_STREQ(buffer_, "abc");
    EXPECT_EQ(edit_box_cursor(), 2);
    edit_box_key(KEY_HOME);
    type("<");
    edit_box_key(KEY_END);
    type(">");
    EXPECT_STREQ(buffer_, "<abc>");
    // Negative keys and a function key leave the text as it was.
    edit_box_key(-1);
    edit_box_key(-2);
    edit_box_key(315);  // F1
    EXPECT_STREQ(buffer_, "<abc>");
}

TEST_F(EditBox, AFullTextTakesNoMoreCharacters) {
    std::string full(259, 'x');
    // 259 characters fill the box's limit, so typing at the end or at the start adds nothing.
    open(full.c_str());
    type("y");
    EXPECT_EQ(std::string(buffer_), full);
    edit_box_key(KEY_HOME);
    type("y");
    EXPECT_EQ(std::string(buffer_), full);
}

TEST_F(EditBox, ATextLongerThanTheMaximumIsCutAtOpening) {
    // A limit of 5 cuts "abcdefgh" to its first five characters and leaves the cursor at their
    // end.
    open("abcdefgh", 5);
    EXPECT_STREQ(buffer_, "abcde");
    EXPECT_EQ(edit_box_cursor(), 5);
}

TEST_F(EditBox, BackspaceAndDeleteStopAtTheEnds) {
    open("abc");
    edit_box_key(KEY_DELETE);
    EXPECT_STREQ(buffer_, "abc") << "Delete at the end";
    edit_box_key(KEY_BACKSPACE);
    EXPECT_STREQ(buffer_, "ab");
    edit_box_key(KEY_HOME);
    edit_box_key(KEY_BACKSPACE);
    EXPECT_STREQ(buffer_, "ab") << "Backspace at the start";
    edit_box_key(KEY_DELETE);
    EXPECT_STREQ(buffer_, "b");
    edit_box_key(KEY_LEFT);
    EXPECT_EQ(edit_box_cursor(), 0);
    edit_box_key(KEY_RIGHT);
    edit_box_key(KEY_RIGHT);
    EXPECT_EQ(edit_box_cursor(), 1);
}

TEST_F(EditBox, EscapeBringsBackTheTextOfOpeningOrOfTheLastEnter) {
    open("C:\\GAME");
    type("S");
    // Escape restores the saved text and puts the cursor at 0; Enter makes the current text the
    // one restored next.
    edit_box_key(KEY_ESCAPE);
    EXPECT_STREQ(buffer_, "C:\\GAME");
    EXPECT_EQ(edit_box_cursor(), 0);
    edit_box_key(KEY_END);
    type("2");
    edit_box_key(KEY_ENTER);
    EXPECT_STREQ(buffer_, "C:\\GAME2") << "Enter keeps the text";
    type("3");
    edit_box_key(KEY_ESCAPE);
    EXPECT_STREQ(buffer_, "C:\\GAME2");
}

TEST_F(EditBox, EscapeOnABoxOpenedEmptyClearsIt) {
    open("");
    type("abc");
    edit_box_key(KEY_ESCAPE);
    EXPECT_STREQ(buffer_, "");
    // Enter on an empty text saves nothing: Escape still clears.
    edit_box_key(KEY_ENTER);
    type("x");
    edit_box_key(KEY_ESCAPE);
    EXPECT_STREQ(buffer_, "");
}

TEST_F(EditBox, TheCaretFollowsTheLastVisibleCharacter) {
    open("AB");
    // "AB" is 14 pixels with its gaps: the caret stands in the gap after B.
    EXPECT_EQ(pixel(113, 50), TEST_WHITE);
    EXPECT_EQ(pixel(113, 57), TEST_WHITE);
    EXPECT_EQ(pixel(112, 50), TEST_BLACK);
    edit_box_key(KEY_HOME);
    EXPECT_EQ(pixel(100, 50), TEST_WHITE) << "at the start the caret is the field's first column";
}

TEST_F(EditBox, ALongTextScrollsToKeepTheCursorInTheField) {
    // A field 20 pixels wide shows two characters with their gaps.
    open("ABCDEF", 259, 20);
    // F (70) inks 5 columns and E (69) 4: the field starts with E.
    EXPECT_EQ(pixel(103, 50), TEST_WHITE);
    EXPECT_EQ(pixel(104, 50), TEST_BLACK);
    edit_box_key(KEY_HOME);
    EXPECT_EQ(pixel(105, 50), TEST_WHITE) << "A inks 6 columns";
}

TEST_F(EditBox, TheHookSeesEveryKeyAndASecondOpenIsIgnored) {
    static std::vector<int> keys;
    keys.clear();
    strcpy(buffer_, "x");
    region_ = text_region_create(0, 0, 100, 0, ALIGN_LEFT, TEST_WHITE, TEST_BLACK);
    // The hook receives every key, including −1; the second open while this box is open leaves
    // other untouched and this box in charge, and after closing keys are ignored.
    edit_box_open(region_, buffer_, 10, [](int key) { keys.push_back(key); }, 0);
    char other[8] = "other";
    edit_box_open(region_, other, 7, nullptr, 0);
    edit_box_key('a');
    edit_box_key(-1);
    EXPECT_EQ(keys, (std::vector<int>{'a', -1}));
    EXPECT_STREQ(buffer_, "xa");
    EXPECT_STREQ(other, "other");
    edit_box_close();
    EXPECT_FALSE(edit_box_is_open());
    edit_box_key('b');
    EXPECT_STREQ(buffer_, "xa");
}

// ---- The status bar ------------------------------------------------------------------------

class StatusBar : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // full and empty share a size; small differs in width, to provoke the size check.
        write_pcx("full.pcx", 200, 20, std::vector<uint8_t>(200 * 20, 0xE0), ramp_palette());
        write_pcx("empty.pcx", 200, 20, std::vector<uint8_t>(200 * 20, 0x1C), ramp_palette());
        write_pcx("small.pcx", 100, 20, std::vector<uint8_t>(100 * 20, 0x1C), ramp_palette());
    }
};

TEST_F(StatusBar, CentredFiftyPixelsAboveTheBottomOfMain) {
    status_bar_create(window_current_id(), "bar", "full.pcx", "empty.pcx", -1, -1);
    status_bar_state bar = status_bar_get();
    ASSERT_TRUE(bar.active);
    EXPECT_EQ(bar.x, 219);
    EXPECT_EQ(bar.y, 409);
    EXPECT_EQ(pixel(219, 409), 0x1C) << "drawn empty, pixel values as in the file";
    // The bar is 200 × 20 at (219, 409), so (418, 428) is its last pixel on the screen.
    EXPECT_EQ(screen(418, 428), 0x1C) << "and onto the screen";
    status_bar_create(window_current_id(), "bar", "full.pcx", "empty.pcx", 5, 7);
    EXPECT_EQ(status_bar_get().x, 5);
    EXPECT_EQ(status_bar_get().y, 7);
}

TEST_F(StatusBar, ShowsTheShownFractionOfTheFullPicture) {
    status_bar_create(window_current_id(), "bar", "full.pcx", "empty.pcx", 10, 10);
    // Fractions scale the picture width 200: 0.5 shows 100 columns of the full picture, 0.75
    // targets 150; 3.0 is held to 200.
    status_bar_set("bar", 0.5, 0.75, __FILE__, __LINE__);
    EXPECT_EQ(status_bar_get().shown, 100);
    EXPECT_EQ(status_bar_get().target, 150);
    EXPECT_EQ(pixel(10 + 99, 10), 0xE0);
    EXPECT_EQ(pixel(10 + 100, 10), 0x1C);
    EXPECT_EQ(screen(10 + 99, 29), 0xE0);
    status_bar_set("bar", 3.0, -1.0, __FILE__, __LINE__);
    EXPECT_EQ(status_bar_get().shown, 200) << "held to the bar";
    EXPECT_EQ(pixel(209, 10), 0xE0);
    // Column 210 is past the bar, so the window's black is left.
    EXPECT_EQ(pixel(210, 10), TEST_BLACK);
}

TEST_F(StatusBar, PicturesOfDifferentSizesOrMissingOnesLeaveItInactive) {
    debug_capture debug;
    status_bar_create(window_current_id(), "bar", "full.pcx", "small.pcx", -1, -1);
    EXPECT_FALSE(status_bar_get().active);
    EXPECT_TRUE(debug.contains("status bar dimensions not the same\n"));
    // Setting an inactive bar draws nothing, so Main stays black where the bar would be.
    status_bar_set("bar", 0.5, 0.5, __FILE__, __LINE__);
    EXPECT_EQ(pixel(219, 409), TEST_BLACK);
    status_bar_create(window_current_id(), "bar", "full.pcx", "missing.pcx", -1, -1);
    EXPECT_FALSE(status_bar_get().active);
}

TEST_F(StatusBar, ABarPlacedOutsideItsWindowIsCut) {
    // At (540, 470) only 100 × 10 of the bar is inside the window; at (−150, −15) only columns 0
    // to 49 and rows 0 to 4 are, so (50, 5) stays black.
    status_bar_create(window_current_id(), "bar", "full.pcx", "empty.pcx", 540, 470);
    status_bar_set("bar", 1.0, 1.0, __FILE__, __LINE__);
    EXPECT_EQ(pixel(639, 479), 0xE0);
    status_bar_create(window_current_id(), "bar", "full.pcx", "empty.pcx", -150, -15);
    EXPECT_EQ(pixel(0, 0), 0x1C);
    EXPECT_EQ(pixel(50, 5), TEST_BLACK);
}

// ---- Backgrounds ---------------------------------------------------------------------------

using Background = UiTest;

TEST_F(Background, ThePictureBringsItsColoursAndKeepsTheMaskedOnes) {
    std::vector<uint8_t> pixels(64 * 48);
    // Sources run 1 to 200, so neither 0 nor TEST_WHITE occurs in the picture.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(1 + i % 200);
    write_pcx("back.pcx", 64, 48, pixels, ramp_palette());
    uint8_t keep[256] = {};
    keep[TEST_WHITE] = 1;
    uint8_t white_r, white_g, white_b;
    model_palette_get_entry(TEST_WHITE, &white_r, &white_g, &white_b);
    window_create("back", 0, 0, 64, 48, TEST_BLACK, 0);
    window_select("back");
    ASSERT_EQ(window_show_background("back.pcx", keep), 1);
    std::vector<uint8_t> ramp = ramp_palette();
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
            uint8_t source = pixels[size_t(y * 64 + x)];
            uint8_t shown = pixel(x, y);
            ASSERT_NE(shown, TEST_WHITE) << "a kept index is never matched";
            // Each ramp colour cut to 5 bits per channel, e.g. source 6 is (6, 249, 42) and packs
            // as (0, 31, 5).
            uint32_t expected = uint32_t(ramp[source * 3] >> 3) << 10 | uint32_t(ramp[source * 3 + 1] >> 3) << 5 |
                                uint32_t(ramp[source * 3 + 2] >> 3);
            ASSERT_EQ(shown, color_match(expected)) << x << "," << y;
        }
    // The model holds the picture's colours, 6 bits each, except at the kept index.
    uint8_t r, g, b;
    model_palette_get_entry(6, &r, &g, &b);
    EXPECT_EQ(r, 6 >> 2);
    EXPECT_EQ(g, 249 >> 2);
    EXPECT_EQ(b, 42 >> 2);
    model_palette_get_entry(TEST_WHITE, &r, &g, &b);
    EXPECT_EQ(r, white_r);
    // After the call the system palette equals the model, and the screen shows the same indexes as
    // the window.
    EXPECT_EQ(memcmp(palette_system(), model_palette(), 768), 0) << "the new palette is set";
    EXPECT_EQ(screen(0, 0), pixel(0, 0));
}

TEST_F(Background, AMissingPictureChangesNothing) {
    // Neither file exists in the medium, so both calls return 0 and Main keeps its black.
    EXPECT_EQ(window_show_background("missing.pcx", nullptr), 0);
    EXPECT_EQ(window_show_background("back.bmp", nullptr), 0);
    EXPECT_EQ(pixel(0, 0), TEST_BLACK);
}

} // namespace

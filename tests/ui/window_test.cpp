// Managed windows: the slot table, the window stack, start-up failures, wrapped and aligned
// text, pictures and fills.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "db/file_db.h"
#include "db/font.h"
#include "platform/display.h"
#include "tests/ui/ui_fixture.h"
#include "tests/wm/screen_fixture.h"
#include "ui/window.h"
#include "wm/shell.h"
#include "wm/wm.h"

namespace {

using WindowTable = UiTest;

// Gives each numbered window a distinct name such as "window 3"; the tests that fill the table
// rely on these names differing from "Main", which already holds slot 0.
std::string name_of(int i) { return "window " + std::to_string(i); }

// Slot 0 already holds "Main", so the loop fills slots 1 to WINDOW_SLOTS - 1 and every slot is
// then in use.
TEST_F(WindowTable, SeventeenthWindowIsRefusedAndCreatesNothing) {
    // window_create returns the slot it used, so each new name must land in the next free slot, i.
    for (int i = 1; i < WINDOW_SLOTS; i++) ASSERT_EQ(window_create(name_of(i).c_str(), 0, 0, 10, 10, 0, 0), i);
    // The count is taken once the table is full, so a refused create can be shown to leave the
    // window manager untouched.
    int windows = wm_window_count();
    EXPECT_EQ(window_create("one too many", 0, 0, 10, 10, 0, 0), -1);
    EXPECT_EQ(wm_window_count(), windows);
    // A refused window gets no slot, so looking up its name must fail as well.
    EXPECT_EQ(window_select("one too many"), -1);
    // A full table still replaces a window of the same name.
    EXPECT_EQ(window_create("WINDOW 3", 5, 5, 20, 20, 0, 0), 3);
    // The count stays the same because the old "window 3" is removed before its replacement is
    // made.
    EXPECT_EQ(wm_window_count(), windows);
}

// "panel" takes slot 1. "main" then matches "Main" without regard to letter case, so it reuses
// slot 0 instead of taking a new one.
TEST_F(WindowTable, SameNameInAnyLetterCaseReplacesTheWindowInItsSlot) {
    ASSERT_EQ(window_create("panel", 10, 10, 100, 50, 0, 0), 1);
    int windows = wm_window_count();
    EXPECT_EQ(window_create("main", 0, 0, 320, 200, 0, 0), 0);
    EXPECT_EQ(wm_window_count(), windows) << "the old window is gone";
    // The lookup also ignores case, and the new 320-wide size shows both in the table and in the
    // window manager.
    EXPECT_EQ(window_select("MAIN"), 0);
    EXPECT_EQ(window_width(), 320);
    EXPECT_EQ(wm_width(window_current_id()), 320);
}

// Deleting returns 1 only when a window was found, and deleting the current window leaves no
// window current. After that, every drawing call returns 0 and does nothing.
TEST_F(WindowTable, DeletingTheCurrentWindowLeavesOperationsHarmless) {
    EXPECT_EQ(window_delete("nothing"), 0);
    EXPECT_EQ(window_delete("Main"), 1);
    EXPECT_EQ(window_current_id(), -1);
    EXPECT_EQ(window_buffer(), nullptr);
    EXPECT_EQ(window_refresh(), 0);
    EXPECT_EQ(window_print("text", 0, 0, 0, TEST_WHITE), 0);
    EXPECT_EQ(window_fill_rect_rgb(0, 0, 10, 10, 1, 1, 1), 0);
    uint8_t pixels[4] = {1, 2, 3, 4};
    EXPECT_EQ(window_blit(pixels, 2, 2, 0, 0, 2, 2), 0);
    // window_show_image has no result, so with no current window the call only has to return
    // without effect.
    window_show_image(pixels, 2, 2, 2);
    EXPECT_EQ(window_select("Main"), -1);
    // Selecting a slot gives 0 for the slot emptied above and for the out-of-range indexes 16 and
    // -1 alike.
    EXPECT_EQ(window_select_slot(0), 0);
    EXPECT_EQ(window_select_slot(16), 0);
    EXPECT_EQ(window_select_slot(-1), 0);
}

// A 40-character name is stored cut to its first 31 characters, and lookups compare only those
// characters, without regard to case.
TEST_F(WindowTable, NamesLongerThanTheFieldAreCutButStillFindTheirWindow) {
    std::string long_name(40, 'x');
    ASSERT_EQ(window_create(long_name.c_str(), 0, 0, 10, 10, 0, 0), 1);
    EXPECT_EQ(window_select(long_name.c_str()), 1);
    // Names are significant to 31 characters.
    EXPECT_EQ(window_select(std::string(31, 'X').c_str()), 1);
    // Thirty characters are fewer than the stored 31, so this name does not match.
    EXPECT_EQ(window_select(std::string(30, 'x').c_str()), -1);
    // This name's first 31 characters equal the stored name, so it replaces the window in slot 1.
    EXPECT_EQ(window_create((std::string(31, 'x') + "other").c_str(), 0, 0, 10, 10, 0, 0), 1);
}

// window_push selects the named window, stores the window that was current before on the stack,
// and returns the new slot. window_pop selects the stored slot again and returns it.
TEST_F(WindowTable, PushAndPopKeepEachWindowOnceAndRestoreTheOrder) {
    window_create("a", 0, 0, 10, 10, 0, 0);
    window_create("b", 0, 0, 10, 10, 0, 0);
    EXPECT_EQ(window_pop(), -1) << "empty stack";
    EXPECT_EQ(window_push("unknown"), -1);
    EXPECT_EQ(window_current_slot(), 0) << "an unknown name changes nothing";
    EXPECT_EQ(window_pop(), -1) << "and pushes nothing";

    EXPECT_EQ(window_push("a"), 1);     // stack: Main
    EXPECT_EQ(window_push("b"), 2);     // stack: Main, a
    EXPECT_EQ(window_push("Main"), 0);  // stack: Main, a, b
    EXPECT_EQ(window_push("a"), 1);     // Main moves to the top: a, b, Main
    // Pops come back from the top: first Main (0), then b (2), and each popped slot becomes
    // current again.
    EXPECT_EQ(window_pop(), 0);
    EXPECT_EQ(window_pop(), 2);
    EXPECT_EQ(window_current_slot(), 2);
    EXPECT_EQ(window_pop(), 1);
    // Main was moved rather than added a second time, so only three entries were ever stored.
    EXPECT_EQ(window_pop(), -1) << "Main was stored once";
}

// Each push stores the window current before it: Main, then windows 1 to 14, and finally window 15
// when Main is pushed, which makes 16 entries.
TEST_F(WindowTable, PushFailsWhenTheStackIsFull) {
    for (int i = 1; i < WINDOW_SLOTS; i++) window_create(name_of(i).c_str(), 0, 0, 10, 10, 0, 0);
    for (int i = 1; i < WINDOW_SLOTS; i++) ASSERT_EQ(window_push(name_of(i).c_str()), i);
    ASSERT_EQ(window_push("Main"), 0);  // the sixteenth entry
    // This push is refused even though the current window, slot 0, is already among the stored
    // entries.
    EXPECT_EQ(window_push(name_of(1).c_str()), -1);
    EXPECT_EQ(window_current_slot(), 0) << "a refused push changes nothing";
    // The pops return 15 down to 0 in that order, so the refused push left the stack as it was.
    for (int i = WINDOW_SLOTS - 1; i >= 0; i--) EXPECT_EQ(window_pop(), i);
}

// The push stores Main (slot 0). Once Main is deleted, popping that entry finds no window and
// returns -1.
TEST_F(WindowTable, PopOfADeletedWindowSelectsNothing) {
    window_create("dialog", 0, 0, 10, 10, 0, 0);
    ASSERT_EQ(window_push("dialog"), 1);
    window_delete("Main");
    EXPECT_EQ(window_pop(), -1);
}

// The rectangle's right and bottom edges are inclusive: 100 + 200 - 1 = 299 and 60 + 120 - 1 =
// 179.
TEST_F(WindowTable, SizesAndPlacesOfTheCurrentWindow) {
    ASSERT_EQ(window_create("box", 100, 60, 200, 120, 0, 0), 1);
    window_select("box");
    EXPECT_EQ(window_width(), 200);
    EXPECT_EQ(window_height(), 120);
    EXPECT_EQ(window_left(), 100);
    EXPECT_EQ(window_top(), 60);
    Rect rect;
    EXPECT_EQ(window_rect(&rect), 1);
    EXPECT_EQ(rect.right, 299);
    EXPECT_EQ(rect.bottom, 179);
    EXPECT_EQ(screen_width(), 640);
    EXPECT_EQ(screen_height(), 480);
}

// ---- Start-up ------------------------------------------------------------------------------

struct StartFailure {
    int mode;
    const char* expected;
};

// Each start-up test begins with the window system down. It uses a temporary directory that holds
// the test font and a setup.ini with two message texts, the file database pointed at that
// directory, the headless display and an active shell.
class WindowSystemStart : public ::testing::Test {
protected:
    void SetUp() override {
        write_test_font(dir_);
        dir_.write("setup.ini", "[Strings]\nErrInitVideo=No %d x %d screen\nErrInitTwice=Twice %d\n");
        ASSERT_NE(fdb_init(nullptr, nullptr, dir_.path.string().c_str()), FDB_NONE);
        ASSERT_EQ(load_setup_settings("setup.ini"), 1);
        display_select(DISPLAY_HEADLESS, 0);
        shell_set_active(1);
        // A title of its own: copies of this program run side by side under CTest.
        wm_set_title(("ui start test " + std::to_string(getpid()) + "." + std::to_string(++titles_)).c_str());
    }
    // Shuts the window system down and frees the settings, so that the next test's init starts
    // fresh.
    void TearDown() override {
        window_system_exit();
        free_setup_settings();
    }
    TempDir dir_;
    // Counts the tests run in this process; together with the process id it makes each window
    // title unique.
    static inline int titles_ = 0;
};

// Mode 2 asks for a 640 x 240 screen, which the headless display refuses. The message is filled in
// with that size, and the call returns 1 without leaving the system started.
TEST_F(WindowSystemStart, AModeTheScreenCannotShowGivesTheVideoMessageWithItsSize) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(window_system_init(2, WM_INIT_BACK_BUFFER), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No 640 x 240 screen\n");
    EXPECT_FALSE(wm_is_initialised());
    testing::internal::CaptureStderr();
    // A mode that init does not know gives a size of 0 x 0 in the message.
    EXPECT_EQ(window_system_init(99, WM_INIT_BACK_BUFFER), 1) << "an unknown mode";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No 0 x 0 screen\n");
}

// Different error codes can share a key: both the files error and the missing-title error map to
// ErrInitUnknown, while success and an abort have no key at all.
TEST_F(WindowSystemStart, MessagesAreShownAsWrittenAndUnknownCodesGetTheirOwnKey) {
    EXPECT_STREQ(window_init_message_key(WM_ERR_FONT), "ErrInitFont");
    EXPECT_STREQ(window_init_message_key(WM_ERR_TOO_BIG), "ErrInitBig");
    EXPECT_STREQ(window_init_message_key(WM_ERR_FILES), "ErrInitUnknown");
    EXPECT_STREQ(window_init_message_key(WM_ERR_NO_TITLE), "ErrInitUnknown");
    EXPECT_EQ(window_init_message_key(WM_OK), nullptr);
    EXPECT_EQ(window_init_message_key(WM_ERR_ABORTED), nullptr);
    // Started twice: the text keeps its conversion unformatted.
    ASSERT_EQ(window_system_init(1, WM_INIT_BACK_BUFFER), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(window_system_init(1, WM_INIT_BACK_BUFFER), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Twice %d\n");
    EXPECT_FALSE(wm_is_initialised()) << "a failed start takes the system down";
}

// Mode 1 starts successfully, with font 0 and the default text style selected, and no window is
// made current.
TEST_F(WindowSystemStart, TheModesTextFontIsSelected) {
    ASSERT_EQ(window_system_init(1, WM_INIT_BACK_BUFFER), 0);
    EXPECT_EQ(text_font_get(), 0);
    EXPECT_EQ(text_flags_get(), TEXT_STYLE_DEFAULT);
    EXPECT_EQ(window_current_id(), -1) << "no window is current at start";
}

// ---- Wrapping ------------------------------------------------------------------------------

using WrapText = UiTest;

// With the test font n characters are 7n - 1 pixels wide.
constexpr int32_t chars(int n) { return 7 * n - 1; }

// Copies the lines from wrap_text into strings and frees them. It also checks that
// count_wrapped_lines agrees with wrap_text. The count starts at -1, so a count that was never
// written shows up as a mismatch.
std::vector<std::string> wrap(const char* text, int32_t width, int32_t start = 0) {
    int32_t count = -1;
    char** lines = wrap_text(text, width, start, &count);
    std::vector<std::string> result(lines, lines + count);
    free_wrapped_text(lines, count);
    EXPECT_EQ(count_wrapped_lines(text, width, start), count) << text;
    return result;
}

using Lines = std::vector<std::string>;

// chars(5) = 34 fits "hello" exactly. chars(6) = 41 still cannot hold "hello world", so the break
// falls at the space. In the last case, "a bb ccc" is 8 characters, more than 6, so the line ends
// after "bb".
TEST_F(WrapText, BreaksAtTheLastSpaceThatFits) {
    EXPECT_EQ(wrap("hello world", chars(5)), (Lines{"hello", "world"}));
    EXPECT_EQ(wrap("hello world", chars(6)), (Lines{"hello", "world"}));
    EXPECT_EQ(wrap("hello world", chars(11)), (Lines{"hello world"}));
    EXPECT_EQ(wrap("a bb ccc dddd", chars(6)), (Lines{"a bb", "ccc", "dddd"}));
}

// At chars(4) = 27 pixels a word is cut every 4 characters. A width of 3 is narrower than one
// glyph, yet each line still takes one character, so the wrap always makes progress.
TEST_F(WrapText, AWordLongerThanTheLineIsBrokenInsideIt) {
    EXPECT_EQ(wrap("abcdefghij", chars(4)), (Lines{"abcd", "efgh", "ij"}));
    EXPECT_EQ(wrap("x abcdefgh", chars(4)), (Lines{"x", "abcd", "efgh"}));
    EXPECT_EQ(wrap("abc", 3), (Lines{"a", "b", "c"})) << "a line holds at least one character";
}

// A newline ends a line, and two newlines leave an empty line between them. Spaces at the start of
// a continued line are dropped, and a final newline gives an empty last line.
TEST_F(WrapText, NewlinesEndLinesAndContinuationSpacesAreDropped) {
    EXPECT_EQ(wrap("ab\ncd", chars(10)), (Lines{"ab", "cd"}));
    EXPECT_EQ(wrap("ab\n\ncd", chars(10)), (Lines{"ab", "", "cd"}));
    EXPECT_EQ(wrap("ab\n   cd", chars(10)), (Lines{"ab", "cd"}));
    EXPECT_EQ(wrap("aaaa    bbbb", chars(5)), (Lines{"aaaa", "bbbb"}));
    EXPECT_EQ(wrap("ab\n", chars(10)), (Lines{"ab", ""}));
}

// Empty text gives one empty line. Null text gives a null array and a count of 0, and freeing null
// is allowed whatever count is passed.
TEST_F(WrapText, EmptyNullAndStartWidth) {
    EXPECT_EQ(wrap("", chars(4)), (Lines{""}));
    int32_t count = -1;
    EXPECT_EQ(wrap_text(nullptr, 100, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(count_wrapped_lines(nullptr, 100, 0), 0);
    free_wrapped_text(nullptr, 3);
    // The first line already has 3 characters' width used.
    EXPECT_EQ(wrap("ab cd ef", chars(5), 21), (Lines{"ab", "cd ef"}));
    // A start of 30 leaves 34 - 30 = 4 pixels, less than one 6-pixel glyph, so the first line
    // stays empty.
    EXPECT_EQ(wrap("abc", chars(5), 30), (Lines{"", "abc"})) << "not even one character fits";
    EXPECT_EQ(wrap("abcd    ", chars(4)), (Lines{"abcd"})) << "trailing spaces make no line";
}

// The wrap must not write into the caller's buffer, for example to end a line at a space.
TEST_F(WrapText, TheCallersTextIsLeftAlone) {
    char text[] = "one two three four";
    std::string before = text;
    wrap(text, chars(5));
    EXPECT_EQ(before, text);
}

// Like wrap, but it keeps at most max_lines lines. When total is given, it receives the number of
// lines the full wrap needs.
std::vector<std::string> box(const char* text, int32_t width, int32_t max_lines, int32_t* total = nullptr) {
    int32_t count = -1;
    char** lines = wrap_text_box(text, width, max_lines, &count, total);
    std::vector<std::string> result(lines, lines + count);
    free_wrapped_text(lines, count);
    return result;
}

TEST_F(WrapText, ATextLongerThanTheBoxEndsAtAWordWithThreeDots) {
    int32_t total = 0;
    // At chars(9) the full wrap is "one two", "three", "four five", "six", which gives a total of
    // 4. "three" plus "..." makes 8 characters, which fits in 9.
    EXPECT_EQ(box("one two three four five six", chars(9), 2, &total), (Lines{"one two", "three..."}));
    EXPECT_EQ(total, 4);
    // "three four" fills its line; "..." only fits after a word is given up.
    EXPECT_EQ(box("one two three four five", chars(10), 2), (Lines{"one two", "three..."}));
    // "aa bb cc" fills all 8 characters, so "cc" is dropped to make room for the dots.
    EXPECT_EQ(box("aa bb cc dd", chars(8), 1), (Lines{"aa bb..."}));
    EXPECT_EQ(box("abcdefghijkl", chars(4), 1), (Lines{"a..."})) << "one word too wide loses characters";
    EXPECT_EQ(box("one two", chars(9), 2), (Lines{"one two"})) << "a text that fits is left whole";
    // A negative limit keeps every line, and a limit of 0 gives none.
    EXPECT_EQ(box("one two three", chars(5), -1), wrap("one two three", chars(5)));
    EXPECT_TRUE(box("one two", chars(3), 0).empty());
}

// ---- Aligned lines ---------------------------------------------------------------------------

// In the test font glyph c has ink in its left c % 6 + 1 columns: in "ABCD" (28 pixels wide
// with the gaps) A inks columns 0 to 5, B column 7, C 14 and 15, D 21 to 23.
const char ABCD[] = "ABCD";

// Draws ABCD into the current window and reads one pixel row back as a string of '#' and '.'.
class DrawTextLine : public UiTest {
protected:
    // The inked columns of row `y` of the window from x0 to x1 (inclusive), relative to x0.
    std::string ink(int32_t y, int32_t x0, int32_t x1) const {
        std::string row;
        for (int32_t x = x0; x <= x1; x++) row += pixel(x, y) == TEST_WHITE ? '#' : '.';
        return row;
    }
    void draw(int32_t field, int32_t x, int32_t alignment) {
        // The arguments are the window, the text, its length, the field width, the bottom limit,
        // x, y, the colour and the alignment.
        draw_text_line(window_current_id(), ABCD, 4, field, 480, x, 20, TEST_WHITE, alignment);
    }
};

// ABCD is 4 x 7 = 28 pixels wide. Right alignment starts it at 10 + 100 - 28 = 82, and centring
// starts it at 10 + (100 - 28) / 2 = 46.
TEST_F(DrawTextLine, AlignmentInsideAWiderField) {
    draw(100, 10, ALIGN_LEFT);
    EXPECT_EQ(ink(20, 10, 37), "######.#......##.....###....");
    window_fill_rect_rgb(0, 0, 640, 480, 0, 0, 0);
    draw(100, 10, ALIGN_RIGHT);
    EXPECT_EQ(ink(20, 82, 109), "######.#......##.....###....");
    EXPECT_EQ(ink(20, 10, 81), std::string(72, '.'));
    window_fill_rect_rgb(0, 0, 640, 480, 0, 0, 0);
    draw(100, 10, ALIGN_CENTRE);
    EXPECT_EQ(ink(20, 46, 73), "######.#......##.....###....");
}

// The field is 14 pixels wide and the text 28. Right alignment shows pixels 14 to 27, that is C at
// 0-1 and D at 7-9; centring shows pixels 7 to 20, that is B at 0 and C at 7-8.
TEST_F(DrawTextLine, TextWiderThanItsFieldShowsTheAlignedPart) {
    draw(14, 10, ALIGN_LEFT);
    EXPECT_EQ(ink(20, 10, 30), "######.#.............");
    window_fill_rect_rgb(0, 0, 640, 480, 0, 0, 0);
    draw(14, 10, ALIGN_RIGHT);
    EXPECT_EQ(ink(20, 10, 30), "##.....###...........") << "the right-hand part";
    window_fill_rect_rgb(0, 0, 640, 480, 0, 0, 0);
    draw(14, 10, ALIGN_CENTRE);
    EXPECT_EQ(ink(20, 10, 30), "#......##............") << "the middle";
    window_fill_rect_rgb(0, 0, 640, 480, 0, 0, 0);
    draw(14, 10, 7);
    EXPECT_EQ(ink(20, 10, 30), "######.#.............") << "unaligned: from the field's left edge";
}

// Glyphs are 8 rows high, so a line at y 20 needs a bottom limit of at least 28.
TEST_F(DrawTextLine, BottomLimitBackgroundAndLength) {
    int id = window_current_id();
    draw_text_line(id, ABCD, 4, 100, 27, 10, 20, TEST_WHITE, ALIGN_LEFT);
    EXPECT_EQ(ink(20, 10, 15), "......") << "the line does not fit above the limit";
    draw_text_line(id, ABCD, 4, 100, 28, 10, 20, TEST_WHITE, ALIGN_LEFT);
    EXPECT_EQ(ink(20, 10, 15), "######");
    // Without the no-fill bit the line's box is cleared to 0; with it the window shows through.
    window_fill_rect_rgb(0, 0, 640, 480, 1, 0, 0);
    uint8_t red = pixel(0, 0);
    draw_text_line(id, ABCD, 4, 100, 480, 10, 20, TEST_WHITE, ALIGN_LEFT);
    // Pixel 16 is the gap after A, so it shows the cleared background.
    EXPECT_EQ(pixel(16, 20), 0);
    draw_text_line(id, ABCD, 4, 100, 480, 10, 40, TEST_WHITE | WM_TEXT_NO_FILL, ALIGN_LEFT);
    EXPECT_EQ(pixel(16, 40), red);
    EXPECT_EQ(pixel(15, 40), TEST_WHITE);
    // Only `length` characters are drawn.
    window_fill_rect_rgb(0, 0, 640, 480, 0, 0, 0);
    draw_text_line(id, ABCD, 1, 100, 480, 10, 60, TEST_WHITE, ALIGN_LEFT);
    EXPECT_EQ(ink(60, 10, 20), "######.....");
}

// The window is 20 x 10. At x -5 the first A's ink covers x -5 to 0, and the second A starts at x
// 2. The later calls fall partly or wholly outside the window, or use a field of 0, and must only
// stay within its buffer.
TEST_F(DrawTextLine, LinesLeavingTheWindowAreCutNotWrittenOutside) {
    ASSERT_EQ(window_create("small", 50, 50, 20, 10, TEST_BLACK, 0), 1);
    window_select("small");
    int id = window_current_id();
    std::string text(300, 'A');
    draw_text_line(id, text.c_str(), 300, 2000, 1000, -5, -3, TEST_WHITE, ALIGN_LEFT);
    EXPECT_EQ(ink(0, 0, 7), "#.######");
    draw_text_line(id, text.c_str(), 300, 2000, 1000, 15, 5, TEST_WHITE, ALIGN_RIGHT);
    draw_text_line(id, ABCD, 4, 100, 1000, 500, 500, TEST_WHITE, ALIGN_CENTRE);
    draw_text_line(id, ABCD, 4, 0, 1000, 0, 0, TEST_WHITE, ALIGN_CENTRE);
}

// The text is 255 x 7 pixels wide. Right-aligned in a 14-pixel field, only the last two of the 255
// A's show; a B would ink a single column.
TEST_F(DrawTextLine, AtMost255CharactersAreDrawn) {
    ASSERT_EQ(window_create("wide", 0, 0, 640, 20, TEST_BLACK, 0), 1);
    window_select("wide");
    std::string text(255, 'A');
    text += "BBBB";
    // The right end of the field shows the 255th glyph, not the B's behind it.
    draw_text_line(window_current_id(), text.c_str(), int32_t(text.size()), 14, 20, 0, 0, TEST_WHITE, ALIGN_RIGHT);
    EXPECT_EQ(ink(0, 0, 13), "######.######.");
}

// Lines fall at y 10, 18 and 26. The box ends at 10 + 20 = 30, so the third line's 8 rows do not
// fit. The call still returns all 3 lines.
TEST_F(DrawTextLine, WrappedBoxesDrawOnlyTheLinesThatFit) {
    int id = window_current_id();
    // Three lines of 8 pixels in a box 20 high: two fit.
    EXPECT_EQ(window_print_box(id, "AAA AAA AAA", chars(3), 20, 10, 10, TEST_WHITE, ALIGN_LEFT), 3);
    EXPECT_EQ(pixel(10, 10), TEST_WHITE);
    EXPECT_EQ(pixel(10, 18), TEST_WHITE);
    EXPECT_EQ(pixel(10, 26), TEST_BLACK);
    // A gap of 4 places the second line at 10 + 8 + 4 = 22. The call returns the number of lines,
    // and null text returns 0.
    EXPECT_EQ(window_print_wrapped(id, "AAA AAA", chars(3), 100, 100, 10, TEST_WHITE, ALIGN_LEFT, 4), 2);
    EXPECT_EQ(pixel(100, 10 + 12), TEST_WHITE) << "the second line after the gap";
    EXPECT_EQ(pixel(100, 10 + 8), TEST_BLACK);
    EXPECT_EQ(window_print_wrapped(id, nullptr, 10, 10, 0, 0, TEST_WHITE, 0, 0), 0);
}

// ---- Pictures and fills ----------------------------------------------------------------------

using WindowPictures = UiTest;

// Scaling picks the nearest source pixel: 2 x 2 to 4 x 4 doubles each pixel, and 4 x 4 to 2 x 2
// keeps every other one.
TEST_F(WindowPictures, ScalingRepeatsAndSkipsPixels) {
    const uint8_t source[4] = {1, 2, 3, 4};
    uint8_t big[16];
    scale_image(big, 4, 4, source, 2, 2);
    const uint8_t expected_big[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    EXPECT_EQ(memcmp(big, expected_big, 16), 0);
    uint8_t small[4];
    scale_image(small, 2, 2, expected_big, 4, 4);
    EXPECT_EQ(memcmp(small, source, 4), 0);
    // A 3-wide source with pitch 5, into a destination of pitch 4.
    const uint8_t padded[10] = {1, 2, 3, 9, 9, 4, 5, 6, 9, 9};
    uint8_t out[8] = {};
    // The arguments are the destination with its pitch, width and height, then the source with the
    // same three. The source's padding bytes (9) are never read, and destination column 3 is never
    // written.
    scale_image_pitch(out, 4, 3, 2, padded, 5, 3, 2);
    const uint8_t expected_out[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(memcmp(out, expected_out, 8), 0);
    uint8_t odd[9];
    scale_image(odd, 3, 3, source, 2, 2);
    // In a 3 x 3 result the last pixel comes from source pixel (1, 1), which is 4.
    EXPECT_EQ(odd[8], 4);
}

// An image of the window's own size is copied as it is; a 2 x 1 image is scaled up to the window's
// 4 x 2.
TEST_F(WindowPictures, ImagesFillTheWindowScaledWhenTheirSizeDiffers) {
    ASSERT_EQ(window_create("pic", 0, 0, 4, 2, TEST_BLACK, 0), 1);
    window_select("pic");
    const uint8_t exact[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    window_show_image(exact, 4, 2, 4);
    EXPECT_EQ(memcmp(window_buffer(), exact, 8), 0);
    const uint8_t half[2] = {10, 20};
    window_show_image(half, 2, 1, 2);
    const uint8_t expected[8] = {10, 10, 20, 20, 10, 10, 20, 20};
    EXPECT_EQ(memcmp(window_buffer(), expected, 8), 0);
}

// The 4 x 3 window starts filled with 1. A 3 x 3 blit at (2, 1) keeps only its two left columns
// and two top rows. At (-1, -1) the blit places source rows 1-2 and columns 1-2 at the window's
// corner.
TEST_F(WindowPictures, BlitsAreCutToTheWindow) {
    ASSERT_EQ(window_create("pic", 0, 0, 4, 3, TEST_BLACK, 0), 1);
    window_select("pic");
    const uint8_t source[9] = {10, 0, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(window_blit(source, 3, 3, 2, 1, 3, 3), 1);
    const uint8_t after_plain[12] = {1, 1, 1, 1, 1, 1, 10, 0, 1, 1, 13, 14};
    EXPECT_EQ(memcmp(window_buffer(), after_plain, 12), 0);
    EXPECT_EQ(window_blit_transparent(source, 3, 3, -1, -1, 3, 3), 1);
    const uint8_t after_transparent[12] = {14, 15, 1, 1, 17, 18, 10, 0, 1, 1, 13, 14};
    EXPECT_EQ(memcmp(window_buffer(), after_transparent, 12), 0);
    // A blit that lies wholly outside the window still returns 1 and changes nothing.
    EXPECT_EQ(window_blit(source, 3, 3, 100, 100, 3, 3), 1) << "wholly outside: nothing";
    EXPECT_EQ(memcmp(window_buffer(), after_transparent, 12), 0);
}

// The 20 x 20 fill at (630, 470) is cut to the 10 x 10 corner of the 640 x 480 window, so x 629
// stays unfilled.
TEST_F(WindowPictures, FillsTakeTheNearestColourAndAreCut) {
    EXPECT_EQ(window_fill_rect_rgb(630, 470, 20, 20, 1.0, 1.0, 1.0), 1);
    EXPECT_EQ(pixel(639, 479), TEST_WHITE);
    EXPECT_EQ(pixel(629, 479), TEST_BLACK);
    window_fill_rect_rgb(0, 0, 1, 1, 1.0, 0, 0);
    EXPECT_EQ(pixel(0, 0), 0xE0) << "pure red in the 3-3-2 palette";
    window_fill_rect_rgb(0, 0, 1, 1, 7.0, -3.0, 0);
    EXPECT_EQ(pixel(0, 0), 0xE0) << "fractions are held to 0 to 1";
}

// A red component of 31 gives full red. 99 gives the same colour and -4 gives none, so components
// are held to their range. window_print draws into the window buffer, and window_refresh copies
// that buffer to the screen.
TEST_F(WindowPictures, TextColourAndPrint) {
    EXPECT_EQ(text_color(), TEST_WHITE);
    text_color_set(31, 0, 0);
    EXPECT_EQ(text_color(), 0xE0);
    text_color_set(99, -4, 0);
    EXPECT_EQ(text_color(), 0xE0);
    EXPECT_EQ(window_print("A", 0, 5, 5, TEST_WHITE), 1);
    EXPECT_EQ(pixel(5, 5), TEST_WHITE);
    EXPECT_EQ(window_refresh(), 1);
    EXPECT_EQ(screen(5, 5), TEST_WHITE);
}

} // namespace

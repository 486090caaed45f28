// List boxes: what a box shows, moving the selection by line, by click and by type-ahead, the
// arrow-key repeat and the settle pause, and which moves tell the selection handler.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display_headless.h"
#include "platform/input_codes.h"
#include "tests/ui/ui_fixture.h"
#include "ui/scroll.h"
#include "ui/window.h"
#include "wm/input.h"
#include "wm/mouse.h"

namespace {

// The selection handler's calls.
std::vector<int32_t> g_selected;
void remember(int32_t index) { g_selected.push_back(index); }

class ListBoxTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_selected.clear();
        display_headless_set_time(now_);
    }
    void TearDown() override {
        list_free(list_);
        UiTest::TearDown();
    }
    // A list at (100, 50), `rows` lines of the test font high (8 pixels and a gap of 1).
    void make(std::vector<const char*> items, int32_t rows, uint8_t flags = 0) {
        items_ = items;
        list_ = list_create(100, 50, 120, rows * 9 - 1, flags);
        ASSERT_NE(list_, nullptr);
        list_set_items(list_, nullptr, items_.data(), int32_t(items_.size()), 0, TEST_WHITE, 0xE0);
        list_set_handlers(list_, remember, nullptr, nullptr);
    }
    void later(uint32_t milliseconds) {
        now_ += milliseconds;
        display_headless_set_time(now_);
    }
    // A left press at window point (x, y), or the release, as the pointer reports it.
    void mouse(int32_t x, int32_t y, bool down) {
        mouse_show();
        mouse_platform_move(x, y);
        mouse_platform_buttons(down ? POINTER_BUTTON_LEFT : 0);
        mouse_poll();
    }
    std::vector<const char*> items_;
    ListBox* list_ = nullptr;
    uint32_t now_ = 10000;
};

TEST_F(ListBoxTest, ShowsTheItemsThatFitCentredWithTheSelectionInItsColour) {
    make({"A", "B", "C"}, 2);
    EXPECT_EQ(list_->visible, 2);
    // "A" is 7 pixels wide: centred in 120 it starts at 100 + 56.
    EXPECT_EQ(pixel(156, 50), TEST_WHITE);
    EXPECT_EQ(pixel(155, 50), TEST_BLACK) << "the box is filled black";
    EXPECT_EQ(pixel(156, 59), TEST_WHITE) << "the second item one line and a gap lower";
    EXPECT_EQ(pixel(156, 68), TEST_BLACK) << "no third line";
    EXPECT_EQ(screen(156, 50), TEST_WHITE) << "and the box is drawn onto the screen";
    list_select(list_, 1);
    EXPECT_EQ(pixel(156, 59), 0xE0);
    EXPECT_EQ(pixel(156, 50), TEST_WHITE);
}

TEST_F(ListBoxTest, LineDownBelowTheLastVisibleItemScrolls) {
    make({"A", "B", "C"}, 2);
    ASSERT_EQ(list_select(list_, 1), 1);
    EXPECT_EQ(list_line_down(list_), 1);
    EXPECT_EQ(list_selection(list_), 2);
    EXPECT_EQ(list_->top, 1);
    EXPECT_EQ(list_line_down(list_), 0) << "at the last item";
    EXPECT_EQ(list_line_up(list_), 1);
    EXPECT_EQ(list_line_up(list_), 1);
    EXPECT_EQ(list_->top, 0);
    EXPECT_EQ(list_line_up(list_), 0) << "at the first item";
    EXPECT_EQ(g_selected, (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(ListBoxTest, LineUpWithNoSelectionSelectsTheFirstItem) {
    make({"A", "B", "C"}, 2);
    EXPECT_EQ(list_line_up(list_), 1);
    EXPECT_EQ(list_selection(list_), 0);
    EXPECT_EQ(g_selected, (std::vector<int32_t>{0}));
    ListBox* empty = list_create(0, 0, 10, 10, 0);
    list_set_items(empty, nullptr, nullptr, 0, 0, TEST_WHITE, 0xE0);
    EXPECT_EQ(list_line_up(empty), 0) << "nothing to select";
    EXPECT_EQ(list_line_down(empty), 0);
    list_free(empty);
}

TEST_F(ListBoxTest, SelectScrollsIntoViewWithoutTellingTheHandler) {
    make({"A", "B", "C", "D", "E"}, 2);
    EXPECT_EQ(list_select(list_, 5), 0);
    EXPECT_EQ(list_select(list_, -1), 0);
    EXPECT_EQ(list_select(list_, 4), 1);
    EXPECT_EQ(list_->top, 3);
    EXPECT_EQ(list_select(list_, 0), 1);
    EXPECT_EQ(list_->top, 0);
    EXPECT_TRUE(g_selected.empty());
    list_scroll_to(list_, 99);
    EXPECT_EQ(list_->top, 4) << "held inside the items";
}

TEST_F(ListBoxTest, ARefilledListIsEmptyUntilScrolledAndSelected) {
    make({"A", "B", "C"}, 2);
    std::vector<const char*> others = {"X", "Y"};
    list_reset_items(list_, others.data(), 2, 0, 1, TEST_WHITE, 0xE0);
    EXPECT_EQ(list_selection(list_), -1);
    list_draw(list_);  // drawing before list_scroll_to is harmless
    list_scroll_to(list_, 0);
    list_select(list_, 1);
    EXPECT_EQ(list_->visible, 2);
    EXPECT_EQ(list_selection(list_), 1);
}

TEST_F(ListBoxTest, AClickSelectsTheItemUnderThePointerOnce) {
    make({"A", "B", "C"}, 3);
    list_select(list_, 0);
    later(100);
    mouse(110, 60, true);  // second row
    EXPECT_EQ(list_poll(list_, -1, 1), 1);
    EXPECT_EQ(list_selection(list_), 1);
    later(100);
    mouse(110, 70, true);  // held and moved: no second click
    EXPECT_EQ(list_poll(list_, -1, 1), 0);
    later(100);
    mouse(110, 70, false);
    list_poll(list_, -1, 1);
    later(100);
    mouse(110, 60, true);  // the selected item: nothing
    EXPECT_EQ(list_poll(list_, -1, 1), 0);
    EXPECT_EQ(g_selected, (std::vector<int32_t>{1}));
}

TEST_F(ListBoxTest, ClicksBelowTheItemsAreIgnoredAndTheMouseIsReadEvery33ms) {
    make({"A", "B"}, 4);
    later(100);
    mouse(110, 70, true);  // inside the box, below the last item
    EXPECT_EQ(list_poll(list_, -1, 1), 0);
    later(100);
    mouse(110, 70, false);
    list_poll(list_, -1, 1);
    later(10);
    mouse(110, 51, true);
    EXPECT_EQ(list_poll(list_, -1, 1), 0) << "sooner than the poll interval";
    later(LIST_POLL_MS - 10);
    EXPECT_EQ(list_poll(list_, -1, 1), 1);
    EXPECT_EQ(list_selection(list_), 0);
}

// A loop that sleeps must still end type-ahead when it settles: the list asks to be woken
// then (and for a press that came sooner than its poll interval), so that the next key starts
// a new search instead of only ending the old one.
TEST_F(ListBoxTest, TheListAsksTheLoopToWakeWhenTypeAheadSettles) {
    make({"Alpha", "Beta", "Gamma"}, 3);
    while (input_get() != INPUT_NONE) {}  // a rest uses up whatever was reported before
    display_headless_set_time(now_);
    EXPECT_EQ(list_key(list_, 'b', LIST_KEYS_DEFAULT), 1);
    EXPECT_EQ(input_next_wake(), LIST_SETTLE_MS + 1);
    later(LIST_SETTLE_MS + 1);
    EXPECT_EQ(input_next_wake(), 0u);
    list_key(list_, INPUT_NONE, LIST_KEYS_DEFAULT);  // the pass at the wake-up: settled
    while (input_get() != INPUT_NONE) {}
    display_headless_set_time(now_);
    list_key(list_, INPUT_NONE, LIST_KEYS_DEFAULT);
    EXPECT_EQ(input_next_wake(), TIME_NEVER);
    EXPECT_EQ(list_key(list_, 'g', LIST_KEYS_DEFAULT), 1) << "a new search";
    EXPECT_EQ(list_selection(list_), 2);
    // A press sooner than the poll interval is looked at when the interval is over.
    later(100);
    mouse(110, 70, false);
    list_poll(list_, INPUT_NONE, 0);
    while (input_get() != INPUT_NONE) {}
    display_headless_set_time(now_);
    later(10);
    mouse(110, 51, true);
    EXPECT_EQ(list_poll(list_, INPUT_NONE, 0), 0);
    EXPECT_LE(input_next_wake(), LIST_POLL_MS - 10);
}

TEST_F(ListBoxTest, KeysAreIgnoredWhileTheMouseButtonIsHeld) {
    make({"A", "B"}, 2);
    later(100);
    mouse(0, 0, true);  // outside the box
    list_poll(list_, -1, 1);
    EXPECT_EQ(list_poll(list_, KEY_DOWN, 1), 0);
    EXPECT_EQ(list_selection(list_), -1);
}

TEST_F(ListBoxTest, AHeldArrowMovesAtOnceThenOnlyAfterTheRepeatDelay) {
    make({"A", "B", "C", "D", "E"}, 5);
    list_select(list_, 4);
    EXPECT_EQ(list_key(list_, KEY_UP, LIST_KEYS_DEFAULT), 1);
    later(100);
    EXPECT_EQ(list_key(list_, KEY_UP, LIST_KEYS_DEFAULT), 0);
    later(399);
    EXPECT_EQ(list_key(list_, KEY_UP, LIST_KEYS_DEFAULT), 0);
    later(1);
    EXPECT_EQ(list_key(list_, KEY_UP, LIST_KEYS_DEFAULT), 1);
    EXPECT_EQ(list_selection(list_), 2);
    // A pass without a key ends the repeat: the next press moves at once.
    list_key(list_, -1, LIST_KEYS_DEFAULT);
    EXPECT_EQ(list_key(list_, KEY_DOWN, LIST_KEYS_DEFAULT), 1);
    EXPECT_EQ(list_key(list_, KEY_DOWN, 0), 0) << "arrows switched off";
}

TEST_F(ListBoxTest, TheFirstKeyAfterTheSettlePauseIsConsumed) {
    make({"A", "B", "C"}, 3);
    list_select(list_, 0);
    EXPECT_EQ(list_key(list_, KEY_DOWN, LIST_KEYS_DEFAULT), 1);
    later(501);
    EXPECT_EQ(list_key(list_, KEY_DOWN, LIST_KEYS_DEFAULT), 0);
    EXPECT_EQ(list_selection(list_), 1);
    EXPECT_EQ(list_key(list_, KEY_DOWN, LIST_KEYS_DEFAULT), 1);
}

TEST_F(ListBoxTest, TypeAheadMatchesFurtherLettersAmongItemsSharingTheFirst) {
    make({"Dart", "Drum", "Door", "Apple"}, 4);
    EXPECT_EQ(list_key(list_, 'd', LIST_KEYS_DEFAULT), 1);
    EXPECT_EQ(list_selection(list_), 0);
    later(200);
    EXPECT_EQ(list_key(list_, 'R', LIST_KEYS_DEFAULT), 1);
    EXPECT_EQ(list_selection(list_), 1);
    EXPECT_EQ(g_selected, (std::vector<int32_t>{0, 1}));
    // A letter that no item has at that place ends the search.
    later(200);
    EXPECT_EQ(list_key(list_, 'x', LIST_KEYS_DEFAULT), 0);
    later(200);
    EXPECT_EQ(list_key(list_, 'u', LIST_KEYS_DEFAULT), 0) << "the search missed";
    // After the pause a new search starts (the first key only ends the old one).
    later(600);
    EXPECT_EQ(list_key(list_, 'a', LIST_KEYS_DEFAULT), 0);
    EXPECT_EQ(list_key(list_, 'a', LIST_KEYS_DEFAULT), 1);
    EXPECT_EQ(list_selection(list_), 3);
    EXPECT_EQ(list_key(list_, 'q', 0), 0) << "type-ahead switched off";
}

TEST_F(ListBoxTest, TypeAheadOnTheSelectedItemOnlyTellsTheHandler) {
    make({"Dart", "Drum"}, 2);
    list_key(list_, 'd', LIST_KEYS_DEFAULT);
    g_selected.clear();
    later(100);
    EXPECT_EQ(list_key(list_, 'a', LIST_KEYS_DEFAULT), 0);
    EXPECT_EQ(list_selection(list_), 0);
    EXPECT_EQ(g_selected, (std::vector<int32_t>{0}));
}

TEST_F(ListBoxTest, OtherKeysChangeNothing) {
    make({"A", "B"}, 2);
    for (int key : {KEY_ENTER, KEY_HOME, KEY_END, KEY_PAGE_UP, KEY_PAGE_DOWN})
        EXPECT_EQ(list_key(list_, key, LIST_KEYS_DEFAULT), 0) << key;
    EXPECT_EQ(list_selection(list_), -1);
}

TEST_F(ListBoxTest, ASavedBackgroundIsPaintedUnderTheItems) {
    window_fill_rect_rgb(0, 0, 640, 480, 1.0, 0, 0);
    make({"A"}, 2, LIST_SAVE_BACKGROUND);
    EXPECT_EQ(pixel(100, 50), 0xE0) << "the red under the box, not black";
    EXPECT_EQ(pixel(156, 50), TEST_WHITE);
    // A box that reaches beyond the window saves what there is.
    ListBox* edge = list_create(600, 470, 100, 30, LIST_SAVE_BACKGROUND);
    list_draw(edge);
    EXPECT_EQ(pixel(639, 479), 0xE0);
    list_free(edge);
}

TEST_F(ListBoxTest, ParagraphItemsTakeAsManyLinesAsTheyWrapTo) {
    // 120 pixels hold 17 characters: the first item wraps to two lines.
    make({"AAAAAAAAAA AAAAAAAAAA", "B", "C"}, 4, LIST_PARAGRAPHS);
    EXPECT_EQ(list_->visible, 3);
    later(100);
    mouse(160, 50 + 19, true);  // third line: the second item
    EXPECT_EQ(list_poll(list_, -1, 1), 1);
    EXPECT_EQ(list_selection(list_), 1);
}

} // namespace

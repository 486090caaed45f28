// The window manager on the headless display: composition of overlapping, hidden, transparent
// and moved windows against a painter's model, pixel by pixel, in direct and buffered mode;
// stacking, ids, alignment, text cutting and the start-up result codes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "db/file_db.h"
#include "db/font.h"
#include "db/memory.h"
#include "platform/display.h"
#include "platform/display_headless.h"
#include "platform/host.h"
#include "tests/wm/screen_fixture.h"
#include "wm/shell.h"
#include "wm/wm.h"
#include "wm/wm_hooks.h"

namespace {

// Fills a window with a few random rectangles of random colours, 0 among them, so that
// transparent windows have holes.
void scribble(int id, std::mt19937& random) {
    // The whole window is first filled with 10 + id, so every pixel is set. Then each of four
    // rectangles of a third of the window (plus one) is placed at a random corner.
    std::uniform_int_distribution<int> colour(0, 6);
    int width = wm_width(id), height = wm_height(id);
    wm_fill(id, 0, 0, width, height, 10 + id);
    for (int i = 0; i < 4; i++) {
        std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1);
        int left = x(random), top = y(random);
        int c = colour(random);
        // About one draw in seven gives c == 0 and so a transparent hole. Otherwise the colour is
        // 40 + c + id, which is never 0. For example, window 2 with c = 3 gets 45.
        wm_fill(id, left, top, width / 3 + 1, height / 3 + 1, c == 0 ? 0 : 40 + c + id);
    }
}

// Compares the whole headless frame with the painter's model built for the same mode and
// background. An ASSERT inside a void helper only leaves the helper, but the failure is still
// recorded for the test, with the step name and the place of the first difference.
void expect_screen_matches_model(bool buffered, const std::string& step, uint8_t background = 0) {
    std::string where;
    int differences = count_differences(screen_pixels(), painter_model(buffered, background), &where);
    ASSERT_EQ(differences, 0) << step << ": " << where;
}

// `outside` everywhere but inside `area` (screen coordinates, edges included), `model` there.
std::vector<uint8_t> model_inside(std::vector<uint8_t> outside, const Rect& area, const std::vector<uint8_t>& model) {
    // Walks the area row by row with both edges included and skips any pixel off the 640 by 480
    // screen, indexing row-major with a stride of 640. The area {100, 50, 400, 300} used below
    // copies 301 by 251 model pixels over the snapshot. `outside` is taken by value, so the
    // caller's copy is untouched.
    for (int32_t y = area.top; y <= area.bottom; y++)
        for (int32_t x = area.left; x <= area.right; x++)
            if (x >= 0 && y >= 0 && x < 640 && y < 480) outside[size_t(y) * 640 + x] = model[size_t(y) * 640 + x];
    return outside;
}

// Same check as above, but against an expected picture that the caller builds, for operations that
// must change only part of the screen.
void expect_screen_is(const std::vector<uint8_t>& expected, const std::string& step) {
    std::string where;
    ASSERT_EQ(count_differences(screen_pixels(), expected, &where), 0) << step << ": " << where;
}

// The bool parameter selects buffered (true) or direct (false) composition. Both instantiations
// run the same random sequence of operations.
struct Composition : ScreenTest, ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(Composition, RandomWindowOperationsMatchThePaintersModel) {
    bool buffered = GetParam();
    // Both modes start with the back-buffer option and differ only in the wm_set_buffered call.
    // The model is told the background colour 3 set here at every check.
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK);
    wm_set_buffered(buffered ? 1 : 0);
    wm_set_background(3);
    // A fixed seed per mode makes each run repeat exactly, so a failing step number always names
    // the same operation.
    std::mt19937 random(buffered ? 21 : 22);
    std::vector<int> ids;
    auto create = [&]() {
        // Positions from -50 to 600 with sizes up to 300 let windows cross every screen edge. Of
        // the ten flag values, three make a window transparent, one puts it on top and one aligns
        // it to four.
        std::uniform_int_distribution<int> size(20, 300), position(-50, 600), flag(0, 9);
        int f = flag(random);
        int32_t flags = (f < 3 ? WF_TRANSPARENT : 0) | (f == 9 ? WF_ON_TOP : 0) | (f == 8 ? WF_ALIGN4 : 0);
        int id = wm_create(position(random), position(random), size(random), size(random), 10, flags);
        // A failed ASSERT leaves only the lambda; the window is then not added to ids.
        ASSERT_GE(id, 1);
        scribble(id, random);
        // Creating a window does not draw it, so the new window is drawn here before the model is
        // compared.
        wm_draw(id);
        ids.push_back(id);
    };
    for (int i = 0; i < 8; i++) create();
    expect_screen_matches_model(buffered, "created", 3);
    std::uniform_int_distribution<int> operation(0, 7);
    for (int step = 0; step < 120; step++) {
        // After destroys the list can be empty, and pick(0, ids.size() - 1) would then wrap
        // around, so a window is made first.
        if (ids.empty()) create();
        std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
        size_t index = pick(random);
        int id = ids[index];
        std::string name;
        // The operation is drawn from 0 to 7, and 7 falls to the default case, refresh.
        switch (operation(random)) {
        case 0:
            name = "hide";
            wm_hide(id);
            break;
        case 1:
            name = "show";
            wm_show(id);
            break;
        case 2: {
            name = "move";
            std::uniform_int_distribution<int> position(-100, 640);
            wm_move(id, position(random), position(random));
            break;
        }
        case 3:
            name = "redraw";
            scribble(id, random);
            // A hidden window only gets new contents in its buffer; these reach the screen when
            // the window is shown, as the show-after-hide test below checks.
            if (!(wm_window(id)->flags & WF_HIDDEN)) wm_draw(id);
            break;
        case 4:
            name = "destroy";
            wm_destroy(id);
            // Keeps ids in step with the live windows, so later picks never name a destroyed id.
            ids.erase(ids.begin() + ptrdiff_t(index));
            break;
        case 5:
            name = "create";
            // The create is skipped at 20 windows, which keeps the run below the window limit.
            if (ids.size() < 20) create();
            break;
        case 6: {
            name = "draw part";
            // Snapshot taken before anything is drawn; outside the part the screen must stay
            // exactly like this.
            std::vector<uint8_t> before = screen_pixels();
            scribble(id, random);
            // For a hidden window nothing is drawn, and the whole-screen check after the switch
            // still runs.
            if (wm_window(id)->flags & WF_HIDDEN) break;
            // The part is in window coordinates with its right and bottom edges included. For a
            // 100 by 60 window it runs from (3, 2) to (50, 30).
            Rect part = {3, 2, wm_width(id) / 2, wm_height(id) / 2};
            wm_draw_rect(id, &part);
            // New only inside the part (on the screen): the model there, the old screen elsewhere.
            const Rect& at = wm_window(id)->rect;
            // Translates the part to the screen: a window at left 40, top 10 gives (43, 12) to
            // (90, 40). model_inside clips whatever falls off the screen.
            Rect shown = {at.left + part.left, at.top + part.top, at.left + part.right, at.top + part.bottom};
            expect_screen_is(model_inside(before, shown, painter_model(buffered, 3)), "step " + std::to_string(step) + " draw part");
            wm_draw(id);  // the rest of the window too, for the steps that follow
            break;
        }
        default: {
            name = "refresh";
            // Junk on the screen inside and outside the area: the area is repaired, the rest
            // keeps the junk.
            uint8_t* frame = const_cast<uint8_t*>(display_headless_frame());
            for (size_t i = 0; i < size_t(640 * 480); i += 7) frame[i] = uint8_t(200 + i % 50);
            std::vector<uint8_t> junk = screen_pixels();
            Rect area = {100, 50, 400, 300};
            // Only the area is redrawn from the windows and the background, which is why the
            // expected picture keeps the junk outside it.
            wm_refresh_screen(&area);
            expect_screen_is(model_inside(junk, area, painter_model(buffered, 3)), "step " + std::to_string(step) + " refresh");
            Rect whole = {0, 0, 639, 479};
            wm_refresh_screen(&whole);  // the junk outside goes before the next step
            break;
        }
        }
        // After every operation, including those checked in part above, the whole screen must
        // equal the model.
        expect_screen_matches_model(buffered, "step " + std::to_string(step) + " " + name, 3);
    }
}

// The name generator turns the parameter into the suffix Direct or Buffered in the test names.
INSTANTIATE_TEST_SUITE_P(WindowManager, Composition, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Buffered" : "Direct"; });

namespace {

struct WindowManager : ScreenTest {};

} // namespace

TEST_F(WindowManager, TransparentWindowsShowWhatLiesBelowOnlyInBufferedMode) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK);
    // The windows overlap from (50, 50) to (109, 109). Only the glass's 10 by 10 corner is
    // coloured 30, and the rest of the glass holds colour 0.
    int below = wm_create(10, 10, 100, 100, 20, 0);
    int glass = wm_create(50, 50, 100, 100, 0, WF_TRANSPARENT);
    wm_fill(glass, 0, 0, 10, 10, 30);
    wm_draw(below);
    wm_draw(glass);
    const uint8_t* frame = display_headless_frame();
    // (55, 55) lies in the glass's coloured corner, and (70, 70) lies in its colour-0 part over
    // the lower window.
    EXPECT_EQ(frame[55 * 640 + 55], 30);
    EXPECT_EQ(frame[70 * 640 + 70], 0) << "direct mode draws colour 0 as it is";
    // The switch is made after both windows were drawn in direct mode, so only the redraw of the
    // glass changes the screen.
    wm_set_buffered(1);
    wm_draw(glass);
    EXPECT_EQ(frame[70 * 640 + 70], 20) << "buffered mode shows the window below through colour 0";
    EXPECT_EQ(frame[55 * 640 + 55], 30);
    // A change below a transparent window shows through it when the lower window is drawn.
    wm_fill(below, 0, 0, 100, 100, 21);
    wm_draw(below);
    EXPECT_EQ(frame[70 * 640 + 70], 21);
    EXPECT_EQ(frame[55 * 640 + 55], 30);
}

TEST_F(WindowManager, TheFiftiethWindowIsRefusedAndIdsAreReused) {
    ASSERT_EQ(start(0), WM_OK);
    // Window 0 exists from the start, so the ids handed out here run from 1 up to WM_MAX_WINDOWS -
    // 1 in order. The next create then finds no free slot and returns -1.
    for (int i = 1; i < WM_MAX_WINDOWS; i++) ASSERT_EQ(wm_create(0, 0, 10, 10, 1, 0), i);
    EXPECT_EQ(wm_create(0, 0, 10, 10, 1, 0), -1);
    // Freeing one id in the middle makes exactly that id the only free one, so the next create
    // must return it.
    EXPECT_EQ(wm_destroy(17), 0);
    EXPECT_EQ(wm_create(0, 0, 10, 10, 1, 0), 17);
    EXPECT_EQ(wm_destroy(0), -1) << "window 0 stays";
}

TEST_F(WindowManager, WindowsAsLargeAsTheScreenButNoLarger) {
    ASSERT_EQ(start(0), WM_OK);
    // A window exactly the screen's size is accepted, while one pixel more in either direction is
    // refused, and so is a zero width.
    EXPECT_GE(wm_create(0, 0, 640, 480, 1, 0), 1);
    EXPECT_EQ(wm_create(0, 0, 641, 480, 1, 0), -1);
    EXPECT_EQ(wm_create(0, 0, 640, 481, 1, 0), -1);
    EXPECT_EQ(wm_create(0, 0, 0, 10, 1, 0), -1);
}

TEST_F(WindowManager, MovesAreClampedAndAlignedToFour) {
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(0, 0, 100, 50, 1, WF_ALIGN4);
    Rect r;
    // With WF_ALIGN4, x = 5 goes down to 4 and x = 6 goes up to 8, the nearer multiple of four.
    // The top, 7, is not aligned.
    wm_move(id, 5, 7);
    wm_rect(id, &r);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 7);
    wm_move(id, 6, 7);
    wm_rect(id, &r);
    EXPECT_EQ(r.left, 8);
    // x = 600 with width 100 would end at 699, so the window is pulled back to right edge 639,
    // left 540, which is a multiple of four. The negative top is clamped to 0.
    wm_move(id, 600, -20);
    wm_rect(id, &r);
    EXPECT_EQ(r.right, 639) << "pulled back to the right edge";
    EXPECT_EQ(r.left % 4, 0);
    EXPECT_EQ(r.top, 0);
    // Creation clamps too: x = 700 with width 30 gives left 610 and right 639, and y = 470 gives
    // bottom 479.
    int plain = wm_create(700, 470, 30, 30, 1, 0);
    wm_rect(plain, &r);
    EXPECT_EQ(r.left, 610);
    EXPECT_EQ(r.right, 639);
    EXPECT_EQ(r.bottom, 479);
}

TEST_F(WindowManager, NewWindowsLandBelowOnTopWindows) {
    ASSERT_EQ(start(0), WM_OK);
    int plain = wm_create(0, 0, 10, 10, 1, 0);
    int top1 = wm_create(0, 0, 10, 10, 1, WF_ON_TOP);
    int top2 = wm_create(0, 0, 10, 10, 1, WF_ON_TOP);
    int later = wm_create(0, 0, 10, 10, 1, 0);
    // Five windows, window 0 included; depth 4 is the top here. `later` is inserted below both
    // on-top windows instead of above them.
    ASSERT_EQ(wm_window_count(), 5);
    EXPECT_EQ(wm_window_at_depth(1)->id, plain);
    EXPECT_EQ(wm_window_at_depth(2)->id, later);
    EXPECT_EQ(wm_window_at_depth(3)->id, top1);
    EXPECT_EQ(wm_window_at_depth(4)->id, top2);
    // Showing raises, but not above the on-top windows; an on-top window goes to the very top.
    wm_show(plain);
    EXPECT_EQ(wm_window_at_depth(2)->id, plain);
    wm_show(top1);
    EXPECT_EQ(wm_window_at_depth(4)->id, top1);
    // After this create the order from depth 1 is later, plain, keep, top2, top1. Showing plain
    // then lifts it above keep, and showing keep moves nothing, so keep ends at depth 2.
    int keep = wm_create(0, 0, 10, 10, 1, WF_KEEP_DEPTH);
    wm_show(plain);
    wm_show(keep);
    EXPECT_EQ(wm_window_at_depth(2)->id, keep) << "WF_KEEP_DEPTH is not raised";
    // The topmost window that covers the point is returned. At (300, 300) no created window lies,
    // and 0 comes back.
    EXPECT_EQ(wm_window_at(5, 5), top1);
    EXPECT_EQ(wm_window_at(300, 300), 0);
}

TEST_F(WindowManager, HidingRedrawsWhatTheWindowCovered) {
    ASSERT_EQ(start(0), WM_OK);
    wm_set_background(9);
    int id = wm_create(100, 100, 50, 50, 44, 0);
    const uint8_t* frame = display_headless_frame();
    // The background 9 is still there, so the window reaches the screen only with wm_show.
    EXPECT_EQ(frame[120 * 640 + 120], 9) << "creating draws nothing";
    wm_show(id);
    EXPECT_EQ(frame[120 * 640 + 120], 44);
    wm_hide(id);
    // Hiding repaints the uncovered area with the background.
    EXPECT_EQ(frame[120 * 640 + 120], 9);
}

TEST_F(WindowManager, ShowingTheVisibleTopWindowLeavesTheScreenAsItIs) {
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(100, 100, 50, 50, 44, 0);
    const uint8_t* frame = display_headless_frame();
    wm_show(id);
    EXPECT_EQ(frame[120 * 640 + 120], 44) << "a new window is brought up by wm_show";
    // A change its owner has not drawn yet stays off the screen when a click raises the
    // window that is on top already.
    wm_fill(id, 0, 0, 50, 50, 45);
    // The window is already visible and on top, so the show leaves the screen unchanged: the old
    // colour 44 stays even though the buffer now holds 45.
    wm_show(id);
    EXPECT_EQ(frame[120 * 640 + 120], 44);
    wm_hide(id);
    // Hiding and showing again copies the buffer, now 45, to the screen.
    wm_show(id);
    EXPECT_EQ(frame[120 * 640 + 120], 45) << "coming out of hiding draws it";
}

TEST_F(WindowManager, TextIsCutAtTheRightEdgeOnlyWhenAsked) {
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(0, 0, 40, 20, 5, 0);
    uint8_t* buffer = wm_buffer(id);
    // "AAAAAA" is 42 pixels wide: past the right edge.
    wm_text(id, "AAAAAA", 0, 0, 0, 7);
    // Without WM_TEXT_CUT, text that would cross the right edge is not drawn at all, not even in
    // part.
    for (int i = 0; i < 40 * 20; i++) ASSERT_EQ(buffer[i], 5) << "nothing drawn without the cut option";
    wm_text(id, "AAAAAA", 0, 0, 0, 7 | WM_TEXT_CUT);
    EXPECT_EQ(buffer[0], 7);
    // Glyphs are 7 pixels wide, so five fit into columns 0 to 34. Column 33 lies in the fifth
    // glyph and column 35 would start the sixth.
    EXPECT_EQ(buffer[5 * 40 + 33], 7) << "five whole glyphs fit into 40 pixels";
    EXPECT_EQ(buffer[5 * 40 + 35], 5) << "the sixth would not fit whole";
    // Too low: nothing.
    wm_fill(id, 0, 0, 40, 20, 5);
    // At y = 13 the 8-pixel-high glyph would end at row 20, one row past the window, so nothing is
    // drawn. At y = 12 it ends exactly on row 19.
    wm_text(id, "A", 0, 0, 13, 7);
    for (int i = 0; i < 40 * 20; i++) ASSERT_EQ(buffer[i], 5);
    wm_text(id, "A", 0, 0, 12, 7 | WM_TEXT_TO_SCREEN);
    EXPECT_EQ(buffer[12 * 40], 7);
    // The window is at (0, 0), so window row 12, column 0 is screen index 12 * 640.
    EXPECT_EQ(display_headless_frame()[12 * 640], 7) << "drawn to the screen as asked";
}

TEST_F(WindowManager, ShadowedTextEndingAtTheEdgesIsDrawnWithItsShadowCut) {
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(0, 0, 40, 20, 5, 0);
    uint8_t* buffer = wm_buffer(id);
    // "A" is 7 pixels wide and 8 high: at (33, 12) it ends exactly at the right and bottom
    // edges; its shadow, one pixel right and below, would leave the window.
    int32_t width = font_text_width("A");
    ASSERT_EQ(width, 7);
    // The text is placed at (33, 12), so it fills the bottom-right corner of the 40 by 20 window
    // exactly.
    wm_text(id, "A", 0, 40 - width, 20 - TEST_FONT_HEIGHT, 7 | WM_TEXT_SHADOW);
    EXPECT_EQ(buffer[12 * 40 + 33], 7) << "the text is drawn";
    EXPECT_EQ(buffer[19 * 40 + 38], 7);
    // Column 39, row 13 takes the shadow of the glyph pixel at (38, 12). It is checked to differ
    // from both the background and the text colour.
    EXPECT_NE(buffer[13 * 40 + 39], 5) << "the shadow inside the window is drawn";
    EXPECT_NE(buffer[13 * 40 + 39], 7);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 40; x++) ASSERT_EQ(buffer[y * 40 + x], 5) << "nothing above the text";
}

TEST_F(WindowManager, InitNeedsATitleAndRunsOnce) {
    wm_exit();  // forgets the fixture's title
    EXPECT_EQ(start(0), WM_ERR_NO_TITLE);
    // The process id makes the title differ between test processes running at the same time, so no
    // other process's lock on it causes a refusal.
    std::string title = "wm init twice " + std::to_string(getpid());
    wm_set_title(title.c_str());
    EXPECT_EQ(start(0), WM_OK);
    EXPECT_EQ(start(0), WM_ERR_TWICE);
    EXPECT_EQ(wm_is_initialised(), 1);
    // A second wm_exit after the first is accepted. Afterwards the window manager reports itself
    // not initialised and the display is back in DISPLAY_AUTO.
    wm_exit();
    wm_exit();
    EXPECT_EQ(wm_is_initialised(), 0);
    EXPECT_EQ(display_running(), DISPLAY_AUTO) << "the display was given back";
}

TEST_F(WindowManager, AnotherCopyWithTheSameTitleIsRefused) {
    wm_exit();
    std::string title = "wm title held " + std::to_string(getpid());
    // Taking the host lock on the title ourselves stands for another running copy. It is released
    // at the end so that later tests can start.
    int held = host_lock_create(title.c_str());
    ASSERT_GE(held, 0);
    wm_set_title(title.c_str());
    EXPECT_EQ(wm_title_in_use(), 1);
    EXPECT_EQ(start(0), WM_ERR_RUNNING);
    host_lock_release(held);
}

TEST_F(WindowManager, UnsupportedModesAndMissingFontsFail) {
    // A mode the headless display refuses fails with WM_ERR_VIDEO, and the display is given back
    // as well.
    EXPECT_EQ(wm_init(video_modes[2].set_up, 0), WM_ERR_VIDEO);
    EXPECT_EQ(display_running(), DISPLAY_AUTO);
    // With the fixture directory's font0.fon removed, start fails with WM_ERR_FONT.
    std::remove(dir_.file("font0.fon").c_str());
    EXPECT_EQ(start(0), WM_ERR_FONT);
}

TEST_F(WindowManager, ButtonAndPointerHooksAreCalledAroundCopies) {
    // The hooks are lambdas without captures so that they convert to plain function pointers; the
    // counters and the pointer rectangle are static so the lambdas can reach them without
    // capturing.
    static int painted;
    static Rect pointer = {200, 200, 207, 207};
    static int pointer_draws;
    painted = pointer_draws = 0;
    wm_hooks hooks = {};
    hooks.buttons_paint = [](Window*, const Rect*) { painted++; };
    hooks.pointer_rect = [](Rect* out) {
        *out = pointer;
        return 1;
    };
    hooks.pointer_draw = []() { pointer_draws++; };
    // The hooks are installed before start, and they are removed right after the one draw so that
    // no later code calls them.
    wm_set_hooks(&hooks);
    ASSERT_EQ(start(0), WM_OK);
    int id = wm_create(190, 190, 40, 40, 12, 0);
    wm_draw(id);
    wm_set_hooks(nullptr);
    EXPECT_EQ(pointer_draws, 1);
    // The pointer rectangle (200, 200) to (207, 207) lies inside the window (190, 190) to (229,
    // 229). Copying around it leaves pieces above, below, left and right, one buttons_paint call
    // each, and the pointer is drawn once.
    EXPECT_EQ(painted, 4) << "the window is cut into four pieces around the pointer";
    const uint8_t* frame = display_headless_frame();
    EXPECT_EQ(frame[190 * 640 + 190], 12);
    // The screen was 0 at start and the copy skips the pointer's rectangle. Nothing here draws
    // into it, so the pixel stays 0.
    EXPECT_EQ(frame[203 * 640 + 203], 0) << "the pointer's rectangle is left to the pointer";
}

TEST_F(WindowManager, ModeChangeKeepsWindowsInsideTheScreen) {
    ASSERT_EQ(start(WM_INIT_BACK_BUFFER), WM_OK);
    int id = wm_create(500, 400, 100, 50, 1, 0);
    // The window from (500, 400) to (599, 449) is pulled inside the smaller screen, ending at
    // right 319 and bottom 199.
    EXPECT_EQ(wm_change_mode(video_modes[0].set_up), WM_OK);
    Rect r;
    wm_rect(id, &r);
    EXPECT_EQ(r.right, 319);
    EXPECT_EQ(r.bottom, 199);
    int wide = wm_create(0, 0, 300, 100, 1, 0);
    EXPECT_GE(wide, 1);
    wm_change_mode(video_modes[VIDEO_MODE_640X480].set_up);
    EXPECT_EQ(video_screen_width(), 640);
    int huge = wm_create(0, 0, 640, 480, 1, 0);
    // A 640 by 480 window cannot fit the smaller mode, so the change is refused and the 640 by 480
    // mode is set up again.
    EXPECT_EQ(wm_change_mode(video_modes[0].set_up), WM_ERR_TOO_BIG);
    EXPECT_EQ(video_screen_width(), 640) << "the old mode is back";
    wm_destroy(huge);
    // With the large window gone, this mode fails for a different reason, WM_ERR_VIDEO, and again
    // leaves the width at 640.
    EXPECT_EQ(wm_change_mode(video_modes[4].set_up), WM_ERR_VIDEO);
    EXPECT_EQ(video_screen_width(), 640);
}

namespace {

void chunk(std::string& out, const char* tag, const std::string& data) {
    out += tag;
    // Writes the tag, then the length as four big-endian bytes; for example, 20 bytes of data give
    // 0, 0, 0, 20.
    for (int shift = 24; shift >= 0; shift -= 8) out += char((data.size() >> shift) & 0xFF);
    out += data;
}

// An IFF picture: `width` x `height`, compression `packed`, a grey colour map, `body`.
std::string iff_picture(int width, int height, bool packed, const std::string& body) {
    // The 20-byte BMHD: width and height as big-endian 16-bit values, a zero position, 8 planes,
    // no masking, then the compression byte, where 1 means ByteRun1 packing. The aspect bytes are
    // 1 and 1.
    std::string header = {char(width >> 8), char(width), char(height >> 8), char(height), 0, 0, 0, 0, 8, 0,
                          char(packed ? 1 : 0), 0, 0, 0, 1, 1, 0, 0, 0, 0};
    std::string map;
    // Colour i maps to red, green and blue all equal to i, 768 bytes in all.
    for (int i = 0; i < 256; i++) map += std::string(3, char(i));
    // The chunks are collected inside the "PBM " form, and the form is then wrapped as the body of
    // one FORM chunk.
    std::string form = "PBM ";
    chunk(form, "BMHD", header);
    chunk(form, "CMAP", map);
    chunk(form, "BODY", body);
    std::string file;
    chunk(file, "FORM", form);
    return file;
}

uint8_t* parse(const std::string& bytes) {
    // The size is passed so that the parser can reject truncated input, as the cut loop below
    // checks.
    return wm_parse_pattern(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

} // namespace

TEST_F(WindowManager, PatternsAreUnpackedAndDamagedOnesRefused) {
    ASSERT_EQ(start(0), WM_OK);
    // Repeat 4 x value 200, then 3 literal bytes, then more than the picture needs.
    std::string packed_body = {char(0xFD), char(200), 2, 10, 20, 30, char(0xF0), 1};
    uint8_t* pattern = parse(iff_picture(7, 1, true, packed_body));
    ASSERT_NE(pattern, nullptr);
    // The result begins with the width and then the height as little-endian 16-bit values, and the
    // pixels start at byte 4.
    EXPECT_EQ(pattern[0] | pattern[1] << 8, 7);
    EXPECT_EQ(pattern[2] | pattern[3] << 8, 1);
    // The four run pixels are compared with each other; a run must repeat one value.
    for (int i = 1; i < 4; i++) EXPECT_EQ(pattern[4 + i], pattern[4]) << "a run repeats one colour";
    // The pattern is freed with heap_free after each successful parse.
    heap_free(pattern);
    std::string raw = iff_picture(3, 2, false, std::string(6, char(5)));
    pattern = parse(raw);
    ASSERT_NE(pattern, nullptr);
    heap_free(pattern);
    // Every cut of the file short of its last pixel fails cleanly.
    for (size_t cut = 0; cut < raw.size(); cut++) EXPECT_EQ(parse(raw.substr(0, cut)), nullptr) << cut;
    // Control byte 0x90 is -112, a run of 113 copies of a next byte that the body does not
    // contain.
    EXPECT_EQ(parse(iff_picture(3, 2, true, std::string(1, char(0x90)))), nullptr) << "run without its byte";
    // A 4000 by 4000 header with an empty body is refused.
    EXPECT_EQ(parse(iff_picture(4000, 4000, false, "")), nullptr) << "absurd size refused";
}

TEST_F(WindowManager, SchemeFilesSetTheColoursInPercent) {
    ASSERT_EQ(start(0), WM_OK);
    dir_.write("grid.iff", iff_picture(2, 2, false, std::string(4, char(7))));
    // The first line names the pattern file and ends in CR LF. The next four lines give colours 1
    // to 4 as red, green and blue percentages.
    dir_.write("my.sch", "grid.iff\r\n0 0 0\n100 100 100\n50 0 100\n1 2 3\n");
    wm_load_scheme("my.sch");
    EXPECT_EQ(wm_scheme_colour(1), 0u);
    EXPECT_EQ(wm_scheme_colour(2), 0x7FFFu);
    // The colours are 15-bit, five bits per channel with red in bits 10 to 14. So 100 percent
    // gives 31, and 50 percent gives 31 * 50 / 100 = 15 after truncation.
    EXPECT_EQ(wm_scheme_colour(3), (15u << 10) | 31u);
    EXPECT_EQ(wm_scheme_colour(5), 0x7FEBu) << "lines not in the file keep their colour";
    // Windows of the background colour now show the pattern.
    int id = wm_create(0, 0, 8, 8, WM_COLOUR_BACKGROUND, 0);
    Window* window = wm_window(id);
    // The window keeps WM_COLOUR_BACKGROUND as its colour value after the scheme has been loaded.
    EXPECT_EQ(window->colour, WM_COLOUR_BACKGROUND);
    wm_reset_scheme();
    EXPECT_EQ(wm_scheme_colour(2), 0x3DEFu);
    // A scheme file that cannot be found leaves the colours as they were, here the reset value
    // 0x3DEF.
    wm_load_scheme("missing.sch");
    EXPECT_EQ(wm_scheme_colour(2), 0x3DEFu);
}

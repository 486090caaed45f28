// The installer's drawing helpers and focus ring on a window system on the headless display:
// where the shaded pixels land, what the translucent panel and the bevelled buttons hold, and
// how the ring moves, replaces, fills up and follows the mouse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "app/install_session.h"
#include "app/focus_ring.h"
#include "app/screen_drawing.h"
#include "app/screens.h"
#include "app/settings.h"
#include "app/setup_main.h"
#include "db/color.h"
#include "db/file_db.h"
#include "platform/display.h"
#include "platform/host.h"
#include "tests/support/temp_dir.h"
#include "tests/wm/screen_fixture.h"
#include "ui/window.h"
#include "ui/window_button.h"
#include "wm/mouse.h"
#include "wm/shell.h"
#include "wm/wm.h"

namespace {

// Background index for the scratch buffers and the Main window; in the grey ramp it is level 25 of
// 31, so shades both darker and lighter stay within the ramp.
constexpr uint8_t GREY = 25;
// Bumped on each SetUp so every window title differs within one process, even when tests run back
// to back.
int g_title = 0;

// A grey ramp of the colour model's 32 levels: index i is grey level i (index 0 stays the
// transparent value, so index 1 is the black that is matched); the indices from 32 on are
// never matched.
void use_grey_palette() {
    uint8_t palette[768] = {};
    uint8_t skip[256] = {};
    skip[0] = 1;
    for (int i = 32; i < 256; i++) skip[i] = 1;
    // Each of the 32 levels spreads evenly from black to white: level 31 gives 31 × 255 / 31 =
    // 255, level 16 gives 131 after integer division.
    for (int i = 0; i < 32; i++) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i * 255 / 31);
    colortable_set_palette(palette, skip);
}

struct ScreenHelpers : testing::Test {
    TempDir dir;
    // Stays empty when the working folder could not be read, and TearDown then leaves the working
    // folder as it is.
    char saved_cwd[HOST_PATH_MAX] = "";
    void SetUp() override {
        write_test_font(dir);
        // The test's folder is the working folder and the database's disk directory, as for
        // the installer on its medium (whatever system root earlier tests chose).
        setenv("SETUP_ROOT", dir.file("root").c_str(), 1);
        char windows[HOST_PATH_MAX];
        if (host_get_cwd(saved_cwd, sizeof saved_cwd) != 0) saved_cwd[0] = 0;
        // The host path is turned into the installer's Windows-style form first, because
        // host_set_cwd is given that form.
        ASSERT_EQ(host_to_windows_path(dir.path.string().c_str(), windows, sizeof windows), 0);
        ASSERT_EQ(host_set_cwd(windows), 0);
        ASSERT_NE(fdb_init(nullptr, nullptr, ""), FDB_NONE);
        display_select(DISPLAY_HEADLESS, 0);
        shell_set_active(1);
        // The process id and the counter together keep the title unique across parallel test
        // processes and successive tests in one process.
        std::string title = "instutil test " + std::to_string(getpid()) + "." + std::to_string(++g_title);
        wm_set_title(title.c_str());
        ASSERT_EQ(window_system_init(WINDOW_MODE_640X480, WM_INIT_BACK_BUFFER), 0);
        // Installed after the window system starts and before Main is filled with GREY or any test
        // matches or shades a colour.
        use_grey_palette();
        ASSERT_GE(window_create("Main", 0, 0, 640, 480, GREY, 0), 0);
        ASSERT_GE(window_select("Main"), 0);
    }
    void TearDown() override {
        // The ring is cleared while its window still exists; the working folder is restored only
        // if SetUp saved it.
        focus_clear();
        window_system_exit();
        if (saved_cwd[0]) host_set_cwd(saved_cwd);
    }
    // Reads the current window's buffer row by row, so (10, 10) in a 60-wide window is element 10
    // × 60 + 10 = 610.
    static uint8_t at(int32_t x, int32_t y) { return window_buffer()[y * window_width() + x]; }
};

// The pixels of a 20 × 20 buffer of GREY that a black shade_line changed.
std::set<std::pair<int, int>> line_pixels(int x0, int y0, int x1, int y1) {
    uint8_t buffer[20 * 20];
    memset(buffer, GREY, sizeof buffer);
    // Intensity 0.0 draws black, which differs from GREY, so every pixel the line touches shows up
    // as a change.
    shade_line(buffer, 20, x0, y0, x1, y1, 0.0);
    std::set<std::pair<int, int>> changed;
    for (int i = 0; i < 400; i++)
        if (buffer[i] != GREY) changed.insert({i % 20, i / 20});
    return changed;
}

TEST_F(ScreenHelpers, ShadingGoesThroughTheIntensityTable) {
    EXPECT_EQ(shade_index(GREY, 1.0), GREY);
    EXPECT_NEAR(shade_index(GREY, 0.6), 15, 1);
    // The expected 16 matches moving 30% of the way from 10 towards 31: 10 + 21 × 0.3 ≈ 16.
    EXPECT_NEAR(shade_index(10, 1.3), 16, 1) << "above 1 the table moves towards white";
    EXPECT_EQ(shade_index(GREY, 0.0), color_match(0));
    // Index 0 is excluded from matching, so the black of level 0 comes back as index 1.
    EXPECT_EQ(color_match(0), 1);
}

TEST_F(ScreenHelpers, LinesIncludeBothEndsAndStepTheMinorAxisByTheError) {
    // With dx 5 and dy 2 each column gets one pixel and y rises once every two or three columns,
    // giving six pixels from x 0 to 5.
    std::set<std::pair<int, int>> shallow = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    EXPECT_EQ(line_pixels(0, 0, 5, 2), shallow);
    EXPECT_EQ(line_pixels(5, 2, 0, 0), shallow) << "the same pixels walked backwards";
    std::set<std::pair<int, int>> steep = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}};
    EXPECT_EQ(line_pixels(0, 0, 2, 5), steep);
    EXPECT_EQ(line_pixels(4, 4, 4, 4), (std::set<std::pair<int, int>>{{4, 4}}));
    EXPECT_EQ(line_pixels(3, 0, 0, 3), (std::set<std::pair<int, int>>{{3, 0}, {2, 1}, {1, 2}, {0, 3}}));
    // A vertical line from row 7 up to row 1 counts both ends: rows 1 through 7 make 7 pixels.
    EXPECT_EQ(line_pixels(2, 7, 2, 1).size(), 7u);
}

TEST_F(ScreenHelpers, BevelsShadeTheirEdgesOnly) {
    uint8_t buffer[20 * 20];
    memset(buffer, GREY, sizeof buffer);
    uint8_t dark = shade_index(GREY, 0.5), light = shade_index(GREY, 1.2);
    // The rectangle spans x 2 to 11 and y 3 to 8; the dark factor 0.5 goes to the top and left
    // edges, 1.2 to the bottom and right.
    bevel_rect(buffer, 20, 2, 3, 10, 6, 0.5, 1.2);
    // The top-left pixel is darkened by the top edge and again by the left, so it is 0.5 applied
    // twice.
    EXPECT_EQ(buffer[3 * 20 + 2], shade_index(dark, 0.5)) << "the corner is on two edges";
    EXPECT_EQ(buffer[3 * 20 + 7], dark);      // top edge
    EXPECT_EQ(buffer[5 * 20 + 2], dark);      // left edge
    EXPECT_EQ(buffer[8 * 20 + 6], light);     // bottom edge at y + height - 1
    EXPECT_EQ(buffer[5 * 20 + 11], light);    // right edge at x + width - 1
    EXPECT_EQ(buffer[8 * 20 + 11], shade_index(light, 1.2));  // bottom-right corner
    EXPECT_EQ(buffer[3 * 20 + 11], shade_index(dark, 1.2));   // top-right: top edge, then right
    EXPECT_EQ(buffer[5 * 20 + 5], GREY);      // inside
    EXPECT_EQ(buffer[9 * 20 + 6], GREY);      // below
    EXPECT_EQ(buffer[5 * 20 + 12], GREY);     // right of it

    memset(buffer, GREY, sizeof buffer);
    bevel_frame(buffer, 20, 0, 0, 20, 20, 3, 0.5, 1.2);
    // Three rings from the top cover rows 0 to 2; at column 10 the third ring is plain dark, not
    // shaded twice.
    EXPECT_EQ(buffer[2 * 20 + 10], dark) << "third ring";
    EXPECT_EQ(buffer[3 * 20 + 10], GREY) << "no fourth ring";
    EXPECT_EQ(buffer[17 * 20 + 10], light);
    EXPECT_EQ(buffer[16 * 20 + 10], GREY);
}

TEST_F(ScreenHelpers, TranslucentPanelsCopyAndShadeThePixelsUnderThem) {
    uint8_t* main = window_buffer();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) main[y * 640 + x] = uint8_t(4 + (x + 3 * y) % 20);
    int main_slot = window_current_slot();
    ASSERT_EQ(translucent_panel("Clear", 100, 50, 60, 40, 1.0, WF_ON_TOP), 1);
    EXPECT_EQ(window_current_slot(), main_slot) << "the window below stays current";
    // The panel was named "Clear", so this lowercase push shows window names are found regardless
    // of letter case.
    ASSERT_GE(window_push("clear"), 0);
    EXPECT_EQ(window_left(), 100);
    EXPECT_EQ(at(10, 10), main[60 * 640 + 110]) << "brightness 100 keeps the pixels";
    EXPECT_EQ(at(30, 25), main[75 * 640 + 130]);
    // The panel's left column is lit by 1.3 and its right column darkened by 0.8, a raised
    // three-ring bevel over copied pixels.
    EXPECT_EQ(at(0, 20), shade_index(main[70 * 640 + 100], 1.3)) << "raised bevel, left";
    EXPECT_EQ(at(59, 20), shade_index(main[70 * 640 + 159], 0.8)) << "raised bevel, right";
    EXPECT_EQ(at(20, 2), shade_index(main[52 * 640 + 120], 1.3)) << "third bevel ring";
    window_pop();

    ASSERT_EQ(translucent_panel("Dim", 100, 50, 60, 40, 0.6, WF_ON_TOP), 1);
    ASSERT_GE(window_push("Dim"), 0);
    EXPECT_EQ(at(10, 10), shade_index(main[60 * 640 + 110], 0.6));
    EXPECT_LT(at(10, 10), main[60 * 640 + 110]) << "60 darkens";
    window_pop();
}

TEST_F(ScreenHelpers, BevelButtonsAreRaisedUpAndSunkenDownWithoutHoles) {
    window_fill_rect_rgb(0, 0, 640, 480, 0.5, 0.5, 0.5);
    uint8_t face = at(20, 20);
    // Thirty pixels of row 12, under the button's third row, are set to the transparent value to
    // check that none of it reaches the button images.
    memset(window_buffer() + 12 * 640 + 10, 0, 30);  // a row of the transparent value
    ASSERT_EQ(bevel_button("B", 10, 10, 30, 20, 0, 640), 1);
    const managed_button* button = button_record("b");
    ASSERT_NE(button, nullptr);
    // In the raised image the top row is lit by 1.3 and the bottom row (19) darkened by 0.8; the
    // sunken image swaps the two factors.
    EXPECT_EQ(button->up[15], shade_index(face, 1.3));
    EXPECT_EQ(button->up[19 * 30 + 15], shade_index(face, 0.8));
    EXPECT_EQ(button->up[10 * 30 + 28], shade_index(face, 0.8)) << "second ring, right";
    EXPECT_EQ(button->down[15], shade_index(face, 0.8));
    EXPECT_EQ(button->down[18 * 30 + 15], shade_index(face, 1.3));
    EXPECT_EQ(button->up[10 * 30 + 15], face);
    for (int i = 0; i < 30 * 20; i++) ASSERT_NE(button->up[i], 0) << "a hole in the button at " << i;
}

int g_key_seen = 0;
std::string g_handled_by;
// Each handler appends its letter, so the order of calls shows which entry took each key.
int handler_a(int key) { g_handled_by += "a"; return g_key_seen = key; }
int handler_b(int key) { g_handled_by += "b"; return g_key_seen = key; }

TEST_F(ScreenHelpers, TheFocusRingWrapsAndRedrawsItsFrames) {
    uint8_t plain = color_match(0), focused = screen_colors_load(setup_settings()).focus;
    focus_ring_reset(focused);
    EXPECT_EQ(focus_add("A", 10, 10, 50, 20, handler_a), 0);
    EXPECT_EQ(focus_add("B", 10, 40, 50, 20, handler_b), 1);
    EXPECT_EQ(focus_add("C", 10, 70, 50, 20, nullptr), 2);
    EXPECT_STREQ(focus_current_name(), "A") << "the first entry has the focus";
    EXPECT_EQ(at(10, 10), focused);
    // The frame is drawn through x + width and y + height: for A, columns 10 to 60 and rows 10 to
    // 30.
    EXPECT_EQ(at(60, 30), focused) << "the frame reaches x + width, y + height";
    EXPECT_EQ(at(10, 40), plain);
    EXPECT_EQ(focus_next(), 1);
    EXPECT_EQ(at(10, 10), plain);
    EXPECT_EQ(at(35, 60), focused);
    EXPECT_EQ(focus_next(), 2);
    EXPECT_EQ(focus_next(), 0) << "Tab from the last goes to the first";
    EXPECT_EQ(focus_previous(), 2) << "back from the first goes to the last";
    // Below the range gives the last slot (2) and above it the first (0).
    EXPECT_EQ(focus_select(-5), 2);
    EXPECT_EQ(focus_select(9), 0);
    EXPECT_EQ(focus_by_name("b"), 1) << "names ignore letter case";
    EXPECT_EQ(focus_by_name("missing"), -1);
    EXPECT_EQ(focus_current(), 1);
}

TEST_F(ScreenHelpers, AnEntryOfTheSameNameIsReplacedInItsSlotAndTheRingHas32Slots) {
    focus_ring_reset(screen_colors_load(setup_settings()).focus);
    focus_add("A", 0, 0, 10, 10, handler_a);
    focus_add("B", 0, 20, 10, 10, handler_b);
    // "a" matches "A" regardless of case, so it takes slot 0 and the count stays 2.
    EXPECT_EQ(focus_add("a", 100, 100, 10, 10, handler_b), 0);
    EXPECT_EQ(focus_count(), 2);
    g_handled_by.clear();
    // Slot 0 still has the focus, and it now holds handler_b.
    focus_dispatch(5);
    EXPECT_EQ(g_handled_by, "b") << "the replacement's handler";
    EXPECT_EQ(focus_remove("nothing"), -1);
    EXPECT_EQ(focus_remove("B"), 1);
    EXPECT_EQ(focus_next(), 0) << "a single entry stays current";
    for (int i = 1; i < FOCUS_SLOTS; i++)
        EXPECT_EQ(focus_add(("E" + std::to_string(i)).c_str(), 0, 0, 5, 5, nullptr), i);
    EXPECT_EQ(focus_add("Overflow", 0, 0, 5, 5, nullptr), -1);
    // After the ring is filled, the focus is still on slot 0, so stepping back wraps to the last
    // slot.
    EXPECT_EQ(focus_previous(), FOCUS_SLOTS - 1);
    EXPECT_EQ(focus_clear(), 1);
    EXPECT_EQ(focus_current_name(), nullptr);
    // With an empty ring there is no handler to call and dispatch returns 0.
    EXPECT_EQ(focus_dispatch(13), 0);
}

TEST_F(ScreenHelpers, APressInsideAFrameMovesTheFocusBeforeTheKeyIsHandled) {
    focus_ring_reset(screen_colors_load(setup_settings()).focus);
    focus_add("A", 10, 10, 50, 20, handler_a);
    focus_add("B", 10, 40, 50, 20, handler_b);
    mouse_show();
    // (30, 50) lies inside B's area, but with no button held the dispatch still goes to A.
    mouse_set_position(30, 50);
    g_handled_by.clear();
    EXPECT_EQ(focus_dispatch(65), 65);
    EXPECT_EQ(g_handled_by, "a") << "no button down: the focus stays";
    mouse_apply(0, 0, POINTER_BUTTON_LEFT);
    EXPECT_EQ(focus_dispatch(-2), -2);
    // The press moved the focus to B before the key was handled, so the second dispatch ran b's
    // handler.
    EXPECT_EQ(g_handled_by, "ab");
    EXPECT_STREQ(focus_current_name(), "B");
    mouse_apply(0, 0, 0);
    mouse_set_position(59, 29);  // the last column and row inside A's frame
    mouse_apply(0, 0, POINTER_BUTTON_LEFT);
    focus_dispatch(-2);
    EXPECT_STREQ(focus_current_name(), "A");
    mouse_apply(0, 0, 0);
    // The frame is drawn on column 60, but a press there selects nothing: presses are only taken
    // from x to x + width − 1.
    mouse_set_position(60, 40);  // one right of B
    mouse_apply(0, 0, POINTER_BUTTON_LEFT);
    focus_dispatch(-2);
    EXPECT_STREQ(focus_current_name(), "A");
    mouse_apply(0, 0, 0);
}

TEST_F(ScreenHelpers, APanelWindowThatCannotBeMadeEndsTheSequenceAsAQuit) {
    dir.write("setup.ini", "[Strings]\nButtonNext=Next\n");
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
    // Every managed window slot taken: the panel cannot be made.
    for (int i = 1; i < WINDOW_SLOTS; i++)
        ASSERT_GE(window_create(("Filler" + std::to_string(i)).c_str(), 0, 0, 10, 10, GREY, 0), 0);
    install_session session;
    install_session_init(&session, setup_settings());
    // Stderr is captured so the failure message can be compared exactly below.
    testing::internal::CaptureStderr();
    EXPECT_EQ(install_panel_screen(&session), SCREEN_QUIT) << "never an installation without a destination";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The install panel could not be opened.\n");
    EXPECT_EQ(session.status, SCREEN_QUIT);
    EXPECT_TRUE(session.stage_failed) << "the run ends as one that could not start";
    EXPECT_EQ(focus_current_name(), nullptr);
    free_setup_settings();
}

} // namespace

namespace {

TEST_F(ScreenHelpers, TheFocusColourTakesTheSettingsSpellingAndTheCorrectOne) {
    // Dark blue lies at the dark end of the grey ramp, far from white and the default yellow.
    const uint8_t dark = palette_index_of(0, 0, 15), white = palette_index_of(31, 31, 31);
    ASSERT_NE(dark, white);
    sorted_dict settings;
    ASSERT_TRUE(settings_create(&settings, 4));
    uint8_t unset = screen_colors_load(&settings).focus;
    EXPECT_NE(unset, dark);
    settings_set_string(&settings, "Startup", "ControlHighlightColor", "darkblue");
    EXPECT_EQ(screen_colors_load(&settings).focus, dark) << "the correct spelling";
    // Both keys are now set; the value given with the settings' own spelling, which has the extra
    // t, takes precedence.
    settings_set_string(&settings, "Startup", "ControlHightlightColor", "white");
    EXPECT_EQ(screen_colors_load(&settings).focus, white) << "the settings' own spelling wins";
    settings_free(&settings);
}

} // namespace

// The managed-window test fixture and its palette.
#include "tests/ui/ui_fixture.h"

#include <unistd.h>

#include "app/settings.h"
#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/file_db.h"
#include "platform/display.h"
#include "platform/display_headless.h"
#include "tests/ui/ui_test_support.h"
#include "tests/wm/screen_fixture.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "wm/shell.h"
#include "wm/wm.h"

namespace {

// Counts fixtures in this process, so that together with the process id each test's window title
// differs from any other.
int g_title_number = 0;

} // namespace

// Entry i gets red from bits 5–7, green from bits 2–4, blue from bits 0–1, e.g. 0xE0 is (255, 0,
// 0); entry 1 would be (0, 0, 85) and is forced to black so TEST_BLACK is black, and skip keeps
// index 0 out of matching.
void use_test_palette() {
    uint8_t palette[768];
    uint8_t skip[256] = {};
    skip[0] = 1;
    for (int i = 0; i < 256; i++) {
        palette[3 * i] = uint8_t(((i >> 5) & 7) * 255 / 7);
        palette[3 * i + 1] = uint8_t(((i >> 2) & 7) * 255 / 7);
        palette[3 * i + 2] = uint8_t((i & 3) * 255 / 3);
    }
    palette[3] = palette[4] = palette[5] = 0;
    colortable_set_palette(palette, skip);
}

void UiTest::SetUp() {
    // Taken before anything is allocated, so TearDown can tell whether the test gave back all it
    // took.
    tracked_before_ = tracked_total();
    write_test_font(dir_);
    // The temporary folder with the test font becomes the medium that fonts and pictures are read
    // from.
    ASSERT_NE(fdb_init(nullptr, nullptr, dir_.path.string().c_str()), FDB_NONE);
    display_select(DISPLAY_HEADLESS, 0);
    shell_set_active(1);
    std::string title = "ui test " + std::to_string(getpid()) + "." + std::to_string(++g_title_number);
    wm_set_title(title.c_str());
    ASSERT_EQ(window_system_init(WINDOW_MODE_640X480, WM_INIT_BACK_BUFFER), 0);
    use_test_palette();
    widgets_init();
    ASSERT_EQ(window_create("Main", 0, 0, 640, 480, TEST_BLACK, 0), 0);
    ASSERT_EQ(window_select("Main"), 0);
}

// Settings are freed before the count is compared, so blocks from load_settings do not show as
// left behind.
void UiTest::TearDown() {
    widgets_exit();
    window_system_exit();
    free_setup_settings();
    EXPECT_EQ(tracked_total(), tracked_before_) << "tracked blocks left behind";
}

void UiTest::load_settings(const std::string& text) {
    dir_.write("setup.ini", text);
    ASSERT_EQ(load_setup_settings("setup.ini"), 1);
}

void UiTest::write_pcx(const std::string& name, int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                       const std::vector<uint8_t>& palette) const {
    std::vector<uint8_t> file = pcx_file({width, height}, pixels, palette, false);
    dir_.write(name, std::string(file.begin(), file.end()));
}

// Assumes the buffer's rows are exactly window_width bytes apart.
uint8_t UiTest::pixel(int32_t x, int32_t y) const { return window_buffer()[y * window_width() + x]; }

// The headless frame is read with a fixed row length of 640.
uint8_t UiTest::screen(int32_t x, int32_t y) const { return display_headless_frame()[y * 640 + x]; }

// The window-system fixture and the painter's model of the screen.
#include "tests/wm/screen_fixture.h"

#include <cstring>
#include <fstream>
#include <unistd.h>

#include "db/file_db.h"
#include "platform/display.h"
#include "platform/display_headless.h"
#include "wm/shell.h"

namespace {

// Appends the value as four little-endian bytes, the order the font header and glyph table use.
void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out += char((value >> (8 * i)) & 0xFF);
}

// Counts the fixtures set up in this process, so each test's title differs even within one
// process.
int g_title_number = 0;

} // namespace

void write_test_font(const TempDir& dir) { dir.write("font0.fon", test_font_bytes()); }

// The layout is five header words (count, height, 1, 0, 0), then a width and a data offset of c *
// height for each glyph, then one byte per glyph row. Glyph c sets its top c % 6 + 1 bits; for c =
// 8 that is 3 bits, and 0xFF << 5 truncated to a byte is 0xE0.
std::string test_font_bytes(int height) {
    const int count = 256, width = 6;
    std::string file;
    put32(file, count);
    put32(file, height);
    put32(file, 1);
    put32(file, 0);
    put32(file, 0);
    for (int c = 0; c < count; c++) {
        put32(file, width);
        put32(file, uint32_t(c * height));
    }
    for (int c = 0; c < count; c++) {
        uint8_t row = uint8_t(0xFF << (8 - (c % 6 + 1)));
        for (int y = 0; y < height; y++) file += char(row);
    }
    return file;
}

// The font is written before fdb_init takes the folder as the disk directory. The display is
// chosen and the shell made active before start() can run wm_init.
void ScreenTest::SetUp() {
    write_test_font(dir_);
    ASSERT_NE(fdb_init(nullptr, nullptr, dir_.path.string().c_str()), FDB_NONE);
    display_select(DISPLAY_HEADLESS, 0);
    shell_set_active(1);
    // A title of its own, so that no other test program holds its lock.
    std::string title = "screen test " + std::to_string(getpid()) + "." + std::to_string(++g_title_number);
    wm_set_title(title.c_str());
}

void ScreenTest::TearDown() {
    wm_exit();
    fdb_close_all();
}

// started_ is true only when wm_init returned WM_OK.
int ScreenTest::start(int32_t flags) {
    int code = wm_init(video_modes[VIDEO_MODE_640X480].set_up, flags);
    started_ = code == WM_OK;
    return code;
}

// Depth 0 is skipped; its colour is the `background` argument. Windows are painted in depth order,
// so a later window covers an earlier one. Window rectangles are inclusive, and pixels outside 640
// x 480 are clipped.
std::vector<uint8_t> painter_model(bool buffered, uint8_t background) {
    std::vector<uint8_t> screen(640 * 480, background);
    for (int depth = 1; depth < wm_window_count(); depth++) {
        const Window* w = wm_window_at_depth(depth);
        if (w->flags & WF_HIDDEN) continue;
        for (int y = w->rect.top; y <= w->rect.bottom; y++)
            for (int x = w->rect.left; x <= w->rect.right; x++) {
                if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
                uint8_t v = w->buffer[(y - w->rect.top) * w->width + (x - w->rect.left)];
                if (buffered && (w->flags & WF_TRANSPARENT) && v == 0) continue;
                screen[size_t(y) * 640 + x] = v;
            }
    }
    return screen;
}

std::vector<uint8_t> screen_pixels() {
    const uint8_t* frame = display_headless_frame();
    // With no frame the result is empty, so count_differences reports "sizes differ".
    return frame ? std::vector<uint8_t>(frame, frame + 640 * 480) : std::vector<uint8_t>();
}

// Returns -1 on a size mismatch. `where` is written only at the first difference and stays
// untouched when the two match. Index i maps to x = i % 640 and y = i / 640; for example, 1285
// gives (5, 2).
int count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::string* where) {
    if (a.size() != b.size()) {
        *where = "sizes differ";
        return -1;
    }
    int count = 0;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) continue;
        if (count++ == 0)
            *where = "first at (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) + "): " +
                     std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
    }
    return count;
}

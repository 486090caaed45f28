// The scripted tests' window-system program (see demo_scene.h).
#include "tests/wm/programs/demo_scene.h"

#include <cstdint>
#include <vector>

#include "db/color.h"
#include "wm/button.h"
#include "wm/dialog.h"
#include "wm/input.h"
#include "wm/input_record.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

// A button's code, its window, and the offset from the window's top-left corner to the button's
// middle. demo_button_middle adds the window's current rectangle, so the point follows a dragged
// window.
struct placed {
    int code;
    int window;
    int32_t x, y;
};

// Cleared by each build. The picture button is handed pointers into g_pictures, which is kept at
// file scope, not on the stack.
std::vector<placed> g_placed;
std::vector<uint8_t> g_pictures;
int g_panel = -1;

// A palette with a colour cube and a grey ramp, so that the dumps can be looked at.
void set_palette() {
    // Entries 0 to 215 form a 6 x 6 x 6 cube with steps of 51: entry 37 gets red 51, green 0, blue
    // 51. Entries 216 to 255 are 40 greys from 0 to 255, in steps of 255/39.
    uint8_t rgb[768];
    for (int i = 0; i < 216; i++) {
        rgb[3 * i] = uint8_t(i / 36 * 51);
        rgb[3 * i + 1] = uint8_t(i / 6 % 6 * 51);
        rgb[3 * i + 2] = uint8_t(i % 6 * 51);
    }
    for (int i = 216; i < 256; i++) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = uint8_t((i - 216) * 255 / 39);
    colortable_set_palette(rgb, nullptr);
}

int32_t text_button(int window, int32_t x, int32_t y, const char* text, int code, int32_t flags = 0) {
    // A toggle button gets its code for one state and code + 1 for the other, as in
    // DEMO_CHECK_ON/DEMO_CHECK_OFF. A plain button gets -1 first and its code second.
    int32_t id = flags & BF_TOGGLE ? btn_create_text(window, x, y, -1, -1, code, code + 1, text, flags)
                                   : btn_create_text(window, x, y, -1, -1, -1, code, text, flags);
    // The middle is recorded as a fixed offset of (10, 5) from the button's corner, not worked out
    // from the text's size.
    g_placed.push_back({code, window, x + 10, y + 5});
    return id;
}

} // namespace

// The first button recorded with the code wins; an unknown code gives (-1, -1).
demo_point demo_button_middle(int code) {
    for (const placed& p : g_placed) {
        if (p.code != code) continue;
        Rect r;
        wm_rect(p.window, &r);
        return {r.left + p.x, r.top + p.y};
    }
    return {-1, -1};
}

int demo_scene_build() {
    g_placed.clear();
    set_palette();
    wm_set_background(color_match(0x0C63));
    int back = wm_create(340, 200, 260, 220, color_match(0x4210), 0);
    g_panel = wm_create(60, 60, 320, 200, WM_COLOUR_BACKGROUND, WF_DRAGGABLE);
    // A failed window leaves the scene unbuilt, with nothing drawn.
    if (back < 0 || g_panel < 0) return -1;
    wm_frame(g_panel);
    wm_text(g_panel, "Scripted input", 0, 16, 10, WM_SCHEME_1 + 4);
    text_button(g_panel, 16, 40, "Ask", DEMO_ASK);
    text_button(g_panel, 80, 40, "Tell", DEMO_TELL);
    text_button(g_panel, 150, 40, "Busy", DEMO_BUSY);
    text_button(g_panel, 16, 80, "Sound", DEMO_CHECK_ON, BF_TOGGLE);
    int32_t easy = text_button(g_panel, 16, 120, "Easy", DEMO_EASY, BF_TOGGLE);
    int32_t hard = text_button(g_panel, 90, 120, "Hard", DEMO_HARD, BF_TOGGLE);
    int32_t radio[] = {easy, hard};
    // DEMO_HARD is 1008 so that its pair 1008/1009 follows Easy's 1006/1007.
    btn_radio_group(2, radio);
    // A picture button: blue, red while the pointer is over it, yellow while pressed.
    const int w = 40, h = 30;
    // Three w x h pictures back to back, in the order btn_create takes them below.
    g_pictures.assign(3 * w * h, 0);
    for (int i = 0; i < w * h; i++) {
        g_pictures[i] = color_match(0x001F);
        g_pictures[w * h + i] = color_match(0x7FE0);
        g_pictures[2 * w * h + i] = color_match(0x7C00);
    }
    btn_create(back, 30, 30, w, h, DEMO_PICTURE_ENTER, DEMO_PICTURE_LEAVE, -1, DEMO_PICTURE_UP, g_pictures.data(),
               g_pictures.data() + w * h, g_pictures.data() + 2 * w * h, 0);
    // The picture is 40 x 30 at (30, 30), so its middle is at (50, 45).
    g_placed.push_back({DEMO_PICTURE_UP, back, 50, 45});
    wm_draw(back);
    wm_draw(g_panel);
    mouse_show();
    return 0;
}

int demo_scene_run(FILE* out, long max_passes) {
    uint32_t start = time_now();
    for (long pass = 0; max_passes == 0 || pass < max_passes; pass++) {
        int code = input_get();
        // The end of a played script is checked before the empty-pass skip, so the loop stops even
        // when that pass read nothing.
        if (input_play_ended()) return INPUT_SCRIPT_ENDED_STATUS;
        if (code == INPUT_NONE) continue;
        fprintf(out, "%d at %u\n", code, time_now() - start);
        if (code == 'q') return 0;
        if (code == DEMO_ASK) fprintf(out, "answer %d\n", dialog_yes_no("Really?", 200, 180, WM_SCHEME_1 + 3));
        if (code == DEMO_TELL) fprintf(out, "answer %d\n", dialog_message("Told.", 200, 180, WM_SCHEME_1 + 3));
        // "Busy" keeps the loop from reading input for 1000 ms.
        if (code == DEMO_BUSY) time_wait_processing(1000);
        fflush(out);
    }
    return 0;
}

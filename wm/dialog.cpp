// The message and yes/no dialogs (see dialog.h). Layout follows the current font: h is its
// line height, tw the text's width.
#include "wm/dialog.h"

#include "db/font.h"
#include "wm/button.h"
#include "wm/input.h"
#include "wm/wm.h"

namespace {

constexpr int KEY_YES = 'y';
constexpr int KEY_NO = 'n';

// A dialog window of at least `minimum` + 16 pixels for the text, with the border and the
// text drawn; its id or -1.
int open_dialog(const char* text, int32_t x, int32_t y, int32_t colour, int32_t minimum, int32_t* width,
                int32_t* button_y) {
    if (!wm_is_initialised() || !text) return -1;
    int32_t h = font_line_height();
    int32_t tw = font_text_width(text);
    *width = (tw + 16 > minimum ? tw + 16 : minimum) + 16;
    int32_t height = 3 * h + 16;
    int window = wm_create(x, y, *width, height, WM_COLOUR_BACKGROUND, WF_ON_TOP | WF_MODAL);
    if (window < 0) return -1;
    wm_frame(window);
    uint8_t* buffer = wm_buffer(window);
    font_draw_text(buffer + 8 * *width + 16, text, tw, *width, uint32_t(wm_convert_colour(colour)));
    *button_y = height - 8 - h - 6;
    return window;
}

} // namespace

int dialog_message(const char* text, int32_t x, int32_t y, int32_t colour) {
    int32_t width, button_y;
    int window = open_dialog(text, x, y, colour, 80, &width, &button_y);
    if (window < 0) return -1;
    btn_create_text(window, width / 2 - 32, button_y, -1, -1, -1, KEY_ESCAPE, "Done", 0);
    wm_draw(window);
    while (input_get() != KEY_ESCAPE) {
    }
    wm_destroy(window);
    return 0;
}

int dialog_yes_no(const char* text, int32_t x, int32_t y, int32_t colour) {
    int32_t width, button_y;
    int window = open_dialog(text, x, y, colour, 144, &width, &button_y);
    if (window < 0) return -1;
    btn_create_text(window, width / 2 - 64, button_y, -1, -1, -1, KEY_YES, "Yes", 0);
    btn_create_text(window, width / 2 + 16, button_y, -1, -1, -1, KEY_NO, "No", 0);
    wm_draw(window);
    int answer = -1;
    while (answer < 0) {
        switch (input_get()) {
        case KEY_ESCAPE:
        case 'n':
        case 'N':
            answer = 0;
            break;
        case KEY_ENTER:
        case ' ':
        case 'y':
        case 'Y':
            answer = 1;
            break;
        default:
            break;
        }
    }
    wm_destroy(window);
    return answer;
}

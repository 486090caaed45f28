// The message, yes/no and Retry/Cancel dialogs (see dialog.h). Layout follows the current font:
// h is its line height, tw the width of the text's widest line.
#include "wm/dialog.h"

#include <cstring>

#include "db/font.h"
#include "wm/button.h"
#include "wm/draw.h"
#include "wm/input.h"
#include "wm/wm.h"

namespace {

constexpr int KEY_YES = 'y';
constexpr int KEY_NO = 'n';
constexpr int KEY_RETRY = 'r';
constexpr int KEY_CANCEL = 'c';

constexpr int MAX_BUTTONS = 2;
constexpr int LINE_SIZE = 1024;
constexpr int MAX_LINES = 32;
// The focus mark lies this many pixels outside its button.
constexpr int32_t RING_MARGIN = 2;
// Pixels under the focus mark's outline: the button's perimeter with the margin; buttons are
// at most as wide as the screen's 640 pixels and one line of text high.
constexpr int RING_PIXELS = 2 * (640 + 2 * RING_MARGIN) + 2 * 64;

struct dialog_button {
    const char* label;
    int32_t offset; // from the middle of the dialog
    int code;       // the code its release sends, and Enter or Space while it has the focus
};

// An open dialog: its window, its buttons and the focus among them. The focus mark appears
// with the first key that moves the focus, so that a dialog opened and answered without
// moving it looks as it always did.
struct dialog {
    int window;
    int32_t width;
    int32_t height;
    uint8_t ink;
    int count;
    int codes[MAX_BUTTONS];
    Rect areas[MAX_BUTTONS];
    int focus;
    bool marked;
    Rect ring;
    uint8_t saved[RING_PIXELS];
};

// Calls `visit` for each pixel of a rectangle's outline, in one fixed order.
template <typename Visit>
void for_each_outline_pixel(const Rect& r, Visit visit) {
    for (int32_t x = r.left; x <= r.right; x++) {
        visit(x, r.top);
        visit(x, r.bottom);
    }
    for (int32_t y = r.top + 1; y < r.bottom; y++) {
        visit(r.left, y);
        visit(r.right, y);
    }
}

// Puts back the pixels the focus mark covered.
void erase_mark(dialog* d) {
    if (!d->marked) return;
    uint8_t* buffer = wm_buffer(d->window);
    int i = 0;
    for_each_outline_pixel(d->ring, [&](int32_t x, int32_t y) {
        if (i < RING_PIXELS) buffer[y * d->width + x] = d->saved[i++];
    });
    d->marked = false;
    wm_draw_rect(d->window, &d->ring);
}

// Outlines the focused button in the text's colour, keeping what lay under the outline.
void draw_mark(dialog* d) {
    erase_mark(d);
    const Rect& button = d->areas[d->focus];
    Rect ring = {button.left - RING_MARGIN, button.top - RING_MARGIN, button.right + RING_MARGIN,
                 button.bottom + RING_MARGIN};
    if (ring.left < 0 || ring.top < 0 || ring.right >= d->width || ring.bottom >= d->height ||
        2 * (ring.right - ring.left + ring.bottom - ring.top) > RING_PIXELS)
        return;
    uint8_t* buffer = wm_buffer(d->window);
    int i = 0;
    for_each_outline_pixel(ring, [&](int32_t x, int32_t y) { d->saved[i++] = buffer[y * d->width + x]; });
    draw_rect(buffer, d->width, ring.left, ring.top, ring.right, ring.bottom, d->ink);
    d->ring = ring;
    d->marked = true;
    wm_draw_rect(d->window, &ring);
}

// One line of a dialog's text: `length` bytes from `start`.
struct text_line {
    const char* start;
    size_t length;
};

// The width of `length` bytes of text in the current font.
int32_t measure(const char* start, size_t length) {
    char line[LINE_SIZE];
    if (length >= sizeof line) length = sizeof line - 1;
    memcpy(line, start, length);
    line[length] = 0;
    return font_text_width(line);
}

// Breaks the text into lines: at each "\n", and at the last space that keeps a line within
// `limit` pixels. A word wider than the limit stays whole (the dialog is then too wide to be
// made). The number of lines (at most MAX_LINES; the rest is left out) and the widest width.
int layout(const char* text, int32_t limit, text_line* lines, int32_t* widest) {
    int count = 0;
    *widest = 0;
    const char* paragraph = text;
    while (count < MAX_LINES) {
        const char* newline = strchr(paragraph, '\n');
        const char* end = newline ? newline : paragraph + strlen(paragraph);
        const char* p = paragraph;
        do {
            size_t length = size_t(end - p);
            if (measure(p, length) > limit) {
                // The last space that lets the line fit, else the first one.
                const char* cut = nullptr;
                for (const char* q = p + 1; q < end; q++)
                    if (*q == ' ' && (!cut || measure(p, size_t(q - p)) <= limit)) cut = q;
                    else if (*q == ' ') break;
                if (cut) length = size_t(cut - p);
            }
            lines[count] = {p, length};
            int32_t width = measure(p, length);
            if (width > *widest) *widest = width;
            count++;
            p += length;
            while (p < end && *p == ' ') p++;
        } while (p < end && count < MAX_LINES);
        if (!newline) break;
        paragraph = newline + 1;
    }
    return count;
}

// Opens a dialog of at least `minimum` + 16 pixels for the text, with the border, the text and
// the buttons drawn. Lines are broken at seven tenths of the screen's width, so that a long text
// makes a box of a message's proportions rather than a band across the screen; a dialog that
// would leave the screen on the right is centred on it instead. False when the
// window system is not running or the window cannot be made; a button that cannot be made
// leaves a dialog that the keyboard still answers.
bool open_dialog(dialog* d, const char* text, int32_t x, int32_t y, int32_t colour, int32_t minimum,
                 const dialog_button* buttons, int count) {
    if (!wm_is_initialised() || !text) return false;
    int32_t h = font_line_height();
    int32_t screen = wm_width(0);
    text_line lines[MAX_LINES];
    int32_t tw = 0;
    int line_count = layout(text, screen * 7 / 10, lines, &tw);
    d->width = (tw + 16 > minimum ? tw + 16 : minimum) + 16;
    d->height = (line_count + 2) * h + 16;
    if (screen > 0 && x + d->width > screen) x = screen - d->width > 0 ? (screen - d->width) / 2 : 0;
    d->window = wm_create(x, y, d->width, d->height, WM_COLOUR_BACKGROUND, WF_ON_TOP | WF_MODAL);
    if (d->window < 0) return false;
    wm_frame(d->window);
    uint8_t* buffer = wm_buffer(d->window);
    uint32_t ink = uint32_t(wm_convert_colour(colour));
    d->ink = uint8_t(ink & 0xFF);
    char line[LINE_SIZE];
    for (int row = 0; row < line_count; row++) {
        size_t length = lines[row].length < sizeof line ? lines[row].length : sizeof line - 1;
        memcpy(line, lines[row].start, length);
        line[length] = 0;
        font_draw_text(buffer + (8 + row * h) * d->width + 16, line, tw, d->width, ink);
    }
    int32_t button_y = d->height - 8 - h - 6;
    d->count = count;
    d->focus = 0;
    d->marked = false;
    for (int i = 0; i < count; i++) {
        int32_t left = d->width / 2 + buttons[i].offset;
        btn_create_text(d->window, left, button_y, -1, -1, -1, buttons[i].code, buttons[i].label, 0);
        d->codes[i] = buttons[i].code;
        d->areas[i] = {left, button_y, left + font_text_width(buttons[i].label) + 15, button_y + h + 5};
    }
    wm_draw(d->window);
    return true;
}

// The next code of the dialog's loop: Tab, Shift+Tab, Left and Right move the focus among the
// buttons (and show it); Enter and Space give the focused button's code, as its click would.
int next_code(dialog* d) {
    for (;;) {
        int code = input_get();
        int step = code == KEY_TAB || code == KEY_RIGHT ? 1 : code == KEY_SHIFT_TAB || code == KEY_LEFT ? -1 : 0;
        if (step != 0) {
            d->focus = (d->focus + step + d->count) % d->count;
            draw_mark(d);
            continue;
        }
        if (code == KEY_ENTER || code == KEY_SPACE) return d->codes[d->focus];
        return code;
    }
}

// Runs a two-button question: 1 when the first button's code (or `first_key` in either case)
// comes, 0 for the second's (or `second_key`, or Escape); -1 when no dialog can be opened.
int ask(const char* text, int32_t x, int32_t y, int32_t colour, const dialog_button (&buttons)[2],
        int first_key, int second_key) {
    dialog d;
    if (!open_dialog(&d, text, x, y, colour, 144, buttons, 2)) return -1;
    int answer = -1;
    while (answer < 0) {
        int code = next_code(&d);
        if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
        if (code == first_key) answer = 1;
        else if (code == second_key || code == KEY_ESCAPE) answer = 0;
    }
    wm_destroy(d.window);
    return answer;
}

} // namespace

int dialog_message(const char* text, int32_t x, int32_t y, int32_t colour) {
    const dialog_button done[] = {{"Done", -32, KEY_ESCAPE}};
    dialog d;
    if (!open_dialog(&d, text, x, y, colour, 80, done, 1)) return -1;
    while (next_code(&d) != KEY_ESCAPE) {
    }
    wm_destroy(d.window);
    return 0;
}

int dialog_yes_no(const char* text, int32_t x, int32_t y, int32_t colour) {
    const dialog_button buttons[] = {{"Yes", -64, KEY_YES}, {"No", 16, KEY_NO}};
    return ask(text, x, y, colour, buttons, KEY_YES, KEY_NO);
}

int dialog_retry_cancel(const char* text, int32_t x, int32_t y, int32_t colour) {
    const dialog_button buttons[] = {{"Retry", -64, KEY_RETRY}, {"Cancel", 16, KEY_CANCEL}};
    return ask(text, x, y, colour, buttons, KEY_RETRY, KEY_CANCEL);
}

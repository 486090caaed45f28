// A small program built from the screen building blocks alone: a background picture with an
// anti-aliased title, a panel window with a list box and its arrow buttons, an edit box, a
// status line, a progress bar and the buttons Exit and Next. Recorded
// input drives it on the headless display for the tests ("/video=headless /play=FILE"); a
// person can try it in a window. The demo's colour table and fonts come from the folder named
// by "/assets=DIR" (the build's demo assets by default): colour table, fonts and pictures.
#include <cstdio>
#include <cstring>

#include "db/color.h"
#include "platform/input_codes.h"
#include "db/file_db.h"
#include "db/font.h"
#include "ui/fontmgr.h"
#include "ui/mousemgr.h"
#include "ui/scroll.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "ui/window_button.h"
#include "wm/input.h"
#include "wm/shell.h"
#include "wm/wm.h"

namespace {

// Panel place and size on the 640 × 480 screen; clicked_other_control subtracts PANEL_X and
// PANEL_Y from event positions, so these must stay equal to the values given to window_create for
// "Panel".
constexpr int32_t PANEL_X = 120, PANEL_Y = 70, PANEL_W = 400, PANEL_H = 340;
// Place of the list inside the panel; its height is never stored but computed as LIST_ROWS ×
// (g.line + 1) wherever needed, so it follows the text font.
constexpr int32_t LIST_X = 20, LIST_Y = 74, LIST_W = 300, LIST_ROWS = 4;
// The status line (EDIT_Y + 40) and the progress bar (EDIT_Y + 66) are placed relative to the edit
// box, so moving it moves them too.
constexpr int32_t EDIT_X = 20, EDIT_Y = 196, EDIT_W = 360;

// The list shows these texts, and the indexes passed to type_chosen or returned by list_selection
// index this array.
const char* const TYPES[] = {"Full installation", "Compact installation", "Custom selection",
                             "Minimal files",     "Network client",       "Run from the disc"};
// Must equal the number of entries of TYPES, because list_set_items takes it as the item count.
constexpr int32_t TYPE_COUNT = 6;

// Callbacks receive only integers, so the list, the folder text, the focus and the quit flag they
// need are reached through the single global g shared with build_screen and the main loop.
struct demo_state {
    ListBox* list;
    int32_t line;  // text font's line height
    int status_region;
    // The edit box edits this buffer in place; it is opened with a limit of sizeof − 1, leaving
    // room for the terminating zero.
    char folder[260];
    bool focus_on_list;
    // Fraction of the progress bar, stepped by 0.25 on each Next and wrapped back to 0 after 1.0.
    double progress;
    int32_t title_font;
    bool quit;
    uint8_t panel_colour, field_colour, frame_colour, focus_colour;
};

demo_state g;

// Packs 5-bit channels (0 to 31) as red << 10 | green << 5 | blue and matches that in the current
// colour table, e.g. rgb(1, 2, 4) gives 1024 + 64 + 4 = 1092 before matching.
uint8_t rgb(int32_t red, int32_t green, int32_t blue) { return color_match(uint32_t(red << 10 | green << 5 | blue)); }

// Refreshes only the status line's strip, one text line high, instead of the whole panel.
void show_status(const char* text) {
    text_region_draw(g.status_region, text);
    window_refresh_rect(EDIT_X, EDIT_Y + 40, EDIT_X + EDIT_W, EDIT_Y + 40 + g.line);
}

void list_background(int32_t x, int32_t y, int32_t width, int32_t height) {
    wm_fill(window_current_id(), x, y, width, height, g.field_colour);
}

// Called by the list when a row is chosen, and once directly from build_screen so the status line
// starts with the first row.
void type_chosen(int32_t index) {
    char text[128];
    snprintf(text, sizeof text, "Chosen: %s", TYPES[index]);
    show_status(text);
}

// Both frames sit 3 pixels outside their control and both are redrawn each time, so the old
// highlight is painted over in the plain frame colour when the focus moves.
void draw_focus() {
    int id = window_current_id();
    int32_t list_height = LIST_ROWS * (g.line + 1);
    wm_box(id, LIST_X - 3, LIST_Y - 3, LIST_X + LIST_W + 2, LIST_Y + list_height + 2,
           g.focus_on_list ? g.focus_colour : g.frame_colour);
    wm_box(id, EDIT_X - 3, EDIT_Y - 3, EDIT_X + EDIT_W + 2, EDIT_Y + g.line + 2,
           g.focus_on_list ? g.frame_colour : g.focus_colour);
    window_refresh();
}

// Arrows act as soon as they are pressed; value 0 scrolls up, any other value down.
void arrow_pressed(int32_t value, int32_t event) {
    if (event != BUTTON_PRESSED) return;
    if (value == 0) list_line_up(g.list);
    else list_line_down(g.list);
}

// Exit and Next act on release; Exit only sets the flag the main loop checks.
void command_released(int32_t value, int32_t event) {
    if (event != BUTTON_RELEASED) return;
    if (value == 0) {
        g.quit = true;
        return;
    }
    double shown = g.progress;
    // Progress runs 0 → 0.25 → 0.5 → 0.75 → 1.0, then back to 0; after growth both fractions
    // passed are the new value, after the wrap the shown fraction is 0 as well, so the bar
    // restarts empty.
    g.progress = g.progress >= 1.0 ? 0.0 : g.progress + 0.25;
    status_bar_set("demo", shown < g.progress ? g.progress : 0.0, g.progress, __FILE__, __LINE__);
    char text[400];
    // A negative selection means no row is chosen and is reported as "nothing".
    int32_t selection = list_selection(g.list);
    snprintf(text, sizeof text, "Next: %s into %s", selection >= 0 ? TYPES[selection] : "nothing", g.folder);
    show_status(text);
}

void make_button(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, const char* label,
                 button_proc proc, int32_t value) {
    button_create(name, x, y, width, height, 0);
    button_set_label(name, label);
    button_set_proc(name, proc, value);
}

// The background goes first because its picture brings the colours that rgb then matches; the
// panel is created on top of it and pushed so that the widgets below land in it.
void build_screen() {
    window_create("Main", 0, 0, 640, 480, 0, 0);
    window_select("Main");
    // The picture brings its colours: every colour below is matched in them.
    window_show_background("install.pcx", nullptr);
    g.panel_colour = rgb(4, 6, 10);
    g.field_colour = rgb(1, 2, 4);
    g.frame_colour = rgb(10, 12, 16);
    g.focus_colour = rgb(31, 26, 8);
    text_font_set(g.title_font);
    draw_text_line(window_current_id(), "Screen building blocks", 22, 640, 480, 0, 20, text_color() | WM_TEXT_NO_FILL,
                   ALIGN_CENTRE);
    // Back to font 0 before measuring, so g.line and every position derived from it use the text
    // font, not the title font.
    text_font_set(0);
    window_refresh();

    window_create("Panel", PANEL_X, PANEL_Y, PANEL_W, PANEL_H, g.panel_colour, WF_ON_TOP);
    window_push("Panel");
    g.line = font_line_height();
    int id = window_current_id();
    int32_t style = text_color() | TEXT_STYLE_DEFAULT;
    text_font_set(g.title_font);
    draw_text_line(id, "Choose how to install", 21, PANEL_W, PANEL_H, 0, 12, style, ALIGN_CENTRE);
    text_font_set(0);
    draw_text_line(id, "Install type", 12, LIST_W, PANEL_H, LIST_X, LIST_Y - g.line - 8, style, ALIGN_LEFT);
    draw_text_line(id, "Destination folder", 18, EDIT_W, PANEL_H, EDIT_X, EDIT_Y - g.line - 8, style, ALIGN_LEFT);

    int32_t list_height = LIST_ROWS * (g.line + 1);
    g.list = list_create(LIST_X, LIST_Y, LIST_W, list_height, 0);
    list_set_handlers(g.list, type_chosen, list_background, nullptr);
    list_set_items(g.list, nullptr, TYPES, TYPE_COUNT, 0, text_color() | WM_TEXT_NO_FILL,
                   g.focus_colour | WM_TEXT_NO_FILL);
    list_select(g.list, 0);
    make_button("Up", LIST_X + LIST_W + 12, LIST_Y - 2, 56, g.line + 8, "Up", arrow_pressed, 0);
    // Down's top is LIST_Y + list_height − line − 6 and its height line + 8, so its bottom edge is
    // LIST_Y + list_height + 2, the same as the focus frame's.
    make_button("Down", LIST_X + LIST_W + 12, LIST_Y + list_height - g.line - 6, 56, g.line + 8, "Down",
                arrow_pressed, 1);

    // Height 0 makes the field one text line high.
    int edit = text_region_create(EDIT_X, EDIT_Y, EDIT_W, 0, ALIGN_LEFT, text_color(), g.field_colour);
    snprintf(g.folder, sizeof g.folder, "C:\\GAMES\\DEMO");
    edit_box_open(edit, g.folder, sizeof g.folder - 1, nullptr, 0);
    g.status_region = text_region_create(EDIT_X, EDIT_Y + 40, EDIT_W, 0, ALIGN_CENTRE, rgb(20, 24, 31), g.panel_colour);
    type_chosen(0);

    // Created while "Panel" is current, so the bar is placed in panel coordinates.
    status_bar_create(window_current_id(), "demo", "progress_full.pcx", "progress_empty.pcx", EDIT_X, EDIT_Y + 66);

    make_button("Exit", 20, PANEL_H - g.line - 30, 100, g.line + 12, "Exit", command_released, 0);
    make_button("Next", PANEL_W - 120, PANEL_H - g.line - 30, 100, g.line + 12, "Next", command_released, 1);
    g.focus_on_list = true;
    draw_focus();
}

// 1 when a mouse press landed on the control that does not have the focus.
bool clicked_other_control() {
    int32_t x, y;
    input_event_position(&x, &y);
    x -= PANEL_X;
    y -= PANEL_Y;
    bool on_list = x >= LIST_X && x < LIST_X + LIST_W && y >= LIST_Y && y < LIST_Y + LIST_ROWS * (g.line + 1);
    bool on_edit = x >= EDIT_X && x < EDIT_X + EDIT_W && y >= EDIT_Y && y < EDIT_Y + g.line;
    return g.focus_on_list ? on_edit : on_list;
}

// Order matters: file database, then window system, widgets, a reset state, fonts, screen and
// cursor; teardown undoes these in reverse. The last "/assets=" argument wins.
int demo_main(int argument_count, char** argument_vector) {
    const char* assets = DEMO_ASSETS_DIR;
    for (int i = 1; i < argument_count; i++)
        if (strncmp(argument_vector[i], "/assets=", 8) == 0) assets = argument_vector[i] + 8;
    if (fdb_init(nullptr, nullptr, assets) == FDB_NONE) {
        fprintf(stderr, "No assets in %s\n", assets);
        return 1;
    }
    wm_set_title("Screen building blocks");
    if (window_system_init(WINDOW_MODE_640X480, WM_INIT_BACK_BUFFER) != 0) return 1;
    widgets_init();
    g = demo_state{};
    // The anti-aliased title font when there is one, else the bitmap title font.
    g.title_font = 1;
    // The title font becomes the anti-aliased one only if both steps succeed; the teardown removes
    // the manager only in that case.
    if (aaf_init() == 0 && font_add_manager(&aaf_font_manager) == 0) g.title_font = AAF_FIRST_NUMBER;
    build_screen();
    cursor_load();
    while (!g.quit) {
        int key = input_get();
        if (key == KEY_ESCAPE) break;
        // Tab is consumed by the focus change, while a mouse press goes on to the controls, so the
        // click also acts on the control that just received the focus.
        if (key == KEY_TAB || (key == INPUT_MOUSE && clicked_other_control())) {
            g.focus_on_list = !g.focus_on_list;
            draw_focus();
            if (key == KEY_TAB) continue;
        }
        list_poll(g.list, key, g.focus_on_list);
        // Only the focused edit box gets input: keys of zero or above as they are, anything else
        // as −1.
        if (!g.focus_on_list && key >= 0) edit_box_key(key);
        else if (!g.focus_on_list) edit_box_key(-1);
    }
    list_free(g.list);
    edit_box_close();
    cursor_free();
    widgets_exit();
    if (g.title_font == AAF_FIRST_NUMBER) font_remove_manager(AAF_FIRST_NUMBER);
    aaf_exit();
    window_system_exit();
    return 0;
}

} // namespace

int main(int argument_count, char** argument_vector) {
    return shell_entry(argument_count, argument_vector, demo_main);
}

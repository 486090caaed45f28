// The install panel, the first of the installer's screens: a translucent panel with the
// product title, the install types, the drives that can hold the chosen type, the destination
// folder and the buttons Exit and Next, worked with the mouse or the keyboard through the
// focus ring. The install sequence calls install_panel_screen; the screen seam reads the
// choices through install_panel_type, install_panel_drive and install_panel_folder.
#include "app/install_panel.h"

#include <cstdio>
#include <cstring>

#include "app/drives.h"
#include "app/focus_ring.h"
#include "app/install_session.h"
#include "app/install_ui.h"
#include "app/installed_product.h"
#include "app/screen_drawing.h"
#include "app/screens.h"
#include "app/settings.h"
#include "db/color.h"
#include "db/debug.h"
#include "db/font.h"
#include "platform/input_codes.h"
#include "ui/scroll.h"
#include "ui/widget.h"
#include "ui/window.h"
#include "ui/window_button.h"
#include "wm/button.h"
#include "wm/input.h"
#include "wm/keyboard.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

// The panel window's width in pixels. It also goes to the drawing calls as the buffer's row
// length, so every x below is relative to the panel's left edge.
constexpr int32_t PANEL_WIDTH = 460;
constexpr int32_t PANEL_X = 90;
constexpr int32_t LIST_X = 95;
constexpr int32_t LIST_WIDTH = 270;
constexpr int32_t SCROLL_X = 370;
constexpr int32_t SCROLL_SIZE = 15;
constexpr int32_t DRIVE_ROWS = 3;
// One byte short of the buffer, leaving room for the terminating zero when the edit box writes
// into g_panel.folder.
constexpr int32_t FOLDER_LIMIT = SETUP_PATH_SIZE - 1;
constexpr int32_t PANEL_WINDOW_FLAGS = WF_ON_TOP;

// The values the buttons' handlers carry. This panel makes only Exit and Next; OK is handled for
// any screen that has attached its session.
constexpr int32_t VALUE_OK = 0, VALUE_NEXT = 1, VALUE_EXIT = 2;

// The one panel that can be open. Until `open` is true, the accessors below report no choice.
struct panel_state {
    bool open;
    install_session* session;  // the installation the panel chooses for
    ListBox* type_list;   // null with one type
    // Null when list_create failed; every user checks it first.
    ListBox* drive_list;
    // The edit box works on this buffer in place, so it always holds the folder as typed so far.
    char folder[SETUP_PATH_SIZE];
    // Pointers to the session's display strings; the slots past the type count are null.
    const char* type_texts[INSTALL_TYPE_SLOTS];
    panel_layout layout;
    int32_t font;
    int32_t line;         // the main font's height
    screen_colors colours;
    bool installed;       // the product is installed: its folder is the one proposed
    installed_product earlier;
};

// Only one panel at a time: install_panel_open overwrites it and release_panel resets it.
panel_state g_panel;
// The installation whose status the screens' buttons set: the buttons' handlers carry only
// their values, so each screen names its session here before it makes its buttons.
install_session* g_button_session = nullptr;

// The arrows: values 0 and 1 move the type list up and down, 2 and 3 the drive list; each
// takes the focus to its list first.
void scroll_handler(int32_t value, int32_t event) {
    // Only the press acts, so each click moves its list by one line.
    if (event != BUTTON_PRESSED) return;
    if (value <= 1) {
        focus_by_name("TypeList");
        // The focus moves first even when the list could not be made; then there is nothing to
        // scroll.
        if (!g_panel.type_list) return;
        if (value == 0) list_line_up(g_panel.type_list);
        else list_line_down(g_panel.type_list);
    } else {
        focus_by_name("DriveList");
        if (!g_panel.drive_list) return;
        if (value == 2) list_line_up(g_panel.drive_list);
        else list_line_down(g_panel.drive_list);
    }
}

// Centred across the panel, one line.
void draw_centred(const char* text, int32_t y, int32_t style) {
    // The text starts at x 0 and spans the panel's full width, with ALIGN_CENTRE doing the
    // centring; `style` is ORed into the text colour.
    draw_text_line(window_current_id(), text, int32_t(strlen(text)), PANEL_WIDTH, PANEL_WIDTH, 0,
                   y, int32_t(g_panel.colours.text) | style, ALIGN_CENTRE);
}

// Selects `font` when a manager serves it and it has glyphs: 1, else the previous font stays.
int select_font(int32_t font) {
    // A font counts as selected only when the current font really became it and has a positive
    // line height. Otherwise the previous font is put back.
    int32_t previous = text_font_get();
    text_font_set(font);
    if (font_current() == font && font_line_height() > 0) return 1;
    text_font_set(previous);
    return 0;
}

int32_t list_colour() { return int32_t(g_panel.colours.text) | WM_TEXT_NO_FILL; }
int32_t list_selected_colour() { return int32_t(g_panel.colours.highlight) | WM_TEXT_NO_FILL; }

// Scroll arrows beside a list: two bevelled buttons with the arrow glyphs and the track
// between them.
void add_scroll_buttons(const char* up, const char* down, int32_t list_y, int32_t rows,
                        int32_t first_value) {
    int32_t line = g_panel.line;
    static const char UP_ARROW[] = "\x18", DOWN_ARROW[] = "\x19";
    bevel_button(up, SCROLL_X, list_y - 4, SCROLL_SIZE, SCROLL_SIZE, 0, PANEL_WIDTH);
    bevel_button(down, SCROLL_X, list_y + rows * line - 9, SCROLL_SIZE, SCROLL_SIZE, 0, PANEL_WIDTH);
    button_set_label(up, UP_ARROW);
    button_set_label(down, DOWN_ARROW);
    // The up arrow gets first_value and the down arrow first_value + 1. These are 0/1 for the
    // types and 2/3 for the drives, the split that scroll_handler tests.
    button_set_proc(up, scroll_handler, first_value);
    button_set_proc(down, scroll_handler, first_value + 1);
    bevel_frame(window_buffer(), PANEL_WIDTH, SCROLL_X, list_y + 12, SCROLL_SIZE, rows * line - 22, 1,
                0.5, 1.3);
}

// Every key goes to the list, and the result is always 1, whatever the list made of it.
int type_list_key(int key) {
    if (g_panel.type_list) list_poll(g_panel.type_list, key, 1);
    return 1;
}

int drive_list_key(int key) {
    if (g_panel.drive_list) list_poll(g_panel.drive_list, key, 1);
    return 1;
}

// Up and Down leave the field instead of moving in it. Enter acts as a release of Next without the
// press that would move the focus.
int edit_box_keys(int key) {
    if (key == KEY_UP) focus_previous();
    else if (key == KEY_DOWN) focus_next();
    else if (key == KEY_ENTER) screen_button_handler(VALUE_NEXT, BUTTON_RELEASED);
    else edit_box_key(key);
    return 1;
}

// Tab with either Shift key held counts as Shift-Tab, even when input_get reports a plain Tab.
bool shift_down() { return kb_key_state(SCAN_LSHIFT) || kb_key_state(SCAN_RSHIFT); }

// The lists are nulled and `open` cleared, so the accessors return -1 afterwards. window_pop
// undoes the window_push made in install_panel_open.
void release_panel() {
    list_free(g_panel.type_list);
    list_free(g_panel.drive_list);
    g_panel.type_list = g_panel.drive_list = nullptr;
    edit_box_close();
    focus_clear();
    window_delete("InstallPanel");
    window_pop();
    g_panel.open = false;
}

} // namespace

// Example: h 16, title_h 24, rows 3, two types, Next 40 and Exit 30 pixels wide. The type caption
// lands at 59, the type list at 83, the drive caption at 162, the drive list at 186, the folder
// caption at 265 and the edit field at 289. Buttons are 85 by 23, the height is 369, and y is 55.
panel_layout panel_layout_for(int32_t h, int32_t title_h, int32_t rows, int32_t types,
                              int32_t next_width, int32_t exit_width) {
    panel_layout layout{};
    if (rows < 2 || rows > 7) {
        debug_printf("Illegal number in setting InstallTypesDisplay: %d (range is 2 - 7)\n", rows);
        rows = 3;
    }
    layout.rows = rows;
    layout.title_y = 10;
    layout.type_caption_y = 10 + title_h + 25;
    // With one type there is no type list: type_list_y stays 0 and the drive caption takes the
    // type caption's place.
    if (types > 1) {
        layout.type_list_y = layout.type_caption_y + h + 8;
        layout.drive_caption_y = layout.type_list_y + rows * h + 31;
    } else {
        layout.type_list_y = 0;
        layout.drive_caption_y = layout.type_caption_y;
    }
    layout.drive_list_y = layout.drive_caption_y + h + 8;
    layout.folder_caption_y = layout.drive_list_y + DRIVE_ROWS * h + 31;
    layout.edit_y = layout.folder_caption_y + h + 8;
    layout.button_height = h + 7;
    layout.button_width = 45 + (next_width > exit_width ? next_width : exit_width);
    layout.height = layout.edit_y + h + 31 + layout.button_height + 10;
    layout.x = PANEL_X;
    // Centred on 480 lines. A panel taller than that gets a negative y, which install_panel_open
    // rejects.
    layout.y = (480 - layout.height) / 2;
    return layout;
}

// Also the type list's selection handler: each change of type rebuilds the drive list for that
// type, scrolled to the top with its first drive selected.
void refresh_drive_list(int32_t type) {
    if (!g_panel.drive_list) return;
    int count = 0;
    char* const* texts = install_type_drives(g_panel.session, type, &count);
    list_set_items(g_panel.drive_list, nullptr, texts, count, g_panel.font, list_colour(),
                   list_selected_colour());
    list_scroll_to(g_panel.drive_list, 0);
    list_select(g_panel.drive_list, 0);
    const char* no_space = nullptr;
    // With no drive and an ErrNoSpace string, the list area is blacked out and the string drawn on
    // its top line instead.
    if (count < 1 && settings_get_string(g_panel.session->settings, "Strings", "ErrNoSpace", &no_space) && no_space) {
        int32_t top = g_panel.layout.drive_list_y, lines = DRIVE_ROWS * g_panel.line;
        window_fill_rect_rgb(LIST_X, top, LIST_WIDTH, lines, 0, 0, 0);
        draw_text_line(window_current_id(), no_space, int32_t(strlen(no_space)), PANEL_WIDTH, PANEL_WIDTH, 0, top,
                       int32_t(palette_index_of(26, 26, 26)) | TEXT_STYLE_DEFAULT, ALIGN_CENTRE);
        window_refresh_rect(LIST_X, top, LIST_X + LIST_WIDTH, top + lines);
    }
}

// Must come before a screen makes its buttons, since screen_button_handler reads the session only
// from here.
void screen_buttons_attach(install_session* session) { g_button_session = session; }

// A press only takes the focus to the button. The release acts: Exit sets SCREEN_QUIT, OK sets
// SCREEN_ADVANCE, and Next leaves the status to accept_destination. Without an attached session
// nothing happens.
void screen_button_handler(int32_t value, int32_t event) {
    if (event != BUTTON_PRESSED && event != BUTTON_RELEASED) return;
    install_session* session = g_button_session;
    if (!session) return;
    bool pressed = event == BUTTON_PRESSED;
    switch (value) {
    case VALUE_EXIT:
        if (pressed) focus_by_name("Exit");
        else session->status = SCREEN_QUIT;
        break;
    case VALUE_NEXT:
        if (pressed) focus_by_name("Next");
        else accept_destination(session);
        break;
    case VALUE_OK:
        if (pressed) focus_by_name("OK");
        else session->status = SCREEN_ADVANCE;
        break;
    default:
        break;
    }
}

// Enter and Space press the button named like the current focus entry, so each focus name has to
// match its button's name. The key is returned unchanged.
int screen_button_key(int key) {
    if (key == KEY_UP || key == KEY_LEFT) focus_previous();
    else if (key == KEY_DOWN || key == KEY_RIGHT) focus_next();
    else if (key == KEY_ENTER || key == KEY_SPACE) {
        int id = button_find(focus_current_name());
        if (id >= 0) btn_press(id);
    }
    return key;
}

int install_panel_type() {
    // Also -1 with a single type, since no type list exists then.
    if (!g_panel.open || !g_panel.type_list) return -1;
    return list_selection(g_panel.type_list);
}

int install_panel_drive() {
    // An empty drive list gives -1 rather than its selection.
    if (!g_panel.open || !g_panel.drive_list || g_panel.drive_list->count < 1) return -1;
    return list_selection(g_panel.drive_list);
}

const char* install_panel_folder() { return g_panel.folder; }

bool install_panel_is_open() { return g_panel.open; }

const char* install_panel_type_text() {
    int line = install_panel_type();
    return line >= 0 ? g_panel.type_list->items[line] : nullptr;
}

const char* install_panel_drive_text() {
    int line = install_panel_drive();
    return line >= 0 ? g_panel.drive_list->items[line] : nullptr;
}

bool install_panel_open(install_session* session) {
    session->status = SCREEN_RUNNING;
    g_panel.session = session;
    screen_buttons_attach(session);
    if (mouse_is_hidden()) mouse_show();
    const sorted_dict* settings = session->settings;
    g_panel.colours = screen_colors_load(session->settings);
    g_panel.font = text_font_get();
    g_panel.line = font_line_height();

    int32_t rows = 3, title_font = 0, translucency = 60;
    settings_get_int(settings, "Install", "InstallTypesDisplay", &rows);
    settings_get_int(settings, "Install", "TitleFont", &title_font);
    settings_get_int(settings, "Install", "Translucency", &translucency);
    const char* title = "";
    settings_get_string(settings, "Install", "Title", &title);
    const char* next_label = get_message_text("ButtonNext");
    const char* exit_label = get_message_text("ButtonExit");

    // The title font's height sets the layout; a font that is not there leaves the main one.
    bool title_font_ok = select_font(title_font);
    int32_t title_height = font_line_height();
    text_font_set(g_panel.font);
    int types = session->type_count;
    g_panel.layout = panel_layout_for(g_panel.line, title_height, rows, types, font_text_width(next_label),
                                      font_text_width(exit_label));
    const panel_layout& layout = g_panel.layout;
    // panel_layout_for may have replaced an out-of-range InstallTypesDisplay with 3.
    rows = layout.rows;
    int32_t height = layout.height, h = g_panel.line;

    // A panel taller than the screen would have its buttons off the edge: fonts that large leave
    // nothing the user could work.
    bool fits = layout.y >= 0 && layout.y + height <= window_height();
    // Translucency is a percentage: 60 becomes 0.6.
    if (!fits || !translucent_panel("installpanel", layout.x, layout.y, PANEL_WIDTH, height,
                                    translucency * 0.01, PANEL_WINDOW_FLAGS)) {
        // Without the panel no destination can be chosen: the sequence ends here.
        debug_printf("The install panel window could not be created\n");
        if (fits)
            setup_message_box("The install panel could not be opened.");
        else
            setup_message_box("The install panel does not fit the screen: its fonts are too large.");
        session->stage_failed = true;
        session->status = SCREEN_QUIT;
        return false;
    }
    window_push("InstallPanel");
    g_panel.open = true;
    // focus_ring_reset takes the current window's width, so it has to follow window_push.
    focus_ring_reset(g_panel.colours.focus);
    uint8_t* panel = window_buffer();

    // A title font that failed leaves the title in the main font.
    if (title_font_ok) select_font(title_font);
    draw_centred(title, layout.title_y, WM_TEXT_NO_FILL);
    text_font_set(g_panel.font);

    for (int t = 0; t < INSTALL_TYPE_SLOTS; t++) g_panel.type_texts[t] = t < types ? session->types[t].display : nullptr;

    g_panel.type_list = nullptr;
    if (types > 1) {
        int32_t y2 = layout.type_list_y;
        draw_centred(get_message_text("InstSizeStr"), layout.type_caption_y, TEXT_STYLE_DEFAULT);
        // One extra pixel per row plus one: three rows of 16 give 52.
        g_panel.type_list = list_create(LIST_X, y2, LIST_WIDTH, rows * h + rows + 1, 0);
        // Arrows only when the types outnumber the visible rows.
        if (rows < types) add_scroll_buttons("TypesUp", "TypesDn", y2, rows, 0);
        uint8_t red, green, blue;
        model_palette_get_entry(g_panel.colours.text, &red, &green, &blue);
        debug_printf("188: r: %d, g: %d, b: %d\n", red, green, blue);
        if (g_panel.type_list) {
            list_set_items(g_panel.type_list, nullptr, g_panel.type_texts, types, g_panel.font, list_colour(),
                           list_selected_colour());
            list_set_handlers(g_panel.type_list, refresh_drive_list, nullptr, nullptr);
            list_select(g_panel.type_list, 0);
        }
        bevel_frame(panel, PANEL_WIDTH, 92, y2 - 3, 276, rows * h + rows + 7, 3, 0.5, 1.3);
        // The focus frame lies one pixel outside the bevel, which lies three pixels outside the
        // list.
        focus_add("TypeList", 91, y2 - 4, 277, rows * h + rows + 8, type_list_key);
    }

    draw_centred(get_message_text("SelectDriveStr"), layout.drive_caption_y, TEXT_STYLE_DEFAULT);
    int32_t y4 = layout.drive_list_y;
    int drive_count = 0;
    // Drives for type 0, matching the type list's first selection.
    char* const* drive_texts = install_type_drives(session, 0, &drive_count);
    g_panel.drive_list = list_create(LIST_X, y4, LIST_WIDTH, DRIVE_ROWS * h + 2, 0);
    if (drive_count > DRIVE_ROWS) add_scroll_buttons("DrivesUp", "DrivesDn", y4, DRIVE_ROWS, 2);
    if (g_panel.drive_list) {
        list_set_items(g_panel.drive_list, nullptr, drive_texts, drive_count, g_panel.font, list_colour(),
                       list_selected_colour());
        list_select(g_panel.drive_list, 0);
    }
    bevel_frame(panel, PANEL_WIDTH, 92, y4 - 3, 276, DRIVE_ROWS * h + 8, 3, 0.5, 1.3);
    focus_add("DriveList", 91, y4 - 4, 277, DRIVE_ROWS * h + 9, drive_list_key);

    draw_centred(get_message_text("SelectDirStr"), layout.folder_caption_y, TEXT_STYLE_DEFAULT);
    const char* folder = "";
    settings_get_string(settings, "Install", "DefaultDirectory", &folder);
    // An installed product's folder replaces DefaultDirectory, so a reinstall proposes the same
    // place.
    g_panel.installed = find_installed_product(settings, &g_panel.earlier) != 0;
    if (g_panel.installed) folder = g_panel.earlier.folder;
    snprintf(g_panel.folder, sizeof g_panel.folder, "%s", folder);
    int32_t y6 = layout.edit_y;
    // The text region is 340 pixels wide from x 60, inside the 346-pixel bevel drawn from x 57.
    int region = text_region_create(60, y6, 340, g_panel.font, ALIGN_LEFT, g_panel.colours.text,
                                    color_match(0));
    edit_box_open(region, g_panel.folder, FOLDER_LIMIT, nullptr, 0);
    bevel_frame(panel, PANEL_WIDTH, 57, y6 - 3, 346, h + 6, 3, 0.5, 1.3);
    focus_add("Editbox", 56, y6 - 4, 347, h + 7, edit_box_keys);

    // Both buttons sit 10 pixels above the panel's bottom edge, Exit at the left and Next at the
    // right.
    int32_t bw = layout.button_width, bh = layout.button_height, button_y = height - bh - 10;
    bevel_button("Exit", 10, button_y, bw, bh, 0, PANEL_WIDTH);
    bevel_button("Next", PANEL_WIDTH - bw - 10, button_y, bw, bh, 0, PANEL_WIDTH);
    button_set_proc("Exit", screen_button_handler, VALUE_EXIT);
    button_set_proc("Next", screen_button_handler, VALUE_NEXT);
    button_set_label("Exit", exit_label);
    button_set_label("Next", next_label);
    // Each focus frame is one pixel outside its button on the top and left, with the width and
    // height grown by one.
    focus_add("Exit", 9, height - bh - 11, bw + 1, bh + 1, screen_button_key);
    focus_add("Next", PANEL_WIDTH - bw - 11, height - bh - 11, bw + 1, bh + 1, screen_button_key);

    window_refresh();
    return true;
}

void install_panel_show_type(int type) {
    if (!g_panel.open) return;
    if (g_panel.type_list) list_select(g_panel.type_list, type);
    // The drive list follows the type even when there is no type list to select in.
    refresh_drive_list(type);
    window_refresh();
}

void install_panel_close() {
    if (g_panel.open) release_panel();
}

int install_panel_screen(install_session* session) {
    // On failure install_panel_open has already set SCREEN_QUIT and stage_failed.
    if (!install_panel_open(session)) return session->status;
    // Told once the panel is on the screen, so that the message stands over it.
    int drive_count = 0;
    install_type_drives(session, 0, &drive_count);
    // A missing drive is told in preference to the earlier installation, and "?" stands in for a
    // version the earlier product does not give.
    if (drive_count < 1) setup_message_key("ErrNoDrivesFree", "");
    else if (g_panel.installed)
        setup_message_key("InstalledIn", "ss", g_panel.earlier.folder,
                          g_panel.earlier.version[0] ? g_panel.earlier.version : "?");

    while (session->status == SCREEN_RUNNING) {
        int key = input_get();
        // Escape, Alt-X and Alt-F4 all act as a release of Exit.
        if (key == KEY_ESCAPE || key == KEY_ALT_X || key == KEY_ALT_F4) {
            screen_button_handler(VALUE_EXIT, BUTTON_RELEASED);
        } else if (key == KEY_TAB || key == KEY_SHIFT_TAB) {
            if (key == KEY_SHIFT_TAB || shift_down()) focus_previous();
            else focus_next();
            key = INPUT_NONE;  // the focus moved; the control does not see the Tab
        }
        // A key that ended the screen is not passed on to a control.
        if (session->status == SCREEN_RUNNING) focus_dispatch(key);
    }
    // The panel is released on every way out of the loop, and the status the buttons set is what
    // the install sequence gets.
    release_panel();
    return session->status;
}

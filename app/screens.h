// The installer's three screens, called in order by the install sequence: the install panel
// (type, drive and folder), the installing screen (the copy with its progress bar, then the
// registry, shortcuts and uninstaller, or the roll-back of a cancel) and the completion screen.
#pragma once

#include <cstdint>

struct install_session;

// The panel's layout, all from the font heights (y values from the panel's top).
struct panel_layout {
    int32_t rows;            // visible rows of the type list (InstallTypesDisplay, 2 to 7)
    int32_t title_y;         // 10
    int32_t type_caption_y;  // y1
    int32_t type_list_y;     // y2 (only with more than one type)
    int32_t drive_caption_y; // y3
    int32_t drive_list_y;    // y4
    int32_t folder_caption_y;// y5
    int32_t edit_y;          // y6
    int32_t button_width;    // bw
    int32_t button_height;   // bh
    int32_t height;          // H
    int32_t x, y;            // the panel's place on the screen (460 wide)
};
// The completion panel and the box of its closing message inside it (the product check measures
// the message against the same box).
constexpr int32_t DONE_WIDTH = 360;
constexpr int32_t DONE_HEIGHT = 200;
constexpr int32_t DONE_MESSAGE_WIDTH = DONE_WIDTH - 20;
constexpr int32_t DONE_MESSAGE_HEIGHT = DONE_HEIGHT - 20;

// Computes the layout for main font height `h`, title font height `title_h`, `rows` visible
// type rows as set (out of range: 3), `types` install types and the two button label widths.
panel_layout panel_layout_for(int32_t h, int32_t title_h, int32_t rows, int32_t types,
                              int32_t next_width, int32_t exit_width);

// Each runs on the session and returns the status it ends with (also left in the session):
// the panel SCREEN_QUIT or SCREEN_ADVANCE (with the session's type, drive, destination and open
// log), and SCREEN_QUIT when its window cannot be created (never an installation without a
// destination); the installing screen SCREEN_QUIT (cancelled, rolled back) or SCREEN_ADVANCE;
// the completion screen SCREEN_ADVANCE, or SCREEN_RUNNING when its panel cannot be created.
int install_panel_screen(install_session* session);
int installing_screen(install_session* session);
int completion_screen(install_session* session);
// Their drawing apart from the loops, for pictures of them: the installing screen's background;
// the completion panel with its message and button (false when its window cannot be made).
void installing_background(const install_session* session);
bool completion_panel_open(install_session* session);

// The button handler shared by the panel and the completion screen: value 2 Exit, 1 Next,
// 0 OK; events as managed buttons send them. It acts on the session given to
// screen_buttons_attach, which each screen calls before it makes its buttons.
void screen_buttons_attach(install_session* session);
void screen_button_handler(int32_t value, int32_t event);
// The key handler of focused buttons (Exit, Next, OK).
int screen_button_key(int key);

// The table of functions between the install logic and what shows it: the full-screen
// installer's windows, or a console for the unattended mode and for tests. The transfer, the
// destination checks and every stage's messages reach the user only through this table.
#pragma once

#include <cstdint>

#include "platform/input_codes.h"

// The installer's default text style word (no background fill, shadow) and the style of the
// library's message and yes/no windows as the transfer uses them.
constexpr uint32_t SETUP_TEXT_STYLE = 0x2010000;
constexpr uint32_t SETUP_DIALOG_STYLE = 0x10104;

struct install_ui {
    // The modal message window with the text's top-left at (x, y), in the style word given.
    void (*show_message)(int x, int y, uint32_t style, const char* text);
    // The yes/no window; 1 for yes, 0 for no.
    int (*ask_yes_no)(int x, int y, uint32_t style, const char* text);
    // The window that tells of a failure the user can mend (a full disk, a medium that cannot
    // be read) and offers Retry and Cancel: 1 for Retry, 0 for Cancel. Where nobody can answer
    // (the unattended mode, an interrupt) the answer is Cancel.
    int (*ask_retry)(int x, int y, uint32_t style, const char* text);
    // One poll of the input queue: an event or key code, or -1 when nothing is waiting.
    int (*poll_input)();
    // The mouse pointer.
    int (*pointer_hidden)();
    void (*pointer_show)();
    void (*pointer_hide)();
    // The progress bar made of the two images: 1 when it could be set up. progress_set moves
    // it from the fraction shown to the target fraction (0 to 1).
    int (*progress_create)(const char* empty_image, const char* full_image);
    void (*progress_set)(double shown, double target);
    void (*progress_remove)();
    // The install panel's choices when Next is pressed: the selected line of the type list
    // (-1 when the panel shows none), the selected line of the drive list (-1 when it is
    // empty) and the folder text of the edit box.
    int (*panel_type)();
    int (*panel_drive)();
    const char* (*panel_folder)();
};

// The table in use; until one is set, the console table without a panel.
const install_ui* install_ui_current();
void install_ui_set(const install_ui* ui);

// The colour of normal text, a palette index, combined into the style of messages.
void install_ui_set_text_color(uint32_t palette_index);

// Formats into a 1024-byte buffer and shows the text in the message window at (150, 200) in
// the text colour, showing the pointer for the time of the message if it was hidden. Returns
// the number of characters formatted.
int setup_message_box(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a message text of the settings file ("Strings" key), formatted with checked
// arguments (see format_checked for `kinds`).
int setup_message_key(const char* key, const char* kinds, ...);
// The same for a notice that reports no problem: the screen shows it as a message, and the
// unattended run prints it without counting it among the problems of its exit status.
int setup_notice_key(const char* key, const char* kinds, ...);
// Shows a failure of the copy (a message text of the settings file, formatted with checked
// arguments as setup_message_key does) in the Retry/Cancel window, with the pointer shown for
// the time of the question: 1 when the user chose Retry, 0 for Cancel.
int setup_retry_key(const char* key, const char* kinds, ...);
// The same for a text already formatted.
int setup_retry_text(const char* text);
// Asks a question of the settings' message texts (formatted as setup_message_key does) in the
// yes/no window, with the pointer shown for the time of the question: 1 for yes, 0 for no.
int setup_ask_key(const char* key, const char* kinds, ...);
// One look at the input for a cancel. On Escape the pointer is shown and the "InstallCancelStr"
// question asked in the yes/no window: 1 for yes (the pointer stays shown), else 0 with the
// pointer as it was. The transfer asks between blocks, the installing stage between its steps.
int install_cancel_requested();

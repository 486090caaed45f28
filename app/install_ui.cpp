// The seam in use and the installer's message box on top of it.
#include "app/install_ui.h"

#include <cstdarg>
#include <cstdio>

#include "app/activity_log.h"
#include "app/console_ui.h"
#include "app/message_format.h"
#include "app/settings.h"

namespace {

const install_ui* g_ui = &console_ui;
uint32_t g_text_color = 0;

void show(const char* text) {
    activity_log("Message: %s", text);
    const install_ui* ui = install_ui_current();
    bool hidden = ui->pointer_hidden();
    if (hidden) ui->pointer_show();
    ui->show_message(150, 200, SETUP_TEXT_STYLE | g_text_color, text);
    if (hidden) ui->pointer_hide();
}

// Asks in the window of `question` (yes/no or Retry/Cancel), with the pointer shown for the
// time of the question: 1 or 0. The activity log gets the question and the answer, named
// `yes` or `no`.
int ask(int (*question)(int, int, uint32_t, const char*), const char* text, const char* yes, const char* no) {
    const install_ui* ui = install_ui_current();
    bool hidden = ui->pointer_hidden();
    if (hidden) ui->pointer_show();
    activity_log("Question: %s", text);
    int answer = question(150, 200, SETUP_TEXT_STYLE | g_text_color, text);
    activity_log("Answer: %s", answer ? yes : no);
    if (hidden) ui->pointer_hide();
    return answer ? 1 : 0;
}

// A message text of the settings file, formatted and shown; a notice reports no problem, so
// the unattended run prints it without counting it.
int show_key(bool notice, const char* key, const char* kinds, va_list args) {
    char text[1024];
    int length = format_checked_v(text, sizeof text, get_message_text(key), kinds, args);
    if (notice && install_ui_current() == &console_ui)
        console_ui_notice(text);
    else
        show(text);
    return length;
}

} // namespace

const install_ui* install_ui_current() { return g_ui; }
void install_ui_set(const install_ui* ui) { g_ui = ui ? ui : &console_ui; }
void install_ui_set_text_color(uint32_t palette_index) { g_text_color = palette_index & 0xFF; }

int setup_message_box(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    show(text);
    return length;
}

int setup_message_key(const char* key, const char* kinds, ...) {
    va_list args;
    va_start(args, kinds);
    int length = show_key(false, key, kinds, args);
    va_end(args);
    return length;
}

int setup_notice_key(const char* key, const char* kinds, ...) {
    va_list args;
    va_start(args, kinds);
    int length = show_key(true, key, kinds, args);
    va_end(args);
    return length;
}

int setup_ask_key(const char* key, const char* kinds, ...) {
    char text[1024];
    va_list args;
    va_start(args, kinds);
    format_checked_v(text, sizeof text, get_message_text(key), kinds, args);
    va_end(args);
    return ask(install_ui_current()->ask_yes_no, text, "Yes", "No");
}

int setup_retry_text(const char* text) {
    return ask(install_ui_current()->ask_retry, text, "Retry", "Cancel");
}

int setup_retry_key(const char* key, const char* kinds, ...) {
    char text[1024];
    va_list args;
    va_start(args, kinds);
    format_checked_v(text, sizeof text, get_message_text(key), kinds, args);
    va_end(args);
    return setup_retry_text(text);
}

int install_cancel_requested() {
    const install_ui* ui = install_ui_current();
    if (ui->poll_input() != KEY_ESCAPE) return 0;
    bool hidden = ui->pointer_hidden();
    ui->pointer_show();
    const char* question = get_message_text("InstallCancelStr");
    activity_log("Question: %s", question);
    int yes = ui->ask_yes_no(170, 140, SETUP_DIALOG_STYLE, question);
    activity_log("Answer: %s", yes ? "Yes" : "No");
    if (yes) return 1;
    if (hidden) ui->pointer_hide();
    return 0;
}

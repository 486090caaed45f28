// The headless display: the frame and palette stay in memory (platform/display.cpp keeps them,
// display_headless_frame reads them) and nothing is shown. Its clock is virtual: it moves only
// when the program waits or a test sets it, so runs are fast and repeat exactly.
#include "platform/display_headless.h"
#include "platform/display_internal.h"

namespace {

uint32_t g_clock = 0;

int headless_start() { return 0; }
void headless_stop() {}
int headless_open(const display_frame*) { return 0; }
void headless_close() {}
void headless_show(const display_frame*) {}
void headless_pump() {}
uint32_t headless_milliseconds() { return g_clock; }
void headless_wait(uint32_t milliseconds) { g_clock += milliseconds; }
// Nothing arrives by itself: what a test or a script pushes is in the common queue before the
// wait (which answers from there), so the whole time passes on the virtual clock.
int headless_wait_event(uint32_t milliseconds) {
    g_clock += milliseconds;
    return 0;
}
void headless_set_title(const char*) {}
void headless_set_platform_pointer(int) {}

} // namespace

// Nobody sits at it: only played input arrives, and its clock is virtual.
const display_backend display_headless_backend = {
    {.virtual_clock = true, .person_input = false},
    headless_start, headless_stop, headless_open, headless_close, headless_show,
    headless_pump, headless_milliseconds, headless_wait, headless_wait_event,
    headless_set_title, headless_set_platform_pointer,
};

void display_headless_set_time(uint32_t milliseconds) { g_clock = milliseconds; }

// The library's small modal dialogs in its grey style: a message with a "Done" button and a
// yes/no question. Each creates its window, runs its own loop on input_get (idle tasks, the
// pause and the screen dump keep working) and destroys the window before returning. The
// installer's messages and its cancel question use them.
#pragma once

#include <cstdint>

// Shows `text` in a window whose top-left corner is at (x, y) (the caller centres it), in the
// colour code `colour` (scheme codes are converted; bits 16 and up go to the font, e.g. the
// shadow). Returns 0 once the user closed it with the button or Escape; -1 at once when the
// window system is not running or the window cannot be created.
int dialog_message(const char* text, int32_t x, int32_t y, int32_t colour);
// Asks `text` with "Yes" and "No": 1 for yes (the button, Enter, Space, y), 0 for no (the
// button, Escape, n); -1 as above.
int dialog_yes_no(const char* text, int32_t x, int32_t y, int32_t colour);

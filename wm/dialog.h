// The library's small modal dialogs in its grey style: a message with a "Done" button, a
// yes/no question and a Retry/Cancel question. Each creates its window, runs its own loop on
// input_get (idle tasks, the pause and the screen dump keep working) and destroys the window
// before returning. The installer's messages, its cancel question and its failures of the copy use them. In each,
// Tab, Shift+Tab, Left and Right move the focus among the buttons (outlined once it moved),
// and Enter or Space presses the focused one; the first button has the focus at the start.
// A "\n" in the text starts a new line, and a line wider than seven tenths of the screen is
// broken at a space; a dialog that would leave the screen on the right is centred on it.
#pragma once

#include <cstdint>

// Shows `text` in a window whose top-left corner is at (x, y) (the caller centres it), in the
// colour code `colour` (scheme codes are converted; bits 16 and up go to the font, e.g. the
// shadow). Returns 0 once the user closed it (the button, Enter, Space, Escape); -1 at once
// when the window system is not running or the window cannot be created.
int dialog_message(const char* text, int32_t x, int32_t y, int32_t colour);
// Asks `text` with "Yes" and "No": 1 for yes (the button, y, Enter or Space on it), 0 for no
// (the button, n, Escape, Enter or Space on it); -1 as above.
int dialog_yes_no(const char* text, int32_t x, int32_t y, int32_t colour);
// Asks `text` with "Retry" and "Cancel": 1 for Retry (the button, r, Enter or Space on it), 0
// for Cancel (the button, c, Escape, Enter or Space on it); -1 as above.
int dialog_retry_cancel(const char* text, int32_t x, int32_t y, int32_t colour);

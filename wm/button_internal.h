// What the button module's files share (button.cpp, button_group.cpp, button_text.cpp) and
// nothing else uses.
#pragma once

#include "wm/button.h"

enum btn_image { BTN_IMAGE_UP, BTN_IMAGE_DOWN, BTN_IMAGE_HOVER };

// Paints the button in a picture kind: a checked toggle shows its down picture for up, a
// disabled button its disabled pictures. Immediate: the button's area of the window is drawn
// on the screen (which paints the buttons into the buffer), else the picture is copied into
// the buffer only. With `clip` (window coordinates) only that part. With `notify` a change to
// the down or up picture calls the press or release picture callback.
void btn_draw(Button* button, btn_image kind, bool immediate, const Rect* clip, bool notify);

// Groups: whether the button may become checked (a full group refuses and tells its callback; a
// radio group unchecks its other members); the count after a change of the checked state; the
// button leaving its group; every group freed.
bool btn_group_accepts(Button* button);
void btn_group_checked(Button* button);
void btn_group_unchecked(Button* button);
void btn_group_leave(Button* button);
void btn_groups_reset();

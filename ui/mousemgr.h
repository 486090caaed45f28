// The installer's mouse pointer picture: the PCX file named by key "Mouse" of section
// "Startup", or a built-in arrow. The picture's hot spot is its first non-transparent pixel.
// The installer calls cursor_load once its main window exists and cursor_free when it cleans
// up; drawing and moving the pointer is the window library's (wm/mouse.h).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t CURSOR_DEFAULT_WIDTH = 9;
constexpr int32_t CURSOR_DEFAULT_HEIGHT = 15;
// The screen: a larger picture could not be shown whole with any hot spot.
constexpr int32_t CURSOR_MAX_WIDTH = 640;
constexpr int32_t CURSOR_MAX_HEIGHT = 480;

// Sets the pointer's picture and shows the pointer. A missing or unreadable picture, or one
// cursor_picture_usable refuses, selects the built-in arrow (hot spot at its tip); the debug output says which was used.
void cursor_load();
// Hides the pointer, gives it back the window library's own picture and frees the loaded one; 1.
int cursor_free();
// The hot spot of a picture: the first pixel (row by row from the top left) that is not 0;
// (0, height) when every pixel is 0.
void cursor_hot_spot(const uint8_t* pixels, int32_t width, int32_t height, int32_t* x, int32_t* y);
// 1 when a picture can be the pointer: no larger than the screen, with a visible pixel to
// mark its hot spot. 0 otherwise, with words that follow the file's name in `fault`.
int cursor_picture_usable(const uint8_t* pixels, int32_t width, int32_t height, char* fault,
                          size_t fault_size);

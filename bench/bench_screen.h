// The window system on the headless display for the screen and input benchmarks: a temporary
// folder with a one-glyph bitmap font, wm_init in 640 x 480, and the way back.
#pragma once

#include <cstdint>
#include <string>

// Starts the window system with `flags` on a new font folder; returns the folder. Aborts when
// the window system does not start.
std::string bench_start_window_system(int32_t flags);
// Stops it and removes the folder.
void bench_stop_window_system(const std::string& folder);

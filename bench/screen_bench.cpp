// Screen benchmarks: a full-screen refresh of five overlapping windows through the window
// manager on the headless display (direct and buffered with a transparent window), and the
// SDL display's present of a whole changed frame under SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_screen.h"
#include "platform/display.h"
#include "wm/wm.h"

namespace {

// Five windows overlapping each other in a cascade across most of the screen.
void open_five_windows(bool one_transparent) {
    for (int i = 0; i < 5; i++) {
        int32_t flags = one_transparent && i == 2 ? WF_TRANSPARENT : 0;
        int id = wm_create(40 + i * 60, 30 + i * 40, 360, 260, 20 + i, flags);
        wm_fill(id, 10, 10, 100, 100, 0);
        wm_draw(id);
    }
}

void wm_refresh_five_windows(benchmark::State& state) {
    bool buffered = state.range(0) != 0;
    std::string folder = bench_start_window_system(WM_INIT_BACK_BUFFER);
    wm_set_buffered(buffered ? 1 : 0);
    open_five_windows(buffered);
    Rect screen = video_screen_rect();
    for (auto _ : state) wm_refresh_screen(&screen);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(buffered ? "buffered, one transparent window" : "direct");
    bench_stop_window_system(folder);
}
BENCHMARK(wm_refresh_five_windows)->Arg(0)->Arg(1);

void sdl_present_full_frame(benchmark::State& state) {
    bool palette_change = state.range(0) != 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    display_select(DISPLAY_SDL, DISPLAY_WINDOWED);
    if (display_start() != 0 || display_open(640, 480, 8) != 0) {
        state.SkipWithError("no SDL offscreen display");
        return;
    }
    std::vector<uint8_t> frame(640 * 480);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = uint8_t(i * 7);
    uint8_t palette[768];
    for (int i = 0; i < 768; i++) palette[i] = uint8_t(i % 64);
    for (auto _ : state) {
        if (palette_change) {
            palette[0] = uint8_t((palette[0] + 1) & 63);
            display_set_palette(palette, 0, 256);
        } else {
            display_copy(frame.data(), 640, 0, 0, 640, 480);
        }
        display_present();
        display_pump();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(palette_change ? "palette change" : "whole frame copied");
    display_stop();
}
BENCHMARK(sdl_present_full_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

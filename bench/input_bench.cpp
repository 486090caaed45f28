// Input benchmarks on the headless display: the pointer moving over a full screen of windows
// (48 windows tiled over the screen, each with four buttons), both the move alone (redraw of
// the old place, composition at the new one) and a whole pass of input_get with a platform
// pointer report; and one input_get pass with nothing pending.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_screen.h"
#include "platform/display.h"
#include "platform/display_headless.h"
#include "wm/button.h"
#include "wm/input.h"
#include "wm/mouse.h"
#include "wm/wm.h"

namespace {

std::vector<uint8_t> g_picture(30 * 20, 9);

// 8 x 6 windows of 80 x 80 cover the screen; each has four buttons.
void tile_windows() {
    for (int row = 0; row < 6; row++)
        for (int column = 0; column < 8; column++) {
            int id = wm_create(column * 80, row * 80, 80, 80, 20 + (row * 8 + column) % 50, 0);
            for (int b = 0; b < 4; b++)
                btn_create(id, 5 + (b % 2) * 40, 5 + (b / 2) * 40, 30, 20, 1, 2, 3, 4, g_picture.data(), nullptr,
                           nullptr, 0);
            wm_draw(id);
        }
}

// The pointer's hot spot sweeps the screen in steps of 7 pixels, row after row.
struct sweep {
    int32_t x = 3, y = 3;
    void next() {
        x += 7;
        if (x >= 640) {
            x = 3;
            y = (y + 11) % 480;
        }
    }
};

void pointer_move_over_windows(benchmark::State& state) {
    bool whole_pass = state.range(0) != 0;
    std::string folder = bench_start_window_system(0);
    tile_windows();
    mouse_show();
    sweep at;
    for (auto _ : state) {
        at.next();
        if (whole_pass) {
            display_event event = {};
            event.type = DISPLAY_EVENT_POINTER_MOVE;
            event.x = at.x;
            event.y = at.y;
            display_headless_push(&event);
            benchmark::DoNotOptimize(input_get());
        } else {
            int32_t x, y;
            mouse_position(&x, &y);
            mouse_apply(at.x - x, at.y - y, 0);
        }
    }
    state.SetItemsProcessed(state.iterations());
    bench_stop_window_system(folder);
}
BENCHMARK(pointer_move_over_windows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void input_get_nothing_pending(benchmark::State& state) {
    std::string folder = bench_start_window_system(0);
    tile_windows();
    mouse_show();
    for (auto _ : state) benchmark::DoNotOptimize(input_get());
    state.SetItemsProcessed(state.iterations());
    bench_stop_window_system(folder);
}
BENCHMARK(input_get_nothing_pending)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

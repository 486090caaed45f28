// Word-wrapped text of the managed windows: wrap_text alone and window_print_box drawing the
// wrapped lines into a window, with the demo's text font (made by makefont from DejaVu at build
// time), on the headless display.
#include <benchmark/benchmark.h>

#include <string>

#include "db/file_db.h"
#include "platform/display.h"
#include "ui/window.h"
#include "wm/wm.h"

namespace {

// A message of the size the completion screen shows, with paragraph breaks.
const std::string MESSAGE =
    "Demo Product has been installed on your computer.\n\nTo start it, open the Demo Product group "
    "in the Start menu and choose Demo Product. The manual and the release notes are in the same "
    "group; please read the release notes before you play, they describe the changes made since "
    "the manual was printed and how to set up sound cards that the setup program could not find.\n"
    "Thank you for choosing Demo Product.";

bool window_ready() {
    static bool ready = [] {
        if (fdb_init(nullptr, nullptr, DEMO_ASSETS_DIR) == FDB_NONE) return false;
        display_select(DISPLAY_HEADLESS, 0);
        wm_set_title("ui text benchmark");
        if (window_system_init(WINDOW_MODE_640X480, WM_INIT_BACK_BUFFER) != 0) return false;
        window_create("Main", 0, 0, 640, 480, 0, 0);
        return window_select("Main") == 0;
    }();
    return ready;
}

void BM_WrapText(benchmark::State& state) {
    if (!window_ready()) {
        state.SkipWithError("the demo's fonts are missing: build the demo_medium target");
        return;
    }
    int32_t width = int32_t(state.range(0));
    int64_t characters = 0;
    for (auto _ : state) {
        int32_t count;
        char** lines = wrap_text(MESSAGE.c_str(), width, 0, &count);
        benchmark::DoNotOptimize(lines);
        free_wrapped_text(lines, count);
        characters += int64_t(MESSAGE.size());
    }
    state.SetBytesProcessed(characters);
    state.SetLabel(std::to_string(count_wrapped_lines(MESSAGE.c_str(), width, 0)) + " lines");
}
BENCHMARK(BM_WrapText)->Arg(340)->Arg(120);

void BM_PrintBox(benchmark::State& state) {
    if (!window_ready()) {
        state.SkipWithError("the demo's fonts are missing: build the demo_medium target");
        return;
    }
    int id = window_current_id();
    int32_t style = text_color() | TEXT_STYLE_DEFAULT;
    int64_t characters = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window_print_box(id, MESSAGE.c_str(), 340, 180, 10, 10, style, ALIGN_LEFT));
        characters += int64_t(MESSAGE.size());
    }
    state.SetBytesProcessed(characters);
}
BENCHMARK(BM_PrintBox);

} // namespace

BENCHMARK_MAIN();

// Bitmap text drawing in glyphs per second, with the demo's text and title fonts (made by
// makefont from DejaVu at build time), plain and with the shadow, underline and monospaced
// styles; and the two rectangle copies behind every screen update, over a full 640 × 480 frame.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "db/file_db.h"
#include "db/font.h"
#include "wm/draw.h"

namespace {

constexpr int32_t WIDTH = 640;
constexpr int32_t HEIGHT = 480;

bool fonts_ready() {
    static bool ready = fdb_init(nullptr, nullptr, DEMO_ASSETS_DIR) != FDB_NONE && bitmap_fonts_init() == 0;
    return ready;
}

void BM_DrawText(benchmark::State& state) {
    if (!fonts_ready()) {
        state.SkipWithError("the demo's fonts are missing: build the demo_medium target");
        return;
    }
    font_select(int32_t(state.range(0)));
    uint32_t style = uint32_t(state.range(1));
    const std::string line = "Installing Demo Product (46.2 MB)";
    std::vector<uint8_t> screen(size_t(WIDTH * HEIGHT), 0);
    int32_t height = font_line_height() + 1;
    int32_t width = style & FONT_FIXED ? font_fixed_width(line.c_str()) : font_text_width(line.c_str());
    if (width > WIDTH - 1) {
        state.SkipWithError("the line does not fit: not every glyph would be drawn");
        return;
    }
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int32_t y = 0; y + height <= HEIGHT; y += height) {
            font_draw_text(screen.data() + y * WIDTH, line.c_str(), WIDTH - 1, WIDTH, style | 15);
            glyphs += int64_t(line.size());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(glyphs);
    state.SetLabel("font" + std::to_string(state.range(0)) + (style & FONT_SHADOW ? " shadow" : "") +
                   (style & FONT_UNDERLINE ? " underline" : "") + (style & FONT_FIXED ? " fixed" : ""));
}
BENCHMARK(BM_DrawText)
    ->Args({0, 0})
    ->Args({0, FONT_SHADOW})
    ->Args({0, FONT_FIXED | FONT_UNDERLINE})
    ->Args({1, 0})
    ->Args({1, FONT_SHADOW});

void BM_CopyFrame(benchmark::State& state) {
    std::vector<uint8_t> source(size_t(WIDTH * HEIGHT)), destination(source.size());
    std::mt19937 random(1);
    // Argument: percent of transparent (0) source pixels, in runs as in pictures.
    for (size_t i = 0; i < source.size(); i++) source[i] = (i / 37 * 7919 % 100) < size_t(state.range(1)) ? 0 : uint8_t(1 + random() % 255);
    for (auto _ : state) {
        if (state.range(0))
            copy_rect_transparent(source.data(), WIDTH, HEIGHT, WIDTH, destination.data(), WIDTH);
        else
            copy_rect(source.data(), WIDTH, HEIGHT, WIDTH, destination.data(), WIDTH);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
    state.SetLabel(state.range(0) ? "transparent" : "plain");
}
BENCHMARK(BM_CopyFrame)->Args({0, 0})->Args({1, 0})->Args({1, 30})->Args({1, 90});

} // namespace

BENCHMARK_MAIN();

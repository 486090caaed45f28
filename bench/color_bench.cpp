// The inverse colour table: the incremental build against the search over every cell and
// entry, on a spread random palette, an ascending grey ramp, a palette with many duplicates
// and the demo product's palette.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "db/color.h"

namespace {

std::vector<uint8_t> palette_of_kind(int kind) {
    std::mt19937 random(7);
    std::vector<uint8_t> palette(COLOR_PALETTE_BYTES);
    if (kind == 3) {
        // The demo product's palette, quantised from its pictures: the palette of its colour
        // table, widened from 6 bits to 8.
        FILE* file = fopen(DEMO_COLOR_TABLE, "rb");
        size_t got = file ? fread(palette.data(), 1, palette.size(), file) : 0;
        if (file) fclose(file);
        if (got != palette.size()) palette.clear();
        for (uint8_t& v : palette) v = v > COLOR_MAX_COMPONENT ? 0 : uint8_t(v << 2 | v >> 4);
        return palette;
    }
    for (int i = 0; i < 256; i++) {
        uint8_t* rgb = &palette[i * 3];
        if (kind == 1) {
            rgb[0] = rgb[1] = rgb[2] = uint8_t(i);
        } else if (kind == 2 && i >= 64) {
            memcpy(rgb, &palette[(random() % 64) * 3], 3);
        } else {
            for (int k = 0; k < 3; k++) rgb[k] = uint8_t(random());
        }
    }
    return palette;
}

const char* kind_name(int kind) {
    static const char* const NAMES[] = {"random", "greys", "duplicates", "demo palette"};
    return NAMES[kind];
}

void BM_InverseIncremental(benchmark::State& state) {
    std::vector<uint8_t> palette = palette_of_kind(int(state.range(0)));
    std::vector<uint8_t> table(COLOR_INVERSE_SIZE);
    if (palette.empty()) {
        state.SkipWithError("the demo's palette is missing: build the demo_medium target");
        return;
    }
    for (auto _ : state) {
        color_build_inverse(palette.data(), nullptr, table.data());
        benchmark::DoNotOptimize(table.data());
    }
    state.SetLabel(kind_name(int(state.range(0))));
}
BENCHMARK(BM_InverseIncremental)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_InverseBruteForce(benchmark::State& state) {
    std::vector<uint8_t> palette = palette_of_kind(int(state.range(0)));
    std::vector<uint8_t> table(COLOR_INVERSE_SIZE);
    if (palette.empty()) {
        state.SkipWithError("the demo's palette is missing: build the demo_medium target");
        return;
    }
    for (auto _ : state) {
        color_build_inverse_brute(palette.data(), nullptr, table.data());
        benchmark::DoNotOptimize(table.data());
    }
    state.SetLabel(kind_name(int(state.range(0))));
}
BENCHMARK(BM_InverseBruteForce)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The whole model from a palette: inverse table, intensity, add and multiply tables.
void BM_ModelFromPalette(benchmark::State& state) {
    std::vector<uint8_t> palette = palette_of_kind(0);
    for (auto _ : state) colortable_from_palette(palette.data(), nullptr);
}
BENCHMARK(BM_ModelFromPalette)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

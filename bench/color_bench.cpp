// The inverse colour table: the incremental build against the search over every cell and
// entry, on a spread random palette, a palette of greys and a palette with many duplicates.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "db/color.h"

namespace {

std::vector<uint8_t> palette_of_kind(int kind) {
    std::mt19937 random(7);
    std::vector<uint8_t> palette(COLOR_PALETTE_BYTES);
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

const char* kind_name(int kind) { return kind == 0 ? "random" : kind == 1 ? "greys" : "duplicates"; }

void BM_InverseIncremental(benchmark::State& state) {
    std::vector<uint8_t> palette = palette_of_kind(int(state.range(0)));
    std::vector<uint8_t> table(COLOR_INVERSE_SIZE);
    for (auto _ : state) {
        color_build_inverse(palette.data(), nullptr, table.data());
        benchmark::DoNotOptimize(table.data());
    }
    state.SetLabel(kind_name(int(state.range(0))));
}
BENCHMARK(BM_InverseIncremental)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_InverseBruteForce(benchmark::State& state) {
    std::vector<uint8_t> palette = palette_of_kind(int(state.range(0)));
    std::vector<uint8_t> table(COLOR_INVERSE_SIZE);
    for (auto _ : state) {
        color_build_inverse_brute(palette.data(), nullptr, table.data());
        benchmark::DoNotOptimize(table.data());
    }
    state.SetLabel(kind_name(int(state.range(0))));
}
BENCHMARK(BM_InverseBruteForce)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The whole model from a palette: inverse table, intensity, add and multiply tables.
void BM_ModelFromPalette(benchmark::State& state) {
    std::vector<uint8_t> palette = palette_of_kind(0);
    for (auto _ : state) colortable_from_palette(palette.data(), nullptr);
}
BENCHMARK(BM_ModelFromPalette)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

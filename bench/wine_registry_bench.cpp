// The Wine registry document on a file of the size Wine writes for a new 64-bit prefix
// (some 40,000 lines of system.reg): every registry change of the installer reads the file,
// changes a key and writes it back, so the whole round costs what one change costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wine_registry.h"

namespace {

// A system.reg in Wine's shape: 8,000 keys with time stamps, strings, numbers and bytes.
const std::string& large_file() {
    static std::string text;
    if (!text.empty()) return text;
    text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n";
    char line[160];
    for (int i = 0; i < 8000; i++) {
        snprintf(line, sizeof line, "\n[Software\\\\Classes\\\\Key%05d\\\\Sub] 1796864332\n#time=1dd88419fe230e0\n", i);
        text += line;
        text += "@=\"C:\\\\Program Files\\\\Something\\\\program.exe\"\n\"Content Type\"=\"application/x\"\n";
        text += "\"Flags\"=dword:00000001\n\"Data\"=hex:02,00,00,00,00,00,60,00,02,00,00,00,00,00,00,00,30,\\\n  70,69,33\n";
    }
    return text;
}

void BM_WineRegistryChangeOneKey(benchmark::State& state) {
    const std::string& text = large_file();
    for (auto _ : state) {
        winereg file = {};
        char error[160];
        if (winereg_parse(text.data(), text.size(), &file, error, sizeof error) != 0) {
            state.SkipWithError(error);
            break;
        }
        winereg_key* key = winereg_create(&file, "Software\\Maker\\Game", nullptr);
        winereg_set_string(key, "Path", "C:\\GAMES\\GAME");
        size_t length = 0;
        char* written = winereg_write(&file, 1800000000, 0, &length);
        benchmark::DoNotOptimize(written);
        free(written);
        winereg_free(&file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WineRegistryChangeOneKey)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

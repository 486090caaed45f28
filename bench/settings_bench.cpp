// Settings: loading a 2,000-line settings file and looking keys up in the loaded table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/settings.h"
#include "tests/support/temp_dir.h"

namespace {

// 40 sections of 49 keys each, with comments and blank lines in between: 2,000 lines.
std::string settings_text() {
    std::string text;
    int lines = 0;
    // Each section is one header plus 49 lines, 50 in all, so 40 sections reach exactly 2,000
    // lines.
    for (int s = 0; lines < 2000; s++) {
        text += "[Section" + std::to_string(s) + "]\n";
        lines++;
        for (int k = 0; k < 49 && lines < 2000; k++, lines++) {
            // Key numbers 9, 19, 29 and 39 become comment lines, leaving 45 keys per section.
            if (k % 10 == 9)
                text += "; comment line " + std::to_string(k) + "\n";
            else
                text += "  Key" + std::to_string(k) + " = value number " + std::to_string(k) +
                        " of section " + std::to_string(s) + "  ; trailing comment\n";
        }
    }
    return text;
}

void BM_SettingsLoad2000Lines(benchmark::State& state) {
    TempDir dir;
    std::string path = dir.write("big.ini", settings_text());
    for (auto _ : state) {
        sorted_dict table;
        // A fresh table each round, so the time covers creating and freeing it as well as parsing.
        settings_create(&table, SETTINGS_SECTION_SLOTS);
        settings_load(&table, path.c_str(), 0);
        benchmark::DoNotOptimize(table.count);
        settings_free(&table);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_SettingsLoad2000Lines);

void BM_SettingsLookup(benchmark::State& state) {
    TempDir dir;
    std::string path = dir.write("big.ini", settings_text());
    sorted_dict table;
    settings_create(&table, SETTINGS_SECTION_SLOTS);
    settings_load(&table, path.c_str(), 0);
    char section[32], key[32];
    int i = 0;
    for (auto _ : state) {
        // These names differ in case from the file's "Section" and "Key", and numbers 9, 19, 29
        // and 39 have no key line; the two counters cycle together, repeating every 1,960 lookups.
        snprintf(section, sizeof section, "SECTION%d", i % 40);
        snprintf(key, sizeof key, "key%d", i % 49);
        const char* text = nullptr;
        benchmark::DoNotOptimize(settings_get_string(&table, section, key, &text));
        i++;
    }
    settings_free(&table);
}
BENCHMARK(BM_SettingsLookup);

} // namespace

BENCHMARK_MAIN();

// Pictures and anti-aliased text: loading the demo's 640 × 480 install background (a PCX made
// by makepcx at build time) from the folder and from the packed install database, remapping
// it onto the colour model, and drawing the demo's anti-aliased title font in glyphs per
// second over that background.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/tracked_alloc.h"
#include "db/color.h"
#include "db/file_db.h"
#include "db/font.h"
#include "ui/datafile.h"
#include "ui/fontmgr.h"
#include "ui/pcx.h"

namespace {

// Expected size of install.pcx; pictures hold one byte per pixel, so WIDTH * HEIGHT is also the
// byte count that the rates below report.
constexpr int32_t WIDTH = 640;
constexpr int32_t HEIGHT = 480;
const char BACKGROUND[] = "install.pcx";

// Opens the demo's assets folder (argument 0) or its install database (1) as the only
// database.
bool open_demo(int64_t packed) {
    // Closing every database first keeps the one opened here the only one, whichever source an
    // earlier benchmark left open.
    fdb_close_all();
    // Argument 1 reads the packed install.dat from the medium's folder, argument 0 the loose
    // assets folder.
    fdb_handle handle = packed ? fdb_init(DEMO_MEDIUM_DIR "/install.dat", nullptr, nullptr)
                               : fdb_init(nullptr, nullptr, DEMO_ASSETS_DIR);
    return handle != FDB_NONE;
}

void BM_LoadBackground(benchmark::State& state) {
    if (!open_demo(state.range(0))) {
        state.SkipWithError("the demo's pictures are missing: build the demo_medium target");
        return;
    }
    for (auto _ : state) {
        int32_t w, h;
        uint8_t palette[768];
        // 256 entries of three bytes each.
        uint8_t* pixels = pcx_load(BACKGROUND, &w, &h, palette);
        if (!pixels || w != WIDTH || h != HEIGHT) {
            state.SkipWithError("install.pcx did not load as 640 x 480");
            return;
        }
        benchmark::DoNotOptimize(pixels);
        // Freed in the same round so that memory stays flat across iterations.
        tracked_free(pixels, "bench", __LINE__);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
    state.SetLabel(state.range(0) ? "install.dat member" : "file in a folder");
}
BENCHMARK(BM_LoadBackground)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The background's pixels and the model built from its palette, once.
struct loaded_background {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

const loaded_background* background() {
    static loaded_background loaded;
    // The lambda runs once; if it fails, every later call returns null without trying again.
    static bool ready = [] {
        // Leaves the assets folder open and selected for the loads that follow.
        if (!open_demo(0)) return false;
        int32_t w, h;
        uint8_t* pixels = load_picture(BACKGROUND, &w, &h);
        if (!pixels) return false;
        // Copied into the vector so that the loaded buffer can be freed at once.
        loaded.pixels.assign(pixels, pixels + size_t(w) * size_t(h));
        loaded.palette.assign(picture_palette(), picture_palette() + 768);
        tracked_free(pixels, "bench", __LINE__);
        // Builds the colour model from the palette; a nonzero result marks the background as
        // unusable.
        return colortable_from_palette(loaded.palette.data(), nullptr) == 0;
    }();
    return ready ? &loaded : nullptr;
}

void BM_RemapBackground(benchmark::State& state) {
    const loaded_background* source = background();
    if (!source) {
        state.SkipWithError("the demo's pictures are missing: build the demo_medium target");
        return;
    }
    std::vector<uint8_t> pixels(source->pixels.size());
    for (auto _ : state) {
        // The remap writes into the buffer, so each round restores the original pixels first and
        // every round remaps the same input.
        memcpy(pixels.data(), source->pixels.data(), pixels.size());
        remap_picture(pixels.data(), source->palette.data(), WIDTH, HEIGHT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
}
BENCHMARK(BM_RemapBackground)->Unit(benchmark::kMicrosecond);

void BM_LoadRemappedBackground(benchmark::State& state) {
    // background() runs first so that the colour model exists; open_demo(0) then reselects the
    // folder, which an earlier benchmark may have replaced with install.dat.
    if (!background() || !open_demo(0)) {
        state.SkipWithError("the demo's pictures are missing: build the demo_medium target");
        return;
    }
    for (auto _ : state) {
        int32_t w, h;
        uint8_t* pixels = load_picture_remapped(BACKGROUND, &w, &h);
        benchmark::DoNotOptimize(pixels);
        if (pixels) tracked_free(pixels, "bench", __LINE__);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
}
BENCHMARK(BM_LoadRemappedBackground)->Unit(benchmark::kMicrosecond);

void BM_AntiAliasedText(benchmark::State& state) {
    const loaded_background* source = background();
    // Static, so font setup runs once for both arguments; it needs the colour model that
    // background() built.
    static const bool fonts = source && open_demo(0) && aaf_init() == 0 && font_add_manager(&aaf_font_manager) == 0;
    if (!fonts) {
        state.SkipWithError("the demo's font0.aaf is missing: build the demo_medium target");
        return;
    }
    font_select(AAF_FIRST_NUMBER);
    uint32_t style = uint32_t(state.range(0));
    const std::string line = "Star Courier Setup";
    // One spare pixel between rows; for a 15-pixel line height, rows step by 16 and 30 rows fill
    // the 480 lines.
    int32_t height = font_line_height() + 1;
    // WIDTH - 1 is the same clip width that the draw call gets, so no glyph is cut.
    if (font_text_width(line.c_str()) > WIDTH - 1) {
        state.SkipWithError("the line does not fit: not every glyph would be drawn");
        return;
    }
    // Drawn over the real background and never reset, so later rounds draw over the text of
    // earlier ones.
    std::vector<uint8_t> screen = source->pixels;
    const uint8_t white = color_match(0x7FFF);
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int32_t y = 0; y + height <= HEIGHT; y += height) {
            font_draw_text(screen.data() + y * WIDTH, line.c_str(), WIDTH - 1, WIDTH, style | white);
            // Counts every character of the line, spaces included, as a glyph.
            glyphs += int64_t(line.size());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(glyphs);
    state.SetLabel(std::string("font0.aaf, ") + std::to_string(font_line_height()) + "-pixel lines" +
                   (style & FONT_SHADOW ? ", shadow" : ""));
}
BENCHMARK(BM_AntiAliasedText)->Arg(0)->Arg(FONT_SHADOW);

} // namespace

BENCHMARK_MAIN();

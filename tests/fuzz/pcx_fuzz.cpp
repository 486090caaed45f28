// Reads arbitrary bytes as a PCX picture (the backgrounds', progress bar's and cursor's
// reader), then remaps what it decoded: any read or write outside the file or the picture is
// a fault the sanitizers report. An input starting with 'P' is laid over a sound picture (its
// remaining bytes XORed onto the picture's start), so that headers that fit are common.
#include <cstdint>
#include <vector>

#include "app/tracked_alloc.h"
#include "tests/fuzz/fuzz_files.h"
#include "ui/datafile.h"
#include "ui/pcx.h"

namespace {

// 37 × 9 pixels in lines of 38, runs of every length, a run crossing each row's end, and the
// palette at the end.
std::vector<uint8_t> sound_picture() {
    std::vector<uint8_t> out(PCX_HEADER_SIZE, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = 36;
    out[10] = 8;
    out[65] = 1;
    out[66] = 38;
    for (int i = 0; i < 9 * 38;) {
        int run = 1 + i % 50;
        out.push_back(uint8_t(0xC0 | run));
        out.push_back(uint8_t(i * 7));
        i += run;
    }
    out.push_back(PCX_PALETTE_MARKER);
    for (int i = 0; i < 768; i++) out.push_back(uint8_t(i * 3));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = sound_picture();
    std::vector<uint8_t> file(data, data + size);
    if (size > 0 && data[0] == 'P') file = fuzz_lay_over(base, data + 1, size - 1);
    uint8_t palette[768] = {};
    int32_t width = 0, height = 0;
    uint8_t* pixels = pcx_decode(file.data(), file.size(), "fuzz.pcx", &width, &height, palette);
    if (pixels) {
        remap_picture(pixels, palette, width, height);
        tracked_free(pixels, "fuzz", __LINE__);
    }
    return 0;
}

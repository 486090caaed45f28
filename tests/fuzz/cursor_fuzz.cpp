// Reads arbitrary bytes as the installer's pointer picture: decodes them as PCX, finds the hot
// spot and hands the picture to the pointer, as the start-up does with the settings' "Mouse"
// picture. An input starting with 'P' is laid over a sound 16 × 19 picture with transparent
// corners, so that headers that fit are common.
#include <cstdint>
#include <vector>

#include "app/tracked_alloc.h"
#include "tests/fuzz/fuzz_files.h"
#include "ui/mousemgr.h"
#include "ui/pcx.h"
#include "wm/mouse.h"

namespace {

std::vector<uint8_t> sound_cursor() {
    const int width = 16, height = 19, line = 16;
    std::vector<uint8_t> out(PCX_HEADER_SIZE, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = width - 1;
    out[10] = height - 1;
    out[65] = 1;
    out[66] = line;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < line; x++) {
            uint8_t value = x <= y && x < 9 ? uint8_t(1 + (x + y) % 5) : 0;
            out.push_back(0xC1);  // a run of one: every value is written the same way
            out.push_back(value);
        }
    out.push_back(PCX_PALETTE_MARKER);
    for (int i = 0; i < 768; i++) out.push_back(uint8_t(i * 5));
    return out;
}

const uint8_t PLACEHOLDER[1] = {1};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = sound_cursor();
    std::vector<uint8_t> file(data, data + size);
    if (size > 0 && data[0] == 'P') file = fuzz_lay_over(base, data + 1, size - 1);
    uint8_t palette[768] = {};
    int32_t width = 0, height = 0;
    uint8_t* pixels = pcx_decode(file.data(), file.size(), "cursor.pcx", &width, &height, palette);
    if (!pixels) return 0;
    int32_t hot_x = 0, hot_y = 0;
    char fault[PCX_FAULT_SIZE];
    if (!cursor_picture_usable(pixels, width, height, fault, sizeof fault)) {
        tracked_free(pixels, "fuzz", __LINE__);
        return 0;
    }
    cursor_hot_spot(pixels, width, height, &hot_x, &hot_y);
    mouse_set_shape(pixels, width, height, width, hot_x, hot_y, 0);
    // The pointer must not keep the picture that is freed next.
    mouse_set_shape(PLACEHOLDER, 1, 1, 1, 0, 0, 0);
    tracked_free(pixels, "fuzz", __LINE__);
    return 0;
}

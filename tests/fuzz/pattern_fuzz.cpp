// Reads arbitrary bytes as the window manager's IFF background pattern. A decoded pattern
// must hold exactly the width x height pixels its header announces.
#include <cstdint>
#include <cstdlib>

#include "db/memory.h"
#include "wm/wm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    uint8_t* pattern = wm_parse_pattern(data, int32_t(size));
    if (pattern) {
        uint32_t width = pattern[0] | pattern[1] << 8;
        uint32_t height = pattern[2] | pattern[3] << 8;
        // Touch every pixel: a short allocation shows up under the address sanitizer.
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < width * height; i++) sum = uint8_t(sum + pattern[4 + i]);
        heap_free(pattern);
    }
    return 0;
}

// The PCX writer: a 128-byte header, each row packed into runs of at most 63 (a row is padded
// to an even length with 0, and no run crosses a row's end, as older readers expect), then
// the marker 0x0C and the palette.
#include "tools/pcx_write.h"

namespace {

void put16(std::vector<uint8_t>& out, size_t at, int32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

} // namespace

std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int32_t width, int32_t height,
                                const uint8_t* palette) {
    int32_t line = width + (width & 1);
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version: a 256-colour palette follows
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 1;  // planes
    put16(out, 66, line);
    put16(out, 68, 1);  // colour palette
    std::vector<uint8_t> row(size_t(line), 0);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) row[size_t(x)] = pixels[size_t(y) * size_t(width) + size_t(x)];
        for (int32_t x = 0; x < line;) {
            uint8_t value = row[size_t(x)];
            int32_t run = 1;
            while (x + run < line && run < 63 && row[size_t(x + run)] == value) run++;
            if (run > 1 || value >= 0xC0) out.push_back(uint8_t(0xC0 | run));
            out.push_back(value);
            x += run;
        }
    }
    out.push_back(0x0C);
    out.insert(out.end(), palette, palette + 768);
    return out;
}

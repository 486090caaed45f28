// Reads arbitrary bytes as an anti-aliased font file, then draws every character in every
// style into a buffer just large enough for the box and the width limit, and measures: a
// glyph read outside its pixels or drawn outside the buffer is a fault the sanitizers report.
// An input starting with 'A' is laid over a sound font (its remaining bytes XORed onto the
// font's start), which gets past the header checks far more often than bytes from nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "db/color.h"
#include "db/file_db.h"
#include "tests/fuzz/fuzz_files.h"
#include "ui/fontmgr.h"

namespace {

void put_be(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out.push_back(uint8_t(value >> (8 * i)));
}

// Height 9, spacing 1, space width 4, line spacing 2; glyph c is c % 7 wide and c % 10 rows
// (at most 9), levels 0 to 15 in turn.
std::vector<uint8_t> sound_font() {
    std::vector<uint8_t> out = {'A', 'A', 'F', 'F'}, pixels;
    for (uint32_t v : {9u, 1u, 4u, 2u}) put_be(out, v, 2);
    for (uint32_t c = 0; c < 256; c++) {
        uint32_t width = c % 7, rows = c % 10;
        put_be(out, width, 2);
        put_be(out, rows, 2);
        put_be(out, uint32_t(pixels.size()), 4);
        for (uint32_t i = 0; i < width * rows; i++) pixels.push_back(uint8_t(i % 16));
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

constexpr int32_t LIMIT = 300;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = sound_font();
    static const bool model = [] {
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; i++) palette[size_t(i)] = uint8_t(i * 5);
        return colortable_from_palette(palette.data(), nullptr) == 0;
    }();
    (void)model;
    const std::string& folder = fuzz_folder("aaf");
    std::vector<uint8_t> image(data, data + size);
    if (size > 0 && data[0] == 'A') image = fuzz_lay_over(base, data + 1, size - 1);
    std::string path = fuzz_write(folder, "font0.aaf", image);
    if (path.empty()) return 0;

    bool opened = fdb_init(nullptr, nullptr, folder.c_str()) != FDB_NONE;
    // The start-up check and the loader must agree on every file.
    const char* fault = nullptr;
    if (opened && (aaf_check(0, &fault) == 1) != (aaf_load(0) == 0)) __builtin_trap();
    if (opened && aaf_init() == 0) {
        char text[256];
        for (int i = 0; i < 255; i++) text[i] = char(i + 1);
        text[255] = 0;
        // Glyphs stand in the box's rows (the file's height, which loaded); the shadow adds a
        // column and a row.
        int32_t box = int16_t(uint16_t(image[4] << 8 | image[5]));
        int32_t pitch = LIMIT + 1;
        std::vector<uint8_t> buffer(size_t(pitch) * size_t(box + 1));
        for (uint32_t style : {0u, FONT_SHADOW | FONT_UNDERLINE, FONT_FIXED | FONT_SHADOW})
            aaf_draw(buffer.data(), text, LIMIT, pitch, style | 7);
        volatile int32_t sum = aaf_text_width(text) + aaf_fixed_text_width(text) + aaf_text_area(text) +
                               aaf_cell_width() + aaf_char_spacing() + aaf_char_width(200);
        (void)sum;
        aaf_exit();
    }
    fdb_close_all();
    unlink(path.c_str());
    return 0;
}

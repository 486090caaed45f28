// Reads arbitrary bytes as a bitmap font file, then draws and measures every character in
// every style into a buffer just large enough for what the width limit allows: a glyph drawn
// outside it is a fault the sanitizers report. An input starting with 'F' is laid over a
// sound font (its remaining bytes XORed onto the font's start), which gets past the header
// checks far more often than bytes from nothing would.
#include <cstdint>
#include <string>
#include <vector>

#include "db/file_db.h"
#include "db/font.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

// 128 glyphs of widths 0 to 11, 5 rows high, gap 1, bitmaps of stripes.
std::vector<uint8_t> sound_font() {
    std::vector<uint8_t> out, block;
    put32(out, 128);
    put32(out, 5);
    put32(out, 1);
    put32(out, 0);
    put32(out, 0);
    for (uint32_t c = 0; c < 128; c++) {
        uint32_t width = c % 12;
        put32(out, width);
        put32(out, uint32_t(block.size()));
        for (uint32_t i = 0; i < (width + 7) / 8 * 5; i++) block.push_back(uint8_t(0x55 << (i % 2)));
    }
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

constexpr int32_t LIMIT = 300;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = sound_font();
    const std::string& folder = fuzz_folder("font");
    std::vector<uint8_t> image(data, data + size);
    if (size > 0 && data[0] == 'F') image = fuzz_lay_over(base, data + 1, size - 1);
    std::string path = fuzz_write(folder, "font0.fon", image);
    if (path.empty()) return 0;

    bool opened = fdb_init(nullptr, nullptr, folder.c_str()) != FDB_NONE;
    // The start-up check and the loader must agree on every file.
    const char* fault = nullptr;
    if (opened && (bitmap_font_check(0, &fault) == 1) != (bitmap_font_load(0) == 0)) __builtin_trap();
    if (opened && bitmap_fonts_init() == 0) {
        char text[256];
        for (int i = 0; i < 255; i++) text[i] = char(i + 1);
        text[255] = 0;
        // Within the limit every glyph stays inside LIMIT columns; the shadow adds a column
        // and a row.
        int32_t pitch = LIMIT + 1;
        std::vector<uint8_t> buffer(size_t(pitch) * size_t(font_line_height() + 1));
        for (uint32_t style : {0u, FONT_SHADOW | FONT_UNDERLINE, FONT_FIXED | FONT_SHADOW})
            font_draw_text(buffer.data(), text, LIMIT, pitch, style | 7);
        volatile int32_t sum = font_text_width(text) + font_fixed_width(text) + font_text_area(text) +
                               font_widest_cell() + font_gap() + font_glyph_width(200);
        (void)sum;
        bitmap_fonts_exit();
    }
    fdb_close_all();
    unlink(path.c_str());
    return 0;
}

// PCX files made byte by byte for the tests, and the debug output collected.
#include "tests/ui/ui_test_support.h"

#include "db/debug.h"

namespace {

// Shared by every debug_capture: a new one clears what an earlier one collected.
std::vector<std::string> captured;

int record(const char* text) {
    captured.push_back(text);
    return 0;
}

// Low byte first, e.g. 199 is written as 199, 0 and 479 as 223, 1.
void put16(std::vector<uint8_t>& out, size_t at, int32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

} // namespace

// Byte 0 is the PCX marker 10, byte 2 run-length encoding, byte 3 eight bits per pixel, bytes 8–11
// the far corner; a width of 200 is stored as 199.
std::vector<uint8_t> pcx_header(const pcx_layout& layout) {
    std::vector<uint8_t> header(128, 0);
    header[0] = 10;
    header[1] = layout.version;
    header[2] = 1;
    header[3] = 8;
    put16(header, 8, layout.width - 1);
    put16(header, 10, layout.height - 1);
    header[65] = layout.planes;
    put16(header, 66, layout.bytes_per_line ? layout.bytes_per_line : layout.width);
    return header;
}

std::vector<uint8_t> pcx_pack(const std::vector<uint8_t>& bytes, int32_t per_line) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < bytes.size()) {
        // limit is the end of the row holding i: with per_line 4 and i = 5 it is (1 + 1) × 4 = 8;
        // with per_line 0 it is the end of the data.
        size_t limit = per_line > 0 ? (i / size_t(per_line) + 1) * size_t(per_line) : bytes.size();
        size_t run = 1;
        while (i + run < limit && run < 63 && bytes[i + run] == bytes[i]) run++;
        // A lone byte of 0xC0 or above must go out as a run of one, else a reader would take it
        // for a count.
        if (run > 1 || bytes[i] >= 0xC0) {
            out.push_back(uint8_t(0xC0 | run));
            out.push_back(bytes[i]);
        } else {
            out.push_back(bytes[i]);
        }
        i += run;
    }
    return out;
}

std::vector<uint8_t> pcx_file(const pcx_layout& layout, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette, bool runs_cross_rows, uint8_t pad) {
    // Columns from width up to bytes_per_line × planes are filled with pad, so padded rows can be
    // made on purpose.
    int32_t line = (layout.bytes_per_line ? layout.bytes_per_line : layout.width) * layout.planes;
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < layout.height; y++)
        for (int32_t x = 0; x < line; x++)
            rows.push_back(x < layout.width ? pixels[size_t(y * layout.width + x)] : pad);
    std::vector<uint8_t> file = pcx_header(layout);
    std::vector<uint8_t> packed = pcx_pack(rows, runs_cross_rows ? 0 : line);
    file.insert(file.end(), packed.begin(), packed.end());
    // Only version 5 gets the 0x0C marker followed by the palette after the pixel data.
    if (layout.version == 5) {
        file.push_back(0x0C);
        file.insert(file.end(), palette.begin(), palette.end());
    }
    return file;
}

std::vector<uint8_t> ramp_palette() {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; i++) {
        palette[size_t(i * 3)] = uint8_t(i);
        palette[size_t(i * 3 + 1)] = uint8_t(255 - i);
        // i × 7 wraps modulo 256, e.g. i = 40 gives 280 − 256 = 24.
        palette[size_t(i * 3 + 2)] = uint8_t(i * 7);
    }
    return palette;
}

// Sends every debug text to record until the destructor removes the hook.
debug_capture::debug_capture() {
    captured.clear();
    debug_to_function(record);
}

debug_capture::~debug_capture() { debug_to_function(nullptr); }

const std::vector<std::string>& debug_capture::lines() const { return captured; }

bool debug_capture::contains(const std::string& fragment) const {
    for (const std::string& line : captured)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

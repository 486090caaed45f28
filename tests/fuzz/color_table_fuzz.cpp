// Reads arbitrary bytes as a colour-table file and uses every table it loads. An input
// starting with 'C' is laid over a sound file with the marker (its remaining bytes XORed onto
// the file's start, the second byte choosing where the file is cut), which reaches the marker
// and the tables behind it far more often than bytes from nothing would.
#include <cstdint>
#include <string>
#include <vector>

#include "db/color.h"
#include "db/file_db.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::vector<uint8_t> sound_file() {
    std::vector<uint8_t> file(COLOR_PALETTE_BYTES + COLOR_INVERSE_SIZE + 4 + 3 * COLOR_TABLE_SIZE);
    for (size_t i = 0; i < file.size(); i++) file[i] = uint8_t(i * 7 % 64);
    for (int k = 0; k < 4; k++) file[size_t(COLOR_PALETTE_BYTES + COLOR_INVERSE_SIZE + k)] = COLOR_MARKER[k];
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> base = sound_file();
    const std::string& folder = fuzz_folder("color");
    std::vector<uint8_t> image(data, data + size);
    if (size >= 2 && data[0] == 'C') {
        image = base;
        image.resize(base.size() - size_t(data[1]) * 900);  // at most 229500 of 230148 bytes
        for (size_t i = 2; i < size && i - 2 < image.size(); i++) image[i - 2] ^= data[i];
    }
    std::string path = fuzz_write(folder, "color.pal", image);
    if (path.empty()) return 0;

    bool opened = fdb_init(nullptr, nullptr, folder.c_str()) != FDB_NONE;
    // The start-up check must accept every file the loader takes.
    const char* fault = nullptr;
    int checked = opened ? colortable_check("color.pal", &fault) : 0;
    if (opened && colortable_load("color.pal")) {
        if (checked != 1) __builtin_trap();
        unsigned sum = 0;
        for (uint32_t c = 0; c < 32768; c += 97) sum += color_match(c);
        for (int i = 0; i < 256; i += 5) {
            sum += color_intensity(i * 600, uint8_t(i)) + color_add(uint8_t(i), uint8_t(255 - i)) +
                   color_multiply(uint8_t(i), uint8_t(i)) + color_rgb555(uint8_t(i)) +
                   uint32_t(color_is_valid(uint8_t(i)));
        }
        const uint8_t* blend = blend_table_get(uint8_t(sum));
        if (blend) sum += blend[4095];
        blend_table_release(uint8_t(sum));
        color_shutdown();
    }
    fdb_close_all();
    unlink(path.c_str());
    return 0;
}

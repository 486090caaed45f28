// The screen-dump writers (see screen_dump.h). Files go through the host layer; the PNG form
// is written by the platform's PNG writer.
#include "wm/screen_dump.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/host.h"
#include "platform/png_write.h"

namespace {

// Any kind of path counts as taken, so a folder named like a dump name is skipped as well.
int exists_on_host(const char* name) { return host_path_type(name) != HOST_PATH_NONE; }

// Replaceable through screen_dump_set_exists; the name search asks only this function.
screen_dump_exists_fn g_exists = exists_on_host;

// Least significant byte first, as the bitmap format stores its fields.
void put16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

bool ends_with(const char* text, const char* ending) {
    size_t n = strlen(text), m = strlen(ending);
    return n >= m && ascii_equal_nocase(text + n - m, m, ending, m);
}

} // namespace

int screen_dump_write_bmp(const char* path, int width, int height, const uint8_t* pixels,
                          const uint8_t* palette) {
    if (!path || !pixels || !palette || width <= 0 || height <= 0 || width > 65535 ||
        height > 65535)
        return -1;
    // Rows are padded to a multiple of 4 bytes: width 321 gives 324-byte rows and 3 padding bytes,
    // width 640 none.
    uint32_t row = (uint32_t(width) + 3) & ~3u;
    uint32_t image = row * uint32_t(height);
    uint8_t header[SCREEN_DUMP_BMP_HEADER] = {};
    header[0] = 'B';
    header[1] = 'M';
    // Offsets 2, 10 and 14 hold the total file size, the start of the pixels (straight after the
    // palette) and the 40-byte information header size; a positive height at 22 means rows are
    // stored bottom up.
    put32(header + 2, image + SCREEN_DUMP_BMP_HEADER);
    put32(header + 10, SCREEN_DUMP_BMP_HEADER);
    put32(header + 14, 40);
    put32(header + 18, uint32_t(width));
    put32(header + 22, uint32_t(height));
    put16(header + 26, 1);
    put16(header + 28, 8);
    // Compression, image size, resolutions and colour counts stay 0.
    for (int i = 0; i < 256; i++) {
        // Palette entries start after the 14 + 40 header bytes and are blue, green, red, zero;
        // 6-bit components are multiplied by 4, so 63 becomes 252.
        uint8_t* entry = header + 54 + 4 * i;
        entry[0] = uint8_t(palette[3 * i + 2] * 4);
        entry[1] = uint8_t(palette[3 * i + 1] * 4);
        entry[2] = uint8_t(palette[3 * i] * 4);
    }

    FILE* file = host_fopen(path, "wb");
    if (!file) return -1;
    bool ok = fwrite(header, 1, sizeof header, file) == sizeof header;
    static const uint8_t PADDING[3] = {};
    // Walks the source from its last row to its first to give the bottom-up order.
    for (int y = height - 1; ok && y >= 0; y--) {
        ok = fwrite(pixels + size_t(y) * size_t(width), 1, size_t(width), file) == size_t(width);
        if (ok && row != uint32_t(width))
            ok = fwrite(PADDING, 1, row - uint32_t(width), file) == row - uint32_t(width);
    }
    // fclose can fail while flushing buffered data, so it counts towards `ok`.
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        host_delete_file(path);
        return -1;
    }
    return 0;
}

int screen_dump_write_file(const char* path, int width, int height, const uint8_t* pixels,
                           const uint8_t* palette) {
    if (!path) return -1;
    if (ends_with(path, ".bmp")) return screen_dump_write_bmp(path, width, height, pixels, palette);
    if (ends_with(path, ".png"))
        return png_write_indexed(path, width, height, pixels, width, palette);
    return -1;
}

void screen_dump_set_exists(screen_dump_exists_fn exists) {
    g_exists = exists ? exists : exists_on_host;
}

int screen_dump_next_name(char* out, size_t size) {
    // 13 bytes hold "scr00000.bmp" and its terminator; %.5d pads the number to five digits, so 42
    // gives "scr00042.bmp".
    if (!out || size < 13) return -1;
    for (int number = 0; number <= SCREEN_DUMP_MAX_NUMBER; number++) {
        snprintf(out, size, "scr%.5d.bmp", number);
        if (!g_exists(out)) return 0;
    }
    return -1;
}

int screen_dump_bmp(int width, int height, const uint8_t* pixels, const uint8_t* palette) {
    char name[16];
    if (screen_dump_next_name(name, sizeof name) < 0) return -1;
    return screen_dump_write_bmp(name, width, height, pixels, palette);
}

// Writes screen dumps as PNG files (see png_write.h): the checks of the arguments and the file
// through the host layer; the encoder is libpng's on Linux (png_libpng.cpp) and a small one of
// its own on Windows (win32/png_stored.cpp).
#include "platform/png_write.h"

#include "platform/host.h"
#include "platform/png_encode.h"

int png_write_indexed(const char* path, int width, int height, const uint8_t* pixels, int pitch,
                      const uint8_t* palette) {
    if (!path || !pixels || !palette || width <= 0 || height <= 0 || pitch < width ||
        width > 65535 || height > 65535)
        return -1;
    FILE* file = host_fopen(path, "wb");
    if (!file) return -1;
    bool ok = png_encode(file, width, height, pixels, pitch, palette);
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        host_delete_file(path);
        return -1;
    }
    return 0;
}

// The PNG encoder of the Windows build (see png_encode.h): libpng is a Linux library here, so
// the file is written by the stored-block writer. Screen dumps are small enough that the size
// does not matter.
#include "platform/png_encode.h"

#include <cstdlib>

#include "platform/png_stored.h"

bool png_encode(FILE* file, int width, int height, const uint8_t* pixels, int pitch,
                const uint8_t* palette) {
    uint8_t colours[768];
    for (int i = 0; i < 768; i++)
        colours[i] = uint8_t((palette[i] & 63) << 2 | (palette[i] & 63) >> 4);
    size_t length = 0;
    uint8_t* image = png_stored_image(width, height, PNG_STORED_PALETTE, pixels, pitch, colours, &length);
    bool ok = image && fwrite(image, 1, length, file) == length;
    free(image);
    return ok;
}

// The icon of a Windows program: the images of the first icon group among the resources of a
// PE file, each as a PNG file. Desktop entries show them. The file is read through a callback,
// so that a large program is never read whole, and every offset and size in it is checked
// against the file before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads `size` bytes at `offset` into `out`; false when they are not all there.
typedef bool (*pe_read_fn)(void* user, uint64_t offset, void* out, size_t size);

struct pe_icon_image {
    int width;
    int height;
    int bit_count;     // colour depth the group names for the image
    uint8_t* png;      // from malloc
    size_t png_size;
};

constexpr int PE_ICON_MAX_IMAGES = 16;

// Fills `images` with the images of the first icon group (at most PE_ICON_MAX_IMAGES; images
// stored as PNG are taken as they are, bitmaps are converted) and returns how many there are:
// 0 when the file is no PE program, has no icon group, or no image of it can be read (or memory
// for it ran out). Free them with pe_icon_free.
int pe_icon_extract(pe_read_fn read, void* user, uint64_t file_size, pe_icon_image* images);
void pe_icon_free(pe_icon_image* images, int count);

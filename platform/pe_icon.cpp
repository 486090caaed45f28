// Reading the first icon group of a PE program (see pe_icon.h). The resource tree has three
// levels (type, name, language); an icon group lists its images by the names of icon
// resources, each a PNG file or a bitmap without its file header (colours, then a mask of one
// bit per pixel, both bottom row first, the height given twice over).
#include "platform/pe_icon.h"

#include <cstdlib>
#include <cstring>

#include "platform/png_stored.h"

namespace {

constexpr uint32_t RESOURCE_ICON = 3;
constexpr uint32_t RESOURCE_GROUP_ICON = 14;
constexpr uint32_t SUBDIRECTORY = 0x80000000u;
constexpr int MAX_SECTIONS = 96;
constexpr uint32_t MAX_IMAGE_BYTES = 4u << 20;
constexpr int MAX_SIDE = 256;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct section {
    uint32_t address, size, file_offset;
};

struct pe_file {
    pe_read_fn read;
    void* user;
    uint64_t size;
    section sections[MAX_SECTIONS];
    int section_count;
    uint32_t resources;       // address of the resource tree
    uint32_t resources_size;

    bool at(uint64_t offset, void* out, size_t length) const {
        return offset <= size && length <= size - offset && read(user, offset, out, length);
    }
    // The file offset of `length` bytes at the address `address`, when one section holds them.
    bool file_offset(uint32_t address, uint32_t length, uint64_t* out) const {
        for (int i = 0; i < section_count; i++) {
            const section& s = sections[i];
            if (address >= s.address && address - s.address <= s.size &&
                length <= s.size - (address - s.address)) {
                *out = uint64_t(s.file_offset) + (address - s.address);
                return true;
            }
        }
        return false;
    }
    bool at_address(uint32_t address, void* out, size_t length) const {
        uint64_t offset;
        return length <= 0xFFFFFFFFu && file_offset(address, uint32_t(length), &offset) &&
               at(offset, out, length);
    }
};

bool open_pe(pe_file* pe) {
    uint8_t dos[64], head[24];
    if (!pe->at(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    uint32_t pe_offset = u32(dos + 0x3C);
    if (!pe->at(pe_offset, head, sizeof head) || memcmp(head, "PE\0\0", 4) != 0) return false;
    int sections = u16(head + 6);
    uint16_t optional_size = u16(head + 20);
    uint8_t optional[240] = {};
    if (optional_size < 2 || optional_size > sizeof optional ||
        !pe->at(pe_offset + 24, optional, optional_size))
        return false;
    // The resource tree is entry 2 of the data directories, which start later in 64-bit files.
    uint16_t magic = u16(optional);
    size_t directories = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
    if (!directories || directories + 24 > optional_size ||
        u32(optional + directories - 4) < 3)
        return false;
    pe->resources = u32(optional + directories + 16);
    pe->resources_size = u32(optional + directories + 20);
    if (!pe->resources || sections > MAX_SECTIONS) return false;
    uint64_t table = uint64_t(pe_offset) + 24 + optional_size;
    for (int i = 0; i < sections; i++) {
        uint8_t entry[40];
        if (!pe->at(table + 40u * unsigned(i), entry, sizeof entry)) return false;
        section& s = pe->sections[pe->section_count++];
        s.address = u32(entry + 12);
        uint32_t virtual_size = u32(entry + 8), raw_size = u32(entry + 16);
        s.size = virtual_size && virtual_size < raw_size ? virtual_size : raw_size;
        s.file_offset = u32(entry + 20);
    }
    return true;
}

// The entry of a resource directory (at `offset` in the tree) with the number `id`, or its first
// entry when `id` is 0; writes the entry's target. False when there is none.
bool find_entry(const pe_file& pe, uint32_t offset, uint32_t id, uint32_t* target) {
    uint8_t head[16];
    if (offset > pe.resources_size || !pe.at_address(pe.resources + offset, head, sizeof head))
        return false;
    int named = u16(head + 12), numbered = u16(head + 14);
    for (int i = id ? named : 0; i < named + numbered; i++) {
        uint8_t entry[8];
        if (!pe.at_address(pe.resources + offset + 16 + 8u * unsigned(i), entry, sizeof entry))
            return false;
        if (!id || u32(entry) == id) {
            *target = u32(entry + 4);
            return true;
        }
    }
    return false;
}

// The bytes of the first language of resource `type`/`name` (name 0: the first one), in a
// buffer from malloc.
uint8_t* resource(const pe_file& pe, uint32_t type, uint32_t name, uint32_t* length) {
    uint32_t names = 0, languages = 0, data = 0;
    if (!find_entry(pe, 0, type, &names) || !(names & SUBDIRECTORY) ||
        !find_entry(pe, names & ~SUBDIRECTORY, name, &languages) || !(languages & SUBDIRECTORY) ||
        !find_entry(pe, languages & ~SUBDIRECTORY, 0, &data) || (data & SUBDIRECTORY))
        return nullptr;
    uint8_t entry[8];
    if (!pe.at_address(pe.resources + data, entry, sizeof entry)) return nullptr;
    *length = u32(entry + 4);
    if (*length == 0 || *length > MAX_IMAGE_BYTES) return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(*length));
    if (bytes && !pe.at_address(u32(entry), bytes, *length)) {
        free(bytes);
        return nullptr;
    }
    return bytes;
}

bool png_size(const uint8_t* bytes, uint32_t length, int* width, int* height) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (length < 24 || memcmp(bytes, SIGNATURE, 8) != 0 || memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    uint32_t w = uint32_t(bytes[16]) << 24 | uint32_t(bytes[17]) << 16 | uint32_t(bytes[18]) << 8 | bytes[19];
    uint32_t h = uint32_t(bytes[20]) << 24 | uint32_t(bytes[21]) << 16 | uint32_t(bytes[22]) << 8 | bytes[23];
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return false;
    *width = int(w);
    *height = int(h);
    return true;
}

// The bitmap of an icon image as a PNG (RGBA, top row first): colours from the palette or the
// pixels themselves, transparency from the alpha of 32-bit pixels or else from the mask.
uint8_t* bitmap_png(const uint8_t* bytes, uint32_t length, int* width, int* height, size_t* png_length) {
    if (length < 40 || u32(bytes) < 40 || u32(bytes) > length) return nullptr;
    int32_t w = int32_t(u32(bytes + 4)), h2 = int32_t(u32(bytes + 8));
    int bits = u16(bytes + 14);
    if (u32(bytes + 16) != 0 || w <= 0 || w > MAX_SIDE || h2 <= 0 || h2 > 2 * MAX_SIDE || h2 % 2)
        return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
    int h = h2 / 2;
    uint32_t colours = bits <= 8 ? u32(bytes + 32) : 0;
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    size_t palette = u32(bytes);
    size_t pixels = palette + 4 * size_t(colours);
    size_t stride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
    size_t mask = pixels + stride * size_t(h);
    size_t mask_stride = (size_t(w) + 31) / 32 * 4;
    if (mask + mask_stride * size_t(h) > length) return nullptr;
    uint8_t* rgba = static_cast<uint8_t*>(malloc(size_t(w) * size_t(h) * 4));
    if (!rgba) return nullptr;
    bool any_alpha = false;
    for (int y = 0; y < h; y++) {
        const uint8_t* row = bytes + pixels + stride * size_t(h - 1 - y);
        uint8_t* out = rgba + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; x++, out += 4) {
            const uint8_t* colour;
            uint8_t alpha = 255;
            if (bits <= 8) {
                int shift = 8 - bits - (x * bits) % 8;
                uint32_t index = (row[size_t(x) * size_t(bits) / 8] >> shift) & ((1u << bits) - 1);
                if (index >= colours) index = 0;
                colour = bytes + palette + 4 * index;
            } else {
                colour = row + size_t(x) * size_t(bits / 8);
                if (bits == 32) alpha = colour[3];
            }
            out[0] = colour[2];
            out[1] = colour[1];
            out[2] = colour[0];
            out[3] = alpha;
            any_alpha = any_alpha || (bits == 32 && alpha);
        }
    }
    // A 32-bit image whose alpha is all zero, and every image of fewer bits, take the mask.
    if (bits != 32 || !any_alpha) {
        for (int y = 0; y < h; y++) {
            const uint8_t* row = bytes + mask + mask_stride * size_t(h - 1 - y);
            for (int x = 0; x < w; x++) {
                bool transparent = row[x / 8] >> (7 - x % 8) & 1;
                rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    uint8_t* png = png_stored_image(w, h, PNG_STORED_RGBA, rgba, w * 4, nullptr, png_length);
    free(rgba);
    *width = w;
    *height = h;
    return png;
}

} // namespace

int pe_icon_extract(pe_read_fn read, void* user, uint64_t file_size, pe_icon_image* images) {
    pe_file pe = {};
    pe.read = read;
    pe.user = user;
    pe.size = file_size;
    if (!read || !images || !open_pe(&pe)) return 0;
    uint32_t group_length = 0;
    uint8_t* group = resource(pe, RESOURCE_GROUP_ICON, 0, &group_length);
    if (!group) return 0;
    int count = 0;
    int listed = group_length >= 6 ? u16(group + 4) : 0;
    for (int i = 0; i < listed && count < PE_ICON_MAX_IMAGES; i++) {
        if (6 + 14 * size_t(i + 1) > group_length) break;
        const uint8_t* entry = group + 6 + 14 * i;
        uint32_t length = 0;
        uint8_t* bytes = resource(pe, RESOURCE_ICON, u16(entry + 12), &length);
        if (!bytes) continue;
        pe_icon_image& image = images[count];
        image.bit_count = u16(entry + 6);
        if (png_size(bytes, length, &image.width, &image.height)) {
            image.png = bytes;
            image.png_size = length;
            count++;
            continue;
        }
        image.png = bitmap_png(bytes, length, &image.width, &image.height, &image.png_size);
        free(bytes);
        if (image.png) count++;
    }
    free(group);
    return count;
}

void pe_icon_free(pe_icon_image* images, int count) {
    for (int i = 0; i < count; i++) {
        free(images[i].png);
        images[i].png = nullptr;
    }
}

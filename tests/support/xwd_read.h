// Screenshots of an X screen as xwd writes them (ZPixmap, 24 or 32 bits per pixel), read into
// 0xRRGGBB pixels. Used by the tests that compare a real window with the frame it shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct XwdPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

inline uint32_t xwd_be32(const std::vector<uint8_t>& data, size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
}

inline int xwd_shift_of(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// False when the file cannot be read or is not such a picture.
inline bool xwd_read(const std::string& path, XwdPicture* out) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
    fclose(file);
    if (data.size() < 100) return false;
    uint32_t header_size = xwd_be32(data, 0);
    uint32_t format = xwd_be32(data, 8), width = xwd_be32(data, 16), height = xwd_be32(data, 20);
    uint32_t byte_order = xwd_be32(data, 28), bits = xwd_be32(data, 44), bytes_per_line = xwd_be32(data, 48);
    uint32_t masks[3] = {xwd_be32(data, 56), xwd_be32(data, 60), xwd_be32(data, 64)};
    uint32_t colours = xwd_be32(data, 76);
    size_t pixels = size_t(header_size) + size_t(colours) * 12;
    if (format != 2 || (bits != 24 && bits != 32) || pixels + size_t(bytes_per_line) * height > data.size()) return false;
    out->width = int(width);
    out->height = int(height);
    out->rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = &data[pixels + size_t(y) * bytes_per_line + size_t(x) * (bits / 8)];
            uint32_t value = 0;
            for (uint32_t b = 0; b < bits / 8; b++)
                value |= uint32_t(p[byte_order == 0 ? b : bits / 8 - 1 - b]) << (8 * b);
            uint32_t rgb = 0;
            for (uint32_t mask : masks) rgb = rgb << 8 | ((value & mask) >> xwd_shift_of(mask) & 0xFF);
            out->rgb[size_t(y) * width + x] = rgb;
        }
    return true;
}

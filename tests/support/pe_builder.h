// Small Windows programs for tests: a PE file whose only section holds a resource tree with one
// icon group, and bitmaps of icon images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pe_builder {

inline void put16(std::string& s, size_t at, unsigned value) {
    s[at] = char(value & 0xFF);
    s[at + 1] = char(value >> 8 & 0xFF);
}
inline void put32(std::string& s, size_t at, uint32_t value) {
    put16(s, at, value & 0xFFFF);
    put16(s, at + 2, value >> 16);
}

// An icon image as a bitmap without file header: `bits` 8 (palette `palette` of BGRA entries,
// `pixels` one index a pixel) or 32 (`pixels` BGRA); rows top first, as a person reads them;
// `mask` one 0/1 per pixel, 1 for transparent.
inline std::string bitmap(int width, int height, int bits, const std::vector<uint8_t>& pixels,
                          const std::vector<uint8_t>& mask, const std::vector<uint8_t>& palette = {}) {
    std::string out(40, '\0');
    put32(out, 0, 40);
    put32(out, 4, uint32_t(width));
    put32(out, 8, uint32_t(height * 2));
    put16(out, 12, 1);
    put16(out, 14, unsigned(bits));
    put32(out, 32, uint32_t(palette.size() / 4));
    out.append(palette.begin(), palette.end());
    size_t bytes = size_t(bits / 8), stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; y--) {
        std::string row(stride, '\0');
        for (size_t i = 0; i < size_t(width) * bytes; i++) row[i] = char(pixels[size_t(y) * size_t(width) * bytes + i]);
        out += row;
    }
    size_t mask_stride = (size_t(width) + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; y--) {
        std::string row(mask_stride, '\0');
        for (int x = 0; x < width; x++)
            if (mask[size_t(y * width + x)]) row[size_t(x / 8)] = char(row[size_t(x / 8)] | 0x80 >> (x % 8));
        out += row;
    }
    return out;
}

struct icon {
    int width, height, bits;
    std::string bytes;  // a bitmap or a PNG file
};

// A 32-bit PE program whose resources hold one icon group of `icons`.
inline std::string program(const std::vector<icon>& icons) {
    const uint32_t section_address = 0x1000, section_offset = 0x200;
    // The resource tree: the type directory (icons, then the group), a name directory per type,
    // a language directory per resource, the data entries, then the data.
    size_t n = icons.size();
    size_t types = 0, icon_names = types + 16 + 16, group_names = icon_names + 16 + 8 * n;
    size_t languages = group_names + 16 + 8;
    size_t entries = languages + (n + 1) * 24;
    size_t data = entries + (n + 1) * 16;
    std::string tree(data, '\0');
    auto directory = [&](size_t at, std::vector<std::pair<uint32_t, uint32_t>> items) {
        put16(tree, at + 14, unsigned(items.size()));
        for (size_t i = 0; i < items.size(); i++) {
            put32(tree, at + 16 + 8 * i, items[i].first);
            put32(tree, at + 20 + 8 * i, items[i].second);
        }
    };
    directory(types, {{3, 0x80000000u | uint32_t(icon_names)}, {14, 0x80000000u | uint32_t(group_names)}});
    std::vector<std::pair<uint32_t, uint32_t>> names;
    for (size_t i = 0; i < n; i++) names.push_back({uint32_t(i + 1), 0x80000000u | uint32_t(languages + 24 * i)});
    directory(icon_names, names);
    directory(group_names, {{1, 0x80000000u | uint32_t(languages + 24 * n)}});
    std::string group(6 + 14 * n, '\0');
    put16(group, 2, 1);
    put16(group, 4, unsigned(n));
    std::vector<std::string> blobs;
    for (size_t i = 0; i < n; i++) {
        group[6 + 14 * i] = char(icons[i].width & 0xFF);
        group[7 + 14 * i] = char(icons[i].height & 0xFF);
        put16(group, 10 + 14 * i, 1);
        put16(group, 12 + 14 * i, unsigned(icons[i].bits));
        put32(group, 14 + 14 * i, uint32_t(icons[i].bytes.size()));
        put16(group, 18 + 14 * i, unsigned(i + 1));
        blobs.push_back(icons[i].bytes);
    }
    blobs.push_back(group);
    for (size_t i = 0; i <= n; i++) {
        directory(languages + 24 * i, {{0x409, uint32_t(entries + 16 * i)}});
        put32(tree, entries + 16 * i, section_address + uint32_t(tree.size()));
        put32(tree, entries + 16 * i + 4, uint32_t(blobs[i].size()));
        tree += blobs[i];
        tree.append((4 - tree.size() % 4) % 4, '\0');
    }

    std::string file(section_offset, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    put32(file, 0x3C, 0x40);
    file.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(file, 0x44, 0x14C);  // i386
    put16(file, 0x46, 1);      // one section
    put16(file, 0x54, 224);    // optional header size
    const size_t optional = 0x58;
    put16(file, optional, 0x10B);
    put32(file, optional + 92, 16);
    put32(file, optional + 96 + 16, section_address);
    put32(file, optional + 96 + 20, uint32_t(tree.size()));
    const size_t section = optional + 224;
    file.replace(section, 5, ".rsrc");
    put32(file, section + 8, uint32_t(tree.size()));
    put32(file, section + 12, section_address);
    put32(file, section + 16, uint32_t(tree.size()));
    put32(file, section + 20, section_offset);
    return file + tree;
}

} // namespace pe_builder

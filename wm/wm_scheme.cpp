// The colour scheme: six scheme colours and the background pattern, read from a scheme file
// and an IFF picture through the file database. Both files come from the product, so every
// count and length in them is checked before it is used.
#include <cstdio>
#include <cstring>

#include "db/color.h"
#include "db/file_db.h"
#include "db/memory.h"
#include "wm/wm_internal.h"

namespace {

constexpr uint32_t DEFAULT_SCHEME[WM_SCHEME_COUNT] = {0x294A, 0x3DEF, 0x2108, 0x5294, 0x7FEB, 0x7C00};
// Patterns larger than this many pixels are refused (a background tile is small).
constexpr uint32_t PATTERN_MAX_PIXELS = 4u * 1024u * 1024u;
// Pattern files larger than this are not read.
constexpr int32_t PATTERN_MAX_FILE = 16 * 1024 * 1024;

// A reader over bytes in memory; every read checks the end.
struct reader {
    const uint8_t* data;
    int32_t size;
    int32_t at;
};

bool read_byte(reader* in, uint8_t* out) {
    if (in->at >= in->size) return false;
    *out = in->data[in->at++];
    return true;
}

bool skip(reader* in, int32_t count) {
    if (count > in->size - in->at) return false;
    in->at += count;
    return true;
}

bool read_u16_be(reader* in, uint16_t* out) {
    uint8_t high, low;
    if (!read_byte(in, &high) || !read_byte(in, &low)) return false;
    *out = uint16_t(high << 8 | low);
    return true;
}

// Moves past the next occurrence of the four-character tag.
bool scan_for(reader* in, const char* tag) {
    for (int32_t i = in->at; i + 4 <= in->size; i++) {
        if (memcmp(in->data + i, tag, 4) == 0) {
            in->at = i + 4;
            return true;
        }
    }
    return false;
}

// Reads width x height pixels of a run-length packed body into `pixels`, mapped through
// `remap`; pixels beyond the picture are dropped.
bool unpack_body(reader* in, uint8_t* pixels, uint32_t count, const uint8_t remap[256]) {
    uint32_t done = 0;
    while (done < count) {
        uint8_t n;
        if (!read_byte(in, &n)) return false;
        if (n >= 128) {
            uint8_t value;
            if (!read_byte(in, &value)) return false;
            for (int repeat = 257 - n; repeat > 0 && done < count; repeat--) pixels[done++] = remap[value];
        } else {
            for (int copy = n + 1; copy > 0; copy--) {
                uint8_t value;
                if (!read_byte(in, &value)) return false;
                if (done < count) pixels[done++] = remap[value];
            }
        }
    }
    return true;
}

// Reads one "r g b" line of percentages into a 15-bit colour; false when it is malformed.
bool parse_scheme_line(const char* line, uint32_t* out) {
    int percent[3];
    if (sscanf(line, "%d %d %d", &percent[0], &percent[1], &percent[2]) != 3) return false;
    uint32_t colour = 0;
    for (int value : percent) {
        if (value < 0) value = 0;
        if (value > 100) value = 100;
        colour = colour << 5 | uint32_t((value * 32 - 1) / 100);
    }
    *out = colour;
    return true;
}

} // namespace

void wm_default_scheme() { memcpy(g_wm.scheme, DEFAULT_SCHEME, sizeof g_wm.scheme); }

const uint8_t* wm_pattern() { return g_wm.initialised ? g_wm.pattern : nullptr; }

uint32_t wm_scheme_colour(int number) {
    return number >= 1 && number <= WM_SCHEME_COUNT ? g_wm.scheme[number - 1] : 0;
}

void wm_reset_scheme() {
    heap_free(g_wm.pattern);
    g_wm.pattern = nullptr;
    wm_default_scheme();
}

uint8_t* wm_parse_pattern(const uint8_t* data, int32_t size) {
    if (!data || size < 4) return nullptr;
    reader in = {data, size, 0};
    uint16_t width, height;
    uint8_t compression;
    if (!scan_for(&in, "BMHD") || !skip(&in, 4) || !read_u16_be(&in, &width) || !read_u16_be(&in, &height) ||
        !skip(&in, 6) || !read_byte(&in, &compression))
        return nullptr;
    uint32_t count = uint32_t(width) * height;
    if (count > PATTERN_MAX_PIXELS) return nullptr;
    uint8_t remap[256];
    if (!scan_for(&in, "CMAP") || !skip(&in, 4)) return nullptr;
    for (int i = 0; i < 256; i++) {
        uint8_t r, g, b;
        if (!read_byte(&in, &r) || !read_byte(&in, &g) || !read_byte(&in, &b)) return nullptr;
        remap[i] = color_match(uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3));
    }
    if (!scan_for(&in, "BODY") || !skip(&in, 4)) return nullptr;
    if (compression == 0 && count > uint32_t(in.size - in.at)) return nullptr;
    uint8_t* pattern = static_cast<uint8_t*>(heap_alloc(count + 4));
    if (!pattern) return nullptr;
    pattern[0] = uint8_t(width);
    pattern[1] = uint8_t(width >> 8);
    pattern[2] = uint8_t(height);
    pattern[3] = uint8_t(height >> 8);
    uint8_t* pixels = pattern + 4;
    if (compression == 0) {
        for (uint32_t i = 0; i < count; i++) pixels[i] = remap[in.data[in.at + int32_t(i)]];
    } else if (!unpack_body(&in, pixels, count, remap)) {
        heap_free(pattern);
        return nullptr;
    }
    return pattern;
}

uint8_t* wm_load_pattern(const char* name) {
    fdb_stream* stream = name ? fdb_fopen(name, "rb") : nullptr;
    if (!stream) return nullptr;
    int32_t size = fdb_filelength(stream);
    uint8_t* pattern = nullptr;
    if (size > 0 && size <= PATTERN_MAX_FILE) {
        uint8_t* data = static_cast<uint8_t*>(heap_alloc(size_t(size)));
        if (data && fdb_fread(data, 1, size, stream) == size) pattern = wm_parse_pattern(data, size);
        heap_free(data);
    }
    fdb_fclose(stream);
    return pattern;
}

void wm_load_scheme(const char* name) {
    fdb_stream* stream = name ? fdb_fopen(name, "rt") : nullptr;
    if (!stream) return;
    char line[80];
    if (fdb_fgets(line, sizeof line, stream)) {
        size_t length = strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
        heap_free(g_wm.pattern);
        g_wm.pattern = wm_load_pattern(line);
        for (int i = 0; i < WM_SCHEME_COUNT && fdb_fgets(line, sizeof line, stream); i++) {
            if (!parse_scheme_line(line, &g_wm.scheme[i])) break;
        }
    }
    fdb_fclose(stream);
}

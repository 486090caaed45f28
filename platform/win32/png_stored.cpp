// The PNG encoder of the Windows build (see png_encode.h): libpng is a Linux library here, so
// the file is written directly, its image data in stored (uncompressed) deflate blocks. Screen
// dumps are small enough that the size does not matter; any PNG reader takes them.
#include "platform/png_encode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The largest length a stored deflate block can carry, since its length field has 16 bits.
constexpr size_t STORED_BLOCK = 65535;

uint32_t crc_table[256];

// The reflected CRC-32 table that PNG chunks use, built once on first use.
void make_crc_table() {
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

uint32_t crc_update(uint32_t crc, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; i++)
        crc = crc_table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void put_u32(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// A chunk is its big-endian data length, its four-letter type, the data, and a CRC over type and
// data only, started at all ones and inverted at the end.
bool write_chunk(FILE* file, const char* type, const uint8_t* data, size_t length) {
    uint8_t head[8];
    put_u32(head, uint32_t(length));
    memcpy(head + 4, type, 4);
    uint32_t crc = crc_update(0xFFFFFFFFu, head + 4, 4);
    crc = crc_update(crc, data, length) ^ 0xFFFFFFFFu;
    uint8_t tail[4];
    put_u32(tail, crc);
    return fwrite(head, 1, 8, file) == 8 &&
           (length == 0 || fwrite(data, 1, length, file) == length) &&
           fwrite(tail, 1, 4, file) == 4;
}

// The zlib stream of the filtered rows (filter byte 0 before each row) in stored blocks.
uint8_t* image_data(int width, int height, const uint8_t* pixels, int pitch, size_t* length) {
    // Each row gains a leading filter byte. For example, 320 by 200 pixels give 200 × 321 = 64200
    // bytes, which is one block, while 640 by 480 give 307680 bytes, which is five blocks.
    size_t raw = size_t(height) * (size_t(width) + 1);
    size_t blocks = (raw + STORED_BLOCK - 1) / STORED_BLOCK;
    // The buffer holds two bytes of zlib header, the rows, five header bytes per block and the
    // four-byte Adler-32 checksum.
    uint8_t* out = static_cast<uint8_t*>(malloc(2 + raw + 5 * blocks + 4));
    if (!out) return nullptr;
    uint8_t* rows = static_cast<uint8_t*>(malloc(raw));
    if (!rows) {
        free(out);
        return nullptr;
    }
    for (int y = 0; y < height; y++) {
        uint8_t* row = rows + size_t(y) * (size_t(width) + 1);
        row[0] = 0;
        memcpy(row + 1, pixels + ptrdiff_t(y) * pitch, size_t(width));
    }
    size_t used = 0;
    out[used++] = 0x78; // deflate, 32 KB window
    // 0x7801 is a multiple of 31, as the zlib header check requires, and it sets no preset
    // dictionary.
    out[used++] = 0x01;
    uint32_t a = 1, b = 0;
    for (size_t start = 0; start < raw; start += STORED_BLOCK) {
        size_t count = raw - start < STORED_BLOCK ? raw - start : STORED_BLOCK;
        // The first byte holds BFINAL in bit 0 and type 00 (stored) above it. Then come the length
        // and its complement, low byte first.
        out[used++] = start + count == raw ? 1 : 0;
        out[used++] = uint8_t(count);
        out[used++] = uint8_t(count >> 8);
        out[used++] = uint8_t(~count);
        out[used++] = uint8_t(~count >> 8);
        memcpy(out + used, rows + start, count);
        used += count;
        for (size_t i = start; i < start + count; i++) {
            // Adler-32 over the uncompressed rows, kept modulo 65521 at each step; it is written
            // big-endian after the last block.
            a = (a + rows[i]) % 65521;
            b = (b + a) % 65521;
        }
    }
    put_u32(out + used, b << 16 | a);
    used += 4;
    free(rows);
    *length = used;
    return out;
}

} // namespace

bool png_encode(FILE* file, int width, int height, const uint8_t* pixels, int pitch,
                const uint8_t* palette) {
    // Entry 1 is nonzero once built, so a zero there marks a table not yet made.
    if (!crc_table[1]) make_crc_table();
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    put_u32(header, uint32_t(width));
    put_u32(header + 4, uint32_t(height));
    header[8] = 8; // bits per index
    header[9] = 3; // colour type: palette
    header[10] = header[11] = header[12] = 0;
    uint8_t colours[768];
    // Palette entries are 6-bit. Shifting left by two and copying the top two bits into the bottom
    // maps 0 to 0 and 63 to 255.
    for (int i = 0; i < 768; i++)
        colours[i] = uint8_t((palette[i] & 63) << 2 | (palette[i] & 63) >> 4);
    size_t length = 0;
    uint8_t* data = image_data(width, height, pixels, pitch, &length);
    bool ok = data && fwrite(SIGNATURE, 1, 8, file) == 8 && write_chunk(file, "IHDR", header, 13) &&
              write_chunk(file, "PLTE", colours, 768) && write_chunk(file, "IDAT", data, length) &&
              write_chunk(file, "IEND", nullptr, 0);
    free(data);
    return ok;
}

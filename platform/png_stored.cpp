// The stored-block PNG writer (see png_stored.h).
#include "platform/png_stored.h"

#include <cstdlib>
#include <cstring>

namespace {

// A stored deflate block holds at most 65535 bytes, since its length field is 16 bits; larger
// images take several blocks.
constexpr size_t STORED_BLOCK = 65535;
constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The CRC-32 table of the reflected polynomial that PNG chunks use, one entry per byte value.
struct crc_table_type {
    uint32_t entries[256];
    crc_table_type() {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

// Runs the table-driven CRC over `length` bytes; callers start with 0xFFFFFFFF and invert the
// result, as put_chunk does.
uint32_t crc_update(uint32_t crc, const uint8_t* data, size_t length) {
    // Built once, on the first call, as a function-local static.
    static const crc_table_type table;
    for (size_t i = 0; i < length; i++)
        crc = table.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// PNG stores every multi-byte number big-endian, most significant byte first.
void put_u32(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// Appends one chunk at `out` and returns the byte after it.
uint8_t* put_chunk(uint8_t* out, const char* type, const uint8_t* data, size_t length) {
    // The length field counts only the data; the CRC covers the type and the data, so a chunk
    // takes 12 + length bytes.
    put_u32(out, uint32_t(length));
    memcpy(out + 4, type, 4);
    if (length) memcpy(out + 8, data, length);
    uint32_t crc = crc_update(0xFFFFFFFFu, out + 4, 4 + length) ^ 0xFFFFFFFFu;
    put_u32(out + 8 + length, crc);
    return out + 12 + length;
}

// The zlib stream of the filtered rows (filter byte 0 before each row) in stored blocks.
uint8_t* image_data(int height, size_t row_bytes, const uint8_t* pixels, int pitch, size_t* length) {
    // Each row gains a filter byte. For a 16 x 16 RGBA image row_bytes is 64 and raw is 16 x 65 =
    // 1040, which fits one block, so `out` gets 2 + 1040 + 5 + 4 = 1051 bytes: zlib header, data,
    // block header, Adler-32.
    size_t raw = size_t(height) * (row_bytes + 1);
    size_t blocks = (raw + STORED_BLOCK - 1) / STORED_BLOCK;
    uint8_t* out = static_cast<uint8_t*>(malloc(2 + raw + 5 * blocks + 4));
    uint8_t* rows = static_cast<uint8_t*>(malloc(raw));
    if (!out || !rows) {
        free(out);
        free(rows);
        return nullptr;
    }
    // The rows are gathered into one run so that a stored block can span row boundaries.
    for (int y = 0; y < height; y++) {
        uint8_t* row = rows + size_t(y) * (row_bytes + 1);
        row[0] = 0;
        memcpy(row + 1, pixels + ptrdiff_t(y) * pitch, row_bytes);
    }
    size_t used = 0;
    out[used++] = 0x78; // deflate, 32 KB window
    // 0x7801 is a multiple of 31, the check zlib requires of its two header bytes, and it sets no
    // preset dictionary.
    out[used++] = 0x01;
    uint32_t a = 1, b = 0;
    for (size_t start = 0; start < raw; start += STORED_BLOCK) {
        size_t count = raw - start < STORED_BLOCK ? raw - start : STORED_BLOCK;
        // Bit 0 marks the final block and the type bits stay 00 (stored); LEN and its one's
        // complement NLEN follow, each little-endian.
        out[used++] = start + count == raw ? 1 : 0;
        out[used++] = uint8_t(count);
        out[used++] = uint8_t(count >> 8);
        out[used++] = uint8_t(~count);
        out[used++] = uint8_t(~count >> 8);
        memcpy(out + used, rows + start, count);
        used += count;
        // Adler-32 of the uncompressed bytes, both sums kept modulo 65521.
        for (size_t i = start; i < start + count; i++) {
            a = (a + rows[i]) % 65521;
            b = (b + a) % 65521;
        }
    }
    // The checksum closes the zlib stream, with sum b in the high half.
    put_u32(out + used, b << 16 | a);
    used += 4;
    free(rows);
    *length = used;
    return out;
}

} // namespace

uint8_t* png_stored_image(int width, int height, int colour_type, const uint8_t* pixels,
                          int pitch, const uint8_t* palette, size_t* length) {
    // Any colour type other than the two constants gives 0 channels and is refused.
    int channels = colour_type == PNG_STORED_RGBA ? 4 : colour_type == PNG_STORED_PALETTE ? 1 : 0;
    if (!channels || !pixels || !length || width <= 0 || height <= 0 || width > 65535 ||
        height > 65535 || pitch < width * channels || (channels == 1 && !palette))
        return nullptr;
    uint8_t header[13];
    put_u32(header, uint32_t(width));
    put_u32(header + 4, uint32_t(height));
    header[8] = 8; // bits per sample
    header[9] = uint8_t(colour_type);
    header[10] = header[11] = header[12] = 0;
    size_t data_length = 0;
    uint8_t* data = image_data(height, size_t(width) * size_t(channels), pixels, pitch, &data_length);
    if (!data) return nullptr;
    size_t palette_length = channels == 1 ? 768 : 0;
    // Signature, IHDR (12 + 13), PLTE (12 + 768) only for palettes, IDAT and an empty IEND; the 16
    // x 16 RGBA case above totals 8 + 25 + 12 + 1051 + 12 = 1108 bytes.
    size_t total = 8 + (12 + 13) + (palette_length ? 12 + palette_length : 0) + 12 + data_length + 12;
    uint8_t* out = static_cast<uint8_t*>(malloc(total));
    if (out) {
        memcpy(out, SIGNATURE, 8);
        uint8_t* at = put_chunk(out + 8, "IHDR", header, 13);
        if (palette_length) at = put_chunk(at, "PLTE", palette, palette_length);
        at = put_chunk(at, "IDAT", data, data_length);
        put_chunk(at, "IEND", nullptr, 0);
        *length = total;
    }
    free(data);
    return out;
}

// Windows-1252 to Unicode and back (see windows_1252.h).
#include "platform/windows_1252.h"

namespace {

// Bytes 0x80 to 0x9F; the rest of the set is the same as Latin-1.
const uint16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

uint32_t cp1252_decode(unsigned char byte) {
    // Only 0x80 to 0x9F differ from Unicode. The byte minus 0x80 indexes the table, and every
    // other byte is its own code point.
    return byte >= 0x80 && byte < 0xA0 ? HIGH_CONTROLS[byte - 0x80] : byte;
}

int cp1252_encode(uint32_t code) {
    // ASCII and 0xA0 to 0xFF map to themselves. Code points 0x80 to 0x9F map back only where the
    // table holds them: U+0081 gives 0x81, but U+0080 gives -1.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return int(code);
    for (int i = 0; i < 32; i++)
        if (HIGH_CONTROLS[i] == code) return 0x80 + i;
    return -1;
}

long cp1252_to_utf8(const char* text, size_t length, char* out, size_t size) {
    size_t used = 0;
    for (size_t i = 0; i < length; i++) {
        uint32_t code = cp1252_decode(static_cast<unsigned char>(text[i]));
        unsigned char bytes[3];
        size_t count;
        if (code < 0x80) {
            bytes[0] = static_cast<unsigned char>(code);
            count = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | code >> 6);
            bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 2;
        } else {
            bytes[0] = static_cast<unsigned char>(0xE0 | code >> 12);
            bytes[1] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 3;
        }
        // The >= keeps one byte free for the NUL. For example, 0xE9 becomes C3 A9, which fits in a
        // size of 3 and returns 2.
        if (used + count >= size) return -1;
        for (size_t b = 0; b < count; b++) out[used++] = char(bytes[b]);
    }
    if (used >= size) return -1;
    out[used] = 0;
    return long(used);
}

size_t utf8_decode(const char* text, size_t length, uint32_t* code) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (length == 0) return 0;
    unsigned char first = bytes[0];
    size_t count = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3
                 : (first & 0xF8) == 0xF0 ? 4 : 0;
    if (count == 0 || count > length) return 0;
    // 0x7F >> count keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    uint32_t value = count == 1 ? first : first & (0x7F >> count);
    for (size_t i = 1; i < count; i++) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    static const uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, such as C0 80 decoding to 0 below its two-byte minimum of 0x80. Also
    // rejects values past U+10FFFF and surrogates.
    if (value < SMALLEST[count] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return 0;
    *code = value;
    return count;
}

uint32_t cp1252_fold(uint32_t code) {
    if (code >= 'A' && code <= 'Z') return code + 32;
    // 0xC0 to 0xDE fold to 0xE0 to 0xFE, skipping 0xD7, the multiplication sign.
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 32;
    if (code == 0x160 || code == 0x152 || code == 0x17D) return code + 1;
    if (code == 0x178) return 0xFF;
    return code;
}

size_t host_name_decode(const char* text, size_t length, uint32_t* code) {
    if (length == 0) return 0;
    size_t taken = utf8_decode(text, length, code);
    if (taken) return taken;
    *code = cp1252_decode(static_cast<unsigned char>(text[0]));
    return 1;
}

long cp1252_from_utf8(const char* text, size_t length, char* out, size_t size) {
    size_t used = 0;
    for (size_t i = 0; i < length;) {
        uint32_t code;
        size_t taken = utf8_decode(text + i, length - i, &code);
        int byte = taken ? cp1252_encode(code) : -1;
        // -2 is checked before room, so it wins over -1 for that character.
        if (byte < 0) return -2;
        if (used + 1 >= size) return -1;
        out[used++] = char(byte);
        i += taken;
    }
    if (used >= size) return -1;
    out[used] = 0;
    return long(used);
}

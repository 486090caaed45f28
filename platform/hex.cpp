// The hexadecimal form of digests, the same on every host.
#include "platform/hex.h"
#include "platform/sha256.h"

void hex_digits(const unsigned char* bytes, size_t count, char* out) {
    static const char DIGITS[] = "0123456789abcdef";
    for (size_t i = 0; i < count; i++) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    out[2 * count] = 0;
}

void sha256_hex(const unsigned char digest[SHA256_DIGEST_BYTES], char hex[SHA256_HEX_SIZE]) {
    hex_digits(digest, SHA256_DIGEST_BYTES, hex);
}

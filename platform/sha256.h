// SHA-256 of a stream of bytes, from the system's cryptography library: the checksums that the
// medium's build records and the copy and instdb verify compare. The state is a plain block
// that nothing allocates, so a copy can keep one per file on its stack.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SHA256_DIGEST_BYTES = 32;
// The digest as lower-case hexadecimal, with its terminating NUL.
constexpr int SHA256_HEX_SIZE = 2 * SHA256_DIGEST_BYTES + 1;

struct sha256_state {
    alignas(16) unsigned char opaque[128];
};

// 1 when this build can hash; 0 when the system's library cannot be had,
// where a checksum is never compared and every other call does nothing.
int sha256_available();
void sha256_start(sha256_state* state);
void sha256_add(sha256_state* state, const void* bytes, size_t count);
void sha256_finish(sha256_state* state, unsigned char digest[SHA256_DIGEST_BYTES]);
// Writes the digest as 64 lower-case hexadecimal digits and a NUL.
void sha256_hex(const unsigned char digest[SHA256_DIGEST_BYTES], char hex[SHA256_HEX_SIZE]);

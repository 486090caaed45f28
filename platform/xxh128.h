// XXH3-128 of a stream of bytes, from Debian's xxHash: a hash many times faster than SHA-256
// that the copy uses to tell a damaged product file where the medium's build recorded it beside
// the SHA-256 (the installed file is then the one the build hashed, whose SHA-256 is known).
// Not a defence against a forged medium, which SHA256SUMS and instdb verify are for. The state
// is a plain block that nothing allocates.
#pragma once

#include <cstddef>

constexpr int XXH128_DIGEST_BYTES = 16;
constexpr int XXH128_HEX_SIZE = 2 * XXH128_DIGEST_BYTES + 1;

struct xxh128_state {
    alignas(64) unsigned char opaque[640];
};

// 1 when this build can hash (always, the hash being compiled in).
int xxh128_available();
void xxh128_start(xxh128_state* state);
void xxh128_add(xxh128_state* state, const void* bytes, size_t count);
// Writes the digest as 32 lower-case hexadecimal digits (the canonical, big-endian form) and a NUL.
void xxh128_finish_hex(xxh128_state* state, char hex[XXH128_HEX_SIZE]);

// The hexadecimal form of bytes (lower case), as the checksum lists write digests.
#pragma once

#include <cstddef>

// Writes 2 * `count` digits of `bytes` and a terminating zero into `out`.
void hex_digits(const unsigned char* bytes, size_t count, char* out);

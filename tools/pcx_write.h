// Writing 8-bit PCX pictures for products: version 5, one plane, run-length encoded line by
// line, even line lengths, and the 256-colour palette at the end. makepcx writes its files
// with it; the tests, benchmarks and fuzz seeds make pictures with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The whole file of a width × height picture (pixels row by row, pitch = width, one palette
// index each) with `palette`: 768 bytes of 8-bit red, green, blue. Sizes 1 to 65535.
std::vector<uint8_t> pcx_encode(const uint8_t* pixels, int32_t width, int32_t height,
                                const uint8_t* palette);

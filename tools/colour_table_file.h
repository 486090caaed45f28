// The colour-table file ("color.pal") of the colour model just built, as makepal and instdb build
// write it: the palette (indices no colour may match set above 63), the inverse table, the
// marker, then the intensity, add and multiply tables.
#pragma once

#include <cstdint>
#include <vector>

// `skip` marks with a non-zero byte each of the 256 indices that no colour may match.
std::vector<uint8_t> colour_table_file(const uint8_t* skip);

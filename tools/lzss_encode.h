// The LZSS encoder for building archives: produces packed runs that the file database's
// decoder reads (4096-byte ring starting space-filled, references of 3 to 18 bytes to absolute
// ring positions, flags grouped eight to a byte). Used by the archive writer and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How the items of a run are chosen. Both take the same matches from the same match finder:
// greedy takes the longest match wherever there is one, optimal chooses the cheapest sequence
// of literals and references for the whole run, so it is never larger than greedy.
enum class lzss_parse { greedy, optimal };

// Packs `size` bytes (less than 2 GiB) as one run. References only reach ring positions
// already written in the same run or the space-filled part of the initial ring. A long run has
// its matches found on two threads; the result is the same as on one.
std::vector<uint8_t> lzss_encode(const uint8_t* data, size_t size,
                                 lzss_parse parse = lzss_parse::optimal);

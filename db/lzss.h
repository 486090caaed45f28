// LZSS decoding of packed runs: a 4096-byte ring that starts space-filled, references of 3 to
// 18 bytes to absolute ring positions, flags grouped eight to a byte (bit 0 first). The file
// database decodes whole-packed members and packed chunks with it. Not reentrant: the decoder
// keeps its ring and input buffer in one static area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int LZSS_RING_SIZE = 4096;
constexpr int LZSS_MAX_MATCH = 18;
constexpr int LZSS_THRESHOLD = 2;
constexpr int LZSS_FIRST_WRITE = LZSS_RING_SIZE - LZSS_MAX_MATCH; // 4078, 0xFEE

// Decodes one run of exactly `packed_length` bytes read from `input` (positioned at the run's
// first byte; afterwards it stands just past the run, unless the file ended early) into
// `destination`, never writing more than `capacity` bytes. Returns the bytes written. A run
// that would produce more than `capacity` is cut there and the rest of it skipped. Bytes of
// the destination past the returned count may have been used as scratch.
size_t lzss_decode(FILE* input, uint8_t* destination, size_t capacity, uint32_t packed_length);

// The same decoding with every output byte written to `output`. Returns the bytes written.
size_t lzss_decode_to_file(FILE* input, FILE* output, uint32_t packed_length);

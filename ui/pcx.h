// Reading PCX pictures: the run-length decoder and the 256-colour palette at the end of a
// version-5 file, into an Image buffer. The picture loaders (ui/datafile.h) and the cursor
// pictures call pcx_load; the fuzz target and the tests feed pcx_decode from memory.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t PCX_HEADER_SIZE = 128;
// A version-5 file ends with the marker byte and 768 bytes of red, green, blue.
constexpr int32_t PCX_PALETTE_TAIL = 769;
constexpr uint8_t PCX_PALETTE_MARKER = 0x0C;
constexpr uint8_t PCX_VERSION_PALETTE = 5;
// The first byte of every PCX file, the run-length encoding and the only depth shown.
constexpr uint8_t PCX_MANUFACTURER = 0x0A;
constexpr uint8_t PCX_ENCODING_RUNS = 1;
constexpr uint8_t PCX_BITS_PER_PIXEL = 8;
// Room for the words pcx_load_checked gives for a refused file.
constexpr size_t PCX_FAULT_SIZE = 160;
// A code byte with both top bits set starts a run of (code & 0x3F) copies of the next byte.
constexpr uint8_t PCX_RUN_FLAGS = 0xC0;
constexpr int32_t PCX_MAX_RUN = 0x3F;

// Reads the PCX file `name` through the file database (db/file_db.h, mode "rb"). Returns an
// Image buffer of width × height bytes (pitch = width) from the tracked allocator: the caller
// frees it with tracked_free. When the file is version 5 and ends in a palette, its 768 bytes
// (8-bit components, as stored) are copied to `palette`; otherwise `palette` is left as it was.
// Null, with width and height 0, when the file cannot be opened or cannot be shown as it is:
// not a PCX file, not 8 bits in one plane, sizes that do not fit, image data that ends before
// the last row or goes on after it (a damaged run count), a version-5 file too short to hold
// its palette behind the header. A debug line names the fault.
uint8_t* pcx_load(const char* name, int32_t* width, int32_t* height, uint8_t* palette);
// pcx_load that hands the fault to the caller instead: on null, `fault` holds words that
// follow the file's name in a message ("cannot be found", "is not a PCX picture").
uint8_t* pcx_load_checked(const char* name, int32_t* width, int32_t* height, uint8_t* palette,
                          char* fault, size_t fault_size);

// pcx_load on a whole file already in memory; `name` is only for the debug lines.
uint8_t* pcx_decode(const uint8_t* file, size_t size, const char* name, int32_t* width,
                    int32_t* height, uint8_t* palette);

// The screen-dump writers: the default dump routine that the dump key runs (an 8-bit bitmap
// under the first free name "scr%.5d.bmp" in the current folder), and the writer that a
// script's "dump FILE" uses, which picks the bitmap or PNG form by the name's ending. The
// event loop's screen dump calls them with the screen's pixels and the current palette.
#pragma once

#include <cstddef>
#include <cstdint>

// File header, information header and 256 palette entries.
constexpr int SCREEN_DUMP_BMP_HEADER = 1078;
constexpr int SCREEN_DUMP_MAX_NUMBER = 99999;

// A dump routine: `pixels` is width x height palette indexes, row by row (pitch = width);
// `palette` is 256 entries of red, green, blue, 6 bits each. 0, or -1 when nothing was written.
typedef int (*screen_dump_fn)(int width, int height, const uint8_t* pixels,
                              const uint8_t* palette);
// 1 when a file (or anything else) of that name exists, else 0.
typedef int (*screen_dump_exists_fn)(const char* name);

// Writes an uncompressed 8-bit bitmap, little-endian: rows from the bottom up, each padded to
// a multiple of 4 bytes (none for the screen widths in use), palette components times 4.
// A file that cannot be written completely is removed again.
int screen_dump_write_bmp(const char* path, int width, int height, const uint8_t* pixels,
                          const uint8_t* palette);
// Writes `path` as a bitmap when it ends in ".bmp", as a PNG when it ends in ".png" (either
// letter case); -1 for other names.
int screen_dump_write_file(const char* path, int width, int height, const uint8_t* pixels,
                           const uint8_t* palette);

// Who says whether a name is taken; null restores the host layer's check.
void screen_dump_set_exists(screen_dump_exists_fn exists);
// The first name "scr00000.bmp" to "scr99999.bmp" not taken; -1 when all are.
int screen_dump_next_name(char* out, size_t size);
// The default dump routine: the bitmap under the next free name.
int screen_dump_bmp(int width, int height, const uint8_t* pixels, const uint8_t* palette);

// Helpers of the screen-building-block tests: PCX files put together byte by byte (so that
// padding, runs across rows and damaged headers can be made at will), the debug lines a test
// provoked, and a check that every tracked block was given back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pcx_layout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_line = 0;  // 0: the width
    uint8_t version = 5;
    uint8_t planes = 1;
};

// The 128-byte header of a picture with that layout, corners (0, 0) and (width − 1, height − 1).
std::vector<uint8_t> pcx_header(const pcx_layout& layout);
// Run-length codes for `bytes`: runs of equal bytes up to 63 as two-byte codes, single bytes
// below 0xC0 as themselves. With `per_line` > 0 no run crosses a multiple of it; otherwise the
// bytes are packed as one stream and runs go on across row ends.
std::vector<uint8_t> pcx_pack(const std::vector<uint8_t>& bytes, int32_t per_line);
// A whole file: header, the packed rows (each `bytes_per_line` long, padded with `pad`), and
// for version 5 the marker and `palette` (768 bytes).
std::vector<uint8_t> pcx_file(const pcx_layout& layout, const std::vector<uint8_t>& pixels,
                              const std::vector<uint8_t>& palette, bool runs_cross_rows,
                              uint8_t pad = 0);
// 768 bytes: entry i is (i, 255 − i, i × 7).
std::vector<uint8_t> ramp_palette();

// Collects the debug output while it lives (db/debug.h), one text per call.
class debug_capture {
public:
    debug_capture();
    ~debug_capture();
    const std::vector<std::string>& lines() const;
    bool contains(const std::string& fragment) const;
};

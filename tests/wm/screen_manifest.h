// Expected screens as a manifest of hashes: tests/data/screens.manifest holds one line
// "NAME HASH DESCRIPTION" per screen, the hash taken over a dumped frame's size, palette and
// pixels, the description (to the line's end, for people) what the screen shows;
// tests/data/screens/NAME.png is the same frame for people to look at. A test compares the
// bitmaps its program dumped with the manifest. When one differs it writes NAME.expected.png,
// NAME.actual.png and NAME.diff.png (differing pixels in red) into the build's screen-diffs
// folder; with SCREENS_UPDATE=1 in the environment (scripts/screens.sh --update) it rewrites
// the manifest line's hash (keeping its description) and the picture instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct screen_frame {
    int width = 0, height = 0;
    std::vector<uint8_t> palette;  // 768 bytes, 6-bit components
    std::vector<uint8_t> pixels;   // top row first
};

// Reads an 8-bit bitmap as the screen dump writes it; false when it is not one.
bool screen_frame_read_bmp(const std::string& path, screen_frame* out);
// FNV-1a over width, height, palette and pixels, as 16 hexadecimal digits.
std::string screen_frame_hash(const screen_frame& frame);

// Checks the frame dumped into `bmp_path` against the manifest entry `name`. Empty when it
// matches (or was updated); else what differs and where the pictures went.
std::string screen_manifest_check(const std::string& name, const std::string& bmp_path);

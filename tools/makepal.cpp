// makepal: makes a colour-table file ("color.pal") for a product from a palette: the 256
// colours of a palette PNG, 768 raw bytes, or one palette quantised from all of a product's
// pictures together. The inverse, intensity, add and multiply tables are computed by the
// colour model itself, so the installer reads exactly what it would build.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "db/color.h"
#include "tools/colour_table_file.h"
#include "tools/png_image.h"
#include "tools/quantise.h"
#include "tools/tool_files.h"

namespace {

const char USAGE[] =
    "usage: makepal OUT.pal SOURCE.png\n"
    "       makepal OUT.pal --raw FILE\n"
    "       makepal OUT.pal --from-images IMAGE.png... [--keep RRGGBB]... [--shade PERCENT]\n"
    "SOURCE.png must be a palette (indexed-colour) PNG; FILE holds 768 bytes: 256 red, green,\n"
    "blue triples of 8 bits each. Indices a PNG's palette does not reach are marked unusable.\n"
    "\n"
    "--from-images makes one palette for all of a product's pictures: libimagequant picks 255\n"
    "colours from the opaque pixels (alpha at least half) of all of them together. Index 0 is\n"
    "black and stays the transparent value of the pictures (makepcx never gives it to an\n"
    "opaque pixel); a near-black (4, 4, 4) is always kept so that black text shadows and black\n"
    "fills are opaque. --keep adds a colour that must be there exactly (hexadecimal red, green,\n"
    "blue, as FFFF5C), such as the settings' text colours. --shade gives colours to the\n"
    "pictures darkened to PERCENT brightness too, for translucent panels that shade a\n"
    "background (the settings' \"Translucency\"). Then convert every picture with\n"
    "makepcx --palette OUT.pal: the backgrounds bring this palette back when they are shown,\n"
    "and the cursor and progress bar pictures are drawn with their pixel values as they are.\n";

// The darkest opaque colour, kept in every palette made from pictures: the colour model then
// matches black to it rather than to the transparent index 0.
const rgb_colour NEAR_BLACK = {4, 4, 4};


bool read_raw(const std::string& path, uint8_t* palette, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!tool_read_file(path, &bytes, error)) return false;
    if (bytes.size() != size_t(COLOR_PALETTE_BYTES)) {
        *error = path + " holds " + std::to_string(bytes.size()) + " bytes, not 768";
        return false;
    }
    memcpy(palette, bytes.data(), bytes.size());
    return true;
}

bool parse_colour(const std::string& text, rgb_colour* colour) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    unsigned long value = strtoul(text.c_str(), nullptr, 16);
    *colour = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return true;
}

// One palette quantised from every picture named after --from-images, with the --keep colours.
bool read_images(const std::vector<std::string>& args, uint8_t* palette, uint8_t* skip, std::string* error) {
    std::vector<rgba_image> images;
    std::vector<rgb_colour> fixed = {NEAR_BLACK};
    int32_t shade = 0;
    for (size_t i = 2; i < args.size(); i++) {
        if (args[i] == "--shade") {
            char* end = nullptr;
            long percent = i + 1 < args.size() ? strtol(args[i + 1].c_str(), &end, 10) : 0;
            if (i + 1 >= args.size() || *end || percent < 1 || percent > 99) {
                *error = "--shade needs a brightness in per cent, 1 to 99";
                return false;
            }
            shade = int32_t(percent);
            i++;
        } else if (args[i] == "--keep") {
            rgb_colour colour;
            if (i + 1 >= args.size() || !parse_colour(args[i + 1], &colour)) {
                *error = "--keep needs a colour as six hexadecimal digits (RRGGBB)";
                return false;
            }
            fixed.push_back(colour);
            i++;
        } else if (args[i].rfind("--", 0) == 0) {
            *error = "unknown option " + args[i];
            return false;
        } else {
            images.emplace_back();
            if (!png_read_rgba(args[i], &images.back(), error)) return false;
        }
    }
    if (images.empty()) {
        *error = "--from-images needs at least one PNG picture";
        return false;
    }
    std::vector<const rgba_image*> all;
    for (const rgba_image& image : images) all.push_back(&image);
    int32_t used = 0;
    if (!quant_palette(all, fixed, shade, palette, &used, error)) return false;
    for (int i = 0; i < 256; i++) skip[i] = i > used;
    return true;
}

// The colour-table file of the model just built: palette (unusable indices above 63), inverse
// table, marker, intensity, add and multiply tables.
bool write_table(const std::string& path, const uint8_t* skip, std::string* error) {
    return tool_write_file(path, colour_table_file(skip), error);
}

} // namespace

int main(int argc, char** argv) {
    if (tool_help_asked(argc, argv, USAGE)) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    bool raw = args.size() == 3 && args[1] == "--raw";
    bool images = args.size() >= 2 && args[1] == "--from-images";
    if (!(args.size() == 2 && args[1].rfind("--", 0) != 0) && !raw && !images) {
        fputs(USAGE, stderr);
        return 2;
    }
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t skip[256] = {};
    std::string error;
    bool ok = images ? read_images(args, palette, skip, &error)
                     : raw ? read_raw(args[2], palette, &error) : png_read_palette(args[1], palette, skip, &error);
    if (!ok) return tool_fail("makepal", error);
    if (colortable_from_palette(palette, skip) != 0) return tool_fail("makepal", "out of memory");
    if (!write_table(args[0], skip, &error)) return tool_fail("makepal", error);
    return 0;
}

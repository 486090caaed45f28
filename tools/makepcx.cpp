// makepcx: turns a PNG picture into the 8-bit PCX file the installer shows (version 5, the
// 256-colour palette at the end). Transparency comes from the PNG's alpha and becomes index 0;
// colours are kept exactly, reduced with libimagequant, or mapped onto a product's colour
// table so that all of a product's pictures share one palette.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db/color.h"
#include "tools/pcx_write.h"
#include "tools/png_image.h"
#include "tools/quantise.h"
#include "tools/tool_files.h"

namespace {

// Shown whole for --help and after every usage error, the latter being reported by
// tool_usage_error with exit code that helper chooses.
const char USAGE[] =
    "usage: makepcx OUT.pcx IMAGE.png [--palette color.pal] [--no-dither]\n"
    "Writes IMAGE.png (any PNG) as an 8-bit PCX picture with its 256-colour palette.\n"
    "\n"
    "Transparent pixels: give them an alpha below half (0 to 127) in the PNG. They become\n"
    "index 0, the value the installer leaves out when it copies a picture over another (the\n"
    "mouse cursor, buttons, panel pictures). Index 0 is black in the palette and no opaque\n"
    "pixel ever uses it, so a picture without alpha has no transparent pixel.\n"
    "\n"
    "Colours: a picture with at most 255 different opaque colours keeps them exactly (at\n"
    "indices 1 to 255). One with more is reduced to 255 colours with libimagequant.\n"
    "  --palette color.pal  map the picture onto the palette of that colour table (made by\n"
    "                       makepal) instead: its usable entries 1 to 255, and the table's\n"
    "                       palette written into the file. A product's backgrounds, cursor and\n"
    "                       progress bar pictures must all share the palette of its color.pal\n"
    "                       (make it from all of them with makepal --from-images).\n"
    "  --no-dither          the nearest colour for every pixel instead of error diffusion.\n";

// Filled by parse; main reads only these four fields, so a new option needs a field here and a
// branch there.
struct options {
    std::string output;
    std::string image;
    std::string palette;  // empty: the picture's own colours
    bool dither = true;
};

bool parse(int argc, char** argv, options* out, std::string* error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--palette") {
            if (i + 1 >= argc) {
                *error = "--palette needs a colour table file";
                return false;
            }
            // The pre-increment consumes the file name so the loop does not read it again as a
            // positional argument.
            out->palette = argv[++i];
        } else if (a == "--no-dither") {
            out->dither = false;
        } else if (a.rfind("--", 0) == 0) {
            *error = "unknown option " + a;
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        *error = "give an output file and a PNG picture";
        return false;
    }
    out->output = positional[0];
    out->image = positional[1];
    return true;
}

// The palette of a colour-table file, widened to 8 bits; entries with a value above 63 are
// unusable (written black).
bool read_table_palette(const std::string& path, uint8_t* palette, uint8_t* usable, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!tool_read_file(path, &bytes, error)) return false;
    // Only the first 768 bytes are used here, but the file must also hold the inverse table, which
    // is how a truncated or foreign file is recognised.
    if (bytes.size() < size_t(COLOR_PALETTE_BYTES + COLOR_INVERSE_SIZE)) {
        *error = path + " is too short to be a colour table";
        return false;
    }
    for (int i = 0; i < 256; i++) {
        const uint8_t* rgb = &bytes[size_t(i * 3)];
        // Colour-table components go up to COLOR_MAX_COMPONENT; a larger value marks an entry the
        // table leaves unusable.
        bool valid = rgb[0] <= COLOR_MAX_COMPONENT && rgb[1] <= COLOR_MAX_COMPONENT && rgb[2] <= COLOR_MAX_COMPONENT;
        // Index 0 is never usable, so quant_remap cannot give an opaque pixel the transparent
        // value even when the table's entry 0 is a valid colour.
        usable[i] = valid && i > 0;
        // Unusable entries are written black so the PCX palette holds no component values outside
        // the table's range.
        for (int k = 0; k < 3; k++) palette[i * 3 + k] = valid ? quant_widen(rgb[k]) : 0;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (tool_help_asked(argc, argv, USAGE)) return 0;
    options o;
    std::string error;
    if (!parse(argc, argv, &o, &error)) return tool_usage_error("makepcx", error, USAGE);
    rgba_image image;
    if (!png_read_rgba(o.image, &image, &error)) return tool_fail("makepcx", error);
    // The PCX header stores width - 1, height - 1 and the line length in 16-bit fields
    // (pcx_encode's put16), so larger pictures cannot be described.
    if (image.width > 65535 || image.height > 65535) return tool_fail("makepcx", o.image + " is too large for a PCX picture");

    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t usable[256];
    std::vector<uint8_t> indices;
    // Three paths: the colour table's palette, the picture's own colours when quant_exact fits
    // them, or a palette quantised from the picture alone.
    if (!o.palette.empty()) {
        if (!read_table_palette(o.palette, palette, usable, &error) ||
            !quant_remap(image, palette, usable, o.dither, &indices, &error))
            return tool_fail("makepcx", error);
    } else if (!quant_exact(image, palette, &indices)) {
        // Reached when quant_exact declines, per the usage text when more than 255 opaque colours
        // remain; the palette is then built with no fixed colours and no shading.
        int32_t used = 0;
        if (!quant_palette({&image}, {}, 0, palette, &used, &error)) return tool_fail("makepcx", error);
        // Only indices 1 to used are filled; with used = 200, entries 201 to 255 stay unusable and
        // quant_remap never picks them.
        for (int i = 0; i < 256; i++) usable[i] = i >= 1 && i <= used;
        if (!quant_remap(image, palette, usable, o.dither, &indices, &error)) return tool_fail("makepcx", error);
    }
    // Every path leaves a full 8-bit palette in `palette`, written after the 0x0C marker at the
    // file's end.
    std::vector<uint8_t> file = pcx_encode(indices.data(), image.width, image.height, palette);
    if (!tool_write_file(o.output, file, &error)) return tool_fail("makepcx", error);
    return 0;
}

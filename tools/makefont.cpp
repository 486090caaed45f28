// makefont: renders a TrueType or OpenType font with FreeType into a font file for a product:
// a bitmap font ("font%d.fon", one bit per pixel) or, with --aaf, an anti-aliased font
// ("font%d.aaf", coverage levels 0 to 7). 256 glyphs, characters 32 to 255 as Windows-1252,
// 0 to 31 as the PC's symbol and arrow glyphs. Glyphs are first rendered into coverage
// pictures, then written by the writer of the chosen file format.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/font_render.h"
#include "tools/tool_files.h"

namespace {

const char USAGE[] =
    "usage: makefont OUT.fon FONT.ttf --size PIXELS\n"
    "       makefont OUT.aaf FONT.ttf --size PIXELS --aaf\n"
    "Renders FONT.ttf (TrueType or OpenType) at PIXELS pixels per em (4 to 200) into a font\n"
    "file: characters 32 to 255 as Windows-1252, 0 to 31 as the PC's symbols (24 and 25 the\n"
    "up and down arrows). Without --aaf a bitmap font, monochrome with hinting for crisp\n"
    "pixels; with --aaf an anti-aliased font (font0.aaf to font15.aaf, the installer's fonts\n"
    "100 to 115) whose pixels are FreeType's grey levels as coverage 0 to 7, blended over the\n"
    "background when drawn. Height, spacing, space width and line spacing come from the\n"
    "font's metrics.\n";


struct options {
    std::string output;
    std::string font;
    int32_t size = 0;
    font_format format = font_format::bitmap;
};

bool parse(int argc, char** argv, options* out, std::string* error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--size") {
            if (i + 1 >= argc) {
                *error = "--size needs a number of pixels";
                return false;
            }
            char* end = nullptr;
            long size = strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || size < FONT_RENDER_MIN_SIZE || size > FONT_RENDER_MAX_SIZE) {
                *error = std::string("--size ") + argv[i] + ": give a whole number of pixels from " +
                         std::to_string(FONT_RENDER_MIN_SIZE) + " to " + std::to_string(FONT_RENDER_MAX_SIZE);
                return false;
            }
            out->size = int32_t(size);
        } else if (a == "--aaf") {
            out->format = font_format::anti_aliased;
        } else if (a.rfind("--", 0) == 0) {
            *error = "unknown option " + a;
            return false;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2 || out->size == 0) {
        *error = positional.size() != 2 ? "give an output file and a font file" : "give --size PIXELS";
        return false;
    }
    out->output = positional[0];
    out->font = positional[1];
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (tool_help_asked(argc, argv, USAGE)) return 0;
    options o;
    std::string error;
    if (!parse(argc, argv, &o, &error)) return tool_usage_error("makefont", error, USAGE);
    std::vector<uint8_t> bytes;
    if (!font_render_file(o.font, o.size, o.format, &bytes, &error) || !tool_write_file(o.output, bytes, &error))
        return tool_fail("makefont", error);
    return 0;
}

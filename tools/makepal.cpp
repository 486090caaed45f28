// makepal: makes a colour-table file ("color.pal") for a product from a palette, the 256
// colours of a palette PNG or 768 raw bytes. The inverse, intensity, add and multiply tables
// are computed by the colour model itself, so the installer reads exactly what it would build.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "db/color.h"
#include "tools/tool_files.h"

namespace {

const char USAGE[] =
    "usage: makepal OUT.pal SOURCE.png\n"
    "       makepal OUT.pal --raw FILE\n"
    "SOURCE.png must be a palette (indexed-colour) PNG; FILE holds 768 bytes: 256 red, green,\n"
    "blue triples of 8 bits each. Indices a PNG's palette does not reach are marked unusable.\n";

// Written for an index that no colour may match.
constexpr uint8_t UNUSABLE = COLOR_MAX_COMPONENT + 1;

int fail(const std::string& message) {
    fprintf(stderr, "makepal: %s\n", message.c_str());
    return 1;
}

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

// The palette of an indexed-colour PNG; entries past its end are marked in `skip`.
bool read_png(const std::string& path, uint8_t* palette, uint8_t* skip, std::string* error) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    uint8_t signature[8];
    if (fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        fclose(file);
        *error = path + " is not a PNG file";
        return false;
    }
    rewind(file);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        *error = path + " is damaged";
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        !png_get_PLTE(png, info, &colours, &count) || count <= 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        *error = path + " has no palette (save it as an indexed-colour PNG)";
        return false;
    }
    for (int i = 0; i < 256; i++) {
        skip[i] = i >= count;
        palette[i * 3] = i < count ? colours[i].red : 0;
        palette[i * 3 + 1] = i < count ? colours[i].green : 0;
        palette[i * 3 + 2] = i < count ? colours[i].blue : 0;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return true;
}

// The colour-table file of the model just built: palette (unusable indices above 63), inverse
// table, marker, intensity, add and multiply tables.
bool write_table(const std::string& path, const uint8_t* skip, std::string* error) {
    std::vector<uint8_t> file(model_palette(), model_palette() + COLOR_PALETTE_BYTES);
    for (int i = 0; i < 256; i++)
        if (skip[i]) memset(&file[size_t(i * 3)], UNUSABLE, 3);
    file.insert(file.end(), color_inverse_table(), color_inverse_table() + COLOR_INVERSE_SIZE);
    file.insert(file.end(), COLOR_MARKER, COLOR_MARKER + 4);
    for (const uint8_t* table : {color_intensity_table(), color_add_table(), color_multiply_table()})
        file.insert(file.end(), table, table + COLOR_TABLE_SIZE);
    return tool_write_file(path, file, error);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            fputs(USAGE, stdout);
            return 0;
        }
    }
    bool raw = args.size() == 3 && args[1] == "--raw";
    if (!(args.size() == 2 && args[1].rfind("--", 0) != 0) && !raw) {
        fputs(USAGE, stderr);
        return 2;
    }
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t skip[256] = {};
    std::string error;
    if (raw ? !read_raw(args[2], palette, &error) : !read_png(args[1], palette, skip, &error))
        return fail(error);
    if (colortable_from_palette(palette, skip) != 0) return fail("out of memory");
    if (!write_table(args[0], skip, &error)) return fail(error);
    return 0;
}

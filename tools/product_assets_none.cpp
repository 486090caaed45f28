// The picture and font conversions of a build made without libpng, libimagequant and
// FreeType (the Windows build): refused, naming the files to give instead.
#include "tools/product_assets.h"

bool product_convert_pictures(const std::vector<std::string>& pngs, const product_palette_options&,
                              std::vector<uint8_t>*, std::vector<std::vector<uint8_t>>*, std::string* error) {
    *error = pngs.front() + ": this instdb cannot convert PNG pictures; give the pictures as PCX files and "
                            "the colour table as color.pal (makepal and makepcx of the Linux build make them)";
    return false;
}

bool product_render_font(const std::string& font, int32_t, bool, std::vector<uint8_t>*, std::string* error) {
    *error = font + ": this instdb cannot render TrueType fonts; give the fonts as .fon and .aaf files "
                    "(makefont of the Linux build makes them)";
    return false;
}

// Writing the colour model into the bytes of a colour-table file.
#include "tools/colour_table_file.h"

#include <cstring>
#include <initializer_list>

#include "db/color.h"

std::vector<uint8_t> colour_table_file(const uint8_t* skip) {
    // Written for an index that no colour may match: a component no palette entry can have.
    constexpr uint8_t UNUSABLE = COLOR_MAX_COMPONENT + 1;
    std::vector<uint8_t> file(model_palette(), model_palette() + COLOR_PALETTE_BYTES);
    for (int i = 0; i < 256; i++)
        if (skip[i]) memset(&file[size_t(i * 3)], UNUSABLE, 3);
    file.insert(file.end(), color_inverse_table(), color_inverse_table() + COLOR_INVERSE_SIZE);
    file.insert(file.end(), COLOR_MARKER, COLOR_MARKER + 4);
    for (const uint8_t* table : {color_intensity_table(), color_add_table(), color_multiply_table()})
        file.insert(file.end(), table, table + COLOR_TABLE_SIZE);
    return file;
}

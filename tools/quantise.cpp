// Palettes and remapping through libimagequant. Transparent pixels never reach the quantiser:
// histograms are built from the opaque pixels only, and remapping sees every pixel opaque and
// puts 0 back where the picture is transparent afterwards.
#include "tools/quantise.h"

#include <libimagequant.h>

#include <cstring>
#include <map>
#include <unordered_map>

namespace {

// The six-bit limit of the colour table: libimagequant rounds its colours to 6 bits.
constexpr int POSTERIZE_BITS = 2;

// A pixel counts as opaque when its alpha reaches TRANSPARENT_BELOW; every function here gives the
// other pixels index 0 and keeps them out of the colour work.
bool opaque(const uint8_t* pixel) { return pixel[3] >= TRANSPARENT_BELOW; }

// Packs the first three bytes into 24 bits and ignores alpha, so it serves both RGBA pixels and
// 3-byte palette entries; for example (0x12, 0x34, 0x56) becomes 0x123456.
uint32_t key_of(const uint8_t* rgb) { return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]; }

// Releases libimagequant's objects however a function leaves.
struct liq_objects {
    // The attribute object is made at construction and may be null, so each caller checks it
    // before use.
    liq_attr* attr = liq_attr_create();
    liq_histogram* histogram = nullptr;
    liq_image* image = nullptr;
    liq_result* result = nullptr;
    // Destroys the objects in the reverse order of their making: the result first, the attribute
    // last.
    ~liq_objects() {
        if (result) liq_result_destroy(result);
        if (image) liq_image_destroy(image);
        if (histogram) liq_histogram_destroy(histogram);
        if (attr) liq_attr_destroy(attr);
    }
};

} // namespace

// Opaque pixels that share RGB share an index, whatever their alpha. On false, `indices` is
// untouched, but `palette` already holds the colours met so far.
bool quant_exact(const rgba_image& image, uint8_t* palette, std::vector<uint8_t>* indices) {
    std::unordered_map<uint32_t, uint8_t> index_of;
    std::vector<uint8_t> out(image.count(), 0);
    memset(palette, 0, 768);
    for (size_t i = 0; i < image.count(); i++) {
        const uint8_t* pixel = image.at(i);
        if (!opaque(pixel)) continue;
        auto found = index_of.find(key_of(pixel));
        if (found == index_of.end()) {
            // With 255 colours already indexed, a new colour would need index 256, so the picture
            // cannot be kept exactly.
            if (index_of.size() == size_t(QUANT_OPAQUE_COLOURS)) return false;
            // The size before insertion plus one, so the first colour gets 1 and index 0 stays
            // black.
            uint8_t next = uint8_t(index_of.size() + 1);
            memcpy(palette + next * 3, pixel, 3);
            found = index_of.emplace(key_of(pixel), next).first;
        }
        out[i] = found->second;
    }
    *indices = std::move(out);
    return true;
}

bool quant_palette(const std::vector<const rgba_image*>& images, const std::vector<rgb_colour>& fixed,
                   int32_t shade_percent, uint8_t* palette, int32_t* used, std::string* error) {
    liq_objects liq;
    // At most 255 colours leaves room for index 0; speed 1 is libimagequant's slowest, most
    // thorough setting.
    if (!liq.attr || liq_set_max_colors(liq.attr, QUANT_OPAQUE_COLOURS) != LIQ_OK ||
        liq_set_min_posterization(liq.attr, POSTERIZE_BITS) != LIQ_OK || liq_set_speed(liq.attr, 1) != LIQ_OK) {
        *error = "the quantiser cannot be set up";
        return false;
    }
    liq.histogram = liq_histogram_create(liq.attr);
    // Ordered maps feed the histogram in key order, so the same pictures always give the same
    // input.
    std::map<uint32_t, unsigned> counts, shaded;
    for (const rgba_image* image : images)
        for (size_t i = 0; i < image->count(); i++) {
            const uint8_t* pixel = image->at(i);
            if (!opaque(pixel)) continue;
            counts[key_of(pixel)]++;
            if (shade_percent <= 0) continue;
            uint8_t dark[3];
            // Integer division truncates: at 50 percent, (200, 100, 31) becomes (100, 50, 15).
            for (int k = 0; k < 3; k++) dark[k] = uint8_t(pixel[k] * shade_percent / 100);
            shaded[key_of(dark)]++;
        }
    // The shaded colours weigh a quarter as much as the pictures' own.
    for (const auto& [key, count] : shaded) counts[key] += (count + 3) / 4;
    std::vector<liq_histogram_entry> entries;
    for (const auto& [key, count] : counts)
        entries.push_back({{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key), 255}, count});
    // A failed histogram creation is caught here, so no libimagequant call below gets a null
    // histogram.
    bool ok = liq.histogram != nullptr;
    for (const rgb_colour& c : fixed)
        ok = ok && liq_histogram_add_fixed_color(liq.histogram, {c[0], c[1], c[2], 255}, 0) == LIQ_OK;
    if (ok && !entries.empty())
        ok = liq_histogram_add_colors(liq.histogram, liq.attr, entries.data(), int(entries.size()), 0) == LIQ_OK;
    // Tested apart from `ok`, so pictures with no opaque pixel get their own message instead of a
    // quantiser failure.
    if (entries.empty()) {
        *error = "the pictures have no opaque pixel";
        return false;
    }
    if (!ok || liq_histogram_quantize(liq.histogram, liq.attr, &liq.result) != LIQ_OK) {
        *error = "the quantiser failed";
        return false;
    }
    const liq_palette* chosen = liq_get_palette(liq.result);
    memset(palette, 0, 768);
    // Clamped so the writes below stay within indices 1 to 255 of the 768 bytes.
    int32_t count = chosen->count < unsigned(QUANT_OPAQUE_COLOURS) ? int32_t(chosen->count) : QUANT_OPAQUE_COLOURS;
    for (int32_t i = 0; i < count; i++) {
        const liq_color& c = chosen->entries[i];
        // Cut to 6 bits and widened back: 200 >> 2 is 50, and 50 << 2 | 50 >> 4 is 203.
        palette[(i + 1) * 3] = quant_widen(c.r >> 2);
        palette[(i + 1) * 3 + 1] = quant_widen(c.g >> 2);
        palette[(i + 1) * 3 + 2] = quant_widen(c.b >> 2);
    }
    if (used) *used = count;
    return true;
}

bool quant_remap(const rgba_image& image, const uint8_t* palette, const uint8_t* usable, bool dither,
                 std::vector<uint8_t>* indices, std::string* error) {
    // One index per distinct colour: the lowest usable entry that holds it.
    std::map<uint32_t, uint8_t> entry_of;
    // Walking down from 255 lets a lower entry overwrite a higher one with the same colour; a
    // colour at both 4 and 9 maps to 4.
    for (int i = QUANT_OPAQUE_COLOURS; i >= 1; i--)
        if (usable[i]) entry_of[key_of(palette + i * 3)] = uint8_t(i);
    if (entry_of.empty()) {
        *error = "the palette has no usable colour besides index 0";
        return false;
    }
    // Prefilled with one usable entry, so with a single usable colour every pixel takes it and the
    // quantiser is never called.
    std::vector<uint8_t> out(image.count(), entry_of.begin()->second);
    if (entry_of.size() > 1) {
        // Alpha is forced to 255 so transparent pixels do not skew the remapping; the loop at the
        // end puts 0 back for them.
        std::vector<uint8_t> solid = image.pixels;
        for (size_t i = 0; i < image.count(); i++) solid[i * 4 + 3] = 255;
        liq_objects liq;
        // The colour limit equals the number of fixed colours, so the quantiser has no room for
        // colours of its own.
        bool ok = liq.attr && liq_set_max_colors(liq.attr, int(entry_of.size())) == LIQ_OK;
        if (ok) liq.image = liq_image_create_rgba(liq.attr, solid.data(), image.width, image.height, 0);
        ok = ok && liq.image;
        for (const auto& [key, index] : entry_of)
            ok = ok && liq_image_add_fixed_color(liq.image, {uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key), 255}) == LIQ_OK;
        ok = ok && liq_image_quantize(liq.image, liq.attr, &liq.result) == LIQ_OK &&
             liq_set_dithering_level(liq.result, dither ? 1.0f : 0.0f) == LIQ_OK &&
             liq_write_remapped_image(liq.result, liq.image, out.data(), out.size()) == LIQ_OK;
        if (!ok) {
            *error = "the quantiser failed";
            return false;
        }
        // The quantiser's palette holds exactly the fixed colours, in an order of its own.
        const liq_palette* result = liq_get_palette(liq.result);
        // Translates the quantiser's indices into entries of the given palette before the output
        // is rewritten.
        uint8_t to_entry[256] = {};
        for (unsigned i = 0; i < result->count; i++) {
            const liq_color& c = result->entries[i];
            uint8_t rgb[3] = {c.r, c.g, c.b};
            auto found = entry_of.find(key_of(rgb));
            if (found == entry_of.end()) {
                *error = "the quantiser changed a colour of the palette";
                return false;
            }
            to_entry[i] = found->second;
        }
        for (uint8_t& v : out) v = to_entry[v];
    }
    // Runs last, so it also overrides any index that dithering gave a transparent pixel.
    for (size_t i = 0; i < image.count(); i++)
        if (!opaque(image.at(i))) out[i] = 0;
    *indices = std::move(out);
    return true;
}

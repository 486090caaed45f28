// Paints the demo product's pictures as true-colour PNG files: the three screen backgrounds,
// the two progress bar pictures and the mouse cursor. The build turns them into PCX files
// with the product maker's tools; this program only runs when the artwork is redrawn
// (demo/art/paint.sh), and its output is kept in demo/art/.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Channels are unbounded floats: light added with Canvas::add can rise above 1 until save clamps
// it.
struct Colour {
    float r, g, b;
};

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate, so callers
// clamp where they need to.
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Example: with edges 0.42 and 0.85, x = 0.635 gives t = 0.5 and a result of 0.5, and anything
// past either edge is held at 0 or 1.
float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A canvas of linear colour values in 0..1 with an alpha channel for the cursor.
struct Canvas {
    int w, h;
    // Row-major, one entry per pixel, indexed y * w + x.
    std::vector<Colour> px;
    std::vector<float> alpha;

    // Alpha starts fully opaque everywhere; only the cursor clears any of it.
    Canvas(int width, int height) : w(width), h(height), px(width * height, {0, 0, 0}), alpha(width * height, 1) {}

    // No bounds check, so callers must stay inside the canvas. blend and add are the clipping
    // alternatives.
    Colour& at(int x, int y) { return px[y * w + x]; }

    void blend(int x, int y, Colour c, float a) {
        // Out-of-canvas pixels and zero coverage are ignored, which lets shapes run past the
        // edges.
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        Colour& d = at(x, y);
        // Coverage is clamped, so a coverage of 1 replaces the pixel and 0.5 moves it halfway
        // toward the colour.
        d = mix(d, c, clamp01(a));
    }

    void add(int x, int y, Colour c, float k) {
        if (x < 0 || y < 0 || x >= w || y >= h || k <= 0) return;
        Colour& d = at(x, y);
        // Additive light that may exceed 1; saturation happens only when the picture is saved.
        d = {d.r + c.r * k, d.g + c.g * k, d.b + c.b * k};
    }

    bool save(const char* path) const {
        FILE* f = std::fopen(path, "wb");
        if (!f) return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back here, where both structures and the file are
        // released.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            return false;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(w * 4);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const Colour& c = px[y * w + x];
                // Each channel is clamped to 0..1, then scaled and rounded: 0.5 becomes 128 and
                // 1.2 becomes 255. No gamma curve is applied.
                row[x * 4 + 0] = (uint8_t)std::lround(clamp01(c.r) * 255);
                row[x * 4 + 1] = (uint8_t)std::lround(clamp01(c.g) * 255);
                row[x * 4 + 2] = (uint8_t)std::lround(clamp01(c.b) * 255);
                row[x * 4 + 3] = (uint8_t)std::lround(clamp01(alpha[y * w + x]) * 255);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Success also needs fclose to flush the buffered data.
        return std::fclose(f) == 0;
    }
};

// Deterministic random numbers, so every run paints the same pictures.
struct Random {
    uint32_t s;
    explicit Random(uint32_t seed) : s(seed) {}
    // A xorshift step. A zero state would stay zero forever; every seed used in this program is
    // non-zero.
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Keeps 24 bits so the quotient is exact in a float and lies in [0, 1).
    float unit() { return (next() & 0xFFFFFF) / float(0x1000000); }
};

float lattice(int x, int y, uint32_t seed) {
    // Hashes the integer lattice point and the seed, so the same inputs always give the same value
    // in 0..1.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float value_noise(float x, float y, uint32_t seed) {
    // floor rather than truncation keeps negative coordinates on the correct cell.
    int xi = (int)std::floor(x), yi = (int)std::floor(y);
    float fx = x - xi, fy = y - yi;
    // Smoothstep-weighted fractions remove visible creases at cell borders.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
    float c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
    // Bilinear blend of the four corner values: first along x on both rows, then between the rows
    // along y.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        // Each octave uses its own seed, 17 apart, so the layers do not line up.
        sum += value_noise(x, y, seed + i * 17) * amp;
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result in 0..1: three octaves give norm 0.875.
    return sum / norm;
}

const Colour SPACE_TOP = {0.025f, 0.035f, 0.11f};
const Colour SPACE_BOTTOM = {0.008f, 0.01f, 0.035f};
const Colour NEBULA_VIOLET = {0.36f, 0.14f, 0.52f};
const Colour NEBULA_TEAL = {0.07f, 0.42f, 0.55f};
const Colour NEBULA_ROSE = {0.62f, 0.2f, 0.32f};
const Colour ENGINE = {1.0f, 0.62f, 0.2f};
const Colour GOLD = {1.0f, 0.82f, 0.36f};
const Colour WHITE = {1, 1, 1};

void paint_space(Canvas& c, uint32_t seed, float band_angle, float band_offset) {
    float ca = std::cos(band_angle), sa = std::sin(band_angle);
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            // The sky darkens from SPACE_TOP at row 0 toward SPACE_BOTTOM at the last row.
            Colour sky = mix(SPACE_TOP, SPACE_BOTTOM, (float)y / c.h);
            // The nebula lies along a band across the picture and frays at its edges.
            float across = (x - c.w / 2) * sa - (y - c.h / 2) * ca - band_offset;
            // `across` is the signed distance from a line through the centre, turned by band_angle
            // and shifted by band_offset. The Gaussian spread is 150 pixels, so 150 pixels off the
            // line the band weight is about 0.61.
            float band = std::exp(-across * across / (2 * 150.0f * 150.0f));
            float n = fbm(x / 170.0f, y / 170.0f, seed, 6);
            float wisps = fbm(x / 60.0f + 9, y / 60.0f + 3, seed + 5, 4);
            // The nebula appears only where the combined noise passes 0.42 and reaches full
            // density at 0.85, scaled down by the band weight.
            float density = smoothstep(0.42f, 0.85f, n * 0.75f + wisps * 0.35f) * band;
            float hue = fbm(x / 300.0f + 40, y / 300.0f, seed + 11, 3);
            // A hue of 0 gives teal, 0.5 violet and 1 rose.
            Colour neb = hue < 0.5f ? mix(NEBULA_TEAL, NEBULA_VIOLET, hue * 2)
                                    : mix(NEBULA_VIOLET, NEBULA_ROSE, (hue - 0.5f) * 2);
            // The nebula covers at most 75% of the sky colour.
            c.at(x, y) = mix(sky, neb, density * 0.75f);
        }
    }
}

void soft_glow(Canvas& c, float cx, float cy, float radius, Colour col, float strength) {
    // Three spreads cover nearly all of the Gaussian: a radius of 2 scans a 13 by 13 box.
    int r = (int)std::ceil(radius * 3);
    for (int y = (int)cy - r; y <= (int)cy + r; y++)
        for (int x = (int)cx - r; x <= (int)cx + r; x++) {
            float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            c.add(x, y, col, strength * std::exp(-d2 / (2 * radius * radius)));
        }
}

void paint_stars(Canvas& c, uint32_t seed, int count, float streak) {
    Random rnd(seed);
    for (int i = 0; i < count; i++) {
        // The order of the rnd calls fixes every star, so changing it repaints the whole field.
        float x = rnd.unit() * c.w, y = rnd.unit() * c.h;
        // The fourth power makes most stars faint: a draw of 0.5 gives a brightness of 0.0625.
        float b = std::pow(rnd.unit(), 4.0f);
        float t = rnd.unit();
        // About 30% of stars are bluish, 15% warm and the rest white.
        Colour tint = t < 0.3f ? Colour{0.75f, 0.85f, 1.0f} : (t > 0.85f ? Colour{1.0f, 0.9f, 0.7f} : WHITE);
        if (streak > 0) {
            // Streaks run rightward, fading to the end: streak 14 with brightness 0.5 gives 18
            // pixels.
            int len = (int)(streak * (0.3f + b * 2));
            for (int k = 0; k < len; k++) c.add((int)x + k, (int)y, tint, (0.25f + b) * (1 - (float)k / len));
        } else {
            c.add((int)x, (int)y, tint, 0.25f + b * 0.9f);
        }
        if (b > 0.55f) {
            // Only the brighter stars, above 0.55, get a halo.
            soft_glow(c, x + 0.5f, y + 0.5f, 1.4f + b, tint, 0.35f * b);
            // A few bright stars get a cross of light.
            if (b > 0.9f && streak == 0)
                for (int k = 1; k < 9; k++) {
                    float f = 0.5f * (1 - k / 9.0f);
                    c.add((int)x + k, (int)y, tint, f);
                    c.add((int)x - k, (int)y, tint, f);
                    c.add((int)x, (int)y + k, tint, f);
                    c.add((int)x, (int)y - k, tint, f);
                }
        }
    }
}

// A shaded planet with surface bands and a thin atmosphere, lit from the light direction.
void paint_planet(Canvas& c, float cx, float cy, float r, Colour low, Colour high, Colour air,
                  float lx, float ly, uint32_t seed) {
    // Adding 0.12 before normalising leaves room for a positive z part, the light coming partly
    // from the viewer. (0.7, -0.8) becomes about (0.63, -0.72) with z about 0.31.
    float ll = std::sqrt(lx * lx + ly * ly + 0.12f);
    lx /= ll;
    ly /= ll;
    float lz = std::sqrt(std::max(0.0f, 1 - lx * lx - ly * ly));
    // The scan box reaches 20 pixels beyond the disc for the atmosphere and is clipped to the
    // canvas, so planets may sit partly off the picture.
    int x0 = std::max(0, (int)(cx - r - 20)), x1 = std::min(c.w - 1, (int)(cx + r + 20));
    int y0 = std::max(0, (int)(cy - r - 20)), y1 = std::min(c.h - 1, (int)(cy + r + 20));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            // Pixel centres, in units of the radius.
            float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d < 1) {
                // The z part of the sphere's surface normal: 1 at the centre, falling to 0 at the
                // rim.
                float nz = std::sqrt(1 - d * d);
                float light = clamp01(dx * lx + dy * ly + nz * lz);
                // Noise bends the latitude so the sine bands wander instead of running straight.
                float lat = dy + 0.15f * fbm(dx * 3, dy * 3, seed, 4);
                float bands = 0.5f + 0.5f * std::sin(lat * 14 + fbm(dx * 6, dy * 10, seed + 3, 5) * 5);
                Colour surface = mix(low, high, bands * 0.8f + 0.2f * fbm(dx * 12, dy * 12, seed + 7, 3));
                Colour lit = scale(surface, 0.06f + 1.05f * std::pow(light, 0.8f));
                // Atmosphere tint grows sharply toward the rim and more on the lit side.
                float rim = std::pow(1 - nz, 3.0f) * (0.3f + light);
                Colour px = mix(lit, air, clamp01(rim * 0.9f));
                // (1 - d) * r is the distance in pixels to the rim, so only the outermost pixel is
                // partly covered.
                float edge = clamp01((1 - d) * r);  // anti-aliased outline
                c.blend(x, y, px, edge);
            } else {
                // The atmosphere's glow around the lit side.
                float outside = (d - 1) * r;
                // The glow decays over about 7 pixels outside the disc and is weighted toward the
                // light: it is strongest where the pixel's direction matches the light.
                float side = clamp01((dx * lx + dy * ly) / d * 0.7f + 0.45f);
                c.add(x, y, air, 0.55f * std::exp(-outside / 7.0f) * side);
            }
        }
}

void fill_polygon(Canvas& c, const std::vector<std::pair<float, float>>& pts, Colour col, float opacity) {
    // Four-by-four supersampling keeps the edges smooth.
    float minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
    // The pixel scan covers the bounding box of the points, which are in canvas pixels.
    for (auto& p : pts) {
        minx = std::min(minx, p.first);
        maxx = std::max(maxx, p.first);
        miny = std::min(miny, p.second);
        maxy = std::max(maxy, p.second);
    }
    for (int y = (int)miny; y <= (int)maxy; y++)
        for (int x = (int)minx; x <= (int)maxx; x++) {
            int inside = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++) {
                    float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
                    bool in = false;
                    // Even-odd crossing test, with j trailing i so the last edge closes back to
                    // the first point.
                    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                        auto [xi, yi] = pts[i];
                        auto [xj, yj] = pts[j];
                        // The division only runs when the edge crosses the sample's height, so yi
                        // and yj differ there.
                        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
                    }
                    inside += in;
                }
            // Coverage is the fraction of the 16 samples inside: 12 hits blend at 0.75 of the
            // opacity.
            c.blend(x, y, col, opacity * inside / 16.0f);
        }
}

// The courier ship, pointing left, centred at (x, y), `s` pixels per unit.
void paint_ship(Canvas& c, float x, float y, float s, float trail) {
    // Maps ship units to canvas pixels around the centre, so shapes scale with s.
    auto at = [&](float u, float v) { return std::make_pair(x + u * s, y + v * s); };
    // The engine trail starts at the stern, 7.2 units right of the centre, and runs trail * s
    // pixels, fading with the square of the distance.
    for (int k = 0; k < (int)(trail * s); k++) {
        float f = 1 - (float)k / (trail * s);
        for (int dy = -3; dy <= 3; dy++) {
            // The vertical spread of the trail widens with scale.
            float w = std::exp(-(dy * dy) / (2.0f * (1 + s * 0.08f) * (1 + s * 0.08f)));
            c.add((int)(x + 7.2f * s + k), (int)(y + 0.4f * s + dy * s * 0.12f), ENGINE, 0.5f * f * f * w);
        }
    }
    soft_glow(c, x + 7.2f * s, y + 0.4f * s, s * 0.9f, ENGINE, 0.9f);
    // Later polygons paint over earlier ones, so the order gives the hull, its lit upper half, two
    // fins, the window and the stripe.
    fill_polygon(c, {at(-8, 0.4f), at(-2, -1.3f), at(4, -1.8f), at(7.4f, -1.1f), at(7.4f, 1.9f), at(3, 2.2f), at(-2, 1.6f)},
                 {0.55f, 0.6f, 0.68f}, 1);
    fill_polygon(c, {at(-8, 0.4f), at(-2, -1.3f), at(4, -1.8f), at(7.4f, -1.1f), at(7.4f, 0.1f), at(-2, 0.0f)},
                 {0.78f, 0.82f, 0.88f}, 1);
    fill_polygon(c, {at(0, 1.2f), at(5, 1.6f), at(7, 4.2f), at(4, 4.4f)}, {0.35f, 0.38f, 0.45f}, 1);
    fill_polygon(c, {at(1, -1.4f), at(5.5f, -1.7f), at(6.5f, -4.4f), at(4.2f, -4.4f)}, {0.45f, 0.5f, 0.58f}, 1);
    fill_polygon(c, {at(-4.2f, -0.4f), at(-1.5f, -1.1f), at(0.8f, -1.1f), at(0.4f, -0.2f)}, {0.15f, 0.55f, 0.7f}, 1);
    fill_polygon(c, {at(2, 0.35f), at(6.4f, 0.35f), at(6.4f, 0.7f), at(2, 0.7f)}, {0.95f, 0.75f, 0.3f}, 0.9f);
}

// Text in a DejaVu face, anti-aliased by FreeType, with an optional soft glow behind it.
struct TextPainter {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;

    // On failure whatever was created stays in the members and is released by the destructor. The
    // pixel size sets the height; a width of 0 follows it.
    bool open(const char* path, int pixels) {
        if (FT_Init_FreeType(&lib) || FT_New_Face(lib, path, 0, &face)) return false;
        return FT_Set_Pixel_Sizes(face, 0, pixels) == 0;
    }
    ~TextPainter() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }

    int width(const std::string& text, int tracking) {
        int w = 0;
        for (unsigned char ch : text) {
            if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT)) continue;
            // Advances are in 26.6 fixed point, so shifting by 6 gives whole pixels. Tracking goes
            // between letters, and characters that fail to load are skipped.
            w += (int)(face->glyph->advance.x >> 6) + tracking;
        }
        // The last letter's tracking is removed, so an empty text gives -tracking.
        return w - tracking;
    }

    // Draws with the baseline at y; `top` and `bottom` colour the glyphs as a vertical gradient.
    void draw(Canvas& c, const std::string& text, int x, int y, Colour top, Colour bottom, int tracking,
              float glow, Colour glow_colour) {
        // The ascender, converted from 26.6, sets the height of the colour gradient above the
        // baseline.
        int ascent = (int)(face->size->metrics.ascender >> 6);
        for (unsigned char ch : text) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
            FT_GlyphSlot g = face->glyph;
            // The glow pass for each glyph runs before its letter pass, so the letter is painted
            // over its own glow.
            for (unsigned row = 0; row < g->bitmap.rows; row++)
                for (unsigned col = 0; col < g->bitmap.width; col++) {
                    float a = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
                    int px = x + g->bitmap_left + (int)col, py = y - g->bitmap_top + (int)row;
                    // Each covered pixel adds a small glow of radius 3; together they form a halo
                    // that follows the glyph's shape.
                    if (glow > 0 && a > 0) soft_glow(c, px, py, 3.0f, glow_colour, glow * a * 0.02f);
                }
            for (unsigned row = 0; row < g->bitmap.rows; row++)
                for (unsigned col = 0; col < g->bitmap.width; col++) {
                    float a = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
                    int px = x + g->bitmap_left + (int)col, py = y - g->bitmap_top + (int)row;
                    // t runs from 0 at the ascender line to 1 at the baseline; rows below the
                    // baseline keep the bottom colour.
                    float t = clamp01((float)(py - (y - ascent)) / ascent);
                    c.blend(px, py, mix(top, bottom, t), a);
                }
            // The pen moves by the glyph's advance plus tracking.
            x += (int)(g->advance.x >> 6) + tracking;
        }
    }

    void centred(Canvas& c, const std::string& text, int y, Colour top, Colour bottom, int tracking, float glow,
                 Colour glow_colour) {
        // Integer division: an odd leftover pixel goes to the right side.
        draw(c, text, (c.w - width(text, tracking)) / 2, y, top, bottom, tracking, glow, glow_colour);
    }
};

// A recessed slot for the progress bar, painted into the installing screen's background.
void paint_slot(Canvas& c, int x, int y, int w, int h) {
    const Colour rim = {0.42f, 0.55f, 0.7f}, shadow = {0.01f, 0.015f, 0.03f};
    // The scan reaches four pixels beyond the bar on each side: an outer light rim, two rings of
    // dark fill, and a black line hugging the bar, with the bar area itself filled dark.
    for (int j = -4; j < h + 4; j++)
        for (int i = -4; i < w + 4; i++) {
            bool outer = j == -4 || i == -4 || j == h + 3 || i == w + 3;
            bool inner = j == -1 || i == -1 || j == h || i == w;
            if (outer) c.blend(x + i, y + j, rim, 0.8f);
            else if (inner) c.blend(x + i, y + j, shadow, 1);
            else c.blend(x + i, y + j, {0.04f, 0.06f, 0.1f}, 0.85f);
        }
}

void paint_progress(Canvas& empty, Canvas& full) {
    // Both canvases must be the same size, because the loop runs over `empty` while also writing
    // `full`.
    for (int y = 0; y < empty.h; y++)
        for (int x = 0; x < empty.w; x++) {
            float v = (float)y / (empty.h - 1);
            // A cosine over the height: at row 0 the empty bar takes its darker colour and at the
            // bottom row its lighter one, which looks recessed.
            float shade = 0.5f + 0.5f * std::cos(v * 3.14159f);
            empty.at(x, y) = mix({0.05f, 0.07f, 0.12f}, {0.1f, 0.13f, 0.2f}, 1 - shade);
            // The full bar: a glowing cyan band, brighter at its top, with notches every 12 pixels.
            Colour body = mix({0.55f, 0.95f, 1.0f}, {0.05f, 0.45f, 0.62f}, std::pow(v, 0.7f));
            // Columns 11, 23, 35 and so on are darkened, giving 30 notches across 360 pixels.
            if (x % 12 == 11) body = scale(body, 0.55f);
            // The top and bottom rows are dimmed to edge the bar.
            if (y == 0 || y == full.h - 1) body = scale(body, 0.6f);
            full.at(x, y) = body;
        }
}

// The pointer: an arrow with a white body and a dark outline, its tip the first pixel of the
// picture (the installer takes the first visible pixel as the hot spot).
void paint_cursor(Canvas& c) {
    // Nineteen rows of sixteen characters, so the canvas must be 16 by 19: 'X' is outline, 'o' is
    // body and '.' is transparent.
    static const char* rows[] = {
        "X...............", "XX..............", "XoX.............", "XooX............", "XoooX...........",
        "XooooX..........", "XoooooX.........", "XooooooX........", "XoooooooX.......", "XooooooooX......",
        "XoooooooooX.....", "XooooooXXXXX....", "XoooXooX........", "XooXXooX........", "XoX..XooX.......",
        "XX...XooX.......", "X.....XooX......", "......XooX......", ".......XX.......",
    };
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            char ch = rows[y][x];
            // Transparent pixels keep black colour under zero alpha.
            c.alpha[y * c.w + x] = ch == '.' ? 0 : 1;
            // The body darkens toward the lower right by up to 25%: the corner (15, 18) gets about
            // 0.76.
            float shade = 1 - 0.25f * (float)(x + y) / (c.w + c.h);
            c.at(x, y) = ch == 'X' ? Colour{0.02f, 0.05f, 0.1f} : (ch == 'o' ? scale(WHITE, shade) : Colour{0, 0, 0});
        }
    // A teal edge on the body's right side gives the arrow some depth.
    for (int y = 2; y < 12; y++) c.at(y - 1, y) = {0.3f, 0.85f, 0.95f};
}

// Reports the failing path on stderr and returns false, so main can go on with the other pictures.
bool save(const Canvas& c, const std::string& dir, const char* name) {
    std::string path = dir + "/" + name;
    if (c.save(path.c_str())) return true;
    std::fprintf(stderr, "paint: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 for wrong usage, 1 for a font or write failure, 0 when every picture is saved.
    if (argc != 3) {
        std::fprintf(stderr, "usage: paint OUTDIR FONTDIR\n  FONTDIR holds DejaVuSans-Bold.ttf and DejaVuSans.ttf\n");
        return 2;
    }
    std::string out = argv[1], fonts = argv[2];
    TextPainter bold, small;
    // The title face is 30 pixels high and the label face 13.
    if (!bold.open((fonts + "/DejaVuSans-Bold.ttf").c_str(), 30) || !small.open((fonts + "/DejaVuSans.ttf").c_str(), 13)) {
        std::fprintf(stderr, "paint: cannot open the fonts in %s\n", fonts.c_str());
        return 1;
    }
    const Colour LABEL = {0.62f, 0.7f, 0.82f};
    bool ok = true;

    // The install panel's background: a ringed nebula, a blue world at the lower left, a small
    // moon and the courier ship in the upper right. The panel covers the middle.
    Canvas install(640, 480);
    // Every picture uses its own seeds, which fix its layout on every run.
    paint_space(install, 7, 0.55f, -40);
    paint_stars(install, 1234, 900, 0);
    // The planet's centre lies below the picture, so only its upper part shows; paint_planet clips
    // the rest.
    paint_planet(install, 40, 560, 250, {0.05f, 0.2f, 0.42f}, {0.25f, 0.55f, 0.7f}, {0.35f, 0.75f, 1.0f}, 0.7f, -0.8f, 3);
    paint_planet(install, 590, 70, 24, {0.35f, 0.32f, 0.3f}, {0.7f, 0.66f, 0.6f}, {0.5f, 0.5f, 0.5f}, -0.9f, -0.3f, 9);
    paint_ship(install, 598, 250, 3.2f, 14);
    // Right-aligned with a 12-pixel margin at x 628, baseline 470.
    small.draw(install, "LANTERN GAMES", 628 - small.width("LANTERN GAMES", 2), 470, GOLD, scale(GOLD, 0.7f), 2, 0, WHITE);
    ok &= save(install, out, "install.png");

    // The installing screen: the ship on its way past a red giant, stars streaking by, a title
    // and the slot in which the progress bar runs (360 x 16 at 139, 413).
    Canvas installing(640, 480);
    paint_space(installing, 21, -0.35f, 60);
    // A non-zero streak draws the stars as lines trailing right, behind the leftward-flying ship.
    paint_stars(installing, 777, 650, 14);
    paint_planet(installing, 560, 250, 150, {0.45f, 0.12f, 0.06f}, {0.95f, 0.55f, 0.25f}, {1.0f, 0.55f, 0.3f}, -0.9f, -0.4f, 5);
    paint_ship(installing, 250, 250, 9, 22);
    bold.centred(installing, "STAR COURIER", 92, WHITE, {0.6f, 0.85f, 1.0f}, 6, 1.5f, {0.2f, 0.6f, 1.0f});
    small.centred(installing, "Installing. Press Escape to cancel.", 398, LABEL, LABEL, 1, 0, WHITE);
    // The slot's inner area, 360 by 16 at (139, 413), matches the progress pictures painted below.
    paint_slot(installing, 139, 413, 360, 16);
    ok &= save(installing, out, "installing.png");

    // The completion screen: dawn over the blue world, the title above the message panel.
    Canvas done(640, 480);
    paint_space(done, 33, 1.2f, 0);
    paint_stars(done, 4321, 700, 0);
    // A radius-800 planet centred at y 1180 shows only its top arc, whose edge is at y 380.
    paint_planet(done, 320, 1180, 800, {0.04f, 0.18f, 0.4f}, {0.2f, 0.5f, 0.66f}, {0.45f, 0.8f, 1.0f}, 0.0f, -1.0f, 3);
    // The two glows at (460, 382) sit on that arc as the rising sun.
    soft_glow(done, 460, 382, 26, GOLD, 0.9f);
    soft_glow(done, 460, 382, 6, WHITE, 1.0f);
    paint_ship(done, 548, 190, 2.6f, 12);
    bold.centred(done, "STAR COURIER", 70, GOLD, {0.95f, 0.55f, 0.2f}, 6, 1.5f, {1.0f, 0.6f, 0.2f});
    small.centred(done, "Your ship is fuelled and waiting.", 112, LABEL, LABEL, 1, 0, WHITE);
    ok &= save(done, out, "alldone.png");

    // Same size as the slot in the installing screen.
    Canvas empty(360, 16), full(360, 16);
    paint_progress(empty, full);
    ok &= save(empty, out, "progress_empty.png");
    ok &= save(full, out, "progress_full.png");

    // Matches the 16 by 19 table in paint_cursor.
    Canvas cursor(16, 19);
    paint_cursor(cursor);
    ok &= save(cursor, out, "cursor.png");
    // `ok` gathers every save, so each picture is attempted even after an earlier failure.
    return ok ? 0 : 1;
}

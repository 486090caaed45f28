// The colour model: palette, inverse table, derived tables, blend tables, the stack of saved
// models and the hardware palette. Loaded by the window manager at start-up, rebuilt by the
// managed windows for each background image, read by every drawing routine.
#include "db/color.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "db/file_db.h"

namespace {

constexpr int32_t GRID = 32;        // cells per axis of the inverse table
constexpr int32_t CELL = 8;         // 8-bit values per cell
constexpr int32_t SECOND_DIFFERENCE = 2 * CELL * CELL;
constexpr int32_t BLEND_COUNT_BYTES = 4;
constexpr uint32_t FAR_AWAY = 0xFFFFFFFFu;

struct saved_model {
    uint8_t valid[256];
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t inverse[COLOR_INVERSE_SIZE];
};

// The file's parts after the palette, read whole before any of them replaces the model.
struct table_file {
    uint8_t palette[COLOR_PALETTE_BYTES];
    uint8_t inverse[COLOR_INVERSE_SIZE];
    uint8_t marker[4];
    uint8_t tables[3][COLOR_TABLE_SIZE];
};

uint8_t model[COLOR_PALETTE_BYTES];
uint8_t valid[256];
uint8_t inverse[COLOR_INVERSE_SIZE];
uint8_t intensity[COLOR_TABLE_SIZE];
uint8_t add_table[COLOR_TABLE_SIZE];
uint8_t multiply_table[COLOR_TABLE_SIZE];
uint8_t* blend_blocks[256];  // count word, then the 4096-byte table
bool blend_held[256];        // the module's own reference is still in the count
saved_model* stack[COLOR_STACK_DEPTH];
int32_t stack_count;

uint8_t system_palette[COLOR_PALETTE_BYTES];
double gamma_value = 1.0;
uint8_t gamma_map[64] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                         16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                         32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                         48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

const char* error_text = "color: No errors\n";
bool init_done;
int init_result;

intptr_t database_open(const char* name, uint32_t flags) {
    char mode[3] = {'r', 0, 0};
    if (flags & COLOR_OPEN_WRITE)
        mode[0] = 'w';
    else if (flags & COLOR_OPEN_APPEND)
        mode[0] = 'a';
    if (flags & COLOR_OPEN_TEXT)
        mode[1] = 't';
    else if (flags & COLOR_OPEN_BINARY)
        mode[1] = 'b';
    fdb_stream* stream = fdb_fopen(name, mode);
    return stream ? reinterpret_cast<intptr_t>(stream) : -1;
}

int32_t database_read(intptr_t handle, void* buffer, int32_t count) {
    return fdb_fread(buffer, 1, count, reinterpret_cast<fdb_stream*>(handle));
}

void database_close(intptr_t handle) { fdb_fclose(reinterpret_cast<fdb_stream*>(handle)); }

color_open_fn open_hook = database_open;
color_read_fn read_hook = database_read;
color_close_fn close_hook = database_close;
color_name_fn name_hook;
color_alloc_fn alloc_hook = malloc;
color_resize_fn resize_hook = realloc;
color_release_fn release_hook = free;
color_palette_output_fn output_hook;
color_fade_step_fn fade_step_hook;

// Reads until `count` bytes or the end; true when all arrived.
bool read_fully(intptr_t handle, uint8_t* buffer, int32_t count) {
    while (count > 0) {
        int32_t got = read_hook(handle, buffer, count);
        if (got <= 0 || got > count) return false;
        buffer += got;
        count -= got;
    }
    return true;
}

uint8_t match_components(int32_t red, int32_t green, int32_t blue) {
    return inverse[red << 10 | green << 5 | blue];
}

void components5(uint8_t index, int32_t* red, int32_t* green, int32_t* blue) {
    *red = model[index * 3] >> 1;
    *green = model[index * 3 + 1] >> 1;
    *blue = model[index * 3 + 2] >> 1;
}

void build_intensity() {
    for (int32_t c = 0; c < 256; c++) {
        uint8_t* row = intensity + c * 256;
        if (!valid[c]) {
            memset(row, 0, 256);
            continue;
        }
        int32_t r, g, b;
        components5(uint8_t(c), &r, &g, &b);
        for (int32_t i = 0; i < 128; i++) {
            int32_t k = 512 * i;
            row[i] = match_components(r * k >> 16, g * k >> 16, b * k >> 16);
            row[128 + i] = match_components(r + ((31 - r) * k >> 16), g + ((31 - g) * k >> 16),
                                            b + ((31 - b) * k >> 16));
        }
    }
}

uint8_t add_colours(uint8_t a, uint8_t b) {
    int32_t ar, ag, ab, br, bg, bb;
    components5(a, &ar, &ag, &ab);
    components5(b, &br, &bg, &bb);
    int32_t r = ar + br, g = ag + bg, bl = ab + bb;
    int32_t most = r > g ? r : g;
    if (bl > most) most = bl;
    if (most <= 31) return match_components(r, g, bl);
    int32_t over = most - 31;
    r = r > over ? r - over : 0;
    g = g > over ? g - over : 0;
    bl = bl > over ? bl - over : 0;
    return intensity[match_components(r, g, bl) * 256 + 128 + over];
}

uint8_t multiply_colours(uint8_t a, uint8_t b) {
    int32_t ar, ag, ab, br, bg, bb;
    components5(a, &ar, &ag, &ab);
    components5(b, &br, &bg, &bb);
    return match_components(ar * br >> 5, ag * bg >> 5, ab * bb >> 5);
}

void build_mixing() {
    for (int32_t a = 0; a < 256; a++) {
        for (int32_t b = 0; b < 256; b++) {
            int32_t at = a * 256 + b;
            if (!valid[b]) {
                add_table[at] = multiply_table[at] = uint8_t(a);
            } else if (!valid[a]) {
                add_table[at] = multiply_table[at] = uint8_t(b);
            } else {
                add_table[at] = add_colours(uint8_t(a), uint8_t(b));
                multiply_table[at] = multiply_colours(uint8_t(a), uint8_t(b));
            }
        }
    }
}

uint8_t* blend_of(uint8_t* block) { return block + BLEND_COUNT_BYTES; }

int32_t blend_count(const uint8_t* block) {
    int32_t count;
    memcpy(&count, block, 4);
    return count;
}

void set_blend_count(uint8_t* block, int32_t count) { memcpy(block, &count, 4); }

void build_blend(uint8_t c, uint8_t* table) {
    int32_t cr, cg, cb;
    components5(c, &cr, &cg, &cb);
    for (int32_t i = 0; i < 256; i++) table[i] = uint8_t(i);
    for (int32_t k = 1; k < 8; k++) {
        uint8_t* row = table + k * 256;
        for (int32_t i = 0; i < 256; i++) {
            int32_t ir, ig, ib;
            components5(uint8_t(i), &ir, &ig, &ib);
            row[i] = match_components((k * cr + (7 - k) * ir) / 7, (k * cg + (7 - k) * ig) / 7,
                                      (k * cb + (7 - k) * ib) / 7);
        }
    }
    for (int32_t j = 8; j < 16; j++)
        memset(table + j * 256, color_intensity((j - 8) * 65536 / 7 + 65535, c), 256);
}

void rebuild_derived() {
    build_intensity();
    build_mixing();
    for (int32_t c = 0; c < 256; c++)
        if (blend_blocks[c]) build_blend(uint8_t(c), blend_of(blend_blocks[c]));
}

void send_palette(int32_t first, int32_t count) {
    if (!output_hook || count <= 0) return;
    uint8_t mapped[COLOR_PALETTE_BYTES];
    for (int32_t i = 0; i < count * 3; i++) mapped[i] = gamma_map[system_palette[first * 3 + i]];
    output_hook(mapped, first, count);
}

uint8_t component(uint8_t value) { return value > COLOR_MAX_COMPONENT ? COLOR_MAX_COMPONENT : value; }

// One entry's part of the incremental inverse table. D(cell) separates into a red, a green
// and a blue term, each a square that grows by a second difference of 2 × 8² per cell away
// from the entry, so every scan keeps a running distance and a running increment. The cells
// where the entry beats what the buffer holds form a convex set, so each line of cells holds
// one run of them; the scans go outward from the entry's own cell and stop one cell (or one
// line, or one plane) past the end of the run once they have found it.
struct inverse_entry {
    uint32_t* distance;
    uint8_t* table;
    uint8_t index;
};

// Starting distance and increment of one axis, upward (from the own cell) and downward
// (from the cell below it). `offset` is the entry's value minus its own cell's centre.
struct axis_start {
    int32_t up_distance, up_step, down_distance, down_step;
};

axis_start axis_of(int32_t offset) {
    axis_start a;
    a.up_distance = offset * offset;
    a.up_step = 64 - 16 * offset;
    a.down_distance = a.up_distance + 64 + 16 * offset;
    a.down_step = 64 + 16 * offset + SECOND_DIFFERENCE;
    return a;
}

bool scan_blue(const inverse_entry& e, int32_t line, int32_t own, const axis_start& blue,
               int32_t base) {
    uint32_t* distance = e.distance + line;
    uint8_t* table = e.table + line;
    bool found = false;
    int32_t d = base + blue.up_distance;
    int32_t step = blue.up_step;
    for (int32_t b = own; b < GRID; b++, d += step, step += SECOND_DIFFERENCE) {
        if (uint32_t(d) < distance[b]) {
            distance[b] = uint32_t(d);
            table[b] = e.index;
            found = true;
        } else if (found) {
            break;
        }
    }
    d = base + blue.down_distance;
    step = blue.down_step;
    for (int32_t b = own - 1; b >= 0; b--, d += step, step += SECOND_DIFFERENCE) {
        if (uint32_t(d) < distance[b]) {
            distance[b] = uint32_t(d);
            table[b] = e.index;
            found = true;
        } else if (found) {
            break;
        }
    }
    return found;
}

bool scan_green(const inverse_entry& e, int32_t plane, const int32_t own[3],
                const axis_start axes[3], int32_t base) {
    bool found = false;
    int32_t d = base + axes[1].up_distance;
    int32_t step = axes[1].up_step;
    for (int32_t g = own[1]; g < GRID; g++, d += step, step += SECOND_DIFFERENCE) {
        if (scan_blue(e, plane + g * GRID, own[2], axes[2], d))
            found = true;
        else if (found)
            break;
    }
    d = base + axes[1].down_distance;
    step = axes[1].down_step;
    for (int32_t g = own[1] - 1; g >= 0; g--, d += step, step += SECOND_DIFFERENCE) {
        if (scan_blue(e, plane + g * GRID, own[2], axes[2], d))
            found = true;
        else if (found)
            break;
    }
    return found;
}

void add_inverse_entry(const inverse_entry& e, const uint8_t* rgb) {
    int32_t own[3];
    int32_t offset[3];
    axis_start axes[3];
    for (int32_t k = 0; k < 3; k++) {
        own[k] = rgb[k] / CELL;
        offset[k] = rgb[k] - (CELL * own[k] + CELL / 2);
        axes[k] = axis_of(offset[k]);
    }
    // The two per-entry corrections of the distance.
    int32_t rr = offset[0] * offset[0], gg = offset[1] * offset[1];
    int32_t correction = (rr - rr / 9) + (gg - gg / 36);
    bool found = false;
    int32_t d = axes[0].up_distance - correction;
    int32_t step = axes[0].up_step;
    for (int32_t r = own[0]; r < GRID; r++, d += step, step += SECOND_DIFFERENCE) {
        if (scan_green(e, r * GRID * GRID, own, axes, d))
            found = true;
        else if (found)
            break;
    }
    d = axes[0].down_distance - correction;
    step = axes[0].down_step;
    for (int32_t r = own[0] - 1; r >= 0; r--, d += step, step += SECOND_DIFFERENCE) {
        if (scan_green(e, r * GRID * GRID, own, axes, d))
            found = true;
        else if (found)
            break;
    }
}

int32_t entry_distance(const uint8_t* rgb, int32_t r, int32_t g, int32_t b) {
    int32_t offset[3];
    for (int32_t k = 0; k < 3; k++) offset[k] = rgb[k] - (CELL * (rgb[k] / CELL) + CELL / 2);
    int32_t rr = offset[0] * offset[0], gg = offset[1] * offset[1];
    int32_t dr = rgb[0] - (CELL * r + 4), dg = rgb[1] - (CELL * g + 4), db = rgb[2] - (CELL * b + 4);
    return dr * dr + dg * dg + db * db - (rr - rr / 9) - (gg - gg / 36);
}

} // namespace

int color_build_inverse(const uint8_t* palette, const uint8_t* skip, uint8_t* table) {
    uint32_t* distance = static_cast<uint32_t*>(alloc_hook(COLOR_INVERSE_SIZE * sizeof(uint32_t)));
    if (!distance) return -1;
    for (int32_t i = 0; i < COLOR_INVERSE_SIZE; i++) distance[i] = FAR_AWAY;
    memset(table, 0, COLOR_INVERSE_SIZE);
    for (int32_t i = 0; i < 256; i++) {
        if (skip && skip[i]) continue;
        add_inverse_entry(inverse_entry{distance, table, uint8_t(i)}, palette + i * 3);
    }
    release_hook(distance);
    return 0;
}

void color_build_inverse_brute(const uint8_t* palette, const uint8_t* skip, uint8_t* table) {
    memset(table, 0, COLOR_INVERSE_SIZE);
    for (int32_t cell = 0; cell < COLOR_INVERSE_SIZE; cell++) {
        int64_t best = int64_t(FAR_AWAY);
        for (int32_t i = 0; i < 256; i++) {
            if (skip && skip[i]) continue;
            int32_t d = entry_distance(palette + i * 3, cell >> 10, cell >> 5 & 31, cell & 31);
            if (d < best) {
                best = d;
                table[cell] = uint8_t(i);
            }
        }
    }
}

int colortable_load(const char* name) {
    if (name_hook) name = name_hook(name);
    intptr_t handle = name ? open_hook(name, COLOR_OPEN_BINARY) : -1;
    if (handle == -1) {
        error_text = "color: color table not found\n";
        return 0;
    }
    table_file* file = static_cast<table_file*>(alloc_hook(sizeof(table_file)));
    if (!file) {
        close_hook(handle);
        error_text = "color: not enough memory for the color table\n";
        return 0;
    }
    bool whole = read_fully(handle, file->palette, COLOR_PALETTE_BYTES) &&
                 read_fully(handle, file->inverse, COLOR_INVERSE_SIZE);
    bool marked = whole && read_fully(handle, file->marker, 4) &&
                  memcmp(file->marker, COLOR_MARKER, 4) == 0;
    if (marked) whole = read_fully(handle, &file->tables[0][0], 3 * COLOR_TABLE_SIZE);
    close_hook(handle);
    if (!whole) {
        release_hook(file);
        error_text = "color: color table damaged\n";
        return 0;
    }
    for (int32_t i = 0; i < 256; i++) {
        const uint8_t* rgb = file->palette + i * 3;
        bool usable = rgb[0] <= COLOR_MAX_COMPONENT && rgb[1] <= COLOR_MAX_COMPONENT &&
                      rgb[2] <= COLOR_MAX_COMPONENT;
        valid[i] = usable;
        for (int32_t k = 0; k < 3; k++) model[i * 3 + k] = usable ? rgb[k] : 0;
    }
    memcpy(inverse, file->inverse, COLOR_INVERSE_SIZE);
    if (marked) {
        memcpy(intensity, file->tables[0], COLOR_TABLE_SIZE);
        memcpy(add_table, file->tables[1], COLOR_TABLE_SIZE);
        memcpy(multiply_table, file->tables[2], COLOR_TABLE_SIZE);
    } else {
        build_intensity();
        build_mixing();
    }
    release_hook(file);
    for (int32_t c = 0; c < 256; c++)
        if (blend_blocks[c]) build_blend(uint8_t(c), blend_of(blend_blocks[c]));
    return 1;
}

int colortable_init() {
    if (init_done) return init_result;
    init_done = true;
    gamma_value = 1.0;
    for (int32_t i = 0; i < 64; i++) gamma_map[i] = uint8_t(i);
    init_result = colortable_load("color.pal");
    if (init_result) palette_set(model);
    return init_result;
}

int colortable_from_palette(const uint8_t* palette, const uint8_t* skip) {
    if (color_build_inverse(palette, skip, inverse) != 0) return 1;
    for (int32_t i = 0; i < 256; i++) {
        if (skip && skip[i]) {
            valid[i] = 0;
            continue;
        }
        valid[i] = 1;
        for (int32_t k = 0; k < 3; k++) model[i * 3 + k] = palette[i * 3 + k] >> 2;
    }
    rebuild_derived();
    return 0;
}

int colortable_set_palette(const uint8_t* palette, const uint8_t* skip) {
    int result = colortable_from_palette(palette, skip);
    if (result == 0) palette_set(model);
    return result;
}

uint8_t color_match(uint32_t rgb555) { return inverse[rgb555 & 0x7FFF]; }

uint32_t color_rgb555(uint8_t index) {
    int32_t r, g, b;
    components5(index, &r, &g, &b);
    return uint32_t(r << 10 | g << 5 | b);
}

uint8_t color_intensity(int32_t level, uint8_t index) {
    if (level < COLOR_LEVEL_BLACK) level = COLOR_LEVEL_BLACK;
    if (level > COLOR_LEVEL_WHITE) level = COLOR_LEVEL_WHITE;
    return intensity[index * 256 + (level >> 9)];
}

uint8_t color_add(uint8_t a, uint8_t b) { return add_table[a * 256 + b]; }
uint8_t color_multiply(uint8_t a, uint8_t b) { return multiply_table[a * 256 + b]; }
int color_is_valid(uint8_t index) { return valid[index]; }

const uint8_t* color_inverse_table() { return inverse; }
const uint8_t* color_intensity_table() { return intensity; }
const uint8_t* color_add_table() { return add_table; }
const uint8_t* color_multiply_table() { return multiply_table; }

const uint8_t* blend_table_get(uint8_t index) {
    uint8_t* block = blend_blocks[index];
    if (!block) {
        block = static_cast<uint8_t*>(alloc_hook(BLEND_COUNT_BYTES + COLOR_BLEND_SIZE));
        if (!block) return nullptr;
        set_blend_count(block, 1);
        build_blend(index, blend_of(block));
        blend_blocks[index] = block;
        blend_held[index] = true;
    }
    set_blend_count(block, blend_count(block) + 1);
    return blend_of(block);
}

void blend_table_release(uint8_t index) {
    uint8_t* block = blend_blocks[index];
    if (!block) return;
    int32_t count = blend_count(block) - 1;
    set_blend_count(block, count);
    if (count <= 0) {
        release_hook(block);
        blend_blocks[index] = nullptr;
        blend_held[index] = false;
    }
}

int palette_push() {
    if (stack_count >= COLOR_STACK_DEPTH) {
        error_text = "color: colorpalettestack overflow\n";
        return 0;
    }
    saved_model* saved = static_cast<saved_model*>(alloc_hook(sizeof(saved_model)));
    if (!saved) {
        error_text = "color: not enough memory for the colorpalettestack\n";
        return 0;
    }
    memcpy(saved->valid, valid, sizeof valid);
    memcpy(saved->palette, model, sizeof model);
    memcpy(saved->inverse, inverse, sizeof inverse);
    stack[stack_count++] = saved;
    return 1;
}

int palette_pop() {
    if (stack_count == 0) {
        error_text = "color: colorpalettestack underflow";
        return 0;
    }
    saved_model* saved = stack[--stack_count];
    stack[stack_count] = nullptr;
    memcpy(valid, saved->valid, sizeof valid);
    memcpy(model, saved->palette, sizeof model);
    memcpy(inverse, saved->inverse, sizeof inverse);
    release_hook(saved);
    rebuild_derived();
    return 1;
}

void palette_set(const uint8_t* palette) { palette_set_range(palette, 0, 255); }

void palette_set_range(const uint8_t* palette, int32_t first, int32_t last) {
    if (first < 0) first = 0;
    if (last > 255) last = 255;
    if (first > last) return;
    for (int32_t i = first * 3; i < (last + 1) * 3; i++) system_palette[i] = component(palette[i]);
    send_palette(first, last - first + 1);
}

void palette_set_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    system_palette[index * 3] = component(red);
    system_palette[index * 3 + 1] = component(green);
    system_palette[index * 3 + 2] = component(blue);
    send_palette(index, 1);
}

void palette_get_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    *red = system_palette[index * 3];
    *green = system_palette[index * 3 + 1];
    *blue = system_palette[index * 3 + 2];
}

void palette_black() {
    uint8_t black[COLOR_PALETTE_BYTES] = {};
    palette_set(black);
}

void palette_fade(const uint8_t* from, const uint8_t* to, int32_t steps) {
    uint8_t step_palette[COLOR_PALETTE_BYTES];
    for (int32_t s = 0; s < steps; s++) {
        for (int32_t j = 0; j < COLOR_PALETTE_BYTES; j++)
            step_palette[j] = uint8_t(from[j] - (from[j] - to[j]) * s / steps);
        palette_set(step_palette);
        if (fade_step_hook) fade_step_hook(s);
    }
    palette_set(to);
}

const uint8_t* palette_system() { return system_palette; }

void gamma_set(double gamma) {
    if (!(gamma > 0)) return;
    gamma_value = gamma;
    for (int32_t i = 0; i < 64; i++) {
        long v = lround(COLOR_MAX_COMPONENT * pow(i / double(COLOR_MAX_COMPONENT), 1.0 / gamma));
        gamma_map[i] = uint8_t(v < 0 ? 0 : v > COLOR_MAX_COMPONENT ? COLOR_MAX_COMPONENT : v);
    }
    send_palette(0, 256);
}

double gamma_get() { return gamma_value; }

void model_palette_set(const uint8_t* palette) {
    for (int32_t i = 0; i < COLOR_PALETTE_BYTES; i++) model[i] = component(palette[i]);
    memset(valid, 1, sizeof valid);
}

void model_palette_set_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    model[index * 3] = component(red);
    model[index * 3 + 1] = component(green);
    model[index * 3 + 2] = component(blue);
}

void model_palette_get_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    *red = model[index * 3];
    *green = model[index * 3 + 1];
    *blue = model[index * 3 + 2];
}

const uint8_t* model_palette() { return model; }

const char* color_error_text() { return error_text; }

void color_set_file_hooks(color_open_fn open, color_read_fn read, color_close_fn close) {
    bool all = open && read && close;
    open_hook = all ? open : database_open;
    read_hook = all ? read : database_read;
    close_hook = all ? close : database_close;
}

void color_set_name_hook(color_name_fn rename) { name_hook = rename; }

void color_set_blend_allocator(color_alloc_fn allocate, color_resize_fn resize,
                               color_release_fn release) {
    bool all = allocate && resize && release;
    alloc_hook = all ? allocate : malloc;
    resize_hook = all ? resize : realloc;
    release_hook = all ? release : free;
}

void color_set_palette_output(color_palette_output_fn output) { output_hook = output; }
void color_set_fade_step_hook(color_fade_step_fn step) { fade_step_hook = step; }

void color_shutdown() {
    for (int32_t c = 0; c < 256; c++) {
        if (!blend_held[c]) continue;
        blend_held[c] = false;
        blend_table_release(uint8_t(c));
    }
    while (stack_count > 0) {
        release_hook(stack[--stack_count]);
        stack[stack_count] = nullptr;
    }
    init_done = false;
    init_result = 0;
}

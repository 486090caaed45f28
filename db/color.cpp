// The colour model: palette, inverse table, derived tables, blend tables, the stack of saved
// models and the hardware palette. Loaded by the window manager at start-up, rebuilt by the
// managed windows for each background image, read by every drawing routine.
#include "db/color.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "db/file_db.h"

namespace {

constexpr int32_t GRID = 32;        // cells per axis of the inverse table
constexpr int32_t CELL = 8;         // 8-bit values per cell
constexpr int32_t SECOND_DIFFERENCE = 2 * CELL * CELL;
constexpr int32_t BLEND_COUNT_BYTES = 4;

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

// The two per-entry corrections subtracted from the squared distance.
int32_t correction_of(const uint8_t* rgb) {
    int32_t r = rgb[0] - (CELL * (rgb[0] / CELL) + CELL / 2);
    int32_t g = rgb[1] - (CELL * (rgb[1] / CELL) + CELL / 2);
    return (r * r - r * r / 9) + (g * g - g * g / 36);
}

// One entry's part of the incremental inverse table. D(cell) is a red, a green and a blue
// square (each growing by a second difference of 2 × 8² per cell away from the entry, which is
// how the per-axis terms are made) less the entry's corrections. The scans go outward from the
// entry's own cell: planes of red, lines of green within a plane, cells of blue within a line.
//
// The lead of a cell is the entry's distance minus what the buffer holds; the entry takes the
// cells where it is negative. Against each earlier entry the difference of the two distances
// is linear in the cell's position, so the lead, continued between the cells, is a maximum of
// linear functions: convex, and the cells it takes form a convex region. Along a line the lead
// therefore falls to one lowest cell and rises again, and the cells taken are one run around
// that lowest cell: a line scan walks downhill from a hint (the previous line's lowest cell)
// and takes the run.
//
// Lines and planes are not that simple: a thin slanting region can pass between two
// neighbouring lines (or planes) without containing a cell of either and still hold cells
// further on, so stopping at the first line without a taken cell would lose those cells. A
// line or plane without a taken cell ends its scan only when it provably misses the
// continuous region. Near a cell the lead falls below the cell's value by at most the slope
// of the owner's difference (2 × the colours' difference per unit) times half a cell (the
// margins below), which bounds the lowest lead of a continuous line; and the lowest lead of a
// continuous line is itself convex in the line's position, which carries the bounds across
// the gaps between lines and lets a scan stop where the lines' lowest leads rise above 0.
struct inverse_entry {
    uint32_t* distance;
    uint8_t* table;
    uint8_t index;
    int32_t axis[3][GRID];       // per-axis squared distances to the cell centres
    int32_t line_margin[256];    // per owner index: 8 × |blue difference|
    int32_t plane_margin[256];   // per owner index: 8 × (|green difference| + |blue difference|)
    int32_t widest_plane_margin;
};

constexpr int32_t SCAN_FOUND = 1;         // the entry took a cell
constexpr int32_t SCAN_LINE_UNSURE = 2;   // the continuous line may still meet the region
constexpr int32_t SCAN_PLANE_UNSURE = 4;  // the continuous plane may still meet the region

struct line_scan {
    int32_t status;
    int32_t lowest;    // the cell of the lowest lead, the next line's hint
    int32_t low_lead;  // its lead: at least the continuous line's lowest
    int32_t bound;     // at most the continuous line's lowest lead
};

line_scan scan_line(const inverse_entry& e, int32_t line, int32_t base, int32_t hint) {
    uint32_t* distance = e.distance + line;
    uint8_t* table = e.table + line;
    const int32_t* blue = e.axis[2];
    // Distances stay far below 2^31 once the first entry has filled the buffer.
    auto lead = [&](int32_t b) { return base + blue[b] - int32_t(distance[b]); };

    // Downhill from the hint, keeping the leads on either side of the lowest cell; beyond the
    // line's ends they count as out of reach.
    int32_t low = hint;
    int32_t here = lead(low);
    int32_t left = INT32_MAX;
    int32_t right = low + 1 < GRID ? lead(low + 1) : INT32_MAX;
    if (right < here) {
        do {
            low++;
            left = here;
            here = right;
            right = low + 1 < GRID ? lead(low + 1) : INT32_MAX;
        } while (right < here);
    } else {
        left = low > 0 ? lead(low - 1) : INT32_MAX;
        while (left < here) {
            low--;
            right = here;
            here = left;
            left = low > 0 ? lead(low - 1) : INT32_MAX;
        }
    }

    if (here < 0) {
        distance[low] = uint32_t(base + blue[low]);
        table[low] = e.index;
        for (int32_t b = low - 1; b >= 0 && (b == low - 1 ? left : lead(b)) < 0; b--) {
            distance[b] = uint32_t(base + blue[b]);
            table[b] = e.index;
        }
        for (int32_t b = low + 1; b < GRID && (b == low + 1 ? right : lead(b)) < 0; b++) {
            distance[b] = uint32_t(base + blue[b]);
            table[b] = e.index;
        }
        return {SCAN_FOUND, low, here, here};
    }
    // The continuous lead's lowest point lies within a cell of the lowest cell.
    int32_t bound = here - e.line_margin[table[low]];
    if (low > 0 && left - e.line_margin[table[low - 1]] < bound)
        bound = left - e.line_margin[table[low - 1]];
    if (low + 1 < GRID && right - e.line_margin[table[low + 1]] < bound)
        bound = right - e.line_margin[table[low + 1]];
    return {bound < 0 ? SCAN_LINE_UNSURE : 0, low, here, bound};
}

// Whether the continuous plane near line `line` (half a cell either way) may meet the region:
// every cell whose lead is below its owner's plane margin. The lead only rises outward from
// the lowest cell, and no margin exceeds the widest.
bool plane_near_line_unsure(const inverse_entry& e, int32_t line, int32_t base, int32_t low) {
    const uint32_t* distance = e.distance + line;
    const uint8_t* table = e.table + line;
    for (int32_t direction : {-1, 1}) {
        for (int32_t b = direction < 0 ? low : low + 1; b >= 0 && b < GRID; b += direction) {
            int32_t lead = base + e.axis[2][b] - int32_t(distance[b]);
            if (lead >= e.widest_plane_margin) break;
            if (lead < e.plane_margin[table[b]]) return true;
        }
    }
    return false;
}

// What the scans of one plane's lines leave for deciding about the plane.
struct plane_lines {
    int32_t lowest[GRID], low_lead[GRID], bound[GRID];
    int32_t first, last;  // the lines scanned
};

// Whether the continuous lead stays at 0 or above between lines g and g + 1: the lines'
// lowest leads, convex in the position, are extended from the two lines beyond each side.
// With t from 0 (line g) to 1: L1(t) = a + (a − p) t, L2(t) = (2b − q) + (q − b) t, where a
// and b bound the two lines from below and p and q bound their outer neighbours from above.
bool gap_clear(const plane_lines& l, int32_t g) {
    bool has_left = g - 1 >= l.first, has_right = g + 2 <= l.last;
    int64_t a = l.bound[g], b = l.bound[g + 1];
    int64_t p = has_left ? l.low_lead[g - 1] : 0, q = has_right ? l.low_lead[g + 2] : 0;
    if (!has_left && !has_right) return false;
    if (!has_right) return a >= 0 && 2 * a - p >= 0;
    if (!has_left) return b >= 0 && 2 * b - q >= 0;
    // The larger of two linear functions is lowest at an end or where they cross.
    if ((a < 0 && 2 * b - q < 0) || (2 * a - p < 0 && b < 0)) return false;
    int64_t slope = (a - p) - (q - b);
    int64_t cross = 2 * b - q - a;  // crossing at t = cross / slope
    if (slope == 0) return true;
    if (slope < 0) {
        slope = -slope;
        cross = -cross;
    }
    if (cross <= 0 || cross >= slope) return true;
    return a * slope + (a - p) * cross >= 0;
}

// Lines of one plane from `first` outward in `direction` (1 or -1), each starting downhill
// from the previous line's lowest cell; returns the first line's lowest cell.
int32_t scan_lines(const inverse_entry& e, int32_t plane, int32_t base, int32_t first,
                   int32_t direction, int32_t hint, plane_lines* lines, bool* found) {
    int32_t first_lowest = hint;
    for (int32_t g = first; g >= 0 && g < GRID; g += direction) {
        line_scan line = scan_line(e, plane + g * GRID, base + e.axis[1][g], hint);
        lines->lowest[g] = line.lowest;
        lines->low_lead[g] = line.low_lead;
        lines->bound[g] = line.bound;
        if (g < lines->first) lines->first = g;
        if (g > lines->last) lines->last = g;
        if (g == first) first_lowest = line.lowest;
        hint = line.lowest;
        if (line.status == SCAN_FOUND) {
            *found = true;
            continue;
        }
        // Past the run of lines with taken cells; or rising from the previous line and not
        // below 0, after which the lines further on stay above 0 too.
        int32_t previous = g - direction;
        bool rising = previous >= lines->first && previous <= lines->last && line.bound >= 0 &&
                      line.bound >= lines->low_lead[previous];
        if ((*found && !(line.status & SCAN_LINE_UNSURE)) || rising) break;
    }
    return first_lowest;
}

// Lines of one plane, upward then downward from the entry's own green. Returns SCAN_FOUND, or
// whether the continuous plane may still meet the region. That matters only once the entry
// has taken cells in an earlier plane (`certify`): before that the scan goes on anyway.
int32_t scan_plane(const inverse_entry& e, int32_t plane, int32_t base, int32_t own_green,
                   int32_t own_blue, bool certify) {
    bool found = false;
    plane_lines lines;
    lines.first = GRID;
    lines.last = -1;
    int32_t lowest = scan_lines(e, plane, base, own_green, 1, own_blue, &lines, &found);
    scan_lines(e, plane, base, own_green - 1, -1, lowest, &lines, &found);
    if (found) return SCAN_FOUND;
    if (!certify) return 0;
    // Beyond the scanned lines the plane is clear; between them each gap is cleared by the
    // lines' bounds or else cell by cell on both of its lines.
    bool near[GRID] = {};
    near[lines.first] = lines.first == lines.last && lines.bound[lines.first] < 0;
    for (int32_t g = lines.first; g < lines.last; g++)
        if (!gap_clear(lines, g)) near[g] = near[g + 1] = true;
    for (int32_t g = lines.first; g <= lines.last; g++)
        if (near[g] && plane_near_line_unsure(e, plane + g * GRID, base + e.axis[1][g], lines.lowest[g]))
            return SCAN_PLANE_UNSURE;
    return 0;
}

void add_inverse_entry(inverse_entry& e, const uint8_t* palette, const uint8_t* skip, bool first) {
    const uint8_t* rgb = palette + e.index * 3;
    e.widest_plane_margin = 0;
    for (int32_t j = 0; j < 256; j++) {
        int32_t green = abs(palette[j * 3 + 1] - rgb[1]);
        int32_t blue = abs(palette[j * 3 + 2] - rgb[2]);
        e.line_margin[j] = CELL * blue;
        e.plane_margin[j] = CELL * (green + blue);
        if (j < e.index && !(skip && skip[j]) && e.plane_margin[j] > e.widest_plane_margin)
            e.widest_plane_margin = e.plane_margin[j];
    }
    int32_t own[3];
    for (int32_t k = 0; k < 3; k++) {
        own[k] = rgb[k] / CELL;
        // The square at the own cell, then outward with first differences that grow by the
        // second difference at each step.
        int32_t offset = rgb[k] - (CELL * own[k] + CELL / 2);
        int32_t* axis = e.axis[k];
        axis[own[k]] = offset * offset;
        int32_t step = 64 - 16 * offset;
        for (int32_t c = own[k] + 1; c < GRID; c++, step += SECOND_DIFFERENCE) axis[c] = axis[c - 1] + step;
        step = 64 + 16 * offset;
        for (int32_t c = own[k] - 1; c >= 0; c--, step += SECOND_DIFFERENCE) axis[c] = axis[c + 1] + step;
    }
    int32_t correction = correction_of(rgb);
    if (first) {
        // Nothing to beat yet: every cell is the entry's.
        for (int32_t cell = 0; cell < COLOR_INVERSE_SIZE; cell++) {
            e.distance[cell] = uint32_t(e.axis[0][cell >> 10] + e.axis[1][cell >> 5 & 31] +
                                        e.axis[2][cell & 31] - correction);
            e.table[cell] = e.index;
        }
        return;
    }
    bool found = false;
    for (int32_t direction : {1, -1}) {
        for (int32_t r = direction > 0 ? own[0] : own[0] - 1; r >= 0 && r < GRID; r += direction) {
            int32_t plane = scan_plane(e, r * GRID * GRID, e.axis[0][r] - correction, own[1], own[2], found);
            if (plane == SCAN_FOUND)
                found = true;
            else if (found && !(plane & SCAN_PLANE_UNSURE))
                break;
        }
    }
}

} // namespace

int color_build_inverse(const uint8_t* palette, const uint8_t* skip, uint8_t* table) {
    uint32_t* distance = static_cast<uint32_t*>(alloc_hook(COLOR_INVERSE_SIZE * sizeof(uint32_t)));
    if (!distance) return -1;
    memset(table, 0, COLOR_INVERSE_SIZE);
    inverse_entry entry;
    entry.distance = distance;
    entry.table = table;
    // An entry with the colour of an earlier one ties with it everywhere and so never wins.
    uint32_t seen[256];
    int32_t seen_count = 0;
    for (int32_t i = 0; i < 256; i++) {
        if (skip && skip[i]) continue;
        uint32_t colour = uint32_t(palette[i * 3] << 16 | palette[i * 3 + 1] << 8 | palette[i * 3 + 2]);
        bool repeated = false;
        for (int32_t k = 0; k < seen_count && !repeated; k++) repeated = seen[k] == colour;
        if (repeated) continue;
        seen[seen_count++] = colour;
        entry.index = uint8_t(i);
        add_inverse_entry(entry, palette, skip, seen_count == 1);
    }
    release_hook(distance);
    return 0;
}

void color_build_inverse_brute(const uint8_t* palette, const uint8_t* skip, uint8_t* table) {
    int32_t red[256], green[256], blue[256], correction[256];
    uint8_t index[256];
    int32_t count = 0;
    for (int32_t i = 0; i < 256; i++) {
        if (skip && skip[i]) continue;
        red[count] = palette[i * 3];
        green[count] = palette[i * 3 + 1];
        blue[count] = palette[i * 3 + 2];
        correction[count] = correction_of(palette + i * 3);
        index[count++] = uint8_t(i);
    }
    memset(table, 0, COLOR_INVERSE_SIZE);
    for (int32_t cell = 0; cell < COLOR_INVERSE_SIZE; cell++) {
        int32_t r = CELL * (cell >> 10) + CELL / 2;
        int32_t g = CELL * (cell >> 5 & 31) + CELL / 2;
        int32_t b = CELL * (cell & 31) + CELL / 2;
        int32_t best = INT32_MAX;
        for (int32_t k = 0; k < count; k++) {
            int32_t dr = red[k] - r, dg = green[k] - g, db = blue[k] - b;
            int32_t d = dr * dr + dg * dg + db * db - correction[k];
            if (d < best) {
                best = d;
                table[cell] = index[k];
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

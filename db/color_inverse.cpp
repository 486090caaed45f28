// The inverse table builder: for a palette of 8-bit components, the nearest usable entry of
// every 15-bit colour cell, found incrementally entry by entry, and the plain search over every
// cell and entry that the incremental method must agree with. The model and the tests use it.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "db/color.h"
#include "db/color_internal.h"

using color_internal::alloc_hook;
using color_internal::release_hook;

namespace {

constexpr int32_t GRID = 32;        // cells per axis of the inverse table
constexpr int32_t CELL = 8;         // 8-bit values per cell
constexpr int32_t SECOND_DIFFERENCE = 2 * CELL * CELL;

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

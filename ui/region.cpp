// Polygon regions: creation and growth of the point array (always closed by a copy of the
// first point), names, user data, the bounding box and the quarter-turn test. Used by the
// managed windows; a null region is reported to the debug output and otherwise ignored.
#include "ui/region.h"

#include <cstring>

#include "app/tracked_alloc.h"
#include "db/debug.h"

namespace {

const char SOURCE[] = "region";
constexpr int32_t OPEN_LOW = -2147483647;
constexpr int32_t OPEN_HIGH = 2147483647;

// Seen from the point: 0 right and below (larger y), 3 right and not below, 1 not right and
// below, 2 neither.
int quadrant(const region_point& p, int32_t x, int32_t y) {
    if (p.x > x) return p.y > y ? 0 : 3;
    return p.y > y ? 1 : 2;
}

bool reported_null(const region* r, const char* operation) {
    if (r) return false;
    debug_printf("%s(): null region ptr\n", operation);
    return true;
}

} // namespace

region* region_create(int32_t capacity) {
    region* r = static_cast<region*>(tracked_malloc(sizeof(region), SOURCE, __LINE__));
    memset(r, 0, sizeof *r);
    r->min_x = r->min_y = OPEN_LOW;
    r->max_x = r->max_y = OPEN_HIGH;
    if (capacity > 0) {
        r->capacity = capacity + 1;
        r->points = static_cast<region_point*>(
            tracked_malloc(sizeof(region_point) * size_t(r->capacity), SOURCE, __LINE__));
    }
    return r;
}

void regionAddPoint(region* r, int32_t x, int32_t y) {
    if (reported_null(r, "regionAddPoint")) return;
    if (!r->points) {
        r->capacity = 2;
        r->count = 0;
        r->points = static_cast<region_point*>(
            tracked_malloc(sizeof(region_point) * size_t(r->capacity), SOURCE, __LINE__));
    } else if (r->capacity <= r->count + 1) {
        r->capacity = r->count + 2;
        r->points = static_cast<region_point*>(tracked_realloc(
            r->points, sizeof(region_point) * size_t(r->capacity), SOURCE, __LINE__));
    }
    r->points[r->count++] = region_point{x, y};
    r->points[r->count] = r->points[0];
}

void regionDelete(region* r) {
    if (reported_null(r, "regionDelete")) return;
    if (r->points) tracked_free(r->points, SOURCE, __LINE__);
    tracked_free(r, SOURCE, __LINE__);
}

void regionAddName(region* r, const char* name) {
    if (reported_null(r, "regionAddName")) return;
    memset(r->name, 0, sizeof r->name);
    if (name) strncpy(r->name, name, sizeof r->name - 1);
}

const char* regionGetName(const region* r) {
    if (reported_null(r, "regionGetName")) return "<null>";
    return r->name;
}

int32_t regionGetUserData(const region* r) {
    if (reported_null(r, "regionGetUserData")) return 0;
    return r->user_data;
}

void regionSetUserData(region* r, int32_t value) {
    if (reported_null(r, "regionSetUserData")) return;
    r->user_data = value;
}

void region_update_bounds(region* r) {
    if (!r) return;
    r->min_x = r->min_y = OPEN_HIGH;
    r->max_x = r->max_y = OPEN_LOW;
    if (r->count <= 0) return;
    int64_t sum_x = 0, sum_y = 0;
    for (int32_t i = 0; i < r->count; i++) {
        const region_point& p = r->points[i];
        if (p.x < r->min_x) r->min_x = p.x;
        if (p.x > r->max_x) r->max_x = p.x;
        if (p.y < r->min_y) r->min_y = p.y;
        if (p.y > r->max_y) r->max_y = p.y;
        sum_x += p.x;
        sum_y += p.y;
    }
    r->centre_x = int32_t(sum_x / r->count);
    r->centre_y = int32_t(sum_y / r->count);
}

int region_contains(const region* r, int32_t x, int32_t y) {
    if (!r || r->count <= 0) return 0;
    if (x < r->min_x || x > r->max_x || y < r->min_y || y > r->max_y) return 0;
    int q = quadrant(r->points[0], x, y);
    int sum = 0;
    for (int32_t i = 0; i < r->count; i++) {
        const region_point& from = r->points[i];
        const region_point& to = r->points[i + 1];
        int d = quadrant(to, x, y);
        int e = d - q;
        if (e == 3) {
            e = -1;
        } else if (e == -3) {
            e = 1;
        } else if (e == 2 || e == -2) {
            // The edge passes diagonally: which side of the point it crosses the point's row on
            // decides the direction. The ends lie on either side of that row, so their y differ.
            double crossing = double(to.x) - (double(from.x) - double(to.x)) /
                                                 (double(from.y) - double(to.y)) * (double(to.y) - double(y));
            if (x < crossing) e = -e;
        }
        sum += e;
        q = d;
    }
    return sum == 4 || sum == -4;
}

void region_add_flags(region* r, int32_t bits) {
    if (r) r->flags |= bits;
}

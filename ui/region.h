// Regions: named polygons of window coordinates with a bounding box, a centre, flags and one
// word of user data, and the test whether a point lies inside. The managed windows keep a
// list of them per window and delete them with the window.
#pragma once

#include <cstdint>

constexpr int32_t REGION_NAME_SIZE = 32;  // at most 31 characters and the terminator

struct region_point {
    int32_t x;
    int32_t y;
};

struct region {
    char name[REGION_NAME_SIZE];
    // `count` points and, behind them, a copy of the first point that closes the polygon;
    // `capacity` slots in all. Null until the first point when created with capacity 0.
    region_point* points;
    // Until region_update_bounds runs, the box lets every point through.
    int32_t min_x, min_y, max_x, max_y;
    int32_t centre_x, centre_y;
    int32_t count;
    int32_t capacity;
    int32_t flags;
    int32_t user_data;
};

// A new, empty region from the tracked allocator; with capacity n > 0, room for n points and
// the closing copy (capacity n + 1). Release it with regionDelete.
region* region_create(int32_t capacity);
// Appends a point and closes the polygon behind it. The box and the centre are not updated:
// call region_update_bounds after adding points.
void regionAddPoint(region* r, int32_t x, int32_t y);
void regionDelete(region* r);
// Copies at most 31 characters; a null name makes the name empty.
void regionAddName(region* r, const char* name);
// "<null>" for a null region.
const char* regionGetName(const region* r);
int32_t regionGetUserData(const region* r);  // 0 for a null region
void regionSetUserData(region* r, int32_t value);
// The box and the centre (the points' average, truncated) from the points. With no points the
// box becomes empty and the centre stays.
void region_update_bounds(region* r);
// 1 when (x, y) lies inside the polygon, counting its quarter turns around the point: a point
// on the smaller-x or smaller-y edge of a rectangle is inside, on the larger one outside.
// Polygons traced either way round work. 0 for a null region or fewer than three points.
int region_contains(const region* r, int32_t x, int32_t y);
void region_add_flags(region* r, int32_t bits);

// Regions: the closed point array as it grows, names and user data, the bounding box, and the
// quarter-turn test on rectangles, concave shapes and both directions of tracing, checked
// against a plain even-odd test away from the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/tracked_alloc.h"
#include "tests/ui/ui_test_support.h"
#include "ui/region.h"

namespace {

// Each test starts and ends with the same tracked_total, so a region that is built but never
// passed to regionDelete fails the TearDown check.
class Region : public ::testing::Test {
protected:
    void SetUp() override { allocated_ = tracked_total(); }
    void TearDown() override { EXPECT_EQ(tracked_total(), allocated_) << "a tracked block was not given back"; }
    int32_t allocated_ = 0;
};

// Points go in the order given; with bounds false the box keeps the open values region_create gave
// it, as WithoutBoundsTheBoxLetsEveryPointThrough relies on.
region* polygon(const std::vector<region_point>& points, bool bounds = true) {
    region* r = region_create(0);
    for (const region_point& p : points) regionAddPoint(r, p.x, p.y);
    if (bounds) region_update_bounds(r);
    return r;
}

// Whether (x, y) lies on a side of the closed polygon.
bool on_an_edge(const std::vector<region_point>& pts, int64_t x, int64_t y) {
    // j starts at the last point, so the closing side from the last point back to the first is
    // tested too.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        int64_t ax = pts[j].x, ay = pts[j].y, bx = pts[i].x, by = pts[i].y;
        // A zero cross product means the three points are collinear; e.g. side (0,0)-(10,0) and
        // point (5,0) give 10*0 - 0*5 = 0, and the range check below then keeps only points
        // between the two ends.
        if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) != 0) continue;
        if (x >= std::min(ax, bx) && x <= std::max(ax, bx) && y >= std::min(ay, by) && y <= std::max(ay, by))
            return true;
    }
    return false;
}

// The even-odd rule with a ray towards larger x, for points not on an edge.
bool inside_even_odd(const std::vector<region_point>& pts, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
        // A side counts only when exactly one end is above y, so yj never equals yi in the
        // division; for the square (0,0),(10,0),(10,10),(0,10) and point (5,5), only the side at x
        // = 10 lies to the right, giving one crossing and inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

} // namespace

TEST_F(Region, PointsStayClosedAsTheArrayGrows) {
    region* r = region_create(0);
    EXPECT_EQ(r->points, nullptr);
    EXPECT_EQ(r->capacity, 0);
    EXPECT_STREQ(regionGetName(r), "");
    EXPECT_EQ(r->min_x, -2147483647);
    EXPECT_EQ(r->max_y, 2147483647);
    // Each pass checks the slot just past the last point reads (0, 0) after every growth.
    for (int32_t i = 0; i < 6; i++) {
        regionAddPoint(r, i * 10, -i);
        EXPECT_EQ(r->count, i + 1);
        EXPECT_EQ(r->capacity, i + 2) << "two slots at first, then one more per point";
        EXPECT_EQ(r->points[r->count].x, 0);
        EXPECT_EQ(r->points[r->count].y, 0);
        EXPECT_EQ(r->points[i].x, i * 10);
    }
    regionDelete(r);

    // A size of 4 gives 5 slots, one more than asked; the fifth point grows it to 6.
    region* sized = region_create(4);
    EXPECT_EQ(sized->capacity, 5);
    for (int32_t i = 0; i < 5; i++) regionAddPoint(sized, i, i);
    EXPECT_EQ(sized->capacity, 6);
    EXPECT_EQ(sized->points[5].x, 0);
    regionDelete(sized);
}

TEST_F(Region, NamesUserDataFlagsAndNullRegions) {
    region* r = region_create(2);
    regionAddName(r, "a name that is much longer than thirty-one characters");
    EXPECT_EQ(strlen(regionGetName(r)), 31u);
    EXPECT_STREQ(regionGetName(r), "a name that is much longer than");
    regionAddName(r, nullptr);
    EXPECT_STREQ(regionGetName(r), "");
    regionSetUserData(r, -77);
    EXPECT_EQ(regionGetUserData(r), -77);
    // Flags are combined by OR: 0x5 | 0x12 = 0x17.
    region_add_flags(r, 0x5);
    region_add_flags(r, 0x12);
    EXPECT_EQ(r->flags, 0x17);
    regionDelete(r);

    debug_capture debug;
    regionAddPoint(nullptr, 1, 1);
    regionDelete(nullptr);
    regionAddName(nullptr, "x");
    EXPECT_STREQ(regionGetName(nullptr), "<null>");
    EXPECT_EQ(regionGetUserData(nullptr), 0);
    regionSetUserData(nullptr, 3);
    EXPECT_EQ(region_contains(nullptr, 0, 0), 0);
    region_update_bounds(nullptr);
    region_add_flags(nullptr, 1);
    // Only six of the calls above report a null region; region_contains, region_update_bounds and
    // region_add_flags stay silent.
    const std::vector<std::string> want = {
        "regionAddPoint(): null region ptr\n", "regionDelete(): null region ptr\n",
        "regionAddName(): null region ptr\n",  "regionGetName(): null region ptr\n",
        "regionGetUserData(): null region ptr\n", "regionSetUserData(): null region ptr\n"};
    EXPECT_EQ(debug.lines(), want);
}

TEST_F(Region, BoundsAndCentre) {
    region* r = polygon({{-4, 7}, {10, 3}, {3, 20}});
    EXPECT_EQ(r->min_x, -4);
    EXPECT_EQ(r->max_x, 10);
    EXPECT_EQ(r->min_y, 3);
    EXPECT_EQ(r->max_y, 20);
    // The centre is the integer mean of the points: (-4 + 10 + 3) / 3 = 3 and (7 + 3 + 20) / 3 =
    // 10.
    EXPECT_EQ(r->centre_x, 3);   // 9 / 3
    EXPECT_EQ(r->centre_y, 10);  // 30 / 3
    regionDelete(r);

    // Without points the box shuts everything out and the centre stays.
    region* empty = region_create(3);
    empty->centre_x = 12;
    region_update_bounds(empty);
    // With no points the box is turned inside out, min above max, so every point fails the box
    // test.
    EXPECT_EQ(empty->min_x, 2147483647);
    EXPECT_EQ(empty->max_x, -2147483647);
    EXPECT_EQ(empty->centre_x, 12);
    EXPECT_EQ(region_contains(empty, 0, 0), 0);
    regionDelete(empty);
}

TEST_F(Region, RectangleEdgesBelongToTheSmallerSide) {
    // In both tracing directions the sides at x = 0 and y = 0 are inside and those at x = 10 and y
    // = 10 outside, like a half-open pixel range.
    for (bool clockwise : {true, false}) {
        std::vector<region_point> pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        if (!clockwise) pts = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
        region* r = polygon(pts);
        EXPECT_EQ(region_contains(r, 5, 5), 1);
        EXPECT_EQ(region_contains(r, 0, 5), 1);
        EXPECT_EQ(region_contains(r, 5, 0), 1);
        EXPECT_EQ(region_contains(r, 0, 0), 1);
        EXPECT_EQ(region_contains(r, 10, 5), 0);
        EXPECT_EQ(region_contains(r, 5, 10), 0);
        EXPECT_EQ(region_contains(r, -1, 5), 0);
        EXPECT_EQ(region_contains(r, 5, 11), 0);
        regionDelete(r);
    }
}

TEST_F(Region, FewerThanThreePointsContainNothing) {
    region* none = region_create(0);
    EXPECT_EQ(region_contains(none, 0, 0), 0);
    regionAddPoint(none, 0, 0);
    EXPECT_EQ(region_contains(none, 0, 0), 0);
    regionAddPoint(none, 10, 10);
    // Two points give only a segment; even points on it, (0, 0) to (10, 10), are outside.
    for (int32_t v = -1; v <= 11; v++) EXPECT_EQ(region_contains(none, v, v), 0) << v;
    regionDelete(none);
}

TEST_F(Region, WithoutBoundsTheBoxLetsEveryPointThrough) {
    // A triangle far from the origin: the turn count alone decides.
    region* r = polygon({{1000, 1000}, {1100, 1000}, {1000, 1100}}, false);
    EXPECT_EQ(r->min_x, -2147483647);
    EXPECT_EQ(region_contains(r, 1010, 1010), 1);
    // (1090, 1090) lies beyond the hypotenuse x + y = 2100, so the turn count rejects it although
    // no box does.
    EXPECT_EQ(region_contains(r, 1090, 1090), 0);
    EXPECT_EQ(region_contains(r, 0, 0), 0);
    regionDelete(r);
}

TEST_F(Region, ConcaveAndRandomPolygonsAgreeWithEvenOdd) {
    // Concave shapes and random simple polygons (points around a centre in angle order), traced
    // both ways round: at every point that is not on an edge the quarter-turn count agrees
    // with the even-odd rule.
    std::mt19937 random(7);
    std::vector<std::vector<region_point>> shapes = {
        {{0, 0}, {40, 0}, {40, 40}, {20, 10}, {0, 40}},
        {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}},
    };
    for (int n = 0; n < 20; n++) {
        // Between 3 and 11 points per shape.
        int count = 3 + int(random() % 9);
        std::vector<region_point> pts;
        for (int i = 0; i < count; i++) {
            // The added fraction is at most 99/120 of a step, so angles keep increasing with i and
            // stay within one full turn around (50, 50); radius is 5 to 44.
            double angle = (i + double(random() % 100) / 120.0) * 6.283185 / count;
            double radius = 5 + random() % 40;
            pts.push_back({int32_t(50 + radius * cos(angle)), int32_t(50 + radius * sin(angle))});
        }
        shapes.push_back(pts);
    }
    int inside = 0;
    for (const std::vector<region_point>& shape : shapes) {
        region* forward = polygon(shape);
        // The reversed copy traces the same shape the other way round.
        region* backward = polygon(std::vector<region_point>(shape.rbegin(), shape.rend()));
        // The grid from -2 to 99 covers every shape, as points lie within 50 ± 44 and the fixed
        // shapes within 0 to 40.
        for (int32_t y = -2; y < 100; y++)
            for (int32_t x = -2; x < 100; x++) {
                // Edge points are skipped because which side owns an edge differs between the two
                // rules, as the rectangle test shows.
                if (on_an_edge(shape, x, y)) continue;
                int want = inside_even_odd(shape, x, y);
                inside += want;
                ASSERT_EQ(region_contains(forward, x, y), want) << x << ", " << y;
                ASSERT_EQ(region_contains(backward, x, y), want) << x << ", " << y;
            }
        regionDelete(forward);
        regionDelete(backward);
    }
    // A large inside count shows the comparison covered many interior points, not only outside
    // ones.
    EXPECT_GT(inside, 10000);
}

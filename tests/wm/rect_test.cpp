// Rectangle algebra against a pixel-set model: random rectangles on a small grid, every
// result compared pixel by pixel with what the sets say it must be.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "wm/rect.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Bounds are inclusive; a rectangle with left > right or top > bottom gives an empty set.
Pixels pixels_of(const Rect& r) {
    Pixels out;
    for (int y = r.top; y <= r.bottom; y++)
        for (int x = r.left; x <= r.right; x++) out.insert({x, y});
    return out;
}

Rect random_rect(std::mt19937& random) {
    // Corners range over -3..12 and sizes over 1..9, so rectangles are never empty and often
    // partly overlap. right = left + size - 1 keeps the bounds inclusive.
    std::uniform_int_distribution<int> position(-3, 12), size(1, 9);
    int left = position(random), top = position(random);
    return {left, top, left + size(random) - 1, top + size(random) - 1};
}

// Checks that a list holds non-empty, pairwise disjoint pieces whose union is `expected`.
void expect_list_covers(const RectNode* list, const Pixels& expected) {
    // total counts pixels with repeats while seen drops them, so the two are equal only when the
    // pieces are disjoint.
    Pixels seen;
    size_t total = 0;
    for (const RectNode* node = list; node; node = node->next) {
        ASSERT_LE(node->rect.left, node->rect.right);
        ASSERT_LE(node->rect.top, node->rect.bottom);
        Pixels piece = pixels_of(node->rect);
        total += piece.size();
        seen.insert(piece.begin(), piece.end());
    }
    EXPECT_EQ(total, seen.size()) << "pieces overlap";
    EXPECT_EQ(seen, expected);
}

} // namespace

TEST(RectList, IntersectAndUnionMatchThePixelModel) {
    // A fixed seed makes every run draw the same rectangles.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; round++) {
        Rect a = random_rect(random), b = random_rect(random), out;
        Pixels pa = pixels_of(a), pb = pixels_of(b), common;
        for (const auto& p : pa)
            if (pb.count(p)) common.insert(p);
        int result = rect_intersect(&a, &b, &out);
        EXPECT_EQ(rect_overlaps(&a, &b), common.empty() ? 0 : 1);
        if (common.empty()) {
            EXPECT_EQ(result, -1);
            // When there is no overlap, rect_intersect returns -1 and out holds a.
            EXPECT_EQ(pixels_of(out), pa) << "a failed intersection leaves a";
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(pixels_of(out), common);
        }
        rect_union(&a, &b, &out);
        // The union must be a bounding box: every pixel of both inputs lies inside it, and its
        // left and bottom come from one of the inputs.
        for (const auto& p : pa) EXPECT_TRUE(out.left <= p.first && p.first <= out.right && out.top <= p.second && p.second <= out.bottom);
        for (const auto& p : pb) EXPECT_TRUE(out.left <= p.first && p.first <= out.right && out.top <= p.second && p.second <= out.bottom);
        EXPECT_TRUE(out.left == a.left || out.left == b.left);
        EXPECT_TRUE(out.bottom == a.bottom || out.bottom == b.bottom);
    }
}

TEST(RectList, SubtractLeavesExactlyThePixelsOutside) {
    std::mt19937 random(12);
    for (int round = 0; round < 2000; round++) {
        Rect a = random_rect(random), b = random_rect(random);
        Pixels expected = pixels_of(a);
        for (const auto& p : pixels_of(b)) expected.erase(p);
        RectNode* list = rect_subtract(&a, &b);
        expect_list_covers(list, expected);
        int count = 0;
        for (RectNode* node = list; node; node = node->next) count++;
        // Cutting one rectangle out of another leaves at most four pieces, and a cutter that
        // misses gives a single node covering a.
        EXPECT_LE(count, 4);
        if (!rect_overlaps(&a, &b)) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->next, nullptr);
        }
        rect_list_free(list);
    }
}

TEST(RectList, ListSubtractOfSeveralCuttersMatchesThePixelModel) {
    std::mt19937 random(13);
    for (int round = 0; round < 500; round++) {
        Rect start = random_rect(random);
        RectNode* list = rect_alloc();
        ASSERT_NE(list, nullptr);
        list->rect = start;
        Pixels expected = pixels_of(start);
        for (int cut = 0; cut < 5; cut++) {
            Rect cutter = random_rect(random);
            for (const auto& p : pixels_of(cutter)) expected.erase(p);
            // The list is passed by address because subtracting may replace its head. Five cuts in
            // a row must still match the pixel model.
            ASSERT_EQ(rect_list_subtract(&list, &cutter), 0);
            expect_list_covers(list, expected);
        }
        rect_list_free(list);
    }
}

TEST(RectList, PoolGrowsByTenAndTakesNodesBack) {
    // Starts from an empty pool. The first rect_alloc grows it by ten and takes one, leaving nine.
    rect_free_pool();
    RectNode* first = rect_alloc();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rect_pool_size(), 9);
    RectNode* list = first;
    for (int i = 0; i < 9; i++) {
        RectNode* node = rect_alloc();
        node->next = list;
        list = node;
    }
    EXPECT_EQ(rect_pool_size(), 0);
    // Ten nodes have drained the pool, so the eleventh grows it by another ten, leaving nine.
    RectNode* eleventh = rect_alloc();
    EXPECT_EQ(rect_pool_size(), 9);
    rect_free(eleventh);
    rect_list_free(list);
    // Freeing one node and the ten-node list returns 9 + 1 + 10 = 20 nodes to the pool.
    EXPECT_EQ(rect_pool_size(), 20);
    rect_free_pool();
    EXPECT_EQ(rect_pool_size(), 0);
}

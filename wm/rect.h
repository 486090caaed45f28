// Rectangles with inclusive edges and singly linked rectangle lists whose nodes come from a
// pool. The window manager cuts every screen update into such lists; the pointer uses them to
// keep its own rectangle out of screen copies.
#pragma once

#include <cstdint>

// Both edges inclusive: a window at x = 10 of width 100 has left 10 and right 109. Empty when
// left > right or top > bottom.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct RectNode {
    Rect rect;
    RectNode* next;
};

// Takes a node from the pool; an empty pool is refilled with 10 nodes allocated one by one
// through the window library's heap. Null when memory runs out. `next` is null.
RectNode* rect_alloc();
// Returns one node to the pool.
void rect_free(RectNode* node);
// Returns every node of a list to the pool.
void rect_list_free(RectNode* list);
// Releases every pooled node to the heap (window system shutdown).
void rect_free_pool();
// How many nodes the pool holds now (tests).
int rect_pool_size();

// out = a ∩ b and 0, or -1 when they do not overlap (out then holds a).
int rect_intersect(const Rect* a, const Rect* b, Rect* out);
// out = the bounding rectangle of a and b.
void rect_union(const Rect* a, const Rect* b, Rect* out);
// 1 when the rectangles share at least one pixel.
int rect_overlaps(const Rect* a, const Rect* b);
// A new list of the parts of `a` outside `b`, in the order top band, bottom band, left part,
// right part; a single copy of `a` when they do not overlap; null when nothing remains or
// memory runs out.
RectNode* rect_subtract(const Rect* a, const Rect* b);
// Replaces every node of `*list` that overlaps `b` by its parts outside `b`. 0, or -1 when the
// pool ran dry: the list is then split only partly and covers less than it should.
int rect_list_subtract(RectNode** list, const Rect* b);

// Rectangle algebra and the pool of rectangle-list nodes. Drawing takes and returns nodes all
// the time; the pool keeps that free of allocation once it has grown to the working set.
#include "wm/rect.h"

#include "db/memory.h"

namespace {

// Nodes allocated in one go when rect_alloc finds the pool empty; fewer when the heap runs out
// part-way.
constexpr int POOL_REFILL = 10;

// Free nodes linked through `next`, pushed and popped at the head, so the node freed last is
// reused first.
RectNode* g_pool = nullptr;
int g_pool_size = 0;

// Writes the up to four pieces of `n` outside `c` (which overlap) into `pieces`; returns
// how many.
int split(Rect n, const Rect* c, Rect pieces[4]) {
    // The bands take the full width of `n`, and after each one `n` is cut down to the rows still
    // left, so the side pieces cover only rows shared with `c` and no pixel lands in two pieces.
    // For n = {0,0,9,9} and c = {3,3,5,5}: top {0,0,9,2}, bottom {0,6,9,9}, left {0,3,2,5}, right
    // {6,3,9,5}.
    int count = 0;
    if (n.top < c->top) {
        pieces[count++] = {n.left, n.top, n.right, c->top - 1};
        n.top = c->top;
    }
    if (n.bottom > c->bottom) {
        pieces[count++] = {n.left, c->bottom + 1, n.right, n.bottom};
        n.bottom = c->bottom;
    }
    if (n.left < c->left) pieces[count++] = {n.left, n.top, c->left - 1, n.bottom};
    if (n.right > c->right) pieces[count++] = {c->right + 1, n.top, n.right, n.bottom};
    return count;
}

} // namespace

RectNode* rect_alloc() {
    // A partial refill still serves this call; null comes back only when not one node could be
    // allocated.
    if (!g_pool) {
        for (int i = 0; i < POOL_REFILL; i++) {
            RectNode* node = static_cast<RectNode*>(heap_alloc(sizeof(RectNode)));
            if (!node) break;
            node->next = g_pool;
            g_pool = node;
            g_pool_size++;
        }
        if (!g_pool) return nullptr;
    }
    RectNode* node = g_pool;
    g_pool = node->next;
    g_pool_size--;
    node->next = nullptr;
    return node;
}

void rect_free(RectNode* node) {
    if (!node) return;
    node->next = g_pool;
    g_pool = node;
    g_pool_size++;
}

void rect_list_free(RectNode* list) {
    while (list) {
        RectNode* next = list->next;
        rect_free(list);
        list = next;
    }
}

void rect_free_pool() {
    while (g_pool) {
        RectNode* next = g_pool->next;
        heap_free(g_pool);
        g_pool = next;
    }
    g_pool_size = 0;
}

int rect_pool_size() { return g_pool_size; }

int rect_overlaps(const Rect* a, const Rect* b) {
    return !(b->right < a->left || b->bottom < a->top || b->left > a->right || b->top > a->bottom);
}

int rect_intersect(const Rect* a, const Rect* b, Rect* out) {
    Rect result = {a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
                   a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
    // Emptiness is judged on the clamped edges: a = {0,0,9,9} and b = {10,0,19,9} give left 10 >
    // right 9.
    if (result.left > result.right || result.top > result.bottom) {
        *out = *a;
        return -1;
    }
    *out = result;
    return 0;
}

void rect_union(const Rect* a, const Rect* b, Rect* out) {
    *out = {a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
            a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
}

RectNode* rect_subtract(const Rect* a, const Rect* b) {
    RectNode* list = rect_alloc();
    if (!list) return nullptr;
    list->rect = *a;
    // On failure the partly split list goes back to the pool, so the caller never gets a list that
    // covers too little.
    if (rect_list_subtract(&list, b) != 0) {
        rect_list_free(list);
        return nullptr;
    }
    return list;
}

int rect_list_subtract(RectNode** list, const Rect* b) {
    RectNode** link = list;
    while (*link) {
        RectNode* node = *link;
        // `link` always points at the pointer holding the current node, so a node can be replaced
        // without a previous-node pointer.
        if (!rect_overlaps(&node->rect, b)) {
            link = &node->next;
            continue;
        }
        Rect pieces[4];
        int count = split(node->rect, b, pieces);
        RectNode* after = node->next;
        *link = after;
        rect_free(node);
        // Pieces are spliced in at the removed node's place, in split's order, and `link` moves
        // past each, so the loop resumes at `after` without testing the new pieces.
        for (int i = 0; i < count; i++) {
            RectNode* piece = rect_alloc();
            if (!piece) return -1;
            piece->rect = pieces[i];
            piece->next = after;
            *link = piece;
            link = &piece->next;
        }
    }
    return 0;
}

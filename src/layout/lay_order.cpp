// lay_order.cpp - the reading order of a page's upright lines: recursive
// cuts at the widest gaps, headings and blocks first, then columns, then
// the rest top to bottom and left to right.
#include "layout/lay_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "layout/lay_sort.h"

namespace {

bool higher(const lay_box *bx, int32_t x, int32_t y) { return bx[x].top < bx[y].top; }

struct orderer {
    const lay_box *bx;
    int32_t *out;
    int32_t nout;
    int32_t *tmp;
    int32_t *keep;  // a block's order by top while it is sorted by x0
    double *iv;     // room for rows_meet: two numbers per line
    bool calm;      // ties in top cannot change the order (calm_ties)
};

// Whether the order among lines whose tops tie can change nothing, for
// the lines idx[0, n) sorted by top: every box is made of numbers, with
// x1 >= x0 and bottom >= top; lines with one top agree in bottom and size
// too; and no two of them start at one x0.  Then no cut falls inside a
// tie (the box before has reached down to the top already), each cut and
// its test come out the same whatever the order of the tied boxes, and a
// block goes out in its only order by top, then x0.  So a block sorted
// by top, ties in any order, needs no sort by top again.  scratch holds n
// indexes.
bool calm_ties(const lay_box *bx, const int32_t *idx, int32_t n, int32_t *scratch)
{
    for (int32_t i = 0; i < n; i++) {
        const lay_box &x = bx[idx[i]];
        if (!(x.x1 >= x.x0) || !(x.bottom >= x.top) || !(x.size == x.size)) return false;
    }
    for (int32_t i = 0, j; i < n; i = j) {
        const lay_box &x = bx[idx[i]];
        for (j = i + 1; j < n && bx[idx[j]].top == x.top; j++)
            if (bx[idx[j]].bottom != x.bottom || bx[idx[j]].size != x.size) return false;
        if (j - i == 1) continue;
        memcpy(scratch, idx + i, sizeof(int32_t) * static_cast<size_t>(j - i));
        std::sort(scratch, scratch + (j - i), [bx](int32_t a, int32_t b) { return bx[a].x0 < bx[b].x0; });
        for (int32_t k = 1; k < j - i; k++)
            if (bx[scratch[k]].x0 == bx[scratch[k - 1]].x0) return false;
    }
    return true;
}

// Whether some box of a[0, na) and some box of c[0, nc) share height.
// a is sorted by top here unless sorted says so already; iv holds 2 na
// numbers.
bool rows_meet(const lay_box *bx, int32_t *a, int32_t na, const int32_t *c, int32_t nc, double *iv, bool sorted)
{
    if (!sorted) std::sort(a, a + na, [bx](int32_t x, int32_t y) { return higher(bx, x, y); });
    // Merged height intervals of a, then a search for each box of c.
    int32_t m = 0;
    for (int32_t i = 0; i < na; i++) {
        const lay_box &x = bx[a[i]];
        if (m > 0 && x.top <= iv[2 * m - 1]) {
            iv[2 * m - 1] = std::max(iv[2 * m - 1], x.bottom);
        } else {
            iv[2 * m] = x.top;
            iv[2 * m + 1] = x.bottom;
            m++;
        }
    }
    bool meet = false;
    for (int32_t j = 0; j < nc && !meet; j++) {
        const lay_box &y = bx[c[j]];
        int32_t lo = 0, hi = m - 1, at = -1;
        while (lo <= hi) {
            int32_t mid = (lo + hi) / 2;
            if (iv[2 * mid] < y.bottom) {
                at = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        meet = at >= 0 && iv[2 * at + 1] > y.top;
    }
    return meet;
}

// Recursive cuts.  A horizontal gap wider than half a line's size (between
// a heading, a block, a header or footer and the rest) is cut first, at
// the widest one; then a vertical gap that separates boxes standing side by
// side (columns); then the widest horizontal gap of any size.  What is left
// goes top to bottom, left to right, as do blocks too large for the
// quadratic search of column cuts.
constexpr int32_t kCutMaxLines = 3000;
// Column cuts tried per block, widest gaps found first from the left.
constexpr int32_t kCutTries = 16;

// Copies to out the boxes of from[0, n) that start left of edge (left set)
// or at or right of it, in their order; returns how many.
int32_t pick_side(const lay_box *bx, const int32_t *from, int32_t n, double edge, bool left, int32_t *out)
{
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++)
        if ((bx[from[i]].x0 < edge) == left) out[k++] = from[i];
    return k;
}

// Emits a block top to bottom, left to right.  rising: idx stands in
// strictly increasing top order, which is that order already (on a calm
// page: sorted by top, ties in any order).
void emit_sorted(orderer *o, int32_t *idx, int32_t n, bool rising)
{
    const lay_box *bx = o->bx;
    if (n > 1 && (!rising || o->calm)) sort_unless_strict(idx, n, [bx](int32_t x, int32_t y) {
        return bx[x].top != bx[y].top ? bx[x].top < bx[y].top : bx[x].x0 < bx[y].x0;
    });
    for (int32_t i = 0; i < n; i++) o->out[o->nout++] = idx[i];
}

// What the scan of a block in top order finds: its widest gap (hcut), its
// widest gap wider than half a line (wide), each -1 when none, and whether
// its boxes are stacked.
struct block_scan {
    int32_t hcut, wide;
    bool stacked;
};

// rising: idx stands in strictly increasing top order (a part of a block
// that did; on a calm page, sorted by top), so no sort by top is needed.
// known: the scan of idx, when the caller has it (a block is the first
// part of a block cut in its top order, and the scan of the whole passed
// over the same boxes from the same start).
void xy_cut(orderer *o, int32_t *idx, int32_t n, int depth, bool rising, const block_scan *known = nullptr)
{
    const lay_box *bx = o->bx;
    if (n <= 1 || depth > 48 || n > kCutMaxLines) {
        emit_sorted(o, idx, n, rising);
        return;
    }
    auto by_top = [bx](int32_t x, int32_t y) { return higher(bx, x, y); };
    if (!rising) sort_unless_strict(idx, n, by_top);
    // No two tops tie, or on a calm page it does not matter.
    bool strict = rising || o->calm || strictly_ordered(idx, n, by_top);
    int32_t hcut = -1, wide = -1;
    bool stacked = true;  // each box starts below the bottom of all above it
    // The scan of the boxes before each cut, for the first part.
    block_scan before_h{-1, -1, true}, before_w{-1, -1, true};
    if (known) {
        hcut = known->hcut;
        wide = known->wide;
        stacked = known->stacked;
    } else {
        double hgap = 0, wgap = 0, low = bx[idx[0]].bottom, low_size = bx[idx[0]].size;
        for (int32_t i = 1; i < n; i++) {
            const lay_box &x = bx[idx[i]];
            double gap = x.top - low;
            const bool still = stacked && gap > 0 && x.bottom > low;
            if (gap > hgap) {
                before_h = block_scan{hcut, wide, stacked};
                hgap = gap;
                hcut = i;
            }
            if (gap > wgap && gap > 0.5 * std::min(low_size, x.size)) {
                before_w = block_scan{hcut == i ? before_h.hcut : hcut, wide, stacked};
                wgap = gap;
                wide = i;
            }
            stacked = still;
            if (x.bottom > low) {
                low = x.bottom;
                low_size = x.size;
            }
        }
    }
    // Stacked boxes, as the lines of a paragraph or of a page in one
    // column: no box shares height with another, so no part of them has a
    // column cut, and every cut is horizontal, between boxes next to each
    // other in the order by top.  The lines go out in that order, which
    // the recursion would reach one cut at a time.
    if (stacked) {
        emit_sorted(o, idx, n, true);
        return;
    }
    if (wide > 0) {
        // In top order still, the first part scans as the whole did.
        xy_cut(o, idx, wide, depth + 1, strict, strict && !known ? &before_w : nullptr);
        xy_cut(o, idx + wide, n - wide, depth + 1, strict);
        return;
    }
    // Without ties the order by top is the only one (on a calm page any
    // will do): a copy of it serves after the sort by x0 instead of a sort
    // by top again.
    if (strict) memcpy(o->keep, idx, sizeof(int32_t) * static_cast<size_t>(n));
    std::sort(idx, idx + n, [bx](int32_t x, int32_t y) { return bx[x].x0 < bx[y].x0; });
    int32_t vcut = -1, tried = 0;
    double vgap = 0, reach = bx[idx[0]].x1;
    // On a calm page a gap tried has every box before it in x0 order
    // starting left of it (the boxes reach up to their x1, and x1 >= x0):
    // those are picked from the copy in top order, and the two sides of a
    // cut too, instead of sorting them by top.
    for (int32_t i = 1; i < n; i++) {
        double gap = bx[idx[i]].x0 - reach;
        if (gap > vgap && tried++ < kCutTries) {
            if (o->calm)
                pick_side(bx, o->keep, n, bx[idx[i]].x0, true, o->tmp);
            else
                memcpy(o->tmp, idx, sizeof(int32_t) * static_cast<size_t>(i));
            if (rows_meet(bx, o->tmp, i, idx + i, n - i, o->iv, o->calm)) {
                vgap = gap;
                vcut = i;
            }
        }
        reach = std::max(reach, bx[idx[i]].x1);
    }
    if (vcut > 0) {
        if (o->calm) {
            double edge = bx[idx[vcut]].x0;
            pick_side(bx, o->keep, n, edge, true, idx);
            pick_side(bx, o->keep, n, edge, false, idx + vcut);
        }
        xy_cut(o, idx, vcut, depth + 1, o->calm);
        xy_cut(o, idx + vcut, n - vcut, depth + 1, o->calm);
        return;
    }
    // idx is sorted by x0 now: back to the order by top.
    if (strict)
        memcpy(idx, o->keep, sizeof(int32_t) * static_cast<size_t>(n));
    else if (hcut > 0)
        std::sort(idx, idx + n, by_top);
    if (hcut > 0) {
        xy_cut(o, idx, hcut, depth + 1, strict, strict && !known ? &before_h : nullptr);
        xy_cut(o, idx + hcut, n - hcut, depth + 1, strict);
        return;
    }
    emit_sorted(o, idx, n, strict);
}

} // namespace

int32_t lay_reading_order(const lay_box *bx, int32_t *up, int32_t nup, int32_t *order, int32_t *tmp, int32_t *keep,
                          double *iv)
{
    // Ordered by top, the upright lines show whether the page is calm,
    // whatever the order of ties.  A sort that keeps ties in line order,
    // cheap as lines come nearly sorted, finds out; on a calm page its
    // order serves, elsewhere the cut sorts the lines from line order with
    // std::sort, as ever (keep holds that order meanwhile: the cut only
    // writes it before it reads it).
    orderer o{bx, order, 0, tmp, keep, iv, false};
    if (nup > 1 && nup <= kCutMaxLines) {
        memcpy(keep, up, sizeof(int32_t) * static_cast<size_t>(nup));
        merge_sort(up, nup, order, tmp, [bx](int32_t x, int32_t y) { return higher(bx, x, y); });
        o.calm = calm_ties(bx, up, nup, tmp);
        if (!o.calm) memcpy(up, keep, sizeof(int32_t) * static_cast<size_t>(nup));
    }
    xy_cut(&o, up, nup, 0, o.calm);
    return o.nout;
}

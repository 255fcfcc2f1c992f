// orphans.cpp - pages of a damaged file that its page tree no longer
// reaches: a truncated download loses the Pages nodes that many writers put
// at the end, while the page objects before the cut are intact.
#include "pdf/pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kMaxParents = 32;

// Where an object stands in the file, for putting pages in order: its own
// offset, or for an object taken from an object stream that stream's
// offset (and then the order in which its objects were appended).
struct page_spot {
    int64_t num;
    int64_t at;
    int64_t sub;
};

page_spot spot_of(const ppdf_ctx *ctx, int64_t j)
{
    const xref_entry &e = ctx->objs[j];
    if (e.in_objstm && e.objstm >= 0 && e.objstm < ctx->obj_cap)
        return page_spot{j, ctx->objs[e.objstm].offset, e.offset};
    return page_spot{j, e.offset, 0};
}

// The /Parent of the dictionary at pos: 1 and its object number, else 0.
int parent_of(ppdf_ctx *ctx, size_t pos, int64_t *num)
{
    size_t v;
    if (!dict_find(ctx, pos, "Parent", &v)) return 0;
    rd_skip_ws(ctx, &v);
    return rd_ref(ctx, &v, num);
}

// A page is orphaned when its /Parent was not walked: missing (cut off),
// not a dictionary, or not reachable from the catalog.  A page whose
// parent was walked was either visited or left out of the tree on purpose
// (a page deleted by an incremental update).
bool orphaned(ppdf_ctx *ctx, size_t pos)
{
    int64_t parent;
    if (!parent_of(ctx, pos, &parent)) return true;
    return parent < 0 || parent >= ctx->obj_cap || !ctx->objs[parent].walked;
}

// What the page inherits along its /Parent chain, as the page walk would
// have inherited it: the ancestors' entries taken from the farthest (at
// most kMaxParents up) to the nearest, so that the nearest wins.
page_inherit inherited(ppdf_ctx *ctx, size_t pos, bool boxes)
{
    size_t chain[kMaxParents];
    int n = 0;
    for (size_t at = pos; n < kMaxParents;) {
        int64_t parent;
        if (!parent_of(ctx, at, &parent) || !ctx_obj_dict(ctx, parent, &at)) break;
        chain[n++] = at;
    }
    page_inherit inh{};
    while (n > 0) inherit_from(ctx, chain[--n], &inh, boxes);
    return inh;
}

} // namespace

// Visits, in file order, every page object whose parent the walk did not
// reach.  Runs only for files whose table had to be rebuilt.
void orphan_pages(page_walk *w)
{
    ppdf_ctx *ctx = walk_ctx(w);
    // Objects that only object stream headers list join the table when
    // their streams are expanded; the loop below looks at table entries.
    if (ctx->objstm_left) objstm_expand_all(ctx);
    page_spot *spots = nullptr;
    size_t n = 0, cap = 0;
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        if (ctx->objs[j].offset < 0 && !ctx->objs[j].in_objstm) continue;
        char type[64];
        if (!ctx_obj_type(ctx, j, type) || strcasecmp(type, "Page") != 0) continue;
        if (n == cap) {
            const size_t grown = cap ? cap * 2 : 64;
            auto *p = static_cast<page_spot *>(realloc(spots, grown * sizeof *spots));
            if (!p) break;
            spots = p;
            cap = grown;
        }
        spots[n++] = spot_of(ctx, j);
    }
    std::sort(spots, spots + n, [](const page_spot &a, const page_spot &b) {
        return a.at != b.at ? a.at < b.at : a.sub < b.sub;
    });
    for (size_t k = 0; k < n; k++) {
        size_t pos;
        if (!ctx_obj_dict(ctx, spots[k].num, &pos) || !orphaned(ctx, pos)) continue;
        walk_page(w, pos, inherited(ctx, pos, walk_wants(w)), true);
    }
    free(spots);
}

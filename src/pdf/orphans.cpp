// orphans.cpp - pages of a damaged file that its page tree no longer
// reaches: a truncated download loses the Pages nodes that many writers put
// at the end, while the page objects before the cut are intact.
#include "pdf/pdf_internal.h"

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

// The nearest /Resources along the page's /Parent chain, as the page walk
// would have inherited it.
void inherit_resources(ppdf_ctx *ctx, size_t pos)
{
    ctx->has_inherited_res = 0;
    size_t at = pos;
    for (int k = 0; k < kMaxParents; k++) {
        int64_t parent;
        size_t v;
        if (!parent_of(ctx, at, &parent) || !ctx_obj_dict(ctx, parent, &at)) return;
        if (dict_find(ctx, at, "Resources", &v)) {
            ctx->inherited_res = v;
            ctx->has_inherited_res = 1;
            return;
        }
    }
}

} // namespace

// Visits, in file order, every page object whose parent the walk did not
// reach.  Runs only for files whose table had to be rebuilt.
void ctx_orphan_pages(ppdf_ctx *ctx)
{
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
    const size_t saved = ctx->inherited_res;
    const int32_t saved_has = ctx->has_inherited_res;
    for (size_t k = 0; k < n; k++) {
        size_t pos;
        if (!ctx_obj_dict(ctx, spots[k].num, &pos) || !orphaned(ctx, pos)) continue;
        inherit_resources(ctx, pos);
        ctx_do_page(ctx, pos);
    }
    ctx->inherited_res = saved;
    ctx->has_inherited_res = saved_has;
    free(spots);
}

// lay_pages.cpp - the layout reading's share of the document's page walk:
// it keeps the records of the first pages and the content streams the
// plain reading decoded on them, then reads those pages; and the entries
// that open a document, walk it and read its layout in one call.
#include "layout/lay_pages.h"

#include <cstdlib>
#include <cstring>

namespace {

static_assert(LAY_MAX_PAGES <= PPDF_KEEP_PAGES);

bool wants(void *, const ppdf_ctx *, int32_t index) { return index < LAY_MAX_PAGES; }

// The streams of page 1, and of the next pages while no line has been
// found (the font cache keeps their ToUnicode tables by the same rule):
// the layout reading mostly stops where the plain one first finds text.
// Within bounds; a stream kept already (named twice) is not kept again.
bool keep(void *user, const ppdf_ctx *ctx, size_t dict, uint8_t *data, size_t len)
{
    lay_pages *p = static_cast<lay_pages *>(user);
    if (!ctx_keep_for_layout(ctx) || dict == 0 || len > lay_pages::kMaxOne || p->bytes + len > lay_pages::kMaxBytes ||
        p->nkept >= lay_pages::kMaxKept)
        return false;
    for (int32_t i = 0; i < p->nkept; i++)
        if (p->kept[i].dict == dict) return false;
    p->kept[p->nkept++] = lay_kept{dict, data, len};
    p->bytes += len;
    return true;
}

void page(void *user, ppdf_ctx *, const pdf_page *rec)
{
    lay_pages *p = static_cast<lay_pages *>(user);
    if (p->count < LAY_MAX_PAGES) p->pages[p->count++] = *rec;
}

} // namespace

page_visitor lay_pages_visitor(lay_pages *pages) { return page_visitor{pages, wants, keep, page}; }

uint8_t *lay_pages_take(lay_pages *pages, size_t dict, size_t *len)
{
    for (int32_t i = 0; i < pages->nkept; i++) {
        lay_kept &k = pages->kept[i];
        if (k.dict != dict) continue;
        uint8_t *data = k.data;
        if (data) *len = k.len;
        k.data = nullptr;
        return data;
    }
    return nullptr;
}

void lay_pages_free(lay_pages *pages)
{
    for (int32_t i = 0; i < pages->nkept; i++) free(pages->kept[i].data);
    pages->nkept = 0;
}

int layout_read_doc(pdf_doc *doc, lay_text *out)
{
    ppdf_ctx *ctx = &doc->ctx;
    // The font cache keeps each font's ToUnicode table and entries for
    // this reading of the same pages.
    ctx->keep_tounicode = 1;
    lay_pages pages;
    pages.count = pages.nkept = 0;
    pages.bytes = 0;
    const page_visitor v = lay_pages_visitor(&pages);
    pdf_walk_pages(doc, &v);
    const int n = layout_read(ctx, &pages, out);
    lay_pages_free(&pages);
    return n;
}

namespace {

int read_both(pdf_doc *doc, lay_text *out)
{
    if (!doc) return 0;
    layout_read_doc(doc, out);
    pdf_close(doc);
    return 1;
}

} // namespace

int layout_read_file(const char *path, const pdf_read_opts *opts, ppdf_result *result, lay_text *out)
{
    return read_both(pdf_open(path, opts, result), out);
}

int layout_read_mem(const uint8_t *bytes, size_t n, const pdf_read_opts *opts, ppdf_result *result, lay_text *out)
{
    return read_both(pdf_open_mem(bytes, n, opts, result), out);
}

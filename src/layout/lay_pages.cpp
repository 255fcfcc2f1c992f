// lay_pages.cpp - the layout reading's share of the document's page walk:
// it takes the records of the first pages and the content streams the
// plain reading decoded on them, and reads each page as the walk leaves
// it; and the entries that open a document, walk it and read its layout.
#include "layout/lay_pages.h"

#include <cstdlib>
#include <cstring>

namespace {

// The next page, while no page has shown words, within the first
// LAY_MAX_PAGES.
bool wants(void *user, const ppdf_ctx *, int32_t index)
{
    const lay_pages *p = static_cast<const lay_pages *>(user);
    return !p->done && p->ready >= 0 && index < LAY_MAX_PAGES && index == p->out->page_count;
}

// Within bounds; a stream named twice on the page is kept once.
bool keep(void *user, const ppdf_ctx *, size_t dict, uint8_t *data, size_t len)
{
    lay_pages *p = static_cast<lay_pages *>(user);
    if (dict == 0 || len > lay_pages::kMaxOne || p->bytes + len > lay_pages::kMaxBytes || p->nkept >= lay_pages::kMaxKept)
        return false;
    for (int32_t i = 0; i < p->nkept; i++)
        if (p->kept[i].dict == dict) return false;
    p->kept[p->nkept++] = lay_kept{dict, data, len};
    p->bytes += len;
    return true;
}

void drop_kept(lay_pages *p)
{
    for (int32_t i = 0; i < p->nkept; i++) free(p->kept[i].data);
    p->nkept = 0;
    p->bytes = 0;
}

void page(void *user, ppdf_ctx *ctx, const pdf_page *rec)
{
    lay_pages *p = static_cast<lay_pages *>(user);
    if (p->ready == 0) p->ready = layout_reader_init(&p->rd, ctx) ? 1 : -1;
    if (rec->index == 0) p->out->first_page = *rec;
    if (p->ready > 0 && layout_read_page(p, *rec)) p->done = 1;
    drop_kept(p);
    // The reader's memory goes as soon as no more pages are read: the walk
    // goes on over the document's other pages without it.
    if (p->ready > 0 && (p->done || p->out->page_count >= LAY_MAX_PAGES)) {
        layout_reader_free(&p->rd);
        p->ready = -1;
    }
}

} // namespace

void lay_pages_begin(lay_pages *p, ppdf_ctx *ctx, lay_text *out)
{
    // The record is some 450 KB: only its counts and pages are reset here,
    // and each line is cleared as it is written.
    out->line_count = 0;
    out->page_count = 0;
    out->image_count = 0;
    out->inline_used = 0;
    memset(out->pages, 0, sizeof out->pages);
    p->ctx = ctx;
    p->out = out;
    p->ready = p->done = 0;
    p->nkept = 0;
    p->bytes = 0;
    content_budget_init(&p->budget, ctx->file_size);
}

page_visitor lay_pages_visitor(lay_pages *p) { return page_visitor{p, wants, keep, page}; }

int lay_pages_end(lay_pages *p)
{
    drop_kept(p);
    if (p->ready > 0) layout_reader_free(&p->rd);
    p->ready = -1;
    content_budget_add(&p->ctx->content, p->budget);
    content_budget_release(&p->budget);
    return p->out->line_count;
}

uint8_t *lay_pages_take(lay_pages *p, size_t dict, size_t *len)
{
    for (int32_t i = 0; i < p->nkept; i++) {
        lay_kept &k = p->kept[i];
        if (k.dict != dict) continue;
        uint8_t *data = k.data;
        if (data) *len = k.len;
        k.data = nullptr;
        return data;
    }
    return nullptr;
}

int layout_read_doc(pdf_doc *doc, lay_text *out)
{
    auto *p = static_cast<lay_pages *>(malloc(sizeof(lay_pages)));
    if (!p) {
        pdf_walk_pages(doc, nullptr);
        out->line_count = out->page_count = out->image_count = 0;
        return 0;
    }
    lay_pages_begin(p, &doc->ctx, out);
    const page_visitor v = lay_pages_visitor(p);
    pdf_walk_pages(doc, &v);
    const int n = lay_pages_end(p);
    free(p);
    return n;
}

int layout_read_glyphs(ppdf_ctx *ctx, const pdf_page &page1, lay_text *out, lay_glyphs *glyphs)
{
    glyphs->count = 0;
    glyphs->drawn = 0;
    auto *p = static_cast<lay_pages *>(malloc(sizeof(lay_pages)));
    if (!p) return 0;
    lay_pages_begin(p, ctx, out);
    if (layout_reader_init(&p->rd, ctx)) {
        p->ready = 1;
        p->rd.glyphs_to = glyphs;
        layout_read_page(p, page1);
    }
    lay_pages_end(p);
    free(p);
    return glyphs->count;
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

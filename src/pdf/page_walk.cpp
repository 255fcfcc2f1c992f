// page_walk.cpp - page tree walk: visits the pages depth-first in Kids order,
// counts them, loads each page's fonts and scans its content streams, and
// offers each page's record to the walk's visitor.
#include "pdf/pages.h"
#include "common/chars.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxDepth = 32;
constexpr int kMaxKids = 10000;
constexpr int kMaxLines = PPDF_MAX_LINES;

// A page being read, and the marks that all its contents have (see
// content_mark).
struct page_rec {
    page_walk *walk;
    uint8_t all;
};

// Once the result holds its 200 lines nothing a content stream holds can
// change it, so streams are no longer decoded or scanned.
bool result_full(const ppdf_ctx *ctx) { return ctx->result->line_count >= kMaxLines; }

// "/Type" followed by a byte that cannot continue the key (/Types, /Type1
// and, for referenced kids, /Type#31 are other keys).
bool type_key_at(const ppdf_ctx *ctx, size_t i, bool hash_continues)
{
    const uint8_t *d = ctx->data;
    if (d[i] != '/' || memcmp(d + i + 1, "Type", 4) != 0) return false;
    uint8_t c = d[i + 5];
    return !ch_alnum(c) && !(hash_continues && c == '#');
}

// Reads the name after a /Type key at i into name; false when none.
bool type_name(const ppdf_ctx *ctx, size_t i, char (&name)[32])
{
    size_t v = i + 5;
    rd_skip_ws(ctx, &v);
    return v < ctx->size && rd_name(ctx, v, name, sizeof name) > 0;
}

// End of an inline kid: after the ">>" matching its opener ("<<" and ">>"
// counted, strings not looked into), or the end of the data.
size_t inline_end(const ppdf_ctx *ctx, size_t pos)
{
    const size_t close = dict_close(ctx, pos, ctx->size, false);
    return close == SIZE_MAX ? ctx->size : close;
}

} // namespace

// Per object number: the kid kind, and for a page object the resources it
// was last visited under when that visit stored no line (0: none yet).
// Visits depend only on the page's bytes and the inherited resources, so a
// repeated visit under the same resources stores nothing either; it is only
// counted.  A Kids array naming a large page without text 10,000 times
// thus walks it once.  A page whose contents all give the plain scan no
// text whatever the fonts stores nothing under any resources: a tree that
// names it between Pages nodes with resources of their own walks it once
// too.  The memo lives for the walk of the tree; inh is what the page at
// hand inherits (a stack along the walk's path).
struct page_walk {
    ppdf_ctx *ctx;
    const page_visitor *visitor; // null: none
    uint8_t *kinds;              // null when the memory could not be had
    uint32_t *no_lines;          // inherited /Resources position + 2, 1 for none, or kAnyResources
    int64_t count;
    page_inherit inh;
    bool keeping;                // the visitor is offered the streams of the page at hand
};

namespace {

// An inline kid is a page unless the first readable /Type anywhere inside
// it names something else; kids are normally references, so this is only
// leniency for files that write them in place.
void inline_kid(page_walk *w, size_t pos, size_t end)
{
    const ppdf_ctx *ctx = w->ctx;
    if (end - pos <= 6) {
        walk_page(w, pos, w->inh, false);
        return;
    }
    for (size_t i = pos + 1; i + 7 <= end; i++) {
        char name[32];
        if (!type_key_at(ctx, i, false) || !type_name(ctx, i, name)) continue;
        if (strcasecmp(name, "Page") == 0) walk_page(w, pos, w->inh, false);
        return;
    }
    walk_page(w, pos, w->inh, false);
}

// What a referenced kid's dictionary says it is.  The answer depends only
// on the object's bytes, so it is kept per object number: a Kids array may
// name one large object thousands of times, and each naming would otherwise
// scan the whole dictionary again.
enum kid_kind : uint8_t { kind_unknown, kind_page, kind_pages, kind_other };

constexpr uint32_t kAnyResources = UINT32_MAX;

uint32_t res_key(const page_inherit &inh)
{
    if (!inh.has_res) return 1;
    return inh.res < UINT32_MAX - 2 ? static_cast<uint32_t>(inh.res + 2) : 0;
}

uint8_t do_page(page_walk *w, size_t pos, const page_inherit &inh, bool recovered);
void offer_page(page_walk *w, size_t pos, const page_inherit &inh, bool recovered, bool wanted, int32_t index);

bool visitor_wants(const page_walk *w)
{
    return w->visitor && w->visitor->wants(w->visitor->user, w->ctx, w->ctx->page_count);
}

void visit_page(page_walk *w, int64_t num, size_t pos)
{
    ppdf_ctx *ctx = w->ctx;
    uint32_t key = w->no_lines ? res_key(w->inh) : 0;
    if (key && (w->no_lines[num] == key || w->no_lines[num] == kAnyResources)) {
        const bool wanted = visitor_wants(w);
        const int32_t index = ctx->page_count++;
        offer_page(w, pos, w->inh, false, wanted, index);
        return;
    }
    int32_t before = ctx->result->line_count;
    const uint8_t marks = do_page(w, pos, w->inh, false);
    if (key && ctx->result->line_count == before && before < kMaxLines)
        w->no_lines[num] = marks & content_blank ? kAnyResources : key;
}

// A referenced kid is taken by the /Type among its own entries (level 1):
// a /Type inside its /Resources or another nested dictionary says nothing
// about the kid.  Strings are stepped over so that their bytes cannot pose
// as keys or brackets.
kid_kind classify(const ppdf_ctx *ctx, size_t pos)
{
    size_t end = dict_end(ctx, pos);
    if (end <= pos + 6) return kind_other;
    const uint8_t *d = ctx->data;
    int level = 0;
    size_t i = pos;
    while (i + 6 < end) {
        if (d[i] == '<' && d[i + 1] == '<') {
            level++;
            i += 2;
        } else if (d[i] == '>' && d[i + 1] == '>') {
            level--;
            i += 2;
        } else if (d[i] == '(') {
            i = rd_skip_string(ctx, i);
        } else if (d[i] == '<') {
            for (i++; i < ctx->size && d[i] != '>'; i++) {
            }
            i++;
        } else {
            char name[32];
            if (level == 1 && type_key_at(ctx, i, true) && type_name(ctx, i, name)) {
                if (strcasecmp(name, "Page") == 0) return kind_page;
                if (strcasecmp(name, "Pages") == 0) return kind_pages;
            }
            i++;
        }
    }
    return kind_other;
}

void walk_node(page_walk *w, size_t pos, int depth);

void ref_kid(page_walk *w, int64_t num, int depth)
{
    ppdf_ctx *ctx = w->ctx;
    size_t pos;
    if (num < 0 || num >= ctx->obj_cap) return;
    uint8_t *known = w->kinds && num < w->count ? &w->kinds[num] : nullptr;
    if (known && *known == kind_other) return;
    if (!ctx_obj_dict(ctx, num, &pos) || !dict_start(ctx, pos)) {
        if (known) *known = kind_other;
        return;
    }
    kid_kind kind = known && *known != kind_unknown ? static_cast<kid_kind>(*known) : classify(ctx, pos);
    if (known) *known = kind;
    if (kind == kind_page) {
        if (known)
            visit_page(w, num, pos);
        else
            walk_page(w, pos, w->inh, false);
    } else if (kind == kind_pages) {
        // Each Pages node is walked at most once per parse, so Kids that
        // lead back to an ancestor (or to any node already walked) end at
        // once.
        xref_entry *e = &ctx->objs[num];
        if (depth + 1 <= kMaxDepth && !e->walked) {
            e->walked = 1;
            walk_node(w, pos, depth + 1);
        }
    }
}

struct pages_rec {
    page_walk *walk;
    int depth;
};

void pages_cb(const char *key, size_t value_pos, void *user);

// The nearest enclosing Pages node with /Resources provides the inherited
// resources (and likewise the boxes and rotation); what was inherited is
// restored on the way out, so it acts as a stack.
void walk_node(page_walk *w, size_t pos, int depth)
{
    const page_inherit saved = w->inh;
    inherit_from(w->ctx, pos, &w->inh, visitor_wants(w));
    if (dict_start(w->ctx, pos)) {
        pages_rec rec{w, depth};
        size_t cur = pos;
        rd_dict(w->ctx, &cur, pages_cb, &rec);
    }
    w->inh = saved;
}

// Kids of one Pages node, in order; at most 10,000 of them count.
void pages_cb(const char *key, size_t value_pos, void *user)
{
    pages_rec *rec = static_cast<pages_rec *>(user);
    page_walk *w = rec->walk;
    ppdf_ctx *ctx = w->ctx;
    if (rec->depth > kMaxDepth || strcasecmp(key, "Kids") != 0) return;
    size_t cur = value_pos;
    rd_skip_ws(ctx, &cur);
    if (cur >= ctx->size || ctx->data[cur] != '[') return;
    cur++;
    int kids = 0;
    for (;;) {
        rd_skip_ws(ctx, &cur);
        if (cur >= ctx->size || ctx->data[cur] == ']') return;
        if (cur + 1 < ctx->size && ctx->data[cur] == '<' && ctx->data[cur + 1] == '<') {
            size_t end = inline_end(ctx, cur);
            if (++kids > kMaxKids) return;
            inline_kid(w, cur, end);
            cur = end;
            continue;
        }
        int64_t num;
        if (!rd_ref(ctx, &cur, &num)) {
            cur++;
            continue;
        }
        if (++kids > kMaxKids) return;
        ref_kid(w, num, rec->depth);
    }
}

// Walks the tree below the Pages node at pos; the memo of kid kinds lives
// for this walk.
void walk_tree(page_walk *w, size_t pos)
{
    const size_t n = static_cast<size_t>(w->ctx->obj_cap);
    w->kinds = static_cast<uint8_t *>(calloc(n, 1));
    w->no_lines = static_cast<uint32_t *>(calloc(n, sizeof(uint32_t)));
    w->count = w->ctx->obj_cap;
    if (!w->kinds || !w->no_lines) {
        free(w->kinds);
        free(w->no_lines);
        w->kinds = nullptr;
        w->no_lines = nullptr;
        w->count = 0;
    }
    walk_node(w, pos, 0);
    free(w->kinds);
    free(w->no_lines);
    w->kinds = nullptr;
    w->no_lines = nullptr;
    w->count = 0;
}

void page_cb(const char *key, size_t value_pos, void *user);

// One page: its fonts (inherited first, so they win a name clash), then its
// content streams.  Every visit counts, even of a page reached before.
// Its dictionary's bytes are charged to the content budget: once that has
// run out, the pages are still counted but nothing more is read of them.
// Returns the marks that all its contents have (none when it was not read).
uint8_t do_page(page_walk *w, size_t pos, const page_inherit &inh, bool recovered)
{
    ppdf_ctx *ctx = w->ctx;
    const bool wanted = visitor_wants(w);
    w->keeping = wanted;
    ctx_fonts_clear(ctx);
    uint8_t all = 0;
    if (!result_full(ctx) && !content_spent(&ctx->content)) {
        if (inh.has_res) ctx_load_resources(ctx, inh.res);
        size_t v;
        if (dict_find(ctx, pos, "Resources", &v)) ctx_load_resources(ctx, v);
        size_t cur = pos;
        page_rec rec{w, content_blank | content_empty};
        if (dict_start(ctx, pos)) rd_dict(ctx, &cur, page_cb, &rec);
        if (content_charge(&ctx->content, PPDF_CONTENT_ITEM + (cur - pos), 1)) all = rec.all;
    }
    w->keeping = false;
    const int32_t index = ctx->page_count++;
    offer_page(w, pos, inh, recovered, wanted, index);
    return all;
}

// The page's record for the visitor.
void offer_page(page_walk *w, size_t pos, const page_inherit &inh, bool recovered, bool wanted, int32_t index)
{
    if (!wanted) return;
    const pdf_page rec = page_record(w->ctx, pos, inh, recovered, index);
    w->visitor->page(w->visitor->user, w->ctx, &rec);
}

} // namespace

void walk_page(page_walk *w, size_t pos, const page_inherit &inh, bool recovered) { do_page(w, pos, inh, recovered); }

ppdf_ctx *walk_ctx(page_walk *w) { return w->ctx; }

bool walk_wants(const page_walk *w) { return visitor_wants(w); }

// The tree from the catalog's /Pages, then in a rebuilt file the pages
// only the recovery scan finds.
void pdf_walk_pages(pdf_doc *doc, const page_visitor *visitor)
{
    ppdf_ctx *ctx = &doc->ctx;
    page_walk w{ctx, visitor, nullptr, nullptr, 0, page_inherit{}, false};
    size_t pages_pos;
    if (ctx_obj_dict(ctx, doc->pages, &pages_pos) && doc->pages < ctx->obj_cap) {
        ctx->objs[doc->pages].walked = 1;
        walk_tree(&w, pages_pos);
    }
    if (ctx->rebuilt) orphan_pages(&w);
    ctx->result->page_count = ctx->page_count;
}

namespace {

// What one walk over the references of an array found: the marks that
// all its elements have, whether it went to the end, and the bytes it
// walked.
struct refs_walk {
    uint8_t all;
    bool whole;
    size_t bytes;
};

// The references of the array that opens at cur ('['), in order, passing
// over those with the marks in pass; ends early once the content budget
// has run out.
refs_walk array_refs_each(ppdf_ctx *ctx, content_budget *b, size_t cur, uint8_t pass, int32_t reading, contents_cb cb,
                          void *user)
{
    refs_walk w{content_blank | content_empty, false, 0};
    const size_t open = cur;
    const int32_t rebuilt = ctx->rebuilt;
    cur++;
    int64_t num;
    for (;;) {
        rd_skip_ws(ctx, &cur);
        if (cur >= ctx->size || ctx->data[cur] == ']') break;
        if (!rd_ref(ctx, &cur, &num)) {
            cur++;
            continue;
        }
        uint8_t m = content_marks(ctx, num);
        if (pass && (m & pass) == pass) {
            b->passed++;
        } else {
            if (!content_charge(b, PPDF_CONTENT_ITEM, reading)) {
                w.bytes = cur - open;
                return w;
            }
            b->read++;
            const uint8_t found = cb(ctx, num, user);
            content_mark_add(ctx, num, found);
            m |= found;
        }
        w.all &= m;
    }
    // Marks found before a rebuild of the object table may be another
    // object's.
    w.whole = ctx->rebuilt == rebuilt;
    w.bytes = cur - open;
    return w;
}

// Each stream gets a fresh text state: font, size and Tm position do not
// carry from one stream of a page to the next.  Returns the marks found:
// no text for the plain scan when it showed no string of one byte or more
// and stored no line, no bytes when it decoded to none (and none once the
// result is full: the stream was not read).
uint8_t read_content(page_walk *w, int64_t objnum)
{
    ppdf_ctx *ctx = w->ctx;
    if (result_full(ctx)) return 0;
    size_t pos, n = 0;
    if (!ctx_obj_dict(ctx, objnum, &pos)) return content_absent_marks(ctx, objnum);
    content_charge(&ctx->content, dict_end(ctx, pos) - pos, 1);
    uint8_t *data = stream_decode(ctx, pos, &n);
    if (!data) return content_blank | content_empty;
    text_state st{};
    st.fonts = &ctx->fonts;
    st.font_bytes = &ctx->font_bytes;
    const int32_t before = ctx->result->line_count;
    content_scan(data, n, ctx->result, &st);
    // A reader of the same page (the layout reading) takes the bytes rather
    // than decoding the stream again.
    if (!(w->keeping && w->visitor->keep(w->visitor->user, ctx, pos, data, n))) free(data);
    if (n == 0) return content_blank | content_empty;
    return st.shown == 0 && ctx->result->line_count == before ? content_blank : 0;
}

// /Contents: one stream reference or an array of them, scanned in order;
// streams (and referenced arrays) that give the plain scan no text
// whatever the fonts are passed over when they are named again.
void page_cb(const char *key, size_t value_pos, void *user)
{
    page_rec *rec = static_cast<page_rec *>(user);
    if (strcasecmp(key, "Contents") != 0) return;
    rec->all &= contents_each(
        rec->walk->ctx, &rec->walk->ctx->content, value_pos, content_blank, 1,
        [](ppdf_ctx *, int64_t num, void *walk) { return read_content(static_cast<page_walk *>(walk), num); },
        rec->walk);
}

} // namespace

// Google Docs and others write /Contents as a reference to an array of
// stream references; that array is read like an inline one.  A referenced
// array (shared by the pages of some files) whose every element has the
// marks in pass is passed over whole the next time.
uint8_t contents_each(ppdf_ctx *ctx, content_budget *b, size_t value_pos, uint8_t pass, int32_t reading, contents_cb cb,
                      void *user)
{
    size_t cur = value_pos;
    rd_skip_ws(ctx, &cur);
    if (cur < ctx->size && ctx->data[cur] == '[') {
        const refs_walk w = array_refs_each(ctx, b, cur, pass, reading, cb, user);
        return w.whole ? w.all : 0;
    }
    int64_t num;
    // A value that names nothing gives nothing.
    if (!rd_ref(ctx, &cur, &num)) return content_blank | content_empty;
    const uint8_t m = content_marks(ctx, num);
    if (pass && (m & pass) == pass) {
        b->passed++;
        return m;
    }
    size_t obj;
    if (ctx_obj_value(ctx, num, &obj) && obj < ctx->size && ctx->data[obj] == '[') {
        // An array in place is charged with the page dictionary that holds
        // it; a referenced one, which any number of pages may name, on its
        // own.
        const refs_walk w = array_refs_each(ctx, b, obj, pass, reading, cb, user);
        content_charge(b, w.bytes, reading);
        if (!w.whole) return 0;
        content_mark_add(ctx, num, w.all);
        return w.all;
    }
    if (!content_charge(b, PPDF_CONTENT_ITEM, reading)) return 0;
    b->read++;
    const uint8_t found = cb(ctx, num, user);
    content_mark_add(ctx, num, found);
    return found;
}


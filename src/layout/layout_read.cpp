// layout_read.cpp - entry of the layout reading: finds the first pages of
// the page tree with their inherited resources and boxes, sets up each
// page's visible frame (/MediaBox, /CropBox, /Rotate), interprets its
// content streams and collects the lines, until a page shows text.
#include "layout/layout.h"

#include <cstdlib>
#include <cstring>

#include "layout/lay_internal.h"
#include "common/grow.h"
#include "common/name_index.h"
#include "pdf/pdf_internal.h"

namespace {

// The walk keeps the decoded streams of as many pages as this reading reads.
static_assert(LAY_MAX_PAGES <= PPDF_MEMO_PAGES);

constexpr int kMaxTreeDepth = 32;
constexpr int kMaxNodes = 4096;   // page tree nodes looked at in all
constexpr int kMaxKids = 10000;   // kids taken from one Kids array

// What a page inherits from its Pages ancestors, and what it is.
struct page_attrs {
    size_t res;        // /Resources value, 0 none
    double media[4];
    int has_media;
    double crop[4];
    int has_crop;
    int rotate;
    size_t contents;   // the page's /Contents value, 0 none
};

struct page_list {
    page_attrs pages[LAY_MAX_PAGES];
    int want;  // pages sought: the walk stops once it has them
    int count;
    int nodes;
};

bool read_box(const ppdf_ctx *ctx, size_t pos, double (&box)[4])
{
    double v[4];
    if (!lay_numbers(ctx, pos, v, 4)) return false;
    box[0] = v[0] < v[2] ? v[0] : v[2];
    box[1] = v[1] < v[3] ? v[1] : v[3];
    box[2] = v[0] < v[2] ? v[2] : v[0];
    box[3] = v[1] < v[3] ? v[3] : v[1];
    return box[2] > box[0] && box[3] > box[1];
}

// The entries of a page tree node that this reading looks at, found in
// one walk: a node's /Kids can be a long array in place.
enum node_key { nk_resources, nk_media, nk_crop, nk_rotate, nk_type, nk_kids, nk_contents, nk_count };
constexpr const char *kNodeKeys[nk_count] = {"Resources", "MediaBox", "CropBox", "Rotate",
                                             "Type",      "Kids",     "Contents"};

struct node_entries {
    size_t value[nk_count];
    uint32_t found;
    bool has(node_key k) const { return found >> k & 1; }
};

void take_attrs(const ppdf_ctx *ctx, const node_entries &e, page_attrs *a)
{
    if (e.has(nk_resources)) a->res = e.value[nk_resources];
    if (e.has(nk_media) && read_box(ctx, e.value[nk_media], a->media)) a->has_media = 1;
    if (e.has(nk_crop) && read_box(ctx, e.value[nk_crop], a->crop)) a->has_crop = 1;
    double r;
    if (e.has(nk_rotate)) {
        size_t v = e.value[nk_rotate];
        rd_skip_ws(ctx, &v);
        if (rd_number(ctx, &v, &r)) a->rotate = static_cast<int>(to_i64(r) % 360);
    }
}

// A node is a Pages node when its /Type says so, or when it has /Kids
// and no /Type /Page.
bool is_pages_node(const ppdf_ctx *ctx, const node_entries &e)
{
    char type[32];
    if (e.has(nk_type)) {
        size_t v = e.value[nk_type];
        rd_skip_ws(ctx, &v);
        if (rd_name(ctx, v, type, sizeof type) > 0) {
            if (strcasecmp(type, "Pages") == 0) return true;
            if (strcasecmp(type, "Page") == 0) return false;
        }
    }
    return e.has(nk_kids);
}

// Depth-first in Kids order until the list holds the pages it wants; the
// node budget bounds trees that loop or fan out without pages.
void find_pages(const ppdf_ctx *ctx, size_t dict, page_attrs attrs, int depth, page_list *out)
{
    if (out->count >= out->want || depth > kMaxTreeDepth || ++out->nodes > kMaxNodes) return;
    node_entries e{};
    static constexpr dict_keys kSet{kNodeKeys};
    e.found = dict_find_keys(ctx, dict, kSet, e.value);
    take_attrs(ctx, e, &attrs);
    if (!is_pages_node(ctx, e)) {
        attrs.contents = e.has(nk_contents) ? e.value[nk_contents] : 0;
        out->pages[out->count++] = attrs;
        return;
    }
    size_t cur;
    if (!e.has(nk_kids) || !lay_array(ctx, e.value[nk_kids], &cur)) return;
    cur++;
    for (int kids = 0; kids < kMaxKids && out->count < out->want && out->nodes <= kMaxNodes;) {
        rd_skip_ws(ctx, &cur);
        if (cur >= ctx->size || ctx->data[cur] == ']') return;
        int64_t num;
        size_t kid;
        if (!rd_ref(ctx, &cur, &num)) {
            cur++;
            continue;
        }
        kids++;
        if (ctx_obj_dict(ctx, num, &kid) && dict_start(ctx, kid)) find_pages(ctx, kid, attrs, depth + 1, out);
    }
}

// The matrix from default user space to the visible page: the crop box
// (within the media box) turned by /Rotate, y down from the top edge.
lay_mat visible_frame(const page_attrs &a, double *w, double *h)
{
    double box[4] = {0, 0, 612, 792};
    if (a.has_media) memcpy(box, a.media, sizeof box);
    if (a.has_crop) {
        double c[4] = {a.crop[0] > box[0] ? a.crop[0] : box[0], a.crop[1] > box[1] ? a.crop[1] : box[1],
                       a.crop[2] < box[2] ? a.crop[2] : box[2], a.crop[3] < box[3] ? a.crop[3] : box[3]};
        if (c[2] > c[0] && c[3] > c[1]) memcpy(box, c, sizeof box);
    }
    int rot = ((a.rotate % 360) + 360) % 360;
    rot = (rot + 45) / 90 * 90 % 360;
    double bw = box[2] - box[0], bh = box[3] - box[1];
    *w = rot == 90 || rot == 270 ? bh : bw;
    *h = rot == 90 || rot == 270 ? bw : bh;
    switch (rot) {
    case 90: return lay_mat{0, 1, 1, 0, -box[1], -box[0]};
    case 180: return lay_mat{-1, 0, 0, 1, box[2], -box[1]};
    case 270: return lay_mat{0, -1, -1, 0, box[3], box[2]};
    default: return lay_mat{1, 0, 0, -1, -box[0], box[3]};
    }
}

// The page's content streams decoded and joined with a line end between
// them: the graphics state runs on from one stream of a page to the next.
struct joined {
    ppdf_ctx *ctx;
    uint8_t *data;
    size_t len, cap;
    int failed;
};

// Returns the marks found (content_empty for a stream of no bytes, which
// the page walk may not have met: a stream of a page it did not read).
uint8_t join_stream(ppdf_ctx *ctx, int64_t num, void *user)
{
    joined *j = static_cast<joined *>(user);
    size_t dict, n = 0;
    if (j->failed) return 0;
    if (!ctx_obj_dict(ctx, num, &dict)) return content_absent_marks(ctx, num);
    content_charge(&ctx->content, dict_end(ctx, dict) - dict, 2);
    uint8_t *d = stream_decode(ctx, dict, &n);
    if (!d) return content_blank | content_empty;
    if (n == 0) {
        free(d);
        return content_blank | content_empty;
    }
    if (!j->data) {
        // The first stream is taken as it is: most pages have one.
        j->data = d;
        j->len = j->cap = n;
        return 0;
    }
    // A line end between two streams: a token never runs on into the next.
    if (j->len + 1 + n > j->cap) {
        size_t cap = (j->len + 1 + n) * 2;
        void *p = realloc(j->data, cap);
        if (!p) {
            j->failed = 1;
            free(d);
            return 0;
        }
        j->data = static_cast<uint8_t *>(p);
        j->cap = cap;
    }
    j->data[j->len++] = '\n';
    memcpy(j->data + j->len, d, n);
    j->len += n;
    free(d);
    return 0;
}

// Reads one page's runs into rd.
void read_page(lay_reader *rd, const page_attrs &a)
{
    ppdf_ctx *ctx = rd->ctx;
    rd->nruns = 0;
    rd->pool_used = 0;
    rd->nforms = 0;
    lay_mat frame = visible_frame(a, &rd->page_w, &rd->page_h);
    if (!a.contents) return;
    joined j{ctx, nullptr, 0, 0, 0};
    // Streams of no bytes (and shared arrays of nothing else) add nothing
    // to the page, whatever comes before or after them.
    contents_each(ctx, a.contents, content_empty, 2, join_stream, &j);
    if (j.data) lay_interpret(rd, j.data, j.len, a.res, frame, 0);
    free(j.data);
}

// Resource lookups kept per reading; beyond these bounds (hostile files)
// a lookup walks the dictionaries as if nothing were kept, and the walks of
// one reading together pass over kMaxResWalked entries at most, after which
// such lookups find nothing.
constexpr int32_t kMaxResSets = 1024;
constexpr uint32_t kMaxResEntries = 1u << 22;
constexpr uint32_t kMaxResNames = 1u << 26;
constexpr uint64_t kMaxResWalked = uint64_t{1} << 22;

// The hash under which the key of set k is indexed: the same name in two
// sets goes to two places.
uint32_t set_hash(const char *key, int32_t k)
{
    return name_hash(key) ^ static_cast<uint32_t>(k) * 0x9E3779B9u;
}

struct collect_rec {
    lay_res_cache *c;
    int32_t set;
    bool failed;
};

// One entry of a category dictionary being kept.
void collect_cb(const char *key, size_t value, void *user)
{
    collect_rec *r = static_cast<collect_rec *>(user);
    lay_res_cache *c = r->c;
    const uint32_t len = static_cast<uint32_t>(strlen(key)) + 1;
    if (r->failed) return;
    if (c->nentries >= kMaxResEntries || c->nnames + len > kMaxResNames ||
        !grow_array(&c->entries, c->nentries, 1, &c->cap_entries) || !grow_array(&c->names, c->nnames, len, &c->cap_names)) {
        r->failed = true;
        return;
    }
    memcpy(c->names + c->nnames, key, len);
    c->entries[c->nentries++] = lay_res_entry{set_hash(key, r->set), c->nnames, value};
    c->nnames += len;
}

// The entry of set s named name (hashed h), or kNiNone; each entry looked
// at is counted.
uint32_t set_find(lay_reader *rd, const lay_res_set &s, uint32_t h, const char *name)
{
    const lay_res_cache *c = &rd->res;
    int64_t *looked = &rd->ctx->stats.res_entries_looked;
    return ni_find(&c->index, h, [&](uint32_t i) {
        ++*looked;
        const lay_res_entry &e = c->entries[i];
        return e.hash == h && i >= s.first && i - s.first < s.count && strcmp(c->names + e.key, name) == 0;
    });
}

// Indexes the entries of set s, the first of a name written twice alone;
// false, with nothing indexed, when memory runs out.
bool index_set(lay_reader *rd, const lay_res_set &s)
{
    lay_res_cache *c = &rd->res;
    if (!ni_reserve(&c->index, s.count, [c](uint32_t i) { return c->entries[i].hash; })) return false;
    for (uint32_t i = s.first; i < s.first + s.count; i++) {
        const lay_res_entry &e = c->entries[i];
        if (set_find(rd, s, e.hash, c->names + e.key) == kNiNone) ni_put(&c->index, e.hash, i);
    }
    return true;
}

// The kept category dictionary of the resource dictionary at res (an
// empty set when it has none), read on first use; -1 when no set can be
// added.  A dictionary too large to keep (or without memory for it) gets
// a set marked so, which sends its lookups to find_exact without trying
// again.
int32_t res_set(lay_reader *rd, size_t res, const char *category)
{
    lay_res_cache *c = &rd->res;
    for (int32_t i = 0; i < c->nsets; i++)
        if (c->sets[i].res == res && strcmp(c->sets[i].category, category) == 0) return i;
    const size_t clen = strlen(category);
    if (c->nsets >= kMaxResSets || clen >= sizeof c->sets[0].category ||
        !grow_array(&c->sets, static_cast<uint32_t>(c->nsets), 1, &c->cap_sets))
        return -1;
    const uint32_t first = c->nentries, first_name = c->nnames;
    size_t cv, cat;
    bool failed = false;
    if (dict_find(rd->ctx, res, category, &cv) && resolve_dict(rd->ctx, cv, &cat)) {
        collect_rec rec{c, c->nsets, false};
        rd_dict(rd->ctx, &cat, collect_cb, &rec);
        failed = rec.failed;
    }
    lay_res_set &s = c->sets[c->nsets];
    s.res = res;
    memcpy(s.category, category, clen + 1);
    s.first = first;
    s.count = c->nentries - first;
    if (!failed && !index_set(rd, s)) failed = true;
    if (failed) {
        c->nentries = first;
        c->nnames = first_name;
        s.count = 0;
    }
    s.too_large = failed;
    return c->nsets++;
}

struct exact_rec {
    const char *name;
    size_t value;
    int found;
    int64_t walked;
};

// The lookup without the kept sets: a walk over the category dictionary,
// within what is left of the reading's walking budget.
bool find_exact(lay_reader *rd, size_t res, const char *category, const char *name, size_t *value_pos)
{
    const ppdf_ctx *ctx = rd->ctx;
    size_t cv, cat;
    if (rd->res.walked >= kMaxResWalked || !dict_find(ctx, res, category, &cv) || !resolve_dict(ctx, cv, &cat))
        return false;
    exact_rec rec{name, 0, 0, 0};
    rd_dict(ctx, &cat,
            [](const char *key, size_t value, void *user) {
                exact_rec *r = static_cast<exact_rec *>(user);
                r->walked++;
                if (!r->found && strcmp(key, r->name) == 0) {
                    r->value = value;
                    r->found = 1;
                }
            },
            &rec);
    rd->res.walked += static_cast<uint64_t>(rec.walked);
    rd->ctx->stats.res_entries_looked += rec.walked;
    if (rec.found) *value_pos = rec.value;
    return rec.found != 0;
}

} // namespace

bool lay_array(const ppdf_ctx *ctx, size_t value_pos, size_t *open)
{
    size_t cur = value_pos;
    rd_skip_ws(ctx, &cur);
    if (cur < ctx->size && ctx->data[cur] == '[') {
        *open = cur;
        return true;
    }
    int64_t num;
    size_t obj;
    if (!rd_ref(ctx, &cur, &num) || !ctx_obj_value(ctx, num, &obj) || obj >= ctx->size || ctx->data[obj] != '[')
        return false;
    *open = obj;
    return true;
}

bool lay_numbers(const ppdf_ctx *ctx, size_t value_pos, double *out, int k)
{
    size_t cur;
    if (!lay_array(ctx, value_pos, &cur)) return false;
    cur++;
    for (int i = 0; i < k; i++) {
        rd_skip_ws(ctx, &cur);
        if (!rd_number(ctx, &cur, &out[i])) return false;
    }
    return true;
}

namespace {

// The dictionary of the resources value at res_pos.  A stream's lookups
// all name its one resources value, mostly a reference: it is resolved
// once while it stays the same (and the object table is not rebuilt,
// which may move the object).
bool resources_dict(lay_reader *rd, size_t res_pos, size_t *res)
{
    const int32_t rebuilt = rd->ctx->rebuilt ? 1 : 0;
    if (res_pos != 0 && res_pos == rd->res.last_value && rebuilt == rd->res.last_rebuilt) {
        *res = rd->res.last_dict;
        return true;
    }
    if (!resolve_dict(rd->ctx, res_pos, res)) return false;
    rd->res.last_value = res_pos;
    rd->res.last_dict = *res;
    rd->res.last_rebuilt = rebuilt;
    return true;
}

} // namespace

bool lay_font_resource(lay_reader *rd, size_t res_pos, const char *name, size_t *dict)
{
    size_t res, value;
    if (!resources_dict(rd, res_pos, &res)) return false;
    // The page walk has read the /Font entries of the page's resources and
    // keeps them with each value resolved, unless a rebuild of the object
    // table may have moved what they name since.
    if (!rd->ctx->rebuilt) {
        const int known = font_cached_named(rd->ctx, res, name, dict);
        if (known >= 0) return known == 1;
    }
    return lay_resource(rd, res_pos, "Font", name, &value) && resolve_dict(rd->ctx, value, dict);
}

bool lay_resource(lay_reader *rd, size_t res_pos, const char *category, const char *name, size_t *value_pos)
{
    size_t res;
    if (!resources_dict(rd, res_pos, &res)) return false;
    const int32_t k = res_set(rd, res, category);
    if (k < 0 || rd->res.sets[k].too_large) return find_exact(rd, res, category, name, value_pos);
    const lay_res_set &s = rd->res.sets[k];
    const uint32_t i = set_find(rd, s, set_hash(name, k), name);
    if (i == kNiNone) return false;
    *value_pos = rd->res.entries[i].value;
    return true;
}

namespace {

// Whether page p gave a line with three letters at least (a byte that
// starts a character beyond ASCII counting as one): a page that shows
// only a page number or a citation mark ("[3]") names nothing.
bool page_has_words(const lay_text *out, int p)
{
    for (int i = 0; i < out->line_count; i++) {
        if (out->lines[i].page != p) continue;
        int letters = 0;
        for (const char *c = out->lines[i].text; *c && letters < 3; c++) {
            const unsigned char b = static_cast<unsigned char>(*c);
            letters += (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0;
        }
        if (letters >= 3) return true;
    }
    return false;
}

// Page 1, then the following pages while no line with words has been
// found, at most LAY_MAX_PAGES of them; page 1 alone when its glyphs are
// listed.
int read_layout(ppdf_ctx *ctx, lay_text *out, lay_glyphs *glyphs)
{
    // The record is some 450 KB: only its counts and pages are reset here,
    // and each line is cleared as it is written.
    out->line_count = 0;
    out->page_count = 0;
    out->image_count = 0;
    out->inline_used = 0;
    memset(out->pages, 0, sizeof out->pages);
    size_t cat, v, root;
    int64_t num;
    if (ctx->root < 0 || !ctx_obj_dict(ctx, ctx->root, &cat)) return 0;
    // The parse has read this catalog (unless a rebuild moved it since):
    // the /Pages value it found is the one dict_find would find.
    if (cat == ctx->catalog_pos) {
        if (!ctx->catalog_pages) return 0;
        v = ctx->catalog_pages;
    } else if (!dict_find(ctx, cat, "Pages", &v)) {
        return 0;
    }
    rd_skip_ws(ctx, &v);
    if (!rd_ref(ctx, &v, &num) || !ctx_obj_dict(ctx, num, &root) || !dict_start(ctx, root)) return 0;
    // Page 1 alone is sought first: most readings stop there, and the
    // page dictionaries after it (long /Annots arrays among them) need not
    // be read.  The walk is the same whatever it seeks, up to where it
    // stops, so seeking more pages later from the start again finds the
    // same first ones.
    page_list pl{};
    pl.want = 1;
    find_pages(ctx, root, page_attrs{}, 0, &pl);
    if (pl.count == 0) return 0;

    // The page walk may have spent its content budget; this reading has
    // an allowance of its own.
    content_budget_renew(&ctx->content, ctx->file_size);
    lay_reader rd{};
    rd.ctx = ctx;
    fm_init(&rd.maps);
    rd.fonts = static_cast<lay_font *>(malloc(kLayMaxFonts * sizeof(lay_font)));
    rd.pool = static_cast<char *>(malloc(kLayMaxPool));
    rd.pool_cap = kLayMaxPool;
    // Room for the resource lookups of most readings at once (the names of
    // a few dozen fonts and forms): grown from nothing they took a dozen
    // reallocations a file.  Without it they grow as they need.
    grow_array(&rd.res.entries, 0u, 64u, &rd.res.cap_entries);
    grow_array(&rd.res.names, 0u, 512u, &rd.res.cap_names);
    if (rd.fonts && rd.pool) {
        for (int i = 0; i < LAY_MAX_PAGES; i++) {
            if (i == pl.count && pl.count == pl.want) {
                pl = page_list{};
                pl.want = LAY_MAX_PAGES;
                find_pages(ctx, root, page_attrs{}, 0, &pl);
            }
            if (i >= pl.count) break;
            rd.images_to = i == 0 ? out : nullptr;
            rd.glyphs_to = glyphs;
            read_page(&rd, pl.pages[i]);
            out->pages[i] = lay_page{rd.page_w, rd.page_h};
            out->page_count = i + 1;
            if ((lay_build_lines(&rd, out, i) > 0 && page_has_words(out, i)) || glyphs) break;
        }
    }
    lay_fonts_free(&rd);
    free(rd.fonts);
    free(rd.pool);
    free(rd.runs);
    free(rd.res.sets);
    free(rd.res.entries);
    free(rd.res.names);
    ni_free(&rd.res.index);
    return out->line_count;
}

} // namespace

int layout_read(ppdf_ctx *ctx, lay_text *out) { return read_layout(ctx, out, nullptr); }

int layout_read_glyphs(ppdf_ctx *ctx, lay_text *out, lay_glyphs *glyphs)
{
    glyphs->count = 0;
    glyphs->drawn = 0;
    read_layout(ctx, out, glyphs);
    return glyphs->count;
}

// recover.cpp - rebuilds the object table of a file whose cross-reference
// data is missing or broken by scanning the file for "N G obj" headers and
// reading the object streams it finds, then finds the catalog and Info
// that only a trailer or cross-reference stream would have named.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// rd_skip_ws with a memory of the last region it skipped.  Text such as
// "1%1%1%..." would otherwise make the scan skip the same long comment
// once per digit.  Any '%' inside the remembered region [from, to) lies
// in a comment that ends at the same line feed as the skip that made the
// region, so skipping from inside it reaches `to` as well; the result is
// exactly what rd_skip_ws gives.
struct ws_memo {
    size_t from = 1;
    size_t to = 0;

    size_t skip(const ppdf_ctx *ctx, size_t pos)
    {
        if (pos >= from && pos < to) {
            for (size_t p = pos; p < to; p++) {
                if (ctx->data[p] == '%') return to;
                if (!ch_pdf_ws(ctx->data[p])) return p;
            }
            return to;
        }
        size_t p = pos;
        rd_skip_ws(ctx, &p);
        from = pos;
        to = p;
        return p;
    }
};

// The part of a header after its object number: generation at c, then
// the keyword obj, not glued to a letter or digit before it.  Several
// object numbers can lead to the same generation token (through one
// stretch of white space), so the last answer is kept.
struct gen_memo {
    size_t at = SIZE_MAX;
    bool ok = false;
    int64_t gen = 0;
};

bool read_gen_obj(const ppdf_ctx *ctx, ws_memo *ws_after_gen, gen_memo *memo, size_t c, int64_t *gen)
{
    if (c == memo->at) {
        *gen = memo->gen;
        return memo->ok;
    }
    memo->at = c;
    memo->ok = false;
    if (c >= ctx->size || !(ch_digit(ctx->data[c]) || ctx->data[c] == '-')) return false;
    size_t cur = c;
    double g = 0;
    if (!rd_number(ctx, &cur, &g)) return false;
    const size_t o = ws_after_gen->skip(ctx, cur);
    if (o + 3 > ctx->size || memcmp(ctx->data + o, "obj", 3) != 0) return false;
    if (o > 0 && ch_alnum(ctx->data[o - 1])) return false;
    if (!(g == g) || g >= 9.2e18 || g <= -9.2e18) g = 0;
    memo->gen = static_cast<int64_t>(g);
    memo->ok = true;
    *gen = memo->gen;
    return true;
}

// One forward pass over the file's bytes (objects appended from object
// streams are in the table already).  A digit run is an object number
// when it lies in the table's range (which may grow to its limit) and a
// generation and obj follow; the whole run is stepped over otherwise, so
// the tail of '12345678901 0 obj' is not taken for a number of its own.
// A later header for the same number replaces an earlier one: in an
// incrementally updated file the last copy is the current one.  Entries
// that the cross-reference data gave (and that hold their object) stay.
void scan_headers(ppdf_ctx *ctx)
{
    const size_t end = ctx->file_size < ctx->size ? ctx->file_size : ctx->size;
    // One memory per kind of skip, so that each sees its positions rise.
    ws_memo ws_after_num, ws_after_gen;
    gen_memo gm;
    size_t q = 0;
    while (q + 9 <= end) {
        if (!ch_digit(ctx->data[q])) {
            q++;
            continue;
        }
        size_t r = q;
        int64_t num = 0;
        while (r < ctx->size && ch_digit(ctx->data[r])) {
            if (num <= ctx->obj_limit) num = num * 10 + (ctx->data[r] - '0');
            r++;
        }
        if (num == 0 || num >= ctx->obj_limit) {
            q = r + 1;
            continue;
        }
        const size_t c = ws_after_num.skip(ctx, r);
        int64_t gen = 0;
        if (!read_gen_obj(ctx, &ws_after_gen, &gm, c, &gen)) {
            q = r + 1;
            continue;
        }
        xref_entry *e = ctx_obj_slot(ctx, num);
        if (!e) {
            q = r + 1;
            continue;
        }
        if (e->from_scan || (e->offset < 0 && !e->in_objstm)) {
            if (e->offset < 0) ctx->obj_known++;
            if (e->in_objstm) ctx->obj_compressed--;
            e->offset = static_cast<int64_t>(q);
            e->gen = gen;
            e->in_objstm = 0;
            e->from_scan = 1;
            e->found_at = static_cast<int64_t>(q);
        }
        q = c + 1;
    }
}

// Drops every offset that does not hold its object's header, so that the
// scan can place the object instead.
void drop_bad_offsets(ppdf_ctx *ctx)
{
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        xref_entry *e = &ctx->objs[j];
        size_t after;
        if (e->offset < 0 || obj_header_at(ctx, e->offset, j, &after)) continue;
        e->offset = -1;
        ctx->obj_known--;
    }
}

// Drops every place in an object stream that the cross-reference data
// gave and that does not hold the object (a row of a damaged stream): the
// stream named is no object stream (a direct object whose dictionary says
// /Type /ObjStm), or it does not list the object.  The scan can then place
// the object instead.  Returns whether any was dropped.
bool drop_bad_streams(ppdf_ctx *ctx)
{
    bool dropped = false;
    int64_t good = -1; // the last stream found good; rows mostly name one stream in turn
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        const xref_entry e = ctx->objs[j]; // a copy: the lookups below may grow the table
        if (!e.in_objstm || e.from_scan || e.offset >= 0) continue;
        const int64_t s = e.objstm;
        char type[64];
        if (s != good && s >= 0 && s < ctx->obj_cap && s != j && ctx->objs[s].offset >= 0 &&
            !ctx->objs[s].in_objstm && ctx_obj_type(ctx, s, type) && strcasecmp(type, "ObjStm") == 0)
            good = s;
        if (s == good) {
            objstm_expand(ctx, s); // once per stream; places what it lists
            if (ctx->objs[j].offset >= 0) continue;
        }
        ctx->objs[j].in_objstm = 0;
        ctx->objs[j].objstm = 0;
        ctx->obj_compressed--;
        dropped = true;
    }
    return dropped;
}

// A place that may name the catalog: a trailer dictionary or the
// dictionary of a cross-reference stream, by its position in the file.
struct trailer_spot {
    size_t pos; // the dictionary's opener
};

// The object streams the scan placed, in file order, and every trailer
// and cross-reference stream dictionary of the file.  Entries are filled
// by one pass over the table and one over the bytes.
struct found_lists {
    int64_t *objstms = nullptr; // object numbers, sorted by offset
    size_t n_objstms = 0;
    trailer_spot *spots = nullptr; // sorted by position
    size_t n_spots = 0;
    size_t cap_objstms = 0, cap_spots = 0;
    bool failed = false;
};

template <typename T>
void push(T **items, size_t *n, size_t *cap, T v, bool *failed)
{
    if (*n == *cap) {
        const size_t grown = *cap ? *cap * 2 : 64;
        T *p = static_cast<T *>(realloc(*items, grown * sizeof(T)));
        if (!p) {
            *failed = true;
            return;
        }
        *items = p;
        *cap = grown;
    }
    (*items)[(*n)++] = v;
}

void collect(ppdf_ctx *ctx, found_lists *fl)
{
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        // Streams are never stored in object streams: the objects
        // appended from them are passed over unread.
        if (ctx->objs[j].offset < 0 || static_cast<uint64_t>(ctx->objs[j].offset) >= ctx->file_size) continue;
        char type[64];
        if (!ctx_obj_type(ctx, j, type)) continue;
        size_t dict_pos = 0;
        if (strcasecmp(type, "ObjStm") == 0)
            push(&fl->objstms, &fl->n_objstms, &fl->cap_objstms, j, &fl->failed);
        else if (strcasecmp(type, "XRef") == 0 && ctx_obj_dict(ctx, j, &dict_pos))
            push(&fl->spots, &fl->n_spots, &fl->cap_spots, trailer_spot{dict_pos}, &fl->failed);
    }
    static constexpr char kw[] = "trailer";
    constexpr size_t kl = sizeof kw - 1;
    const size_t end = ctx->file_size < ctx->size ? ctx->file_size : ctx->size;
    for (size_t p = 0; p + kl <= end; p++) {
        // A keyword glued to digits before it still counts ("...00000trailer"
        // where a table entry was cut), one that ends a longer word not.
        if (ctx->data[p] != 't' || memcmp(ctx->data + p, kw, kl) != 0) continue;
        if (p > 0 && ch_alnum(ctx->data[p - 1]) && !ch_digit(ctx->data[p - 1])) continue;
        size_t cur = p + kl;
        rd_skip_ws(ctx, &cur);
        if (dict_start(ctx, cur)) push(&fl->spots, &fl->n_spots, &fl->cap_spots, trailer_spot{cur}, &fl->failed);
    }
    const xref_entry *objs = ctx->objs;
    std::sort(fl->objstms, fl->objstms + fl->n_objstms,
              [objs](int64_t a, int64_t b) { return objs[a].offset < objs[b].offset; });
    std::sort(fl->spots, fl->spots + fl->n_spots,
              [](const trailer_spot &a, const trailer_spot &b) { return a.pos < b.pos; });
}

// The user record of spot_cb.
struct spot_rec {
    ppdf_ctx *ctx;
    int64_t root;
    int64_t info;
};

// /Root, /Info, /Encrypt and /ID of one trailer or cross-reference stream
// dictionary (read from the last one in the file to the first).
void spot_cb(const char *key, size_t value_pos, void *user)
{
    spot_rec *rec = static_cast<spot_rec *>(user);
    crypt_note_trailer_key(rec->ctx, key, value_pos);
    int64_t num;
    if (strcasecmp(key, "Root") == 0) {
        if (rd_ref(rec->ctx, &value_pos, &num)) rec->root = num;
    } else if (strcasecmp(key, "Info") == 0) {
        if (rd_ref(rec->ctx, &value_pos, &num)) rec->info = num;
    } else if (strcasecmp(key, "Encrypt") == 0) {
        rec->ctx->encrypted = 1;
    }
}

// The catalog and Info, each from the last dictionary in the file that
// names one which exists; any of them with /Encrypt marks the file.
void read_spots(ppdf_ctx *ctx, const found_lists *fl)
{
    for (size_t k = fl->n_spots; k-- > 0;) {
        spot_rec rec{ctx, -1, -1};
        size_t cur = fl->spots[k].pos;
        rd_dict(ctx, &cur, spot_cb, &rec);
        if (ctx->root < 0 && ctx_obj_exists(ctx, rec.root)) ctx->root = rec.root;
        if (ctx->info < 0 && ctx_obj_exists(ctx, rec.info)) ctx->info = rec.info;
    }
}

// Takes as catalog the object placed last in the buffer whose dictionary
// says /Type /Catalog.
void find_catalog(ppdf_ctx *ctx)
{
    // Objects that only object stream headers list join the table when
    // their streams are expanded; the loop below looks at table entries.
    if (ctx->objstm_left) objstm_expand_all(ctx);
    int64_t best = -1;
    int64_t best_offset = -1;
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        if (ctx->objs[j].offset < 0 && !ctx->objs[j].in_objstm) continue;
        char type[64];
        if (!ctx_obj_type(ctx, j, type) || strcasecmp(type, "Catalog") != 0) continue;
        const int64_t off = ctx->objs[j].offset;
        if (off > best_offset) {
            best = j;
            best_offset = off;
        }
    }
    if (best >= 0) ctx->root = best;
}

// What the keys of one dictionary say about it being an Info dictionary.
struct info_keys {
    ppdf_ctx *ctx;
    bool typed;    // has /Type (catalogs, pages, fonts ... are typed; Info is not)
    bool linked;   // has /Parent, /Dest or /A: an outline item or a link
    bool metadata; // has /Producer, /Creator, /CreationDate, /ModDate or /Author
};

void info_cb(const char *key, size_t, void *user)
{
    info_keys *k = static_cast<info_keys *>(user);
    if (strcasecmp(key, "Type") == 0) k->typed = true;
    if (strcasecmp(key, "Parent") == 0 || strcasecmp(key, "Dest") == 0 || strcasecmp(key, "A") == 0) k->linked = true;
    for (const char *m : {"Producer", "Creator", "CreationDate", "ModDate", "Author"})
        if (strcasecmp(key, m) == 0) k->metadata = true;
}

// Without a trailer naming it, the Info dictionary is the last object in
// the file that looks like one: untyped, no outline or link entries, and
// some of the keys only Info dictionaries carry.  (Writers that put Info
// first, such as Chromium, lose only their trailer when a download is cut
// short.)
void find_info(ppdf_ctx *ctx)
{
    // Objects that only object stream headers list join the table when
    // their streams are expanded; the loop below looks at table entries.
    if (ctx->objstm_left) objstm_expand_all(ctx);
    int64_t best = -1;
    int64_t best_offset = -1;
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        if (ctx->objs[j].offset < 0 && !ctx->objs[j].in_objstm) continue;
        const int64_t off = ctx->objs[j].offset;
        size_t pos;
        if (off <= best_offset || !ctx_obj_dict(ctx, j, &pos)) continue;
        info_keys k{ctx, false, false, false};
        rd_dict(ctx, &pos, info_cb, &k);
        if (k.typed || k.linked || !k.metadata) continue;
        best = j;
        best_offset = off;
    }
    if (best >= 0) ctx->info = best;
}

} // namespace

// The /Type name of object j's dictionary into out; false when none.
bool ctx_obj_type(ppdf_ctx *ctx, int64_t j, char (&out)[64])
{
    size_t dict_pos = 0, value_pos = 0;
    if (!ctx_obj_dict(ctx, j, &dict_pos) || !dict_find(ctx, dict_pos, "Type", &value_pos)) return false;
    return rd_name(ctx, value_pos, out, sizeof out) > 0;
}

// The rebuild keeps what the cross-reference data got right: entries
// whose offsets hold their objects, and objects it places in object
// streams that are there.  A catalog or Info that no longer resolves is looked for again.
void ctx_rebuild(ppdf_ctx *ctx)
{
    if (ctx->rebuilt) return;
    ctx->rebuilt = 1;
    ctx->stats.rebuilt = 1;
    drop_bad_offsets(ctx);
    scan_headers(ctx);
    // A damaged row may also have made a direct object look compressed:
    // the headers are looked at again for what was dropped.
    if (drop_bad_streams(ctx)) scan_headers(ctx);
    // The object streams of an encrypted file can be read only once its
    // key is known; their part of the rebuild waits for that.  A trailer
    // that only the scan finds may be the one that names /Encrypt.
    found_lists fl;
    collect(ctx, &fl);
    for (size_t k = fl.n_spots; k-- > 0;) { // the newest first, as the chain reads them
        size_t cur = fl.spots[k].pos;
        spot_rec rec{ctx, -1, -1};
        rd_dict(ctx, &cur, spot_cb, &rec);
    }
    free(fl.objstms);
    free(fl.spots);
    if (ctx->smart && ctx->encrypted && ctx->crypt.state == 0) ctx->objstm_hold = 1;
    if (ctx->objstm_hold)
        ctx->rebuild_pending = 1;
    else
        ctx_rebuild_finish(ctx);
}

// The rebuild's second part: the objects of the object streams found,
// then the catalog and Info.
void ctx_rebuild_finish(ppdf_ctx *ctx)
{
    ctx->rebuild_pending = 0;
    found_lists fl;
    collect(ctx, &fl);
    for (size_t k = 0; k < fl.n_objstms; k++) {
        const int64_t s = fl.objstms[k];
        objstm_register(ctx, s, ctx->objs[s].offset);
    }
    if (ctx->root >= 0 && !ctx_obj_exists(ctx, ctx->root)) ctx->root = -1;
    if (ctx->info >= 0 && !ctx_obj_exists(ctx, ctx->info)) ctx->info = -1;
    read_spots(ctx, &fl);
    if (ctx->root < 0) find_catalog(ctx);
    if (ctx->info < 0) find_info(ctx);
    free(fl.objstms);
    free(fl.spots);
}

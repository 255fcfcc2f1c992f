// font_cache.cpp - fonts and /Font dictionaries read once per parse.  A
// font dictionary used by thousands of pages (with a large /Differences
// array or ToUnicode CMap), or a large /Resources dictionary that thousands
// of pages inherit, would otherwise be parsed again for every page.
//
// The cache keeps, per parse, one decoding table per font dictionary (by
// its position in the buffer) and, per resource dictionary (by position),
// the names and fonts of its /Font entries in written order, indexed by
// name.  A page's map then gets shallow copies of the cached fonts: they
// share the cached tables and are marked (cap_chars and cap_ranges of -1)
// so that clearing the map leaves the tables to the cache; a font the
// cache has no room for is loaded into the page's map as before.  The
// results are those of loading every font for every page.
//
// With each font it keeps its face (font_face_load), filled when a
// reading first asks for it, and the entries of its dictionaries that the
// face is filled from; the face of a font the cache has no room for is
// kept apart with tables of its own.
#include "pdf/pdf_internal.h"

#include "common/grow.h"
#include "common/name_index.h"
#include "font/font_internal.h"
#include "pdf/font_load.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Beyond these the cache stops growing and fonts load per page as before.
constexpr int32_t kMaxCachedFonts = 65536;
// Tables of cached fonts beyond this many bytes are not kept: a hostile
// file with thousands of distinct large CMaps loads them per page instead,
// so memory stays what one page needs.
constexpr size_t kMaxCachedBytes = size_t{64} << 20;
constexpr uint32_t kMaxEntries = 1u << 22;

struct cached_font {
    size_t dict;
    pf_font font;
    pf_byte_table *bytes; // font's code table, or null
    font_tounicode alone; // where the table of the ToUnicode CMap alone is
    pf_font tounicode;    // that table when it is not font itself ...
    int32_t finalised;    // ... once sorted for lookups
    pf_byte_table *tounicode_bytes; // ... and then its code table
    font_dict_entries entries; // the entries of its dictionaries
    font_face *face;      // the face, once a reading asks for it
};

// One /Font entry of a cached resource dictionary: its decoded key (in the
// name pool) and its font dictionary with its cached font, kUncached when
// the cache has no room for it, or kNoFont when the value is no dictionary.
constexpr int32_t kNoFont = -1;
constexpr int32_t kUncached = -2;

struct set_entry {
    uint32_t name;
    int32_t font;
    uint32_t hash;  // of the name and the set
    uint32_t taken; // the first entry of a name: an entry of it is in loads
    size_t dict;
};

// A cached /Font dictionary: its entries, and the entries that a page's map
// takes from it (in `loads`): of each name the first whose value is a
// dictionary.  too_large: it could not be kept, and is walked per page.
struct font_set {
    uint32_t first, count;
    uint32_t first_load, nloads;
    int32_t too_large;
};

// Open addressing from a buffer position to an index.
struct pos_index {
    size_t *keys = nullptr;
    int32_t *vals = nullptr;
    size_t cap = 0; // a power of two, or 0
    size_t used = 0;
};

size_t hash_pos(size_t key, size_t cap) { return (key * 0x9E3779B97F4A7C15ull) >> 17 & (cap - 1); }

// The index stored for key, or -1.
int32_t pi_find(const pos_index *t, size_t key)
{
    if (!t->cap) return -1;
    for (size_t i = hash_pos(key, t->cap);; i = (i + 1) & (t->cap - 1)) {
        if (t->vals[i] < 0) return -1;
        if (t->keys[i] == key) return t->vals[i];
    }
}

bool pi_put(pos_index *t, size_t key, int32_t val)
{
    if ((t->used + 1) * 2 > t->cap) {
        const size_t cap = t->cap ? t->cap * 2 : 64;
        auto *keys = static_cast<size_t *>(malloc(cap * sizeof(size_t)));
        auto *vals = static_cast<int32_t *>(malloc(cap * sizeof(int32_t)));
        if (!keys || !vals) {
            free(keys);
            free(vals);
            return false;
        }
        for (size_t i = 0; i < cap; i++) vals[i] = -1;
        for (size_t j = 0; j < t->cap; j++) {
            if (t->vals[j] < 0) continue;
            size_t i = hash_pos(t->keys[j], cap);
            while (vals[i] >= 0) i = (i + 1) & (cap - 1);
            keys[i] = t->keys[j];
            vals[i] = t->vals[j];
        }
        free(t->keys);
        free(t->vals);
        t->keys = keys;
        t->vals = vals;
        t->cap = cap;
    }
    size_t i = hash_pos(key, t->cap);
    while (t->vals[i] >= 0) i = (i + 1) & (t->cap - 1);
    t->keys[i] = key;
    t->vals[i] = val;
    t->used++;
    return true;
}

} // namespace

struct font_cache {
    size_t table_bytes = 0; // the cached fonts' code tables
    cached_font *fonts = nullptr;
    size_t nfonts = 0, cap_fonts = 0;
    pos_index font_by_dict;
    // Faces of fonts the cache has no room for, each with its own tables.
    font_face **faces_apart = nullptr;
    size_t nfaces_apart = 0, cap_faces_apart = 0;
    pos_index face_apart_by_dict;
    font_set *sets = nullptr;
    size_t nsets = 0, cap_sets = 0;
    pos_index set_by_dict;
    set_entry *entries = nullptr;
    size_t nentries = 0, cap_entries = 0;
    name_index by_name; // the entries by set and name, the first of a name alone
    uint32_t *loads = nullptr;
    size_t nloads = 0, cap_loads = 0;
    char *names = nullptr;
    size_t nnames = 0, cap_names = 0;
};

namespace {

// The heap bytes of a font's tables.
size_t table_bytes(const pf_font &f, const pf_byte_table *bytes)
{
    size_t n = static_cast<size_t>(f.cap_chars) * sizeof(pf_char) + static_cast<size_t>(f.cap_ranges) * sizeof(pf_range);
    if (bytes) n += sizeof *bytes;
    for (int32_t r = 0; r < f.nranges; r++)
        if (f.ranges[r].texts) n += (static_cast<size_t>(f.ranges[r].hi - f.ranges[r].lo) + 1) * 16;
    return n;
}

font_cache *cache_of(ppdf_ctx *ctx)
{
    if (!ctx->font_cache) ctx->font_cache = new (std::nothrow) font_cache;
    return ctx->font_cache;
}

// The cached font of the dictionary at fd, loading it on first use; -1
// when the cache is full or memory runs out.
int32_t font_of(ppdf_ctx *ctx, font_cache *fc, size_t fd)
{
    int32_t k = pi_find(&fc->font_by_dict, fd);
    if (k >= 0) return k;
    if (fc->nfonts >= static_cast<size_t>(kMaxCachedFonts) || fc->table_bytes > kMaxCachedBytes) return -1;
    if (!grow_array(&fc->fonts, fc->nfonts, 1, &fc->cap_fonts)) return -1;
    k = static_cast<int32_t>(fc->nfonts);
    if (!pi_put(&fc->font_by_dict, fd, k)) return -1;
    cached_font *cf = &fc->fonts[fc->nfonts++];
    memset(cf, 0, sizeof *cf);
    cf->dict = fd;
    cf->font.code_bytes = 1;
    cf->alone = font_load_dict(ctx, &cf->font, fd, &cf->tounicode, &cf->entries);
    cf->bytes = pf_byte_table_of(&cf->font);
    fc->table_bytes += table_bytes(cf->font, cf->bytes) + table_bytes(cf->tounicode, nullptr);
    return k;
}

struct collect_rec {
    ppdf_ctx *ctx;
    font_cache *fc;
    uint32_t set;
    bool failed;
};

// The hash under which a name of set k is indexed.
uint32_t set_hash(const char *name, uint32_t k) { return name_hash(name) ^ k * 0x9E3779B9u; }

// One /Font entry of a resource dictionary being cached.
void collect_cb(const char *name, size_t value_pos, void *user)
{
    collect_rec *rec = static_cast<collect_rec *>(user);
    font_cache *fc = rec->fc;
    if (rec->failed) return;
    const size_t len = strlen(name) + 1;
    if (fc->nentries >= kMaxEntries || !grow_array(&fc->entries, fc->nentries, 1, &fc->cap_entries) ||
        !grow_array(&fc->names, fc->nnames, len, &fc->cap_names)) {
        rec->failed = true;
        return;
    }
    size_t fd = 0;
    int32_t font = kNoFont;
    if (resolve_dict(rec->ctx, value_pos, &fd)) {
        font = font_of(rec->ctx, fc, fd);
        if (font < 0) font = kUncached; // the cache is full: loaded per page
    }
    memcpy(fc->names + fc->nnames, name, len);
    fc->entries[fc->nentries++] = set_entry{static_cast<uint32_t>(fc->nnames), font, set_hash(name, rec->set), 0, fd};
    fc->nnames += len;
}

// The entry of set k named name (hashed h), or kNiNone; each entry looked
// at is counted in *looked.
uint32_t set_find(const font_cache *fc, const font_set &set, uint32_t h, const char *name, int64_t *looked)
{
    return ni_find(&fc->by_name, h, [&](uint32_t i) {
        ++*looked;
        const set_entry &e = fc->entries[i];
        return e.hash == h && i >= set.first && i - set.first < set.count && strcmp(fc->names + e.name, name) == 0;
    });
}

// Indexes the entries of a set just read and lists the entries a page's
// map takes from it; false, with nothing indexed, when memory runs out.
bool index_set(ppdf_ctx *ctx, font_cache *fc, font_set *set)
{
    set->first_load = static_cast<uint32_t>(fc->nloads);
    set->nloads = 0;
    if (!ni_reserve(&fc->by_name, set->count, [fc](uint32_t i) { return fc->entries[i].hash; }) ||
        !grow_array(&fc->loads, fc->nloads, size_t{set->count}, &fc->cap_loads))
        return false;
    // A name whose first value is no dictionary is taken from its first
    // entry that is one: the page's map takes the first font of a name.
    for (uint32_t i = set->first; i < set->first + set->count; i++) {
        const set_entry &e = fc->entries[i];
        uint32_t head = set_find(fc, *set, e.hash, fc->names + e.name, &ctx->stats.res_entries_looked);
        if (head == kNiNone) {
            ni_put(&fc->by_name, e.hash, i);
            head = i;
        }
        if (e.font == kNoFont || fc->entries[head].taken) continue;
        fc->entries[head].taken = 1;
        fc->loads[fc->nloads++] = i;
        set->nloads++;
    }
    return true;
}

// The cached /Font set of the resource dictionary at res, reading it on
// first use; -1 when no set can be added.  A set that cannot be kept (too
// many entries, or no memory for them) is marked so, and not read again.
int32_t set_of(ppdf_ctx *ctx, font_cache *fc, size_t res)
{
    int32_t k = pi_find(&fc->set_by_dict, res);
    if (k >= 0) return k;
    if (!grow_array(&fc->sets, fc->nsets, 1, &fc->cap_sets)) return -1;
    k = static_cast<int32_t>(fc->nsets);
    if (!pi_put(&fc->set_by_dict, res, k)) return -1;
    const size_t first = fc->nentries, first_name = fc->nnames;
    size_t fv, fonts;
    bool failed = false;
    if (dict_find(ctx, res, "Font", &fv) && resolve_dict(ctx, fv, &fonts)) {
        ctx->stats.font_dict_reads++;
        collect_rec rec{ctx, fc, static_cast<uint32_t>(k), false};
        rd_dict(ctx, &fonts, collect_cb, &rec);
        failed = rec.failed;
    }
    font_set &set = fc->sets[fc->nsets++];
    set = font_set{static_cast<uint32_t>(first), static_cast<uint32_t>(fc->nentries - first), 0, 0, 0};
    if (failed || !index_set(ctx, fc, &set)) {
        fc->nentries = first;
        fc->nnames = first_name;
        set = font_set{static_cast<uint32_t>(first), 0, 0, 0, 1};
    }
    return k;
}

// Gives font f of the page's map its code table t, which the map owns
// unless f shares the cache's tables; t is freed when the map cannot
// take it.
void font_bytes_set(ppdf_ctx *ctx, const pf_font *f, pf_byte_table *t)
{
    page_font_bytes &b = ctx->font_bytes;
    const int32_t i = static_cast<int32_t>(f - ctx->fonts.items);
    if (i >= b.cap) {
        const int32_t cap = ctx->fonts.capacity;
        void *p = realloc(b.items, static_cast<size_t>(cap) * sizeof *b.items);
        if (!p) {
            if (f->cap_chars != -1) free(t);
            return;
        }
        b.items = static_cast<pf_byte_table **>(p);
        for (int32_t k = b.cap; k < cap; k++) b.items[k] = nullptr;
        b.cap = cap;
    }
    b.items[i] = t;
}

} // namespace

void ctx_font_load(ppdf_ctx *ctx, pf_font *f, size_t fd)
{
    font_load_dict(ctx, f, fd);
    font_bytes_set(ctx, f, pf_byte_table_of(f));
}

// The fonts of one /Resources value (a reference or a dictionary in place),
// by the entries of its /Font dictionary in written order; a name already
// in the map keeps its font.
void ctx_load_resources(ppdf_ctx *ctx, size_t res_pos)
{
    size_t res;
    if (!resolve_dict(ctx, res_pos, &res)) return;
    font_cache *fc = cache_of(ctx);
    const int32_t k = fc ? set_of(ctx, fc, res) : -1;
    if (k < 0 || fc->sets[k].too_large) { // uncached: as loading for one page
        size_t fv, fonts;
        if (!dict_find(ctx, res, "Font", &fv) || !resolve_dict(ctx, fv, &fonts)) return;
        ctx->stats.font_dict_reads++;
        ppdf_ctx *rec = ctx;
        rd_dict(ctx, &fonts, fontdict_cb, &rec);
        return;
    }
    // Each name is taken once, so the map is full after as many entries as
    // it holds new and old names: the rest of a large dictionary is not
    // looked at.
    const font_set set = fc->sets[k];
    for (uint32_t i = 0; i < set.nloads && !fm_full(&ctx->fonts); i++) {
        ctx->stats.res_entries_looked++;
        const set_entry &e = fc->entries[fc->loads[set.first_load + i]];
        const char *name = fc->names + e.name;
        if (fm_find(&ctx->fonts, name)) continue;
        pf_font *f = fm_add(&ctx->fonts, name);
        if (!f) continue;
        if (e.font == kUncached) {
            ctx_font_load(ctx, f, e.dict);
            continue;
        }
        char kept[sizeof f->name];
        memcpy(kept, f->name, sizeof kept);
        *f = fc->fonts[e.font].font;
        memcpy(f->name, kept, sizeof kept);
        f->cap_chars = -1; // shares the cached tables
        f->cap_ranges = -1;
        font_bytes_set(ctx, f, fc->fonts[e.font].bytes);
    }
}

namespace {

// A new face of the font dictionary at fd, filled from its entries and
// tables (copied shallowly) with their code tables; null when memory runs
// out.
font_face *new_face(ppdf_ctx *ctx, size_t fd, const font_dict_entries &e, const pf_font *table, pf_byte_table *bytes,
                    const pf_font *tounicode, pf_byte_table *tounicode_bytes)
{
    auto *f = static_cast<font_face *>(calloc(1, sizeof(font_face)));
    if (!f) return nullptr;
    f->dict = fd;
    f->bytes[0] = table ? bytes : nullptr;
    f->bytes[1] = tounicode ? tounicode_bytes : nullptr;
    font_face_load(ctx, f, e, table, tounicode);
    return f;
}

// The face of a font the cache has no room for: its tables are loaded
// for it alone, and it frees them.
font_face *face_apart(ppdf_ctx *ctx, font_cache *fc, size_t fd)
{
    const int32_t k = pi_find(&fc->face_apart_by_dict, fd);
    if (k >= 0) return fc->faces_apart[k];
    if (!grow_array(&fc->faces_apart, fc->nfaces_apart, 1, &fc->cap_faces_apart)) return nullptr;
    pf_font tables[2] = {};
    tables[0].code_bytes = tables[1].code_bytes = 1;
    font_dict_entries e{};
    const font_tounicode alone = font_load_dict(ctx, &tables[0], fd, &tables[1], &e);
    pf_byte_table *bytes[2] = {pf_byte_table_of(&tables[0]), nullptr};
    if (alone == font_tounicode_copied) {
        pf_finalize(&tables[1]);
        bytes[1] = pf_byte_table_of(&tables[1]);
    }
    const int tu = alone == font_tounicode_same ? 0 : 1;
    font_face *f = new_face(ctx, fd, e, &tables[0], bytes[0], alone == font_tounicode_none ? nullptr : &tables[tu], bytes[tu]);
    if (!f) {
        fm_map owner{tables, 2, 2};
        fm_clear(&owner);
        free(bytes[0]);
        free(bytes[1]);
        return nullptr;
    }
    // The face owns the tables; the ToUnicode table is the decoding table
    // itself when that holds no /Differences entry.
    f->owns_tables |= alone == font_tounicode_copied ? 3 : 1;
    if (alone == font_tounicode_same) {
        f->tables[1] = pf_font{};
        f->bytes[1] = nullptr;
        if (f->kind != face_type0) f->tounicode = &f->tables[0];
    }
    if (!pi_put(&fc->face_apart_by_dict, fd, static_cast<int32_t>(fc->nfaces_apart))) {
        face_free(f);
        free(f);
        return nullptr;
    }
    fc->faces_apart[fc->nfaces_apart++] = f;
    return f;
}

} // namespace

font_face *font_face_of(ppdf_ctx *ctx, size_t fd)
{
    font_cache *fc = cache_of(ctx);
    if (!fc) return nullptr;
    const int32_t k = font_of(ctx, fc, fd);
    if (k < 0) return face_apart(ctx, fc, fd);
    cached_font &cf = fc->fonts[k];
    if (cf.face) return cf.face;
    const pf_font *tounicode = nullptr;
    pf_byte_table *tounicode_bytes = nullptr;
    if (cf.alone == font_tounicode_same) {
        tounicode = &cf.font;
        tounicode_bytes = cf.bytes;
    } else if (cf.alone == font_tounicode_copied) {
        if (!cf.finalised) {
            pf_finalize(&cf.tounicode);
            cf.tounicode_bytes = pf_byte_table_of(&cf.tounicode);
        }
        cf.finalised = 1;
        tounicode = &cf.tounicode;
        tounicode_bytes = cf.tounicode_bytes;
    }
    // The tables stay the cache's: the face holds shallow copies.
    cf.face = new_face(ctx, fd, cf.entries, &cf.font, cf.bytes, tounicode, tounicode_bytes);
    return cf.face;
}

int font_cached_named(ppdf_ctx *ctx, size_t res, const char *name, size_t *font_dict)
{
    const font_cache *fc = ctx->font_cache;
    const int32_t k = fc ? pi_find(&fc->set_by_dict, res) : -1;
    if (k < 0 || fc->sets[k].too_large) return -1;
    const uint32_t i = set_find(fc, fc->sets[k], set_hash(name, static_cast<uint32_t>(k)), name,
                                &ctx->stats.res_entries_looked);
    if (i == kNiNone || fc->entries[i].font == kNoFont) return 0;
    *font_dict = fc->entries[i].dict;
    return 1;
}

// Clears the page's font map, leaving the tables that its fonts share with
// the cache to the cache.
void ctx_fonts_clear(ppdf_ctx *ctx)
{
    fm_map *map = &ctx->fonts;
    page_font_bytes &b = ctx->font_bytes;
    for (int32_t i = 0; i < map->count; i++) {
        pf_font &f = map->items[i];
        if (i < b.cap) {
            if (f.cap_chars != -1) free(b.items[i]);
            b.items[i] = nullptr;
        }
        if (f.cap_chars != -1) continue;
        f.chars = nullptr;
        f.ranges = nullptr;
        f.nchars = f.nranges = f.cap_chars = f.cap_ranges = 0;
    }
    fm_clear(map);
}

void font_cache_free(ppdf_ctx *ctx)
{
    free(ctx->font_bytes.items);
    ctx->font_bytes = page_font_bytes{};
    font_cache *fc = ctx->font_cache;
    if (!fc) return;
    fm_map owner{nullptr, 0, 0};
    for (size_t i = 0; i < fc->nfonts; i++) {
        // Each cached font is released as a one-font map would release it.
        owner.items = &fc->fonts[i].font;
        owner.count = 1;
        fm_clear(&owner);
        owner.items = &fc->fonts[i].tounicode;
        owner.count = 1;
        fm_clear(&owner);
        free(fc->fonts[i].bytes);
        free(fc->fonts[i].tounicode_bytes);
    }
    for (size_t i = 0; i < fc->nfonts; i++)
        if (font_face *f = fc->fonts[i].face) {
            face_free(f);
            free(f);
        }
    for (size_t i = 0; i < fc->nfaces_apart; i++) {
        face_free(fc->faces_apart[i]);
        free(fc->faces_apart[i]);
    }
    free(fc->faces_apart);
    free(fc->face_apart_by_dict.keys);
    free(fc->face_apart_by_dict.vals);
    free(fc->fonts);
    free(fc->font_by_dict.keys);
    free(fc->font_by_dict.vals);
    free(fc->sets);
    free(fc->set_by_dict.keys);
    free(fc->set_by_dict.vals);
    free(fc->entries);
    ni_free(&fc->by_name);
    free(fc->loads);
    free(fc->names);
    delete fc;
    ctx->font_cache = nullptr;
}

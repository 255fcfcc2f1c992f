// font_map.cpp - font decoding tables and the per-page font map: adding
// entries and ranges, sorting, and decoding shown strings into UTF-8.
#include <cstdlib>
#include <cstring>

#include "common/utf8.h"
#include "font/font_internal.h"

namespace {

constexpr int32_t kMaxFonts = 512;
constexpr int32_t kFirstFonts = 16;
constexpr int32_t kFirstChars = 64;
constexpr int32_t kCharCapLimit = 200000;  // 131,072 entries at most
constexpr int32_t kFirstRanges = 16;
constexpr int32_t kRangeCapLimit = 100000; // 65,536 ranges at most

// Doubles a table's capacity (or gives it its first one) so that need more
// elements fit; refuses a capacity above limit.  The array pointer is
// replaced only on success, so a refused or failed growth keeps the table.
bool grow(void **arr, int32_t count, int32_t *cap, int32_t need, int32_t first, int32_t limit,
          size_t elem)
{
    if (count + need <= *cap) return true;
    int64_t want = *cap ? *cap : first;
    while (want < static_cast<int64_t>(count) + need) want *= 2;
    if (*cap && want > limit) return false;
    void *p = realloc(*arr, static_cast<size_t>(want) * elem);
    if (!p) return false;
    *arr = p;
    *cap = static_cast<int32_t>(want);
    return true;
}

// Unsigned code order for qsort: a CMap code may use all 32 bits.
int bfchar_cmp(const void *a, const void *b)
{
    uint32_t x = static_cast<const pf_char *>(a)->code;
    uint32_t y = static_cast<const pf_char *>(b)->code;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Whether the single mappings are in code order already, as most CMaps
// write them: the sort is then passed over, leaving the table as a stable
// sort would (entries of one code keep their order).
bool in_code_order(const pf_font *f)
{
    for (int32_t i = 1; i < f->nchars; i++)
        if (f->chars[i - 1].code > f->chars[i].code) return false;
    return true;
}

// Copies text into a 16-byte slot, cut to 15 bytes.
void copy_text(char (&dst)[16], const char *src)
{
    size_t n = strlen(src);
    if (n > 15) n = 15;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// The text that range r gives the code it holds: its slot, or the code
// point counted up from base (in scratch).
const char *range_text(const pf_range &r, uint32_t code, char (&scratch)[16])
{
    if (r.texts) return r.texts[code - r.lo];
    // Unsigned arithmetic: the empty-range base wraps above U+10FFFF.
    uint32_t cp = static_cast<uint32_t>(r.base) + (code - r.lo);
    size_t n = cm_utf8(scratch, 0, sizeof scratch, cp);
    scratch[n] = 0;
    return scratch;
}

// The text of one code: a single mapping by binary search, else the first
// range that holds the code.  A found empty text means "no mapping" and
// does not let a later range answer.  Returns null when nothing is found;
// *single tells whether a single mapping answered.
const char *lookup(const pf_font *f, uint32_t code, char (&scratch)[16], bool *single = nullptr)
{
    int32_t lo = 0, hi = f->nchars - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        uint32_t c = f->chars[mid].code;
        if (c == code) {
            if (single) *single = true;
            return f->chars[mid].text;
        }
        if (c < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    for (int32_t i = 0; i < f->nranges; i++) {
        const pf_range &r = f->ranges[i];
        if (code >= r.lo && code <= r.hi) return range_text(r, code, scratch);
    }
    return nullptr;
}

// Ranges are searched one after the other for every code, which is cheap
// for the handful a real CMap holds but turns a CMap of tens of thousands
// of ranges into hours of decoding.  Above this many, pf_finalize folds
// them into the single-code table.
constexpr int32_t kFoldRanges = 64;
constexpr uint32_t kMaxCode = 0xFFFF; // pf_decode asks for codes of one or two bytes

// Follows the chain of claimed codes to the first unclaimed one at or
// after c (path halving keeps the chains short).
uint32_t next_unclaimed(uint32_t *next, uint32_t c)
{
    while (next[c] != c) {
        next[c] = next[next[c]];
        c = next[c];
    }
    return c;
}

// Replaces the ranges by single-code entries with the same results: each
// code up to 0xFFFF that has no single entry gets the text of the first
// range (in insertion order) that holds it, as the linear search would have
// found, and a code whose first range gives no text gets nothing (which
// decodes the same as an empty text).  Each code is claimed once, so the
// work is bounded by the code space, not by the ranges' sizes.  The extra
// entries go past the table's usual growth limit (at most 65,536 more).
// Returns 1 when folded; on any allocation failure the ranges stay.
int fold_ranges(pf_font *f)
{
    constexpr size_t ncodes = size_t{kMaxCode} + 1;
    uint8_t *have = static_cast<uint8_t *>(calloc(ncodes, 1));
    uint32_t *next = static_cast<uint32_t *>(malloc((ncodes + 1) * sizeof(uint32_t)));
    // Worst case: every code gets an entry of its own.
    pf_char *chars = static_cast<pf_char *>(
        realloc(f->chars, (static_cast<size_t>(f->nchars) + ncodes) * sizeof(pf_char)));
    if (chars) f->chars = chars;
    if (!have || !next || !chars) {
        free(have);
        free(next);
        return 0;
    }
    f->cap_chars = f->nchars + static_cast<int32_t>(ncodes);
    for (int32_t i = 0; i < f->nchars; i++)
        if (f->chars[i].code <= kMaxCode) have[f->chars[i].code] = 1;
    for (uint32_t c = 0; c <= ncodes; c++) next[c] = c;
    char scratch[16];
    for (int32_t i = 0; i < f->nranges; i++) {
        const pf_range &r = f->ranges[i];
        if (r.lo > kMaxCode) continue;
        const uint32_t last = r.hi < kMaxCode ? r.hi : kMaxCode;
        for (uint32_t c = next_unclaimed(next, r.lo); c <= last; c = next_unclaimed(next, c)) {
            next[c] = c + 1;
            const char *t = range_text(r, c, scratch);
            if (!have[c] && t[0]) {
                pf_char &e = f->chars[f->nchars++];
                e.code = c;
                copy_text(e.text, t);
            }
        }
    }
    free(have);
    free(next);
    for (int32_t i = 0; i < f->nranges; i++) free(f->ranges[i].texts);
    free(f->ranges);
    f->ranges = nullptr;
    f->nranges = f->cap_ranges = 0;
    return 1;
}

// Strings of a font without tables: each byte is the Latin-1 character of
// the same number.  Room for a four-byte sequence and the NUL is kept free
// before every byte after the first.
size_t decode_latin1(const uint8_t *s, size_t len, char *out, size_t out_cap)
{
    if (len == 0 || out_cap <= 4) {
        if (out_cap >= 1) out[0] = 0;
        return 0;
    }
    size_t pos = 0;
    for (size_t i = 0; i < len; i++) {
        if (i > 0 && pos + 4 >= out_cap) break;
        pos = cm_utf8(out, pos, out_cap, s[i]);
    }
    out[pos] = 0;
    return pos;
}


// A code table's slots, and the single mappings of a table that has one,
// keep the length of each text in the text's last byte, as 15 less the
// length: a 15-byte text ends in its NUL there.
size_t slot_len(const char *t) { return 15u - static_cast<uint8_t>(t[15]); }

void store_len(char (&t)[16])
{
    size_t n = 0;
    while (n < 15 && t[n]) n++;
    t[15] = static_cast<char>(15 - n);
}

// The text of code as lookup finds it, with its length in *n (0 when
// there is none or it is empty): stored lengths in a table with a code
// table, counted ones elsewhere.
const char *lookup_len(const pf_font *f, const pf_byte_table *bytes, uint32_t code, char (&scratch)[16], size_t *n)
{
    if (bytes && code < 256) {
        const char(&t)[16] = bytes->texts[code];
        *n = slot_len(t);
        return t;
    }
    bool single = false;
    const char *t = lookup(f, code, scratch, &single);
    if (!t) {
        *n = 0;
        return t;
    }
    *n = single && bytes ? slot_len(t) : strlen(t);
    return t;
}

// Writes text t (cut to 15 bytes) into slot with its length.
void set_slot(char (&slot)[16], const char *t)
{
    const size_t n = strnlen(t, 15);
    memcpy(slot, t, n);
    slot[n] = 0;
    slot[15] = static_cast<char>(15 - n);
}

} // namespace

// The ranges are laid down last to first, so that the first that holds a
// code gives it, and the single mappings (a sorted prefix of them are
// below 256) over them; a code held by several single mappings is left to
// lookup, whose binary search settles which.
pf_byte_table *pf_byte_table_of(pf_font *f)
{
    if (!f->has_map) return nullptr;
    // With their lengths stored, the single mappings' slots are copied whole.
    for (int32_t i = 0; i < f->nchars; i++) store_len(f->chars[i].text);
    auto *table = static_cast<pf_byte_table *>(malloc(sizeof(pf_byte_table)));
    if (!table) return nullptr;
    char(*texts)[16] = table->texts;
    for (uint32_t c = 0; c < 256; c++) {
        texts[c][0] = 0;
        texts[c][15] = 15;
    }
    char scratch[16];
    for (int32_t i = f->nranges - 1; i >= 0; i--) {
        const pf_range &r = f->ranges[i];
        for (uint32_t c = r.lo; c <= r.hi && c < 256; c++) set_slot(texts[c], range_text(r, c, scratch));
    }
    for (int32_t i = 0; i < f->nchars && f->chars[i].code < 256; i++) {
        const uint32_t c = f->chars[i].code;
        const bool repeated = (i > 0 && f->chars[i - 1].code == c) || (i + 1 < f->nchars && f->chars[i + 1].code == c);
        memcpy(texts[c], repeated ? lookup(f, c, scratch) : f->chars[i].text, sizeof texts[c]);
    }
    return table;
}

size_t cm_utf8(char *buf, size_t pos, size_t cap, uint32_t cp)
{
    return cp == 0 || cp > 0x10FFFF ? pos : utf8_append(buf, pos, cap, cp);
}

void pf_set_char(pf_font *f, uint32_t code, const char *utf8)
{
    void *arr = f->chars;
    if (!grow(&arr, f->nchars, &f->cap_chars, 1, kFirstChars, kCharCapLimit, sizeof(pf_char)))
        return;
    f->chars = static_cast<pf_char *>(arr);
    pf_char &c = f->chars[f->nchars++];
    c.code = code;
    copy_text(c.text, utf8);
    f->has_map = 1;
}

int pf_reserve_ranges(pf_font *f, int32_t need)
{
    void *arr = f->ranges;
    if (!grow(&arr, f->nranges, &f->cap_ranges, need, kFirstRanges, kRangeCapLimit,
              sizeof(pf_range)))
        return 0;
    f->ranges = static_cast<pf_range *>(arr);
    return 1;
}

void pf_add_range(pf_font *f, uint32_t lo, uint32_t hi, int32_t base, char (*texts)[16])
{
    if (hi < lo || !pf_reserve_ranges(f, 1)) {
        free(texts);
        return;
    }
    f->ranges[f->nranges++] = pf_range{lo, hi, base, texts};
    f->has_map = 1;
}

void fm_init(fm_map *map)
{
    map->items = nullptr;
    map->count = 0;
    map->capacity = 0;
}

// Keeps the items array for the next page; every table of every font goes.
void fm_clear(fm_map *map)
{
    for (int32_t i = 0; i < map->count; i++) {
        pf_font &f = map->items[i];
        free(f.chars);
        f.chars = nullptr;
        f.nchars = f.cap_chars = 0;
        for (int32_t r = 0; r < f.nranges; r++) free(f.ranges[r].texts);
        free(f.ranges);
        f.ranges = nullptr;
        f.nranges = f.cap_ranges = 0;
        f.has_map = 0;
    }
    map->count = 0;
}

void fm_free(fm_map *map)
{
    fm_clear(map);
    free(map->items);
    map->items = nullptr;
    map->capacity = 0;
}

// Resource names compare byte-wise; the first font of a name wins.
pf_font *fm_find(fm_map *map, const char *name)
{
    for (int32_t i = 0; i < map->count; i++)
        if (strcmp(map->items[i].name, name) == 0) return &map->items[i];
    return nullptr;
}

bool fm_full(const fm_map *map) { return map->count >= kMaxFonts; }

// A name already present gives its font unchanged.  A new font starts with
// one-byte codes and no tables; its name is cut to 63 bytes, so a longer
// name is never found again by its full spelling.
pf_font *fm_add(fm_map *map, const char *name)
{
    if (pf_font *f = fm_find(map, name)) return f;
    if (map->count >= kMaxFonts) return nullptr;
    void *arr = map->items;
    if (!grow(&arr, map->count, &map->capacity, 1, kFirstFonts, kMaxFonts, sizeof(pf_font)))
        return nullptr;
    map->items = static_cast<pf_font *>(arr);
    pf_font *f = &map->items[map->count++];
    memset(f, 0, sizeof *f);
    size_t n = strlen(name);
    if (n > sizeof f->name - 1) n = sizeof f->name - 1;
    memcpy(f->name, name, n);
    f->code_bytes = 1;
    return f;
}

void pf_finalize(pf_font *f)
{
    if (!f) return;
    if (f->nchars > 1 && !in_code_order(f)) qsort(f->chars, static_cast<size_t>(f->nchars), sizeof(pf_char), bfchar_cmp);
    if (f->nranges > kFoldRanges && fold_ranges(f) && f->nchars > 1 && !in_code_order(f))
        qsort(f->chars, static_cast<size_t>(f->nchars), sizeof(pf_char), bfchar_cmp);
}

// Table path: codes of one or two bytes (a lone last byte of a two-byte
// font is a code of its own).  A text that does not fit whole is left out
// and later, shorter ones may still fit.  Unmapped printable bytes of a
// one-byte font pass through; every other unmapped code is dropped.
const char *pf_lookup(const pf_font *f, uint32_t code, char (&scratch)[16]) { return lookup(f, code, scratch); }

size_t pf_decode_code(const pf_font *f, const pf_byte_table *bytes, uint32_t code, char (&out)[16])
{
    char scratch[16];
    size_t n = 0;
    const char *t = lookup_len(f, bytes, code, scratch, &n);
    if (n > 0) {
        // As pf_decode into 16 bytes: a text must leave room for the NUL
        // and one byte more.
        if (n + 1 < sizeof out)
            memcpy(out, t, n);
        else
            n = 0;
    } else if (f->code_bytes <= 1 && code >= 0x20 && code <= 0x7E) {
        out[n++] = static_cast<char>(code);
    }
    out[n] = 0;
    return n;
}

size_t pf_decode(const pf_font *f, const uint8_t *s, size_t len, char *out, size_t out_cap)
{
    return pf_decode_fast(f, nullptr, s, len, out, out_cap);
}

size_t pf_decode_fast(const pf_font *f, const pf_byte_table *bytes, const uint8_t *s, size_t len, char *out,
                      size_t out_cap)
{
    if (!f || !f->has_map) return decode_latin1(s, len, out, out_cap);
    const size_t w = f->code_bytes > 1 ? 2 : 1;
    size_t pos = 0;
    if (w == 1 && bytes) {
        // One-byte codes: each text is read from its slot.
        const char(*texts)[16] = bytes->texts;
        for (size_t i = 0; i < len; i++) {
            const uint8_t c = s[i];
            const size_t n = slot_len(texts[c]);
            if (n > 0) {
                if (pos + n + 1 < out_cap) {
                    memcpy(out + pos, texts[c], n);
                    pos += n;
                }
            } else if (c >= 0x20 && c <= 0x7E && pos + 1 < out_cap) {
                out[pos++] = static_cast<char>(c);
            }
        }
        if (out_cap >= 1) out[pos] = 0;
        return pos;
    }
    char scratch[16];
    for (size_t i = 0; i < len;) {
        uint32_t code = s[i];
        size_t width = 1;
        if (w == 2 && i + 1 < len) {
            code = (code << 8) | s[i + 1];
            width = 2;
        }
        i += width;
        size_t n;
        const char *t = lookup_len(f, bytes, code, scratch, &n);
        if (n > 0) {
            if (pos + n + 1 < out_cap) {
                memcpy(out + pos, t, n);
                pos += n;
            }
        } else if (w == 1 && code >= 0x20 && code <= 0x7E && pos + 1 < out_cap) {
            out[pos++] = static_cast<char>(code);
        }
    }
    if (out_cap >= 1) out[pos] = 0;
    return pos;
}

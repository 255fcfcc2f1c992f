// font_face.cpp - what a font face works out from its filled facts: the
// glyph names of its codes and their text, its space advance and the
// advances of its CIDs.
#include "font/font_face.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

void face_mark_name(face_names *nm, int c)
{
    const char *g = nm->name[c];
    const uint64_t bit = uint64_t{1} << (c & 63);
    nm->named[c >> 6] = g[0] ? nm->named[c >> 6] | bit : nm->named[c >> 6] & ~bit;
    nm->space[c >> 6] = g[0] == 's' && strcmp(g, "space") == 0 ? nm->space[c >> 6] | bit : nm->space[c >> 6] & ~bit;
}

void face_fill_names(base_encoding e, face_names *nm)
{
    for (int c = 0; c < 256; c++) {
        const char *g = base_encoding_glyph(e, static_cast<uint8_t>(c));
        if (!g) continue;
        size_t k = strnlen(g, kType1NameCap - 1);
        memcpy(nm->name[c], g, k);
        nm->name[c][k] = 0;
        face_mark_name(nm, c);
    }
}

void face_add_builtin(face_names *nm, const char (*names)[kType1NameCap])
{
    for (int c = 0; c < 256; c++)
        if (!face_has_name(nm, c)) {
            if (names != nm->name) memcpy(nm->name[c], names[c], kType1NameCap);
            face_mark_name(nm, c);
        }
}

const char *face_glyph_name(const font_face *f, int c)
{
    if (face_has_name(f->names, c)) return f->names->name[c];
    return f->tex_encoding ? tex_font_glyph(f->tex_encoding - 1, static_cast<uint8_t>(c)) : nullptr;
}

// Every text of a table, and scratch, is a 16-byte slot holding its NUL,
// so it is copied whole.
size_t face_tounicode_text(const font_face *f, uint8_t c, char (&t)[16])
{
    const pf_font *tu = f->tounicode;
    char scratch[16];
    if (!tu || !tu->has_map) return 0;
    // An empty slot of the code table is a code without text, as is one
    // the lookup finds no text for.
    const pf_byte_table *bytes = face_tounicode_bytes(f);
    const char *m = bytes ? bytes->texts[c] : pf_lookup(tu, c, scratch);
    if (!m || !m[0]) return 0;
    memcpy(t, m, sizeof t);
    size_t k = 1;
    while (k < sizeof t - 1 && t[k]) k++;
    t[k] = 0;
    return k;
}

void face_glyph_text(const font_face *f, uint8_t c, char (&t)[16])
{
    uint32_t cps[kGlyphMaxCps];
    const char *g = face_glyph_name(f, c);
    int n = g ? glyph_unicode(g, cps) : 0;
    if (n == 0 && (g = face_type3_tex_glyph(f, c))) n = glyph_unicode(g, cps);
    size_t pos = 0;
    for (int i = 0; i < n; i++) pos = cm_utf8(t, pos, 16, cps[i]);
    t[pos] = 0;
    if (pos == 0 && n == 0 && c >= 0x20 && c < 0x7F) {
        t[0] = static_cast<char>(c);
        t[1] = 0;
    }
}

// The code that ToUnicode or the encoding calls a space, else the
// standard font's space, else a quarter em (TeX fonts have no space
// glyph).  Never a reason to read the font program.  A code that /Widths
// leaves out has the stand-in advance, no space's: a TeX font re-encoded
// as WinAnsi names code 32 "space" without one.
float face_simple_space(const font_face *f, int std14)
{
    auto known = [f](int c) { return f->widths[c] > 0.05f && f->widths[c] != kFaceUnknownWidth; };
    char t[16];
    if (face_tounicode_text(f, 32, t) == 1 && t[0] == ' ' && known(32)) return f->widths[32];
    // The codes named "space" from 32 on, then those below 32.
    const uint64_t *sp = f->names->space;
    const uint64_t rounds[5] = {sp[0] & ~uint64_t{0xFFFFFFFF}, sp[1], sp[2], sp[3], sp[0] & 0xFFFFFFFF};
    for (int r = 0; r < 5; r++)
        for (uint64_t m = rounds[r]; m; m &= m - 1) {
            const int c = (r & 3) * 64 + std::countr_zero(m);
            if (known(c)) return f->widths[c];
        }
    int w = std14 >= 0 ? std14_width(std14, "space") : -1;
    return w > 0 ? static_cast<float>(w / 1000.0) : kFaceUnknownSpace;
}

namespace {

int cidw_cmp(const void *a, const void *b)
{
    uint32_t x = static_cast<const face_cidw *>(a)->lo, y = static_cast<const face_cidw *>(b)->lo;
    return x < y ? -1 : x > y;
}

} // namespace

void face_add_cidw(font_face *f, int32_t *cap, double lo, double hi, double w)
{
    if (lo < 0 || hi < lo || hi > 4294967295.0 || f->ncidw >= kFaceMaxCidW) return;
    if (f->ncidw == *cap) {
        int32_t nc = *cap ? *cap * 2 : 64;
        void *p = realloc(f->cidw, sizeof(face_cidw) * static_cast<size_t>(nc));
        if (!p) return;
        f->cidw = static_cast<face_cidw *>(p);
        *cap = nc;
    }
    f->cidw[f->ncidw++] = face_cidw{static_cast<uint32_t>(lo), static_cast<uint32_t>(hi), static_cast<float>(w / 1000.0)};
}

// Writers give the entries by rising CID: then they are in order
// already, and no sort could move one (no two start alike).
void face_sort_cidw(font_face *f)
{
    bool rising = true;
    for (int32_t i = 1; i < f->ncidw && rising; i++) rising = f->cidw[i - 1].lo < f->cidw[i].lo;
    if (!rising) qsort(f->cidw, static_cast<size_t>(f->ncidw), sizeof(face_cidw), cidw_cmp);
}

float face_cid_width(const font_face *f, uint32_t cid)
{
    int32_t lo = 0, hi = f->ncidw - 1, best = -1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (f->cidw[mid].lo <= cid) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // Ranges rarely overlap; the nearest start below the CID decides.
    if (best >= 0 && cid <= f->cidw[best].hi) return f->cidw[best].w;
    return f->dw;
}

// The code its table maps to a lone space.
float face_type0_space(const font_face *f)
{
    const pf_font *table = f->tounicode;
    if (table && f->cid_is_code)
        for (int32_t i = 0; i < table->nchars; i++)
            if (strcmp(table->chars[i].text, " ") == 0) {
                float w = face_cid_width(f, table->chars[i].code);
                return w > 0.05f ? w : kFaceUnknownSpace;
            }
    return kFaceUnknownSpace;
}

void face_free(font_face *f)
{
    free(f->names);
    free(f->cidw);
    for (int i = 0; i < 2; i++)
        if (f->owns_tables >> i & 1) {
            fm_map owner{&f->tables[i], 1, 1};
            fm_clear(&owner);
            free(f->bytes[i]);
            f->bytes[i] = nullptr;
        }
    f->names = nullptr;
    f->cidw = nullptr;
    f->text = nullptr;
}

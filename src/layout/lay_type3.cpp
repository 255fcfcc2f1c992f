// lay_type3.cpp - what Type 3 fonts need of their own: the rendered size
// of their glyphs (what the font matrix makes of the glyph box, for fonts
// whose matrix does not follow the convention of one text space unit to
// the em), and the glyphs of TeX's bitmap fonts that carry no name.
#include "layout/lay_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/chars.h"
#include "pdf/pdf_internal.h"

namespace {

// A glyph box this tall (in text space units per unit of font size) or
// near it keeps the convention: the font size is the em.
constexpr double kEmLow = 0.5, kEmHigh = 2.5;

// The middle of the advances that are neither zero nor the stand-in for
// an unknown one, in text space units, or 0 when there are none.
double middle_width(const float *widths, float unknown)
{
    float w[256];
    int n = 0;
    for (int c = 0; c < 256; c++)
        if (widths[c] > 0 && widths[c] != unknown) w[n++] = widths[c];
    if (n == 0) return 0;
    std::nth_element(w, w + n / 2, w + n);
    return w[n / 2];
}

// Glyph procedures whose d1 operands are read when the font gives no box,
// and the bytes read of each.
constexpr int kGlyphsLooked = 8;
constexpr size_t kGlyphHead = 96;

struct glyph_procs {
    size_t value[kGlyphsLooked];
    int n;
};

void collect_proc(const char *, size_t value_pos, void *user)
{
    auto *g = static_cast<glyph_procs *>(user);
    if (g->n < kGlyphsLooked) g->value[g->n++] = value_pos;
}

// The height (glyph space) of the glyph box that "wx wy llx lly urx ury
// d1" at the start of a glyph procedure gives, or 0.
double d1_height(const uint8_t *t, size_t n)
{
    const tok_bytes b(t, n);
    double v[6];
    size_t i = 0;
    for (double &x : v) {
        const token tk = tok_next(b, i, TOK_CONTENT);
        if (tk.kind != TOK_NUMBER) return 0;
        x = tok_value(b, tk);
        i = tk.end;
    }
    const token op = tok_next(b, i, TOK_CONTENT);
    if (op.kind != TOK_KEYWORD || op.end - op.start < 2 || t[op.start] != 'd' || t[op.start + 1] != '1') return 0;
    return v[5] - v[3];
}

// The tallest glyph box of the first glyph procedures of the font, in
// glyph space; 0 when none gives one.
double glyph_box_height(ppdf_ctx *ctx, size_t font_dict)
{
    size_t v, procs;
    if (!dict_find(ctx, font_dict, "CharProcs", &v) || !resolve_dict(ctx, v, &procs)) return 0;
    glyph_procs g{};
    size_t cur = procs;
    rd_dict(ctx, &cur, collect_proc, &g);
    double tall = 0;
    for (int k = 0; k < g.n; k++) {
        size_t dict, len = 0;
        if (!resolve_dict(ctx, g.value[k], &dict)) continue;
        uint8_t *data = stream_decode_head(ctx, dict, kGlyphHead, &len);
        if (!data) continue;
        tall = std::max(tall, d1_height(data, std::min(len, kGlyphHead)));
        free(data);
    }
    return tall;
}

} // namespace

// Old Ghostscript writes the bitmap fonts of dvips with the identity as
// font matrix (glyph space is device pixels), a font size of 1 and the
// scale in the text matrix: the size worked out from Tf and the matrices
// alone is then a tenth of a point.  The glyph box under the font matrix
// gives the em such a font really covers.  It counts only when the font's
// advances agree with it (letters are a fifth of an em to an em wide), so
// that a box written carelessly changes nothing.  A font without a box
// (or with the empty one) has the boxes its glyph procedures give to d1.
double lay_type3_scale(ppdf_ctx *ctx, size_t font_dict, const double fm[6], const float *widths, float unknown)
{
    size_t v;
    double box[4];
    double tall = dict_find(ctx, font_dict, "FontBBox", &v) && lay_numbers(ctx, v, box, 4) ? std::fabs(box[3] - box[1]) : 0;
    if (!(tall > 0)) tall = glyph_box_height(ctx, font_dict);
    const double em = tall * std::sqrt(fm[2] * fm[2] + fm[3] * fm[3]);
    if (!(em > 0) || !std::isfinite(em) || (em >= kEmLow && em <= kEmHigh)) return 1;
    const double mid = middle_width(widths, unknown) / em;
    return mid >= 0.2 && mid <= 1.0 ? em : 1;
}

namespace {

// Whether simple font f has an advance of its own at code c (unknown
// stands for none).
bool has_width(const lay_font *f, int c, float unknown) { return f->widths[c] > 0 && f->widths[c] != unknown; }

// Whether an unnamed Type 3 TeX font shows a glyph that only the Cork
// (T1) encoding has where it stands: a code above 127 (T1's accented
// letters), its dashes (21, 22) or its ligatures (27 to 31).
bool shows_t1(const lay_font *f, float unknown)
{
    if (has_width(f, 0x15, unknown) || has_width(f, 0x16, unknown)) return true;
    for (int k = 0x1B; k <= 0x1F; k++)
        if (has_width(f, k, unknown)) return true;
    for (int k = 0x80; k < 256; k++)
        if (has_width(f, k, unknown)) return true;
    return false;
}

// The upper half of the T2A encoding of the LH fonts (from texlive's
// q-t2a-uni.enc): the letters of Cyrillic languages besides Russian,
// Ё and ё, №, quotes and guillemets at 0x80 to 0xBF, then А to я in
// Unicode's order.  Kept as glyph names ("uni0410") for the glyph list.
constexpr uint16_t kT2aHigh[64] = {
    0x0490, 0x0492, 0x0402, 0x040B, 0x04BA, 0x0496, 0x0498, 0x0409,
    0x0407, 0x049A, 0x04A0, 0x049C, 0x04D4, 0x04A2, 0x04A4, 0x0405,
    0x04E8, 0x04AA, 0x040E, 0x04AE, 0x04B0, 0x04B2, 0x040F, 0x04B8,
    0x04B6, 0x0404, 0x04D8, 0x040A, 0x0401, 0x2116, 0x00A4, 0x00A7,
    0x0491, 0x0493, 0x0452, 0x045B, 0x04BB, 0x0497, 0x0499, 0x0459,
    0x0457, 0x049B, 0x04A1, 0x049D, 0x04D5, 0x04A3, 0x04A5, 0x0455,
    0x04E9, 0x04AB, 0x045E, 0x04AF, 0x04B1, 0x04B3, 0x045F, 0x04B9,
    0x04B7, 0x0454, 0x04D9, 0x045A, 0x0451, 0x201E, 0x00AB, 0x00BB,
};

struct cyrillic_names {
    char name[128][8];
};

constexpr cyrillic_names make_cyrillic_names()
{
    cyrillic_names t{};
    constexpr char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 128; i++) {
        const int cp = i < 64 ? kT2aHigh[i] : 0x410 + (i - 64);
        const char s[8] = {'u', 'n', 'i', hex[cp >> 12], hex[(cp >> 8) & 15], hex[(cp >> 4) & 15], hex[cp & 15], 0};
        for (int k = 0; k < 8; k++) t.name[i][k] = s[k];
    }
    return t;
}

constexpr cyrillic_names kCyrillic = make_cyrillic_names();

// The glyph of code c above 127 in an unnamed Type 3 TeX font.  Its
// font is Cyrillic (T2A) when it shows more letters at 0xC0 to 0xFF than
// ASCII letters: a Russian title uses no Latin letter at all, a T1 font
// of a Latin script a few accented letters among many plain ones.  Else
// it is T1 when it has Latin letters.
const char *high_glyph(const lay_font *f, uint8_t c, float unknown)
{
    int ascii = 0, high = 0;
    for (int l = 'a'; l <= 'z'; l++) ascii += has_width(f, l, unknown) + has_width(f, l - 'a' + 'A', unknown);
    for (int k = 0xC0; k < 256; k++) high += has_width(f, k, unknown);
    if (high >= 3 && high > ascii) return kCyrillic.name[c - 0x80];
    int letters = 0;
    for (int l = 'a'; l <= 'z'; l++) letters += has_width(f, l, unknown);
    return letters >= 3 ? tex_font_glyph(tex_cork_row(), c) : nullptr;
}

} // namespace

// TeX's OT1 text fonts keep their ligatures (ff, fi, fl, ffi, ffl) at
// codes 11 to 15, the dotless i and j, the accents and ß, æ, œ, ø, Æ, Œ,
// Ø after them up to 31, and the dieresis at 127; its Cork (T1) fonts
// keep accents, quotes, guillemets, dashes and ligatures below 32 and the
// hyphen at 127.  The Type 3 bitmap fonts of dvips and pdfTeX name these
// glyphs by their code ("#0C", "a12") or not at all: there such a code
// that gives no text stands for the glyph of TeX's encoding, in a font
// that has letters at their ASCII codes too (not a shading pattern's or a
// picture's): T1's when the font shows a glyph that only T1 has where it
// stands, else OT1's (CMR10's).  Above 127, where only the 256-glyph
// encodings have glyphs, T1 has accented Latin letters and the Cyrillic
// encodings that share its codes below 128 (T2A) Cyrillic ones.
const char *lay_type3_tex_glyph(const lay_font *f, uint8_t c, float unknown)
{
    if (f->kind != lay_type3) return nullptr;
    if (c >= 0x80) return high_glyph(f, c, unknown);
    if (c >= 0x20 && c != 0x7F) return nullptr;
    int letters = 0;
    for (int l = 'a'; l <= 'z'; l++) letters += has_width(f, l, unknown);
    if (letters < 3) return nullptr;
    if (shows_t1(f, unknown)) return tex_font_glyph(tex_cork_row(), c);
    return c >= 0x0B ? tex_font_glyph(tex_font_row("CMR10"), c) : nullptr;
}

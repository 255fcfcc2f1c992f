// font_type3.cpp - the rendered size of a Type 3 font's glyphs: what the
// font matrix makes of the glyph box, for fonts whose matrix does not
// follow the convention of one text space unit to the em.
#include "pdf/font_load.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/token.h"

namespace {

// A glyph box this tall (in text space units per unit of font size) or
// near it keeps the convention: the font size is the em.
constexpr double kEmLow = 0.5, kEmHigh = 2.5;

// The middle of the advances that are neither zero nor the stand-in for
// an unknown one, in text space units, or 0 when there are none.
double middle_width(const float *widths)
{
    float w[256];
    int n = 0;
    for (int c = 0; c < 256; c++)
        if (widths[c] > 0 && widths[c] != kFaceUnknownWidth) w[n++] = widths[c];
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
double font_type3_scale(ppdf_ctx *ctx, size_t font_dict, const double fm[6], const float *widths)
{
    size_t v;
    double box[4];
    double tall = dict_find(ctx, font_dict, "FontBBox", &v) && obj_numbers(ctx, v, box, 4) ? std::fabs(box[3] - box[1]) : 0;
    if (!(tall > 0)) tall = glyph_box_height(ctx, font_dict);
    const double em = tall * std::sqrt(fm[2] * fm[2] + fm[3] * fm[3]);
    if (!(em > 0) || !std::isfinite(em) || (em >= kEmLow && em <= kEmHigh)) return 1;
    const double mid = middle_width(widths) / em;
    return mid >= 0.2 && mid <= 1.0 ? em : 1;
}

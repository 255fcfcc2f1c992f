// lay_type3.cpp - the rendered size of a Type 3 font's glyphs: what its
// font matrix makes of the glyph box, for fonts whose matrix does not
// follow the convention of one text space unit to the em.
#include "layout/lay_internal.h"

#include <algorithm>
#include <cmath>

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

} // namespace

// Old Ghostscript writes the bitmap fonts of dvips with the identity as
// font matrix (glyph space is device pixels), a font size of 1 and the
// scale in the text matrix: the size worked out from Tf and the matrices
// alone is then a tenth of a point.  The glyph box under the font matrix
// gives the em such a font really covers.  It counts only when the font's
// advances agree with it (letters are a fifth of an em to an em wide), so
// that a box written carelessly changes nothing.
double lay_type3_scale(const ppdf_ctx *ctx, size_t font_dict, const double fm[6], const float *widths, float unknown)
{
    constexpr const char *kKeys[] = {"FontBBox"};
    static constexpr dict_keys kSet{kKeys};
    size_t v;
    double box[4];
    if (!(dict_find_keys(ctx, font_dict, kSet, &v) & 1) || !lay_numbers(ctx, v, box, 4)) return 1;
    const double em = std::fabs(box[3] - box[1]) * std::sqrt(fm[2] * fm[2] + fm[3] * fm[3]);
    if (!(em > 0) || !std::isfinite(em) || (em >= kEmLow && em <= kEmHigh)) return 1;
    const double mid = middle_width(widths, unknown) / em;
    return mid >= 0.2 && mid <= 1.0 ? em : 1;
}

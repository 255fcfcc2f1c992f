// lay_glyph_pass.cpp - the glyphs of page 1 for rendering text that
// cannot be read: each glyph shown is listed with its font, its code and
// the matrix of its text space on the page; a Type 3 glyph's procedure is
// run by the interpreter under the font matrix, so that the image masks
// of bitmap fonts (TeX's through dvips, fax fonts) are kept as page
// images are.
#include "layout/lay_interp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"

using namespace lay_interp;

namespace {

// Type 3 procedures are run for the glyphs in this share of the page
// from its top, where titles are: a page of bitmap text has thousands.
constexpr double kTopShare = 0.5;

// The glyph name the font's encoding gives code c (its /Differences, else
// its base or built-in encoding), or null.
const char *glyph_name(const font_face *f, uint32_t c)
{
    return f->names && c < 256 ? face_glyph_name(f, static_cast<int>(c)) : nullptr;
}

// Runs the procedure of Type 3 glyph code c under m (its text space on
// the page): the font matrix maps glyph space into text space, and the
// procedure's resources are the font's own, else the page's.
void run_type3(interp *ip, const font_face *f, uint32_t c, const lay_mat &m)
{
    lay_reader *rd = ip->rd;
    ppdf_ctx *ctx = rd->ctx;
    if (ip->depth + 1 >= kLayMaxFormDepth) return;
    const char *name = glyph_name(f, c);
    size_t procs, v, dict;
    int64_t num;
    if (!name || !dict_find(ctx, f->dict, "CharProcs", &procs) || !resolve_dict(ctx, procs, &procs)) return;
    if (!dict_find(ctx, procs, name, &v) || !rd_ref(ctx, &v, &num) || !ctx_obj_dict(ctx, num, &dict)) return;
    lay_mat fm{0.001, 0, 0, 0.001, 0, 0};
    double a[6];
    if (dict_find(ctx, f->dict, "FontMatrix", &v) && obj_numbers(ctx, v, a, 6))
        fm = lay_mat{a[0], a[1], a[2], a[3], a[4], a[5]};
    size_t res = ip->res;
    if (dict_find(ctx, f->dict, "Resources", &v)) res = v;
    size_t len = 0;
    uint8_t *data = stream_decode(ctx, dict, &len);
    if (!data) return;
    // A glyph's procedure shows no glyphs of its own here.
    lay_glyphs *glyphs = rd->glyphs_to;
    rd->glyphs_to = nullptr;
    lay_interpret(rd, data, len, res, lay_mul(fm, m), ip->depth + 1);
    rd->glyphs_to = glyphs;
    free(data);
    glyphs->drawn++;
}

} // namespace

void lay_interp::keep_glyph(interp *ip, const font_face *f, const uint8_t *s, size_t k)
{
    lay_glyphs *out = ip->rd->glyphs_to;
    if (!f || k == 0) return;
    const gstate &g = ip->gs;
    const lay_mat m = lay_mul(lay_mat{g.tfs * g.th, 0, 0, g.tfs, ip->run_dx, g.ts}, ip->run_m);
    uint32_t code = 0;
    for (size_t i = 0; i < k && i < 4; i++) code = code << 8 | s[i];
    if (f->kind == face_type3) {
        if (m.f < kTopShare * ip->rd->page_h) run_type3(ip, f, code, m);
        return;
    }
    if (out->count >= LAY_MAX_GLYPHS) return;
    lay_glyph_rec &r = out->g[out->count++];
    r = lay_glyph_rec{f->dict, f->kind == face_type0, code, {m.a, m.b, m.c, m.d, m.e, m.f}, ""};
    static_assert(sizeof r.name == kType1NameCap);
    if (f->kind != face_type0)
        if (const char *name = glyph_name(f, code)) snprintf(r.name, sizeof r.name, "%s", name);
}

// glyphs.cpp - draws the glyphs of page 1 whose fonts embed their
// programs (Type 1, CFF, TrueType) into a raster, rendered by the OCR
// part's FreeType at the size they show, for reading text whose codes
// do not say which letters they are.
#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/layout.h"
#include "ocr/ocr_plugin.h"
#include "pdf/pdf_internal.h"

namespace {

// Fonts opened per page; glyphs of fonts beyond are not drawn.
constexpr int kFonts = 32;

struct font_slot {
    size_t dict;
    void *handle;  // null: the program cannot be had
};

// The value of key in the dictionary at dict, a reference followed, or 0.
size_t value_of(const ppdf_ctx *ctx, size_t dict, const char *key)
{
    size_t v, obj;
    if (!dict_find(ctx, dict, key, &v)) return 0;
    rd_skip_ws(ctx, &v);
    size_t at = v;
    int64_t num;
    if (rd_ref(ctx, &at, &num)) return ctx_obj_value(ctx, num, &obj) ? obj : 0;
    return v;
}

// The embedded program of the font at dict (a Type0 font's through its
// descendant), opened by the OCR part; null when there is none.
void *open_program(ppdf_ctx *ctx, size_t dict, int type0, const folionym_ocr_api *api)
{
    size_t font = dict;
    if (type0) {
        const size_t kids = value_of(ctx, dict, "DescendantFonts");
        if (!kids || kids >= ctx->size || ctx->data[kids] != '[') return nullptr;
        size_t cur = kids + 1, obj;
        rd_skip_ws(ctx, &cur);
        int64_t num;
        if (!rd_ref(ctx, &cur, &num) || !ctx_obj_value(ctx, num, &obj)) return nullptr;
        font = obj;
    }
    const size_t desc = value_of(ctx, font, "FontDescriptor");
    if (!desc) return nullptr;
    for (const char *key : {"FontFile", "FontFile2", "FontFile3"}) {
        size_t v;
        int64_t num;
        size_t dpos;
        if (!dict_find(ctx, desc, key, &v)) continue;
        rd_skip_ws(ctx, &v);
        if (!rd_ref(ctx, &v, &num) || !ctx_obj_dict(ctx, num, &dpos)) return nullptr;
        size_t len = 0;
        uint8_t *data = stream_decode(ctx, dpos, &len);
        if (!data) return nullptr;
        char why[128];
        void *h = api->font_open(data, len, why, sizeof why);
        free(data);
        return h;
    }
    return nullptr;
}

// Darkens r by the coverage ink (w x h) whose top left corner is at
// (x0, y0) in raster pixels.
void draw_ink(raster *r, const unsigned char *ink, int w, int h, int x0, int y0)
{
    for (int y = std::max(0, -y0); y < h && y0 + y < r->h; y++) {
        uint8_t *row = r->px + static_cast<size_t>(y0 + y) * r->w;
        for (int x = std::max(0, -x0); x < w && x0 + x < r->w; x++) {
            const uint8_t v = static_cast<uint8_t>(255 - ink[static_cast<size_t>(y) * w + x]);
            row[x0 + x] = std::min(row[x0 + x], v);
        }
    }
}

} // namespace

int raster_glyphs(raster *r, ppdf_ctx *ctx, const lay_glyphs *glyphs, const folionym_ocr_api *api)
{
    font_slot fonts[kFonts];
    int nfonts = 0, drawn = 0;
    const double s = r->dpi / 72.0;
    for (int i = 0; i < glyphs->count; i++) {
        const lay_glyph_rec &g = glyphs->g[i];
        // Upright text only (the em's height is its size), within the raster.
        const double px = std::fabs(g.m[3]) * s;
        const double ox = g.m[4] * s, oy = g.m[5] * s;
        if (!(px >= 4) || std::fabs(g.m[1]) > 0.1 * px / s || oy < 0 || oy - px > r->h || ox > r->w) continue;
        int k = 0;
        while (k < nfonts && fonts[k].dict != g.font) k++;
        if (k == nfonts) {
            if (nfonts == kFonts) continue;
            fonts[nfonts++] = font_slot{g.font, open_program(ctx, g.font, g.kind, api)};
        }
        if (!fonts[k].handle) continue;
        unsigned char *ink = nullptr;
        int w = 0, h = 0, left = 0, top = 0;
        if (!api->glyph(fonts[k].handle, g.name, g.code, g.kind, px, &ink, &w, &h, &left, &top)) continue;
        draw_ink(r, ink, w, h, static_cast<int>(std::lround(ox)) + left, static_cast<int>(std::lround(oy)) - top);
        api->release(ink);
        drawn++;
    }
    for (int k = 0; k < nfonts; k++)
        if (fonts[k].handle) api->font_close(fonts[k].handle);
    return drawn;
}

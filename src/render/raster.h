// raster.h - a grey raster of the visible page (or its top part) into
// which images are drawn where their matrices place them.
#pragma once

#include <cstdint>

struct img_grey;
struct lay_glyphs;
struct ppdf_ctx;
struct folionym_ocr_api;

// w x h bytes of grey (255 white), dpi pixels an inch, covering the
// visible page from its top edge down.
struct raster {
    uint8_t *px;   // heap
    int32_t w, h;
    double dpi;
};

// A white raster of a region w_pt x h_pt points at dpi; false when memory
// runs out.
bool raster_new(raster *r, double w_pt, double h_pt, double dpi);
void raster_free(raster *r);

// Draws img where ctm (a, b, c, d, e, f) maps its unit square on the
// visible page (points, y down): each pixel takes the image's sample at
// its centre, from a copy averaged down first where the image is much
// finer than the raster.  A stencil mask paints black only.
void raster_draw(raster *r, const img_grey &img, const double ctm[6]);

// Draws the glyphs of fonts that embed their programs, rendered by the
// OCR part (glyphs.cpp): upright glyphs at the size and place they show.
// Returns the number drawn.
int raster_glyphs(raster *r, ppdf_ctx *ctx, const lay_glyphs *glyphs, const folionym_ocr_api *api);

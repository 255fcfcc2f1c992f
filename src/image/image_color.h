// image_color.h - reading an image dictionary's values and reducing its
// samples to grey through its colour space and /Decode (image_color.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"

struct ppdf_ctx;

inline constexpr int kImgMaxComps = 8;

// A colour space as grey needs it.  tint: Separation and DeviceN, whose
// samples are amounts of ink; indexed: base is the kind of the palette's
// colours, palette its (hival + 1) x base_ncomp bytes.
struct img_space {
    enum kind_t { grey, rgb, cmyk, lab, tint, indexed } kind;
    int ncomp;        // components of a sample
    int base_ncomp;   // indexed: components of a palette colour
    int hival;        // indexed: highest index
    uint8_t palette[256 * 4];
    kind_t base;      // indexed: the kind of its base
};

// The position of the value at pos, a reference followed (once).
size_t img_deref(const ppdf_ctx *ctx, size_t pos);
// A number or boolean value, def when there is none.
int img_int(const ppdf_ctx *ctx, size_t pos, int def);
int img_bool(const ppdf_ctx *ctx, size_t pos, int def);
// The first k numbers of an array value; false when it has fewer.
bool img_numbers(const ppdf_ctx *ctx, size_t pos, double *out, int k);
// The colour space value at pos; false for one not read.
bool img_read_space(const ppdf_ctx *ctx, size_t pos, img_space *cs);

// Samples (rows padded to bytes, bpc bits a component) to grey; dec the
// /Decode pairs or null for the defaults.  Data short of the last rows
// leaves them white.
bool img_samples_to_grey(const uint8_t *data, size_t n, int w, int h, int bpc, const img_space &cs,
                         const double *dec, img_grey *out, char *why, size_t cap);

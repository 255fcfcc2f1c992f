// raster.cpp - draws page images into a grey raster: every raster pixel
// inside an image's placed box takes the sample under its centre, found
// through the inverse of the image's matrix (so turned, mirrored and
// skewed placements draw as they show); images far finer than the raster
// are averaged down first, so that thin strokes of a fine scan survive.
#include "render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/image.h"

namespace {

// img averaged over blocks of k x k samples (a mask by its darkest).
img_grey shrink(const img_grey &img, int k)
{
    img_grey s{nullptr, (img.w + k - 1) / k, (img.h + k - 1) / k, img.mask};
    s.px = static_cast<uint8_t *>(malloc(static_cast<size_t>(s.w) * s.h));
    if (!s.px) return s;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) {
            uint32_t sum = 0, n = 0, lo = 255;
            for (int dy = 0; dy < k && y * k + dy < img.h; dy++) {
                const uint8_t *row = img.px + static_cast<size_t>(y * k + dy) * img.w;
                for (int dx = 0; dx < k && x * k + dx < img.w; dx++) {
                    sum += row[x * k + dx];
                    lo = std::min<uint32_t>(lo, row[x * k + dx]);
                    n++;
                }
            }
            // Bilevel scans average to grey strokes that the recognizer
            // reads as well as black ones.
            s.px[static_cast<size_t>(y) * s.w + x] = static_cast<uint8_t>(img.mask ? lo : sum / n);
        }
    return s;
}

} // namespace

bool raster_new(raster *r, double w_pt, double h_pt, double dpi)
{
    r->dpi = dpi;
    r->w = static_cast<int32_t>(std::ceil(w_pt * dpi / 72.0));
    r->h = static_cast<int32_t>(std::ceil(h_pt * dpi / 72.0));
    if (r->w <= 0 || r->h <= 0) return false;
    r->px = static_cast<uint8_t *>(malloc(static_cast<size_t>(r->w) * r->h));
    if (!r->px) return false;
    memset(r->px, 255, static_cast<size_t>(r->w) * r->h);
    return true;
}

void raster_free(raster *r)
{
    free(r->px);
    r->px = nullptr;
}

void raster_draw(raster *r, const img_grey &img, const double ctm[6])
{
    // In raster pixels: the matrix scaled by dpi / 72.
    const double s = r->dpi / 72.0;
    const double a = ctm[0] * s, b = ctm[1] * s, c = ctm[2] * s, d = ctm[3] * s, e = ctm[4] * s, f = ctm[5] * s;
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 1e-9) || img.w <= 0 || img.h <= 0) return;
    // Samples per raster pixel along each image axis.
    const double along_u = img.w / std::hypot(a, b), along_v = img.h / std::hypot(c, d);
    const int k = static_cast<int>(std::min(along_u, along_v) / 1.5);
    img_grey small{nullptr, 0, 0, 0};
    if (k >= 2) small = shrink(img, k);
    const img_grey &src = small.px ? small : img;
    double xs[4], ys[4];
    const double us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        xs[i] = a * us[i] + c * vs[i] + e;
        ys[i] = b * us[i] + d * vs[i] + f;
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))));
    const int x1 = std::min(r->w, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))));
    const int y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))));
    const int y1 = std::min(r->h, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))));
    // The inverse: (u, v) = M^-1 (x - e, y - f).
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    for (int y = y0; y < y1; y++) {
        uint8_t *row = r->px + static_cast<size_t>(y) * r->w;
        const double py = y + 0.5 - f;
        for (int x = x0; x < x1; x++) {
            const double px = x + 0.5 - e;
            const double u = px * ia + py * ic, v = px * ib + py * id;
            if (u < 0 || u >= 1 || v <= 0 || v > 1) continue;
            const int sx = std::min(src.w - 1, static_cast<int>(u * src.w));
            const int sy = std::min(src.h - 1, static_cast<int>((1 - v) * src.h));
            const uint8_t g = src.px[static_cast<size_t>(sy) * src.w + sx];
            if (src.mask) {
                if (g == 0) row[x] = 0;
            } else {
                row[x] = g;
            }
        }
    }
    free(small.px);
}

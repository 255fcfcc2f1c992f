// image_color.cpp - an image's colour space as grey needs it (device
// spaces, ICC-based and calibrated ones by their component count, Lab by
// its lightness, Separation and DeviceN as ink, Indexed through its
// palette) and its samples reduced to 8-bit grey.
#include "image/image_color.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "pdf/pdf_internal.h"

namespace {

// The grey of one colour of a kind, components in 0..1.
double grey_of(img_space::kind_t kind, const double *c, int ncomp)
{
    switch (kind) {
    case img_space::grey: return c[0];
    case img_space::rgb: return 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2];
    case img_space::cmyk: {
        const double ink = 0.30 * c[0] + 0.59 * c[1] + 0.11 * c[2] + c[3];
        return ink >= 1 ? 0 : 1 - ink;
    }
    case img_space::lab: return c[0] / 100.0;
    case img_space::tint: {
        double ink = 0;
        for (int i = 0; i < ncomp; i++) ink += c[i];
        return ink >= 1 ? 0 : 1 - ink;
    }
    case img_space::indexed: break;
    }
    return 1;
}

// A device or device-like family by name: its kind and component count.
bool family(const char *name, img_space::kind_t *kind, int *ncomp)
{
    struct fam {
        const char *name;
        img_space::kind_t kind;
        int ncomp;
    };
    static constexpr fam kFamilies[] = {{"DeviceGray", img_space::grey, 1}, {"G", img_space::grey, 1},
                                        {"CalGray", img_space::grey, 1},    {"DeviceRGB", img_space::rgb, 3},
                                        {"RGB", img_space::rgb, 3},         {"CalRGB", img_space::rgb, 3},
                                        {"DeviceCMYK", img_space::cmyk, 4}, {"CMYK", img_space::cmyk, 4},
                                        {"Lab", img_space::lab, 3}};
    for (const fam &f : kFamilies)
        if (strcmp(name, f.name) == 0) {
            *kind = f.kind;
            *ncomp = f.ncomp;
            return true;
        }
    return false;
}

// The kind of a base space at pos (not Indexed itself).
bool read_base(const ppdf_ctx *ctx, size_t pos, img_space *cs, int depth);

// The palette of an Indexed space: a string or a stream.
bool read_palette(const ppdf_ctx *ctx, size_t pos, img_space *cs)
{
    const size_t want = static_cast<size_t>(cs->hival + 1) * cs->base_ncomp;
    size_t v = img_deref(ctx, pos);
    memset(cs->palette, 255, sizeof cs->palette);
    if (v < ctx->size && (ctx->data[v] == '(' || ctx->data[v] == '<') &&
        !(v + 1 < ctx->size && ctx->data[v + 1] == '<')) {
        int hex = 0;
        size_t cur = v;
        return rd_string_bytes(ctx, &cur, cs->palette, want, &hex) >= 0;
    }
    size_t n = 0;
    uint8_t *bytes = v < ctx->size && ctx->data[v] == '<' ? stream_decode(const_cast<ppdf_ctx *>(ctx), v, &n) : nullptr;
    if (!bytes) return false;
    memcpy(cs->palette, bytes, n < want ? n : want);
    free(bytes);
    return true;
}

bool read_space(const ppdf_ctx *ctx, size_t pos, img_space *cs, int depth)
{
    if (depth > 4) return false;
    size_t v = img_deref(ctx, pos);
    char name[32];
    if (v < ctx->size && ctx->data[v] == '/') {
        if (rd_name(ctx, v, name, sizeof name) < 0) return false;
        return family(name, &cs->kind, &cs->ncomp);
    }
    if (v >= ctx->size || ctx->data[v] != '[') return false;
    size_t cur = v + 1;
    rd_skip_ws(ctx, &cur);
    size_t end = cur;
    if (rd_name(ctx, cur, name, sizeof name, &end) < 0) return false;
    cur = end;
    rd_skip_ws(ctx, &cur);
    if (family(name, &cs->kind, &cs->ncomp)) return true;  // [/CalRGB <<...>>]
    if (strcmp(name, "ICCBased") == 0) {
        // Known by its component count, /N of the profile stream.
        size_t prof = img_deref(ctx, cur), nv;
        const int n = dict_find(ctx, prof, "N", &nv) ? img_int(ctx, nv, 0) : 0;
        cs->ncomp = n;
        cs->kind = n == 1 ? img_space::grey : n == 3 ? img_space::rgb : img_space::cmyk;
        return n == 1 || n == 3 || n == 4;
    }
    if (strcmp(name, "Separation") == 0) {
        cs->kind = img_space::tint;
        cs->ncomp = 1;
        return true;
    }
    if (strcmp(name, "DeviceN") == 0) {
        size_t open = img_deref(ctx, cur);
        int n = 0;
        if (open < ctx->size && ctx->data[open] == '[') {
            size_t c = open + 1;
            for (rd_skip_ws(ctx, &c); c < ctx->size && ctx->data[c] == '/' && n < kImgMaxComps; rd_skip_ws(ctx, &c)) {
                rd_skip_value(ctx, &c);
                n++;
            }
        }
        cs->kind = img_space::tint;
        cs->ncomp = n;
        return n > 0;
    }
    if ((strcmp(name, "Indexed") == 0 || strcmp(name, "I") == 0) && depth == 0) {
        img_space base{};
        if (!read_base(ctx, cur, &base, depth + 1)) return false;
        rd_skip_value(ctx, &cur);
        rd_skip_ws(ctx, &cur);
        const int hival = img_int(ctx, cur, -1);
        if (hival < 0 || hival > 255) return false;
        rd_skip_value(ctx, &cur);
        rd_skip_ws(ctx, &cur);
        cs->kind = img_space::indexed;
        cs->ncomp = 1;
        cs->base = base.kind;
        cs->base_ncomp = base.ncomp;
        cs->hival = hival;
        return read_palette(ctx, cur, cs);
    }
    return false;
}

bool read_base(const ppdf_ctx *ctx, size_t pos, img_space *cs, int depth)
{
    return read_space(ctx, pos, cs, depth) && cs->kind != img_space::indexed && cs->ncomp <= 4;
}

// Sample k of a row at bpc bits.
uint32_t sample_at(const uint8_t *row, size_t k, int bpc)
{
    switch (bpc) {
    case 8: return row[k];
    case 16: return static_cast<uint32_t>(row[2 * k]) << 8 | row[2 * k + 1];
    default: {
        const size_t bit = k * static_cast<size_t>(bpc);
        return (row[bit >> 3] >> (8 - bpc - (bit & 7))) & ((1u << bpc) - 1);
    }
    }
}

} // namespace

size_t img_deref(const ppdf_ctx *ctx, size_t pos)
{
    size_t cur = pos, obj;
    rd_skip_ws(ctx, &cur);
    size_t at = cur;
    int64_t num;
    if (rd_ref(ctx, &at, &num) && ctx_obj_value(ctx, num, &obj)) return obj;
    return cur;
}

int img_int(const ppdf_ctx *ctx, size_t pos, int def)
{
    size_t cur = img_deref(ctx, pos);
    double v;
    return rd_number(ctx, &cur, &v) ? to_i32(v) : def;
}

int img_bool(const ppdf_ctx *ctx, size_t pos, int def)
{
    const size_t v = img_deref(ctx, pos);
    if (v + 4 <= ctx->size && memcmp(ctx->data + v, "true", 4) == 0) return 1;
    if (v + 5 <= ctx->size && memcmp(ctx->data + v, "false", 5) == 0) return 0;
    return def;
}

bool img_numbers(const ppdf_ctx *ctx, size_t pos, double *out, int k)
{
    size_t cur = img_deref(ctx, pos);
    if (cur >= ctx->size || ctx->data[cur] != '[') return false;
    cur++;
    for (int i = 0; i < k; i++) {
        rd_skip_ws(ctx, &cur);
        if (!rd_number(ctx, &cur, &out[i])) return false;
    }
    return true;
}

bool img_read_space(const ppdf_ctx *ctx, size_t pos, img_space *cs)
{
    *cs = img_space{};
    return read_space(ctx, pos, cs, 0) && cs->ncomp >= 1 && cs->ncomp <= kImgMaxComps;
}

bool img_samples_to_grey(const uint8_t *data, size_t n, int w, int h, int bpc, const img_space &cs,
                         const double *dec, img_grey *out, char *why, size_t cap)
{
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) {
        snprintf(why, cap, "an image of %d bits a component", bpc);
        return false;
    }
    const int nc = cs.ncomp;
    const size_t row_bytes = (static_cast<size_t>(w) * nc * bpc + 7) / 8;
    out->w = w;
    out->h = h;
    out->px = static_cast<uint8_t *>(malloc(static_cast<size_t>(w) * h));
    if (!out->px) {
        snprintf(why, cap, "out of memory");
        return false;
    }
    memset(out->px, 255, static_cast<size_t>(w) * h);
    const double maxv = static_cast<double>((1u << bpc) - 1);
    double lo[kImgMaxComps], span[kImgMaxComps];
    for (int c = 0; c < nc; c++) {
        // The defaults: 0..1, the indexes of a palette, ink amounts 0..1,
        // and Lab's lightness 0..100.
        const double d0 = dec ? dec[2 * c] : 0;
        const double d1 = dec ? dec[2 * c + 1] : cs.kind == img_space::indexed ? maxv : cs.kind == img_space::lab && c == 0 ? 100 : 1;
        lo[c] = d0;
        span[c] = (d1 - d0) / maxv;
    }
    // A lookup per sample value for one-component pictures of up to 8
    // bits, the scans this reads: most of them are grey or bilevel.
    uint8_t lut[256];
    const bool table = nc == 1 && bpc <= 8;
    if (table) {
        for (uint32_t s = 0; s <= static_cast<uint32_t>(maxv); s++) {
            double v = lo[0] + s * span[0], g;
            if (out->mask) {
                g = v < 0.5 ? 0 : 1;
            } else if (cs.kind == img_space::indexed) {
                int ix = static_cast<int>(v + 0.5);
                ix = ix < 0 ? 0 : ix > cs.hival ? cs.hival : ix;
                double c[4];
                for (int k = 0; k < cs.base_ncomp; k++) c[k] = cs.palette[ix * cs.base_ncomp + k] / 255.0;
                if (cs.base == img_space::lab) c[0] *= 100;
                g = grey_of(cs.base, c, cs.base_ncomp);
            } else {
                double c[kImgMaxComps] = {v};
                g = grey_of(cs.kind, c, 1);
            }
            lut[s] = static_cast<uint8_t>(g <= 0 ? 0 : g >= 1 ? 255 : g * 255 + 0.5);
        }
    }
    const int rows = static_cast<int>(n / row_bytes < static_cast<size_t>(h) ? n / row_bytes : h);
    for (int y = 0; y < rows; y++) {
        const uint8_t *row = data + static_cast<size_t>(y) * row_bytes;
        uint8_t *dst = out->px + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; x++) {
            if (table) {
                dst[x] = lut[sample_at(row, static_cast<size_t>(x), bpc)];
                continue;
            }
            double c[kImgMaxComps];
            for (int k = 0; k < nc; k++) c[k] = lo[k] + sample_at(row, static_cast<size_t>(x) * nc + k, bpc) * span[k];
            const double g = grey_of(cs.kind, c, nc);
            dst[x] = static_cast<uint8_t>(g <= 0 ? 0 : g >= 1 ? 255 : g * 255 + 0.5);
        }
    }
    return true;
}

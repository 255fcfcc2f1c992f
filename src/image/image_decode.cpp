// image_decode.cpp - an image XObject as a grey picture: its dictionary
// read, its data decoded by our own stream decoders up to the image
// filter (which the OCR part's codecs decode), and its samples taken
// through the colour space and /Decode to grey.
#include "image/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "image/image_color.h"
#include "ocr/ocr_plugin.h"
#include "pdf/pdf_internal.h"

namespace {

enum image_key { ik_width, ik_height, ik_bpc, ik_cs, ik_decode, ik_mask, ik_filter, ik_parms, ik_count };
constexpr const char *kImageKeys[ik_count] = {"Width", "Height", "BitsPerComponent", "ColorSpace",
                                              "Decode", "ImageMask", "Filter", "DecodeParms"};

struct image_dict {
    size_t value[ik_count];
    uint32_t found;
    bool has(image_key k) const { return found >> k & 1; }
};

// The last filter's name and the position of its /DecodeParms
// dictionary (0 none).
struct last_filter {
    char name[32];
    size_t parms;
};

last_filter find_last_filter(const ppdf_ctx *ctx, const image_dict &d)
{
    last_filter lf{};
    if (!d.has(ik_filter)) return lf;
    size_t v = img_deref(ctx, d.value[ik_filter]);
    int index = -1;
    if (v < ctx->size && ctx->data[v] == '/') {
        rd_name(ctx, v, lf.name, sizeof lf.name);
        index = 0;
    } else if (v < ctx->size && ctx->data[v] == '[') {
        size_t cur = v + 1;
        for (int i = 0; i < PPDF_MAX_FILTERS * 2; i++) {
            rd_skip_ws(ctx, &cur);
            if (cur >= ctx->size || ctx->data[cur] != '/') break;
            size_t end = cur;
            if (rd_name(ctx, cur, lf.name, sizeof lf.name, &end) < 0) break;
            cur = end;
            index = i;
        }
    }
    if (index < 0 || !d.has(ik_parms)) return lf;
    size_t p = img_deref(ctx, d.value[ik_parms]);
    if (p < ctx->size && ctx->data[p] == '[') {
        size_t cur = p + 1;
        for (int i = 0; i <= index; i++) {
            rd_skip_ws(ctx, &cur);
            if (cur >= ctx->size || ctx->data[cur] == ']') return lf;
            p = img_deref(ctx, cur);
            if (i < index) rd_skip_value(ctx, &cur);
        }
    }
    if (p < ctx->size && ctx->data[p] == '<') lf.parms = p;
    return lf;
}

// The OCR part's codec of an image filter, 0 for the filters our own
// decoders undo, -1 for one that nothing here decodes.
int codec_of(const char *filter)
{
    if (!*filter || filter_kind_of(filter) != filter_kind::other) return 0;
    if (strcasecmp(filter, "DCTDecode") == 0 || strcasecmp(filter, "DCT") == 0) return FOLIONYM_CODEC_DCT;
    if (strcasecmp(filter, "JPXDecode") == 0) return FOLIONYM_CODEC_JPX;
    if (strcasecmp(filter, "CCITTFaxDecode") == 0 || strcasecmp(filter, "CCF") == 0) return FOLIONYM_CODEC_CCITT;
    return -1;
}

// A CCITTFaxDecode parameter, def when absent.
int fax_param(const ppdf_ctx *ctx, size_t parms, const char *key, int def)
{
    size_t v;
    if (!parms || !dict_find(ctx, parms, key, &v)) return def;
    return img_int(ctx, v, img_bool(ctx, v, def));
}

// A coded image through the OCR part's codec, then its one component's
// /Decode (or a tint's ink) applied.
bool decode_coded(const ppdf_ctx *ctx, const image_dict &d, const last_filter &lf, int codec,
                  const folionym_ocr_api *codecs, const uint8_t *data, size_t n, const img_space &cs, int w, int h,
                  img_grey *out, char *why, size_t cap)
{
    folionym_ocr_image in{};
    in.data = data;
    in.len = n;
    in.codec = codec;
    in.width = w;
    in.height = h;
    in.components = cs.ncomp;
    in.k = fax_param(ctx, lf.parms, "K", 0);
    in.byte_align = fax_param(ctx, lf.parms, "EncodedByteAlign", 0);
    in.black_is_1 = fax_param(ctx, lf.parms, "BlackIs1", 0);
    in.columns = fax_param(ctx, lf.parms, "Columns", 1728);
    in.rows = fax_param(ctx, lf.parms, "Rows", h);
    in.end_of_block = fax_param(ctx, lf.parms, "EndOfBlock", 1);
    unsigned char *grey = nullptr;
    int gw = 0, gh = 0;
    if (!codecs->decode(&in, kImageMaxPixels, &grey, &gw, &gh, why, cap)) return false;
    const size_t px = static_cast<size_t>(gw) * gh;
    out->px = static_cast<uint8_t *>(malloc(px ? px : 1));
    if (!out->px) {
        codecs->release(grey);
        snprintf(why, cap, "out of memory");
        return false;
    }
    memcpy(out->px, grey, px);
    codecs->release(grey);
    out->w = gw;
    out->h = gh;
    double dec[2] = {0, 1};
    const bool inverted = (d.has(ik_decode) && img_numbers(ctx, d.value[ik_decode], dec, 2) && dec[0] > dec[1]);
    const bool ink = cs.kind == img_space::tint;
    if (out->mask) {
        // A stencil from a codec: sample 0 paints unless /Decode turns it round.
        for (size_t i = 0; i < px; i++) out->px[i] = (out->px[i] < 128) != inverted ? 0 : 255;
    } else if (inverted != ink) {
        for (size_t i = 0; i < px; i++) out->px[i] = static_cast<uint8_t>(255 - out->px[i]);
    }
    return true;
}

} // namespace

void image_filter(const ppdf_ctx *ctx, size_t dict, char *out, size_t cap)
{
    image_dict d{};
    static constexpr dict_keys kSet{kImageKeys};
    d.found = dict_find_keys(ctx, dict, kSet, d.value);
    last_filter lf = find_last_filter(ctx, d);
    snprintf(out, cap, "%s", lf.name);
}

namespace {

// Where an image's parts are: its dictionary in the bytes of dctx (the
// file's, or an inline image's rewritten dictionary), a colour space
// named from the resources at cs in the file (0 none), and for an inline
// image its coded data (raw null: the dictionary's stream).
struct image_source {
    const ppdf_ctx *dctx;
    size_t dict;
    size_t cs;
    const uint8_t *raw;
    size_t raw_len;
};

// An integer of a /DecodeParms dictionary, def when absent.
int parm(const ppdf_ctx *ctx, size_t parms, const char *key, int def)
{
    size_t v;
    return parms && dict_find(ctx, parms, key, &v) ? img_int(ctx, v, def) : def;
}

// The filters of an inline image's dictionary as a chain (each with its
// /DecodeParms, or a lone dictionary for all); the image filters, which
// end a chain, are left to the codecs.
filter_chain inline_chain(const ppdf_ctx *ctx, const image_dict &d)
{
    // No filter: the data as it is (a chain of one filter not decoded here).
    filter_chain chain{};
    chain.count = 1;
    chain.steps[0].kind = filter_kind::other;
    if (!d.has(ik_filter)) return chain;
    chain.count = 0;
    size_t names[PPDF_MAX_FILTERS];
    int count = 0;
    size_t v = d.value[ik_filter];
    rd_skip_ws(ctx, &v);
    if (v < ctx->size && ctx->data[v] == '[') {
        size_t cur = v + 1;
        while (count < PPDF_MAX_FILTERS) {
            rd_skip_ws(ctx, &cur);
            if (cur >= ctx->size || ctx->data[cur] != '/') break;
            names[count++] = cur;
            rd_skip_value(ctx, &cur);
        }
    } else if (v < ctx->size && ctx->data[v] == '/') {
        names[count++] = v;
    }
    size_t parms[PPDF_MAX_FILTERS] = {};
    if (d.has(ik_parms)) {
        size_t p = d.value[ik_parms];
        rd_skip_ws(ctx, &p);
        if (p < ctx->size && ctx->data[p] == '[') {
            size_t cur = p + 1;
            for (int i = 0; i < count; i++) {
                rd_skip_ws(ctx, &cur);
                if (cur >= ctx->size || ctx->data[cur] == ']') break;
                if (ctx->data[cur] == '<') parms[i] = cur;
                rd_skip_value(ctx, &cur);
            }
        } else if (p < ctx->size && ctx->data[p] == '<') {
            for (int i = 0; i < count; i++) parms[i] = p;
        }
    }
    for (int i = 0; i < count; i++) {
        char name[32];
        rd_name(ctx, names[i], name, sizeof name);
        filter_step &st = chain.steps[chain.count++];
        st.kind = filter_kind_of(name);
        st.predict = count == 1 || st.kind == filter_kind::flate || st.kind == filter_kind::lzw;
        st.parms.png = png_params{parm(ctx, parms[i], "Predictor", 1), parm(ctx, parms[i], "Colors", 1),
                                  parm(ctx, parms[i], "BitsPerComponent", 8), parm(ctx, parms[i], "Columns", 1)};
        st.parms.early_change = parm(ctx, parms[i], "EarlyChange", 1);
        if (st.kind == filter_kind::other) break;
    }
    if (chain.count == 0) {
        chain.count = 1;
        chain.steps[0].kind = filter_kind::other;
    }
    return chain;
}

bool decode_source(ppdf_ctx *ctx, const image_source &src, const folionym_ocr_api *codecs, img_grey *out, char *why,
                   size_t cap)
{
    *out = img_grey{nullptr, 0, 0, 0};
    const ppdf_ctx *dc = src.dctx;
    image_dict d{};
    static constexpr dict_keys kSet{kImageKeys};
    d.found = dict_find_keys(dc, src.dict, kSet, d.value);
    const int w = d.has(ik_width) ? img_int(dc, d.value[ik_width], 0) : 0;
    const int h = d.has(ik_height) ? img_int(dc, d.value[ik_height], 0) : 0;
    const last_filter lf = find_last_filter(dc, d);
    const int codec = codec_of(lf.name);
    if (codec < 0) {
        snprintf(why, cap, "its image is coded with %s, which folionym does not decode", lf.name);
        return false;
    }
    if (codec > 0 && !codecs) {
        snprintf(why, cap, "its image is coded with %s, which needs the OCR part", lf.name);
        return false;
    }
    if (codec != FOLIONYM_CODEC_JPX && (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kImageMaxPixels)) {
        snprintf(why, cap, "an image of %dx%d pixels, not within the %lld allowed", w, h,
                 static_cast<long long>(kImageMaxPixels));
        return false;
    }
    out->mask = d.has(ik_mask) && img_bool(dc, d.value[ik_mask], 0);
    img_space cs{};
    cs.ncomp = 1;
    if (!out->mask && (src.cs || d.has(ik_cs))) {
        if (src.cs ? !img_read_space(ctx, src.cs, &cs) : !img_read_space(dc, d.value[ik_cs], &cs)) {
            snprintf(why, cap, "an image in a colour space folionym does not read");
            return false;
        }
    } else if (!out->mask && codec != FOLIONYM_CODEC_JPX) {
        // JPEG 2000 data carries its own colour space; other images must name one.
        snprintf(why, cap, "an image without a colour space");
        return false;
    }
    size_t n = 0;
    uint8_t *data = nullptr;
    if (src.raw) {
        const filter_chain chain = inline_chain(dc, d);
        data = decode_filters(src.raw, src.raw_len, &chain, &ctx->budget, SIZE_MAX, &n);
    } else {
        data = stream_decode(ctx, src.dict, &n);
    }
    if (!data) {
        snprintf(why, cap, "its image data cannot be decoded (damaged or beyond the decoding budget)");
        return false;
    }
    bool ok;
    if (codec > 0) {
        ok = decode_coded(dc, d, lf, codec, codecs, data, n, cs, w, h, out, why, cap);
    } else {
        const int bpc = out->mask ? 1 : d.has(ik_bpc) ? img_int(dc, d.value[ik_bpc], 8) : 8;
        double dec[2 * kImgMaxComps];
        const int nd = out->mask ? 2 : 2 * cs.ncomp;
        const bool has_dec = d.has(ik_decode) && img_numbers(dc, d.value[ik_decode], dec, nd);
        ok = img_samples_to_grey(data, n, w, h, bpc, cs, has_dec ? dec : nullptr, out, why, cap);
    }
    free(data);
    return ok;
}

} // namespace

bool image_decode(ppdf_ctx *ctx, size_t dict, const folionym_ocr_api *codecs, img_grey *out, char *why, size_t cap)
{
    return decode_source(ctx, image_source{ctx, dict, 0, nullptr, 0}, codecs, out, why, cap);
}

bool image_decode_inline(ppdf_ctx *ctx, const uint8_t *dict, size_t dict_len, const uint8_t *data, size_t data_len,
                         size_t cs, const folionym_ocr_api *codecs, img_grey *out, char *why, size_t cap)
{
    // The dictionary is read from a context of its bytes alone, which
    // follows no reference.
    ppdf_ctx *view = static_cast<ppdf_ctx *>(calloc(1, sizeof(ppdf_ctx)));
    if (!view) {
        snprintf(why, cap, "out of memory");
        return false;
    }
    view->data = const_cast<uint8_t *>(dict);
    view->size = dict_len;
    view->root = view->info = view->prev = -1;
    const bool ok = decode_source(ctx, image_source{view, 0, cs, data, data_len}, codecs, out, why, cap);
    free(view);
    return ok;
}

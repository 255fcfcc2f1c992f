// codec_jpx.cpp - JPXDecode images (JPEG 2000, a JP2 file or a bare
// codestream) to grey through OpenJPEG: one component as it is, three or
// more as the luminance of the first three.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <openjpeg.h>

#include "ocr/plugin/plugin.h"

namespace {

// Decodes a JPEG 2000 image held in memory to 8-bit grey. decode_jpx gives OpenJPEG a stream whose
// read, skip and seek callbacks share one mem_in, so they all move the same offset within the
// caller's bytes. The header is read first, then the size is checked, then the pixels are decoded,
// and sample brings the components to 0..255 before they are mixed. The caller gets a malloc'd
// buffer on success only.
struct mem_in {
    const unsigned char *p;
    size_t n, at;
};

OPJ_SIZE_T mem_read(void *buf, OPJ_SIZE_T want, void *user)
{
    mem_in *m = static_cast<mem_in *>(user);
    // OpenJPEG takes -1, not 0, as the end of the data.
    if (m->at >= m->n) return static_cast<OPJ_SIZE_T>(-1);
    const size_t k = want < m->n - m->at ? want : m->n - m->at;
    memcpy(buf, m->p + m->at, k);
    m->at += k;
    return k;
}

OPJ_OFF_T mem_skip(OPJ_OFF_T k, void *user)
{
    mem_in *m = static_cast<mem_in *>(user);
    if (k < 0) return -1;
    // A skip past the end is cut short: asked for 10 bytes with 4 left, it moves 4 and returns 4.
    const size_t left = m->n - m->at;
    const size_t s = static_cast<size_t>(k) < left ? static_cast<size_t>(k) : left;
    m->at += s;
    return static_cast<OPJ_OFF_T>(s);
}

OPJ_BOOL mem_seek(OPJ_OFF_T to, void *user)
{
    mem_in *m = static_cast<mem_in *>(user);
    // The position just past the last byte is allowed; a read there then reports the end.
    if (to < 0 || static_cast<size_t>(to) > m->n) return OPJ_FALSE;
    m->at = static_cast<size_t>(to);
    return OPJ_TRUE;
}

void quiet(const char *, void *) {}

// A component's sample at i scaled to 0..255.
int sample(const opj_image_comp_t &c, size_t i)
{
    int v = c.data[i];
    // Signed samples move up by half their range first: at 8 bits, -128 becomes 0 and 127 becomes
    // 255.
    if (c.sgnd) v += 1 << (c.prec - 1);
    // Full scale stays full scale: 12-bit 4095 >> 4 is 255, and 4-bit 15 * 255 / 15 is 255.
    if (c.prec > 8) v >>= c.prec - 8;
    else if (c.prec < 8) v = v * 255 / ((1 << c.prec) - 1);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

} // namespace

bool decode_jpx(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
                size_t cap)
{
    static const unsigned char kJp2[] = {0, 0, 0, 12, 'j', 'P', ' ', ' '};
    const bool jp2 = in->len >= 8 && memcmp(in->data, kJp2, 8) == 0;
    opj_codec_t *codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!codec) return say(why, cap, "out of memory"), false;
    opj_set_error_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_info_handler(codec, quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    mem_in m{in->data, in->len, 0};
    opj_stream_t *st = opj_stream_create(1 << 16, OPJ_TRUE);
    opj_image_t *img = nullptr;
    bool ok = false;
    if (st && opj_setup_decoder(codec, &params)) {
        // m lives on this stack frame, so no free function is given, and st must be destroyed
        // before returning.
        opj_stream_set_user_data(st, &m, nullptr);
        opj_stream_set_user_data_length(st, in->len);
        opj_stream_set_read_function(st, mem_read);
        opj_stream_set_skip_function(st, mem_skip);
        opj_stream_set_seek_function(st, mem_seek);
        if (!opj_read_header(st, codec, &img) || !img || img->numcomps == 0) {
            say(why, cap, "broken JPEG 2000 image");
        } else {
            // The header alone gives the size, so an oversized image is refused before opj_decode
            // does the costly work.
            const long long pixels = static_cast<long long>(img->x1 - img->x0) * (img->y1 - img->y0);
            if (pixels <= 0 || pixels > max_pixels)
                say(why, cap, "a JPEG 2000 image of %lld pixels, more than the %lld allowed", pixels, max_pixels);
            else if (!opj_decode(codec, st, img) || !opj_end_decompress(codec, st))
                say(why, cap, "broken JPEG 2000 image");
            else
                ok = true;
        }
    }
    if (ok) {
        const opj_image_comp_t &c0 = img->comps[0];
        const int width = static_cast<int>(c0.w), height = static_cast<int>(c0.h);
        bool same = true;
        // One index i reads all three components below, so they must match in size; otherwise, or
        // with two components, the first alone becomes the grey.
        for (OPJ_UINT32 k = 1; k < img->numcomps && k < 3; k++)
            same = same && img->comps[k].w == c0.w && img->comps[k].h == c0.h;
        unsigned char *out = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * height));
        if (!out) {
            ok = false;
            say(why, cap, "out of memory");
        } else {
            const size_t n = static_cast<size_t>(width) * height;
            const bool rgb = img->numcomps >= 3 && same;
            for (size_t i = 0; i < n; i++)
                out[i] = static_cast<unsigned char>(
                    rgb ? (sample(img->comps[0], i) * 30 + sample(img->comps[1], i) * 59 + sample(img->comps[2], i) * 11) / 100
                        : sample(c0, i));
            *grey = out;
            *w = width;
            *h = height;
        }
    }
    if (img) opj_image_destroy(img);
    if (st) opj_stream_destroy(st);
    opj_destroy_codec(codec);
    return ok;
}

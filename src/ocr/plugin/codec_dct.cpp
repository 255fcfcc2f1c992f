// codec_dct.cpp - DCTDecode images (JPEG) to grey through libjpeg-turbo:
// grey and YCbCr pictures come out as their luminance, CMYK ones (Adobe's
// inverted samples included) as the ink they put down.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "ocr/plugin/plugin.h"

namespace {

// libjpeg reports errors through a function that must not return: it
// jumps back to the decoder with the message.
struct jpeg_fail {
    jpeg_error_mgr mgr;
    jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

void fail_exit(j_common_ptr cinfo)
{
    jpeg_fail *f = reinterpret_cast<jpeg_fail *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, f->text);
    longjmp(f->back, 1);
}

void no_message(j_common_ptr, int) {}

// The decoding itself, apart from the caller's objects: longjmp passes
// over no destructor.
bool run(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
         size_t cap)
{
    jpeg_decompress_struct cinfo;
    jpeg_fail err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = fail_exit;
    err.mgr.emit_message = no_message;
    err.text[0] = '\0';
    unsigned char *volatile out = nullptr;
    unsigned char *volatile row = nullptr;
    if (setjmp(err.back)) {
        free(out);
        free(row);
        jpeg_destroy_decompress(&cinfo);
        say(why, cap, "broken JPEG image (%s)", err.text);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, in->data, static_cast<unsigned long>(in->len));
    jpeg_read_header(&cinfo, TRUE);
    const long long pixels = static_cast<long long>(cinfo.image_width) * cinfo.image_height;
    if (pixels <= 0 || pixels > max_pixels) {
        jpeg_destroy_decompress(&cinfo);
        say(why, cap, "a JPEG image of %ux%u pixels, more than the %lld allowed", cinfo.image_width,
            cinfo.image_height, max_pixels);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Adobe's CMYK JPEGs store inverted samples; the marker says so.
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width), height = static_cast<int>(cinfo.output_height);
    const int comps = cinfo.output_components;
    out = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * height));
    row = static_cast<unsigned char *>(malloc(static_cast<size_t>(width) * comps));
    if (!out || !row) {
        free(out);
        free(row);
        jpeg_destroy_decompress(&cinfo);
        say(why, cap, "out of memory");
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char *dst = out + static_cast<size_t>(cinfo.output_scanline) * width;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (comps == 1) {
            memcpy(dst, row, static_cast<size_t>(width));
            continue;
        }
        for (int x = 0; x < width; x++) {
            const unsigned char *p = row + x * 4;
            int ink[4];
            for (int k = 0; k < 4; k++) ink[k] = inverted ? 255 - p[k] : p[k];
            const int c = (ink[0] * 30 + ink[1] * 59 + ink[2] * 11) / 100 + ink[3];
            dst[x] = static_cast<unsigned char>(c >= 255 ? 0 : 255 - c);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    free(row);
    *grey = out;
    *w = width;
    *h = height;
    return true;
}

} // namespace

bool decode_dct(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
                size_t cap)
{
    return run(in, max_pixels, grey, w, h, why, cap);
}

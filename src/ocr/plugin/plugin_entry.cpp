// plugin_entry.cpp - the one exported symbol of libfolionym-ocr.so: the
// table of its functions.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "ocr/plugin/plugin.h"

// Gives the host one table of functions to decode images, recognise text and render glyphs. decode
// picks the codec by in->codec, and say writes failure reasons, or nothing when there is no
// buffer.
void say(char *why, size_t cap, const char *fmt, ...)
{
    if (!why || !cap) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(why, cap, fmt, ap);
    va_end(ap);
}

namespace {

int decode(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
           size_t cap)
{
    *grey = nullptr;
    switch (in->codec) {
    case FOLIONYM_CODEC_DCT: return decode_dct(in, max_pixels, grey, w, h, why, cap);
    case FOLIONYM_CODEC_JPX: return decode_jpx(in, max_pixels, grey, w, h, why, cap);
    case FOLIONYM_CODEC_CCITT: return decode_ccitt(in, max_pixels, grey, w, h, why, cap);
    default: say(why, cap, "an image codec this OCR part does not know");
    }
    // Only an unknown codec gets here; 0 means failure, as a decoder's false does.
    return 0;
}

// Buffers malloc'd in this library go back to its own free.
void release(void *p) { free(p); }

constexpr folionym_ocr_api kApi{FOLIONYM_OCR_ABI, decode, ocr_recognize, release, font_open, font_glyph, font_close};

} // namespace

extern "C" __attribute__((visibility("default"))) const folionym_ocr_api *folionym_ocr_entry(void)
{
    return &kApi;
}

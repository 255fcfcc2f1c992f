// plugin.h - the parts of libfolionym-ocr.so: the image codecs and the
// recognizer behind the table of ocr_plugin.h.
#pragma once

#include <cstddef>

#include "ocr/ocr_plugin.h"

// Each decoder: 8-bit grey in a malloc'd buffer (see folionym_ocr_api's
// decode), or false with the reason in why.
bool decode_dct(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
                size_t cap);
bool decode_jpx(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
                size_t cap);
bool decode_ccitt(const folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h, char *why,
                  size_t cap);

// The recognizer (folionym_ocr_api's recognize).
int ocr_recognize(const unsigned char *grey, int w, int h, int dpi, const char *lang, int time_ms,
                  folionym_ocr_word **words, int *count, int *turned, char *why, size_t cap);

// Writes a reason into why (printf-style, cut to cap bytes).
void say(char *why, size_t cap, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// Glyphs of embedded font programs through FreeType (folionym_ocr_api's
// font_open, glyph and font_close).
void *font_open(const unsigned char *data, size_t len, char *why, size_t cap);
int font_glyph(void *font, const char *name, unsigned code, int by_index, double px, unsigned char **ink, int *w,
               int *h, int *left, int *top);
void font_close(void *font);

// Turns the grey page (w x h, in place) by the skew of its lines when
// that is a noticeable angle (deskew.cpp); whether it did.
bool deskew(unsigned char *grey, int w, int h);

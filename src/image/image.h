// image.h - the images of a page as grey pictures: an image XObject's
// samples decoded (our own stream decoders for Flate, LZW and RunLength;
// the OCR part's codecs for JPEG, JPEG 2000 and fax data), its colour
// space reduced to grey and its /Decode applied.
#pragma once

#include <cstddef>
#include <cstdint>

struct ppdf_ctx;
struct folionym_ocr_api;

// The most pixels one image may have (a letter page at 600 dpi is some
// 34 million).
inline constexpr int64_t kImageMaxPixels = 64ll << 20;

// A decoded image: w x h bytes of grey, row 0 at the top (0 black).  A
// stencil mask (ImageMask) paints black where its byte is 0 and leaves the
// page where it is 255.
struct img_grey {
    uint8_t *px;   // heap
    int32_t w, h;
    int32_t mask;
};

// Decodes the image XObject whose dictionary opens at dict; codecs, when
// given, decodes the image filters that our own decoders do not.  true,
// or false with the reason in why (an image filter without its codec
// names the filter).
bool image_decode(ppdf_ctx *ctx, size_t dict, const folionym_ocr_api *codecs, img_grey *out, char *why, size_t cap);

// The same for an inline image: its dictionary (dict_len bytes, keys
// and names written out in full, "<< /Width 8 ... >>"), its coded data,
// and cs, the position in the file of a colour space it names from the
// resources (0 none).
bool image_decode_inline(ppdf_ctx *ctx, const uint8_t *dict, size_t dict_len, const uint8_t *data, size_t data_len,
                         size_t cs, const folionym_ocr_api *codecs, img_grey *out, char *why, size_t cap);

// The filter an image XObject's data is last coded with ("DCTDecode",
// "FlateDecode", ...), "" when none.
void image_filter(const ppdf_ctx *ctx, size_t dict, char *out, size_t cap);

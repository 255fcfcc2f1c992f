/* ocr_plugin.h - the interface between libfolionym.so and its OCR part,
 * libfolionym-ocr.so, which libfolionym loads at run time when it is
 * installed: a table of functions with a version number, so that the
 * library itself links nothing beyond the C++ standard library and POSIX.
 * Plain C, shared by both sides. */
#ifndef FOLIONYM_OCR_PLUGIN_H
#define FOLIONYM_OCR_PLUGIN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the table below; a part built for another one is not used. */
#define FOLIONYM_OCR_ABI 2
/* The file name of the part, looked for beside libfolionym.so, and the
 * environment variable that names another path. */
#define FOLIONYM_OCR_FILE "libfolionym-ocr.so"
#define FOLIONYM_OCR_ENV "FOLIONYM_OCR_PLUGIN"
/* The symbol the part exports: returns its table. */
#define FOLIONYM_OCR_ENTRY "folionym_ocr_entry"

/* The image codecs the part decodes. */
enum { FOLIONYM_CODEC_DCT = 1, FOLIONYM_CODEC_JPX = 2, FOLIONYM_CODEC_CCITT = 3 };

/* One coded image as the PDF holds it, with what its dictionary says. */
struct folionym_ocr_image {
    const unsigned char *data;
    size_t len;
    int codec;
    int width, height;  /* 0 when the dictionary does not say */
    int components;     /* of its colour space, 0 when not known */
    /* CCITTFaxDecode's parameters (their defaults when absent). */
    int k, byte_align, black_is_1, columns, rows, end_of_block;
};

/* One recognised word: its box in the pixels of the image given (after
 * turning it upright, see recognize), where its line's baseline runs
 * under the middle of the word, the line it belongs to (words of a line
 * share the number, lines numbered in reading order), and the
 * recognizer's confidence (0-100). */
struct folionym_ocr_word {
    int x0, y0, x1, y1;
    int base_y;
    int line;
    float confidence;
    char text[96];     /* UTF-8, NUL-terminated */
};

struct folionym_ocr_api {
    int abi;           /* FOLIONYM_OCR_ABI */
    /* Decodes a coded image into 8-bit grey (0 black, 255 white), *w * *h
     * bytes row by row in a buffer that release frees; refuses images of
     * more than max_pixels.  1, or 0 with the reason in why. */
    int (*decode)(const struct folionym_ocr_image *in, long long max_pixels, unsigned char **grey, int *w, int *h,
                  char *why, size_t why_cap);
    /* Recognises the words of a grey bitmap (w * h bytes, 0 black) scanned
     * at dpi, in the languages lang ("eng", "deu+eng"; empty for English
     * and the installed data of a few common Latin-script languages),
     * within time_ms.
     * When orientation detection is possible and finds the page turned,
     * the bitmap is turned upright first and *turned receives the
     * clockwise turn applied (0, 90, 180, 270), and the boxes are those of
     * the turned bitmap.  The words go to a buffer that release frees.
     * 1, or 0 with the reason in why. */
    int (*recognize)(const unsigned char *grey, int w, int h, int dpi, const char *lang, int time_ms,
                     struct folionym_ocr_word **words, int *count, int *turned, char *why, size_t why_cap);
    void (*release)(void *p);
    /* Opens an embedded font program (the bytes of a descriptor's
     * FontFile, FontFile2 or FontFile3 stream) for rendering its glyphs;
     * null, with the reason in why, when it cannot be read. */
    void *(*font_open)(const unsigned char *data, size_t len, char *why, size_t why_cap);
    /* Renders one glyph of an open font at px pixels to the em: the glyph
     * named name when it is given and the program has it, else the glyph
     * of code through the program's own tables (a TrueType cmap, a Type 1
     * or CFF program's built-in encoding), or the glyph numbered code when
     * by_index is set (CID fonts).  The coverage (255 ink, 0 none) goes to
     * a buffer that release frees, *w x *h bytes, its top left corner
     * *left pixels right of the glyph's origin and *top pixels above it.
     * 1, or 0 when the glyph cannot be had (or shows no ink). */
    int (*glyph)(void *font, const char *name, unsigned code, int by_index, double px, unsigned char **ink, int *w,
                 int *h, int *left, int *top);
    void (*font_close)(void *font);
};

typedef const struct folionym_ocr_api *(*folionym_ocr_entry_fn)(void);

#ifdef __cplusplus
}
#endif

#endif

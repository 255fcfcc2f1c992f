/* <folionym/pdf_parse.h> - the lenient PDF reader's entry point and its result record.
 *
 * Hosts in other languages read ppdf_result by this exact layout.
 *
 * Older interface: these functions are kept with their behaviour for the
 * hosts built on them; new hosts read documents through the handles of
 * <folionym/doc.h>.  Their symbols belong to the version node FOLIONYM_0.1. */
#ifndef FOLIONYM_PDF_PARSE_H
#define FOLIONYM_PDF_PARSE_H

#include <stdint.h>

#include "api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PPDF_MAX_LINES 200

/* One text line of the page text, with the font size it was shown in. */
typedef struct ppdf_line {
    char text[1024]; /* UTF-8, NUL-terminated */
    double font_size;
} ppdf_line;

/* Everything one parse found.  Zeroed at the start of every parse. */
typedef struct ppdf_result {
    char title[512];         /* Info /Title as UTF-8; empty when absent */
    char creation_date[128]; /* Info /CreationDate text as written */
    char mod_date[128];      /* Info /ModDate text as written */
    ppdf_line lines[PPDF_MAX_LINES];
    int32_t line_count;      /* lines used, 0..200 */
    int32_t page_count;      /* pages visited by the page walk */
    int32_t encrypted;       /* 1 when the file names an /Encrypt dictionary;
                                the smart reading (ppdf_parse_smart) sets 2
                                instead when the empty user password opens
                                the file (title, dates and page text are then
                                decrypted) and keeps 1 for files that need a
                                password (their strings and text are left
                                empty).  ppdf_parse only ever sets 0 or 1. */
    char version[8];         /* "1.7" and so on; "1.4" when the header has none */
} ppdf_result;

/* Reads the PDF file at path into *result.  Returns 1 when the file was
   read and begins with "%PDF-" (the result holds whatever was found), 0
   with the result all zero otherwise.  Writes no message. */
FOLIONYM_API int ppdf_parse(const char *path, ppdf_result *result);

/* ppdf_parse as the best-name mode (FOLIONYM_SMART) reads a file: with
   the reader's lenient rules for files that ppdf_parse reads as written
   (for example a header after leading junk, Info values held in other
   objects).  Same record and return value as ppdf_parse. */
FOLIONYM_API int ppdf_parse_smart(const char *path, ppdf_result *result);

/* One line of the layout reading: the page's text as it stands, with its
   rendered size (font size x text matrix x CTM) and place in points on the
   visible page (after /CropBox and /Rotate): x from the left edge, y the
   baseline's distance from the top edge, width along the baseline.  For a
   line that does not read left to right (angle 90, 180 or 270, clockwise)
   (x, y) is where its baseline starts. */
typedef struct ppdf_layout_line {
    char text[1024]; /* UTF-8, NUL-terminated, words separated by one space */
    char font[64];   /* base font of the line's largest run, without subset tag */
    double size, x, y, width;
    int32_t page;    /* index among the pages read, from 0 */
    int32_t angle;
} ppdf_layout_line;

/* Reads the PDF file at path and writes up to max_lines lines of its first
   pages (page 1, then the following pages until one shows text, at most 3)
   in reading order into lines.  An encrypted file that opens with the
   empty password is decrypted first.  Returns the number written, or -1
   when the file cannot be read or is not a PDF (or the arguments are
   unusable).  Writes no message. */
FOLIONYM_API int ppdf_layout(const char *path, ppdf_layout_line *lines, int max_lines);

#ifdef __cplusplus
}
#endif

#endif

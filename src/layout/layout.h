// layout.h - the layout reading of a document's first pages: text lines
// with their rendered size and place on the page, in reading order.
//
// The plain line reader keeps no positions; this reading interprets the
// placement operators so that the best-name mode and "folionym info
// --layout" can see the page as a reader does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/pages.h"

struct pdf_doc;
struct pdf_read_opts;
struct ppdf_result;

// Lines kept from the pages read; pages read at most.
inline constexpr int LAY_MAX_LINES = 400;
inline constexpr int LAY_MAX_PAGES = 3;

// One line as it stands on the page.  Coordinates are in points in the
// visible page (after /CropBox and /Rotate): x from the left edge, y the
// baseline's distance from the top edge.  For a line that does not read
// left to right (angle not 0), (x, y) is where its baseline starts and
// width its extent along the baseline.
// How a line's largest text is drawn, beyond its size and place: turned
// off the axes of the page (a watermark at 45 degrees), filled in a pale
// gray (a watermark), or not painted at all (text
// render mode 3: hidden text, or a scan's OCR layer).
enum : int32_t { LAY_SKEWED = 1, LAY_LIGHT = 2, LAY_INVISIBLE = 4 };

struct lay_line {
    char text[1024];  // UTF-8, NUL-terminated, words separated by one space
    char font[64];    // base font name of the line's largest run
    double size;      // rendered size: font size x text matrix x CTM (vertical)
    double x;         // left end of the line
    double y;         // baseline, from the top
    double width;     // extent from x to the right end
    int32_t page;     // index of the page among those read, from 0
    int32_t angle;    // reading direction on the visible page, clockwise from
                      // left to right: 0, 90 (downward), 180 or 270 (upward)
    int32_t look;     // LAY_SKEWED, LAY_LIGHT, LAY_INVISIBLE
};

struct lay_page {
    double width;     // visible page size in points
    double height;
};

// Images that page 1 draws (directly or through forms), kept for reading
// a scanned page: the image dictionary's position and the matrix that
// maps the image's unit square onto the visible page (points, y down from
// the top edge).  Each image XObject once, in drawing order.  An inline
// image (BI ... ID ... EI) keeps its dictionary (keys and names written
// out in full) and its data in lay_text's inline_bytes: dict is then the
// dictionary's offset there, dict_len its length (0 for an XObject), its
// data_len bytes of data follow it, and cs is the position in the file of
// a colour space it names from the page's resources (0 none).
inline constexpr int LAY_MAX_IMAGES = 512;
inline constexpr uint32_t LAY_INLINE_BYTES = 2u << 20;
struct lay_image {
    size_t dict;
    double ctm[6];
    uint32_t dict_len = 0;
    uint32_t data_len = 0;
    size_t cs = 0;
};

// The result of one layout reading.  Large: allocate it on the heap.
struct lay_text {
    lay_line lines[LAY_MAX_LINES];
    int32_t line_count;
    lay_page pages[LAY_MAX_PAGES];
    int32_t page_count;  // pages read (page 1, then more until text, at most 3)
    lay_image images[LAY_MAX_IMAGES];
    int32_t image_count;  // images of page 1 kept
    uint32_t inline_used;  // bytes of inline_bytes in use
    uint8_t inline_bytes[LAY_INLINE_BYTES];
    pdf_page first_page;   // the walk's record of page 1 (when page_count > 0)
};

// Reads the open document doc: its page walk fills the plain result, and
// the layout reading of its first pages (those the walk yields: the page
// tree's, then pages only the recovery scan finds) goes into *out: its
// counts and pages are reset first, lines[0, line_count) are written
// (every field set; the bytes after the NUL of text and font are left as
// they were) and the lines beyond are left as they were.  The document
// stays open.  Returns the number of lines.
int layout_read_doc(pdf_doc *doc, lay_text *out);
// Opens the file at path (or the bytes, copied), reads it as
// layout_read_doc does and closes it: the return value of pdf_read.
int layout_read_file(const char *path, const pdf_read_opts *opts, ppdf_result *result, lay_text *out);
int layout_read_mem(const uint8_t *bytes, size_t n, const pdf_read_opts *opts, ppdf_result *result, lay_text *out);
// The glyphs page 1 shows, for rendering text that cannot be read (fonts
// without a usable encoding): each with its font dictionary's position,
// the font's kind (0 simple, 1 Type0), its code (a Type0 font's bytes
// big-endian) and the matrix that maps its text space, one unit scaled by
// the font size, onto the visible page (points, y down).  Type 3 glyphs
// are not listed: their procedures are run, and the image masks of bitmap
// fonts join the page's images.
// A simple font's glyph also keeps the name its /Differences give the
// code ("" none), by which a Type 1 or CFF program finds it.
inline constexpr int LAY_MAX_GLYPHS = 4096;
struct lay_glyph_rec {
    size_t font;
    int32_t kind;
    uint32_t code;
    double m[6];
    char name[32];
};
struct lay_glyphs {
    lay_glyph_rec g[LAY_MAX_GLYPHS];
    int32_t count;     // glyphs listed
    int32_t drawn;     // Type 3 glyphs whose procedures were run
};

// Reads page 1 again, from its record page1 (lay_text.first_page of the
// reading of the open document ctx), with every glyph it shows put into
// *glyphs and its images (those of Type 3 glyphs among them) into *out,
// whose lines are those of page 1.  Returns the glyphs listed.
int layout_read_glyphs(ppdf_ctx *ctx, const pdf_page &page1, lay_text *out, lay_glyphs *glyphs);


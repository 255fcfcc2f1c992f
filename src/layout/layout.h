// layout.h - the layout reading of a document's first pages: text lines
// with their rendered size and place on the page, in reading order.
//
// The plain line reader keeps no positions; this reading interprets the
// placement operators so that the best-name mode and "folionym info
// --layout" can see the page as a reader does.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Image XObjects that page 1 draws (directly or through forms), kept
// for reading a scanned page: the image dictionary's position and the
// matrix that maps the image's unit square onto the visible page (points,
// y down from the top edge).  Each image once, in drawing order.
inline constexpr int LAY_MAX_IMAGES = 16;
struct lay_image {
    size_t dict;
    double ctm[6];
};

// The result of one layout reading.  Large: allocate it on the heap.
struct lay_text {
    lay_line lines[LAY_MAX_LINES];
    int32_t line_count;
    lay_page pages[LAY_MAX_PAGES];
    int32_t page_count;  // pages read (page 1, then more until text, at most 3)
    lay_image images[LAY_MAX_IMAGES];
    int32_t image_count;  // images of page 1 kept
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

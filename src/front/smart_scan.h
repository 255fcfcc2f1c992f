// smart_scan.h - the best-name mode for scanned documents: when page 1 is
// an image and no other source gives a name, the name comes from reading
// page 1 with OCR (smart_scan.cpp).
#pragma once

#include "front/front_internal.h"

struct ppdf_ctx;
struct lay_text;
struct lay_glyphs;
struct ppdf_result;

// One file's choice, made while its parse is still open (the images are
// decoded from it).
struct scan_job {
    int strategy;
    int done;        // the choice was made (not for a locked file)
    int ok;
    char stem[kNameBufSize];
};

// Called once the layout reading is done, while the document is still
// open: makes the choice of smart_stem, and when that finds no name (or
// only a date) on a page that is an image, reads it with OCR.  user is
// the scan_job.
void scan_after_layout(ppdf_ctx *ctx, lay_text *layout, void *user);

// The stem of the job's file: the choice made in the hook, else
// smart_stem's.  Same contract as smart_stem.
int scan_stem(const scan_job *job, const ppdf_result *r, const lay_text *lay, char out[kNameBufSize]);

// Whether a recognised line reads as words: mostly letters in tokens
// shaped as words, a word of three letters at least, no bars, brackets or
// program symbols, and words in their script (smart_garbled).
bool ocr_line_reads(const char *text);

// Keeps, in order, the recognised lines that read as words, and returns
// their number; keeps none and returns -1 when the page is a screenshot
// or a table (many lines show the edges of boxes).
int keep_readable_lines(lay_text *lines);
// Reads page 1 with OCR for a name (the top of it, then all of it): its
// images composed, and the glyphs given drawn over them.  Writes out and
// returns true, or sets the reason and returns false.
bool read_scan(ppdf_ctx *ctx, const ppdf_result *r, const lay_text *lay, const lay_glyphs *glyphs, int strategy,
               char out[kNameBufSize]);

// When page 1 shows text that cannot be read (no line, or lines of a
// font's codes rather than words) and no name was found, its glyphs are
// rendered and read with OCR (smart_scan_glyphs.cpp); the job takes the
// name found, and keeps its reason when none is.
void scan_unreadable_text(ppdf_ctx *ctx, const lay_text *layout, scan_job *job);

// Page 1's glyphs and images read again for rendering (layout_read_glyphs)
// when its text cannot be read and the OCR part is there: true when
// enough glyphs can be drawn.  glyph_page_free releases both either way.
struct glyph_page {
    lay_text *pics;
    lay_glyphs *glyphs;
};
bool glyph_page_read(ppdf_ctx *ctx, const lay_text *layout, glyph_page *gp);
void glyph_page_free(glyph_page *gp);

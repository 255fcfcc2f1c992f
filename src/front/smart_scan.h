// smart_scan.h - the best-name mode for scanned documents: when page 1 is
// an image and no other source gives a name, the name comes from reading
// page 1 with OCR (smart_scan.cpp).
#pragma once

#include "front/front_internal.h"

struct ppdf_ctx;
struct lay_text;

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

// pages.h - an opened document and its pages: the reader opens a file once
// (object table, Info, catalog), and one walk over its page tree (and the
// pages that only the recovery scan finds) yields a record for each page.
// The plain line reading runs inside the walk; a reader above the reader
// (the layout reading) takes the records, and the content bytes the walk
// decoded, of the pages it reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/pdf_internal.h"

// One page as the walk found it.  Positions are into ctx->data; 0 stands
// for none (no value opens at the file's first byte).
struct pdf_page {
    size_t dict;          // the page dictionary
    int32_t index;        // among the pages visited, from 0 (a page named twice counts twice)
    int32_t recovered;    // found only by the recovery scan
    size_t res;           // /Resources: the page's own, else the nearest ancestor's
    double media[4];      // /MediaBox and /CropBox, normalised (x0 < x1, y0 < y1):
    int32_t has_media;    // the page's own when valid, else the nearest valid
    double crop[4];       // ancestor's
    int32_t has_crop;
    int32_t rotate;       // /Rotate (modulo 360), the page's own else inherited
    size_t contents;      // the page's /Contents value
};

// What a page inherits from its Pages ancestors (the walk's running state,
// and what the recovery scan gathers along a page's /Parent chain).
struct page_inherit {
    size_t res;
    int32_t has_res;
    double media[4];
    int32_t has_media;
    double crop[4];
    int32_t has_crop;
    int32_t rotate;
};

// A consumer of the walk's page records.  wants says before the walk reads
// page index whether the consumer takes its record; for such a page keep is
// offered each content stream the plain reading decodes on it (the heap
// bytes become the consumer's when it returns true), and page gets the
// record once the plain reading of the page is done.
struct page_visitor {
    void *user;
    bool (*wants)(void *user, const ppdf_ctx *ctx, int32_t index);
    bool (*keep)(void *user, const ppdf_ctx *ctx, size_t dict, uint8_t *data, size_t len);
    void (*page)(void *user, ppdf_ctx *ctx, const pdf_page *page);
};

// An opened document: the parse context and what closing it reports.
struct pdf_doc {
    ppdf_ctx ctx;
    int64_t pages;              // the catalog's /Pages object; -1 none
    pdf_read_stats *stats_out;  // pdf_read_opts.stats
};

// Opens the file at path (or the bytes, copied) into a heap document whose
// result is *result: the object table, the Info fields, the version and the
// encrypted flag are read; the pages are not.  Null when the file is no PDF
// (with *result zeroed, and opts->too_large set as pdf_read does).
pdf_doc *pdf_open(const char *path, const pdf_read_opts *opts, ppdf_result *result);
pdf_doc *pdf_open_mem(const uint8_t *bytes, size_t n, const pdf_read_opts *opts, ppdf_result *result);
// The page walk: every page of the tree, then in a rebuilt file the pages
// only the recovery scan finds, each read by the plain line reading into
// the result (lines, page count) and offered to visitor (null: none).
void pdf_walk_pages(pdf_doc *doc, const page_visitor *visitor);
// Writes the stats asked for at opening and frees the document.
void pdf_close(pdf_doc *doc);


// ------------------------------------------------- inside the page walk

// Reads one page at pos with what it inherits (the plain reading, then the
// visitor).  Every visit counts, even of a page reached before.
struct page_walk;
void walk_page(page_walk *w, size_t pos, const page_inherit &inh, bool recovered);
ppdf_ctx *walk_ctx(page_walk *w);
// Takes the entries of a Pages node (or of a page's ancestor) that pages
// inherit, over those inherited from further up: /Resources, and with boxes
// the boxes and rotation too.  These are read only for a visitor that takes
// records: their values may be references, and the plain reading looks up
// nothing that it did not look up before.
void inherit_from(const ppdf_ctx *ctx, size_t node, page_inherit *inh, bool boxes);
// Whether the walk's visitor takes the record of the next page.
bool walk_wants(const page_walk *w);
// The record of the page at pos, the index-th visited, which inherits inh.
pdf_page page_record(const ppdf_ctx *ctx, size_t pos, const page_inherit &inh, bool recovered, int32_t index);
// Visits, in file order, the page objects of a rebuilt file whose parent
// the page walk did not reach (cut off, or unreachable from the catalog).
void orphan_pages(page_walk *w);

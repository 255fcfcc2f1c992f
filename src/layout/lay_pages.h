// lay_pages.h - the layout reading as a consumer of the document's one page
// walk: each of the first pages is read right after the plain reading of
// it, from the same page record and the same decoded content bytes, until
// a page shows words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/lay_internal.h"
#include "layout/layout.h"
#include "pdf/pages.h"

// A content stream the plain reading decoded on the page being read: its
// dictionary and bytes (heap; null once handed out).
struct lay_kept {
    size_t dict;
    uint8_t *data;
    size_t len;
};

// One layout reading of a document.  The streams of the page being read
// are kept within bounds (a larger one is decoded again by the layout).
struct lay_pages {
    static constexpr int32_t kMaxKept = 128;              // streams of one page
    static constexpr size_t kMaxOne = size_t{1} << 20;    // bytes of one stream
    static constexpr size_t kMaxBytes = size_t{8} << 20;  // bytes of one page
    ppdf_ctx *ctx;
    lay_text *out;
    lay_reader rd;          // set up when the first page is read
    int32_t ready;          // 1 rd is set up, -1 it could not be, 0 not yet
    int32_t done;           // a page with words has been read
    content_budget budget;  // this reading's allowance (the walk has its own)
    lay_kept kept[kMaxKept];
    int32_t nkept;
    size_t bytes;
};

// Starts a reading of ctx's pages into *out (its counts and pages reset).
void lay_pages_begin(lay_pages *p, ppdf_ctx *ctx, lay_text *out);
// The walk's visitor that reads the pages into p.
page_visitor lay_pages_visitor(lay_pages *p);
// Ends the reading once the walk is done: frees what it holds and adds its
// counts to the walk's content budget.  Returns the number of lines.
int lay_pages_end(lay_pages *p);
// The bytes kept for the stream whose dictionary is at dict, now the
// caller's (each is handed out once), or null.
uint8_t *lay_pages_take(lay_pages *p, size_t dict, size_t *len);

// layout_read.cpp: the reader's set-up (false when its memory cannot be
// had) and release, and the reading of the page of record rec as page
// rec.index; true when the page showed words.
bool layout_reader_init(lay_reader *rd, ppdf_ctx *ctx);
void layout_reader_free(lay_reader *rd);
bool layout_read_page(lay_pages *p, const pdf_page &rec);

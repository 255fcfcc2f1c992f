// lay_pages.h - the pages the layout reading reads, as the document's one
// page walk yields them: the records of the first LAY_MAX_PAGES pages, and
// the content streams the plain reading decoded on them, kept so that the
// layout interpreter is given the same bytes instead of decoding again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/layout.h"
#include "pdf/pages.h"

// A content stream decoded by the plain reading: its dictionary and bytes
// (heap; null once handed out).
struct lay_kept {
    size_t dict;
    uint8_t *data;
    size_t len;
};

struct lay_pages {
    static constexpr int32_t kMaxKept = 128;              // streams kept in all
    static constexpr size_t kMaxOne = size_t{1} << 20;    // bytes of one stream kept
    static constexpr size_t kMaxBytes = size_t{8} << 20;  // bytes kept in all
    pdf_page pages[LAY_MAX_PAGES];
    int32_t count;
    lay_kept kept[kMaxKept];
    int32_t nkept;
    size_t bytes;
};

// The walk's visitor that fills *pages (which starts zeroed).
page_visitor lay_pages_visitor(lay_pages *pages);
// The bytes kept for the stream whose dictionary is at dict, now the
// caller's (each is handed out once), or null.
uint8_t *lay_pages_take(lay_pages *pages, size_t dict, size_t *len);
// Frees the bytes still kept.
void lay_pages_free(lay_pages *pages);

// The layout reading of the pages kept in *pages, from page 1 on while no
// line with words has been found: the contract of layout_read_doc.
int layout_read(ppdf_ctx *ctx, lay_pages *pages, lay_text *out);

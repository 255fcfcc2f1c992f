// page_walk.cpp - page tree walk (not done yet).
#include "pdf/pdf_internal.h"

void ctx_do_pages_node(ppdf_ctx *, size_t, int) {}
void pages_cb(const char *, size_t, void *) {}
void ctx_do_page(ppdf_ctx *, size_t) {}
void page_cb(const char *, size_t, void *) {}
void ctx_extract_content(ppdf_ctx *, int64_t) {}

// font_res.cpp - loading a page's fonts from its resources (not done yet).
#include "pdf/pdf_internal.h"

void ctx_load_resources(ppdf_ctx *, size_t) {}
void fontdict_cb(const char *, size_t, void *) {}
void font_load_encoding(ppdf_ctx *, pf_font *, size_t) {}

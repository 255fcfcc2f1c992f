// layout_read.cpp - entry of the layout reading of a document's first pages.
#include "layout/layout.h"

#include <cstring>

#include "pdf/pdf_internal.h"

// Not yet interpreted: the reading finds no lines.
int layout_read(ppdf_ctx *ctx, lay_text *out)
{
    (void)ctx;
    memset(out, 0, sizeof *out);
    return 0;
}

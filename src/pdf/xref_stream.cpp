// xref_stream.cpp - cross-reference streams (not read yet).
#include "pdf/pdf_internal.h"

void parse_xref_stream(ppdf_ctx *, int64_t) {}

// stream.cpp - locating and decoding stream data (not done yet).
#include "pdf/pdf_internal.h"

uint8_t *stream_decode(ppdf_ctx *, size_t, size_t *) { return nullptr; }

// content.cpp - content stream text scanner (not done yet).
#include "pdf/pdf_internal.h"

void content_scan(const uint8_t *, size_t, ppdf_result *, text_state *) {}
void emit_line(ppdf_result *, const char *, double) {}
int nums_before(const uint8_t *, size_t, double *, int) { return 0; }
int rd_raw_hex(const uint8_t *, size_t, size_t *, uint8_t *) { return -1; }
int rd_raw_literal(const uint8_t *, size_t, size_t *, uint8_t *) { return -1; }

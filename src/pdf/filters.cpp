// filters.cpp - stream filters on plain buffers (not done yet).
#include "pdf/pdf_internal.h"

uint8_t *filter_flate(const uint8_t *, size_t, size_t *) { return nullptr; }
uint8_t *filter_ascii_hex(const uint8_t *, size_t, size_t *) { return nullptr; }
uint8_t *filter_ascii85(const uint8_t *, size_t, size_t *) { return nullptr; }
uint8_t *png_unpredict(uint8_t *data, size_t n, const png_params *, size_t *out_len)
{
    *out_len = n;
    return data;
}

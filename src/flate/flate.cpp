// flate.cpp - DEFLATE decoder (not done yet).
#include "flate.h"

int64_t sx_inflate(const uint8_t *, size_t, uint8_t *, size_t) { return -1; }

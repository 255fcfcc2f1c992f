/* <folionym/flate.h> - raw DEFLATE (RFC 1951) decoder into a caller-supplied buffer.
 *
 * Older interface: these functions are kept with their behaviour for the
 * hosts built on them; a host needs none of them to name
 * documents.  Their symbols belong to the version node FOLIONYM_0.1. */
#ifndef FOLIONYM_FLATE_H
#define FOLIONYM_FLATE_H

#include <stddef.h>
#include <stdint.h>

#include "api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Inflates in_len bytes of raw DEFLATE data (no zlib header) into out,
   never writing past out_cap bytes and never reading past in_len bytes
   (bytes after the final block may be read, but never change the
   result).  Returns the number of bytes written once the final block is
   decoded, or -1 on any failure.  Allocates nothing and keeps no state
   between calls, so calls may run at the same time in several threads. */
FOLIONYM_API int64_t sx_inflate(const uint8_t *in, size_t in_len, uint8_t *out,
                                size_t out_cap);

#ifdef __cplusplus
}
#endif

#endif

/* <folionym/cmap.h> - per-font decoding tables and the per-page font map.
 *
 * A pf_font turns the bytes of a shown string into UTF-8 through single
 * code mappings (sorted, binary search) and code ranges (linear search);
 * fonts without any mapping decode byte by byte as Latin-1.
 *
 * Older interface: these functions are kept with their behaviour for the
 * hosts built on them; a host needs none of them to name
 * documents.  Their symbols belong to the version node FOLIONYM_0.1. */
#ifndef FOLIONYM_CMAP_H
#define FOLIONYM_CMAP_H

#include <stddef.h>
#include <stdint.h>

#include "api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One single code mapping. */
typedef struct pf_char {
    uint32_t code;
    char text[16]; /* UTF-8, NUL-terminated, at most 15 bytes */
} pf_char;

/* Codes lo..hi: code lo+k maps to code point base+k, or, when texts is not
   null, to texts[k] (16 bytes each; empty = no mapping).  Owns texts. */
typedef struct pf_range {
    uint32_t lo;
    uint32_t hi;
    int32_t base;
    char (*texts)[16];
} pf_range;

/* One font's decoding table. */
typedef struct pf_font {
    char name[64];            /* resource name, cut to 63 bytes */
    int32_t code_bytes;       /* 1 or 2 bytes per code in shown strings */
    int32_t code_bytes_fixed; /* 1 once the code width is decided */
    int32_t has_map;          /* 1 once any code has a mapping */
    pf_char *chars;
    int32_t nchars;
    int32_t cap_chars;
    pf_range *ranges;
    int32_t nranges;
    int32_t cap_ranges;
} pf_font;

/* The fonts of one page, found by resource name.  At most 512. */
typedef struct fm_map {
    pf_font *items;
    int32_t count;
    int32_t capacity;
} fm_map;

FOLIONYM_API void fm_init(fm_map *map);
FOLIONYM_API void fm_clear(fm_map *map);
FOLIONYM_API void fm_free(fm_map *map);
FOLIONYM_API pf_font *fm_find(fm_map *map, const char *name);
FOLIONYM_API pf_font *fm_add(fm_map *map, const char *name);
FOLIONYM_API void pf_finalize(pf_font *f);
FOLIONYM_API size_t pf_decode(const pf_font *f, const uint8_t *s, size_t len,
                              char *out, size_t out_cap);

/* Adds the mappings of a ToUnicode CMap (its decoded bytes) to f. */
FOLIONYM_API void pf_parse_tounicode(pf_font *f, const uint8_t *data, size_t len);

/* Adds the mappings of a /Differences array (the bytes between its
   brackets) to f. */
FOLIONYM_API void pf_parse_differences(pf_font *f, const char *text, size_t len);

#ifdef __cplusplus
}
#endif

#endif

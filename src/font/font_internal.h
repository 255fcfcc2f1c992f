// font_internal.h - helpers shared by the font-table sources (and reached by
// the tests): adding entries and ranges, reserving range slots, the UTF-8
// encoder and the glyph-name lookup.  Not exported from the library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cmap.h"

// Appends one single code mapping (text cut to 15 bytes) and sets has_map.
// Dropped when the table may not grow or memory runs out.
void pf_set_char(pf_font *f, uint32_t code, const char *utf8);

// Appends the range lo..hi and sets has_map; owns texts (hi-lo+1 slots, or
// null for the incrementing form), which is freed when nothing is added.
void pf_add_range(pf_font *f, uint32_t lo, uint32_t hi, int32_t base, char (*texts)[16]);

// Grows the range table so that need more ranges fit without growing
// again; 1 when they fit, 0 when the limit or memory refuses.
int pf_reserve_ranges(pf_font *f, int32_t need);

// The base of an incrementing range whose every code (offsets up to 0xFFFF)
// lands above U+10FFFF: its codes are found but carry no text.
constexpr int32_t kPfEmptyBase = INT32_MIN;

// Writes the UTF-8 form of cp at buf[pos] when it fits with one byte left
// for a NUL; returns the new position.  Code point 0 and values above
// U+10FFFF write nothing.
size_t cm_utf8(char *buf, size_t pos, size_t cap, uint32_t cp);

// The code point a glyph name stands for, or 0 when it is not recognised.
int glyph_to_cp(const char *name);

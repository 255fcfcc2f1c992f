// font_load.h - the reader's side of the font model: a font dictionary's
// face filled from its dictionaries once per parse (font_cache.cpp keeps
// it), the text of a simple font's code worked out on first use, and the
// array values the font readers (and the layout reading) look into.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "font/font_face.h"
#include "pdf/pdf_internal.h"

// The face of the font dictionary at fd, filled on first use and kept
// until the parse ends; null when memory runs out.
font_face *font_face_of(ppdf_ctx *ctx, size_t fd);

// Fills f (zeroed, dict set) from the font dictionary's entries e, with
// its decoding table (table, as the plain lines read it) and ToUnicode
// table (tounicode; null when it must read its own), both copied
// shallowly: their arrays belong to the caller (font_cache.cpp).
void font_face_load(ppdf_ctx *ctx, font_face *f, const font_dict_entries &e, const pf_font *table,
                    const pf_font *tounicode);

// Works out the text of code c of simple font f (ToUnicode's, else its
// glyph's, reading the font program's encoding when the code needs it)
// and marks it ready with its length.
void font_face_text(ppdf_ctx *ctx, font_face *f, uint8_t c);

// The rendered size per unit of font size of a Type 3 font (dictionary
// at font_dict, font matrix fm, advances in widths, kFaceUnknownWidth
// where none is known): 1 unless its glyph box shows that its matrix does
// not make the font size the em (font_type3.cpp).
double font_type3_scale(ppdf_ctx *ctx, size_t font_dict, const double fm[6], const float *widths);

// ocr.h - reading page 1 of a scanned document: the OCR part loaded when
// it is installed, page 1's images composed into a grey raster, and the
// recognised words built into lines like those of the layout reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct ppdf_ctx;
struct lay_text;
struct lay_glyphs;
struct folionym_ocr_api;

// The OCR part's table, loaded on first use (once per process): the file
// named by $FOLIONYM_OCR_PLUGIN, else libfolionym-ocr.so beside the
// library itself, else the dynamic loader's search.  Null when it is not
// installed or is of another version; ocr_unavailable then says why.
const folionym_ocr_api *ocr_api();
const char *ocr_unavailable();

// Whether page 1, as the layout reading found it, is an image: no text
// line on it and an image drawn over at least half of it (a scan covers
// the page; a photograph on a cover whose text is drawn as shapes does not).
bool ocr_page_is_image(const lay_text *lay);

// The part of page 1 to read: its top (where titles are) or all of it.
enum class ocr_region { top, whole };

// Composes page 1's images (lay->images) into a grey raster, recognises
// it and writes its lines into *out (page 0, every line's fields set, in
// reading order).  *region is the part asked for, and receives the part
// read: the whole page when the top of it is asked for but larger text
// stands below, or the page is found turned sideways.  The time limit
// covers the whole reading.  Returns the number of lines, or -1 with the
// reason in why.
// When glyphs is given, the glyphs of page 1's embedded fonts are drawn
// over the images (text that cannot be read; lay is then the glyph
// reading's, whose images include the bitmaps of Type 3 glyphs).
int ocr_read_page(ppdf_ctx *ctx, const lay_text *lay, ocr_region *region, int time_ms, lay_text *out, char *why,
                  size_t cap, const lay_glyphs *glyphs = nullptr);

// Tidies the recognised lines of a page, confs[i] the recognizer's mean
// confidence in line i (0-100): the lines it is far less sure of than of
// its surest go, and the pieces of a skewed line read as two join.
void ocr_tidy_lines(lay_text *lines, std::span<const float> confs);

// glyph_unicode.cpp - glyph names to Unicode text for the layout reading.
#include "font/font_internal.h"

// First version: no name known yet.
int glyph_unicode(std::string_view, uint32_t *) { return 0; }

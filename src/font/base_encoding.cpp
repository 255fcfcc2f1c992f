// base_encoding.cpp - the base encodings of simple fonts: code -> glyph name.
#include "font/font_internal.h"

// First version: no encoding known yet.
base_encoding base_encoding_by_name(std::string_view) { return base_encoding::none; }

const char *base_encoding_glyph(base_encoding, uint8_t) { return nullptr; }

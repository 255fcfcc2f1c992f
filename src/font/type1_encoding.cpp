// type1_encoding.cpp - the built-in encoding of a Type 1 font program.
#include "font/font_internal.h"

// First version: no encoding read yet.
int type1_builtin_encoding(std::span<const uint8_t>, char (*)[kType1NameCap]) { return 0; }

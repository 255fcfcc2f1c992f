// tounicode.cpp - ToUnicode CMap reader (not done yet).
#include "cmap.h"

void pf_parse_tounicode(pf_font *, const uint8_t *, size_t) {}

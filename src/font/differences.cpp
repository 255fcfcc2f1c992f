// differences.cpp - /Differences arrays and glyph names (not done yet).
#include "cmap.h"

void pf_parse_differences(pf_font *, const char *, size_t) {}

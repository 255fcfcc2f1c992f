// std14.cpp - the standard 14 fonts: names, aliases and advance widths.
#include "font/font_internal.h"

// First version: no font known yet.
int std14_font(std::string_view) { return -1; }

const char *std14_name(int) { return nullptr; }

int std14_width(int, std::string_view) { return -1; }

base_encoding std14_builtin(int) { return base_encoding::none; }

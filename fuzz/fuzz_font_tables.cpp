// fuzz_font_tables.cpp - libFuzzer target for the font tables of the
// layout reading: the input is read as a Type 1 program's cleartext and as
// a CFF program, every glyph name found is looked up, and the input itself
// is tried as a glyph name and as a /BaseFont name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "font/font_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char names[256][kType1NameCap];
    int count = type1_builtin_encoding(std::span<const uint8_t>(data, size), names);
    int seen = 0;
    uint32_t cps[kGlyphMaxCps];
    for (int code = 0; code < 256; code++) {
        if (!names[code][0]) continue;
        seen++;
        int n = glyph_unicode(names[code], cps);
        if (n < 0 || n > kGlyphMaxCps) __builtin_trap();
        std14_width(std14_times_roman, names[code]);
    }
    if (seen != count) __builtin_trap();
    count = cff_builtin_encoding(std::span<const uint8_t>(data, size), names);
    seen = 0;
    for (int code = 0; code < 256; code++) {
        if (!names[code][0]) continue;
        seen++;
        if (strlen(names[code]) >= kType1NameCap) __builtin_trap();
        glyph_unicode(names[code], cps);
    }
    if (seen != count) __builtin_trap();
    std::string_view text(reinterpret_cast<const char *>(data), size);
    int n = glyph_unicode(text, cps);
    if (n < 0 || n > kGlyphMaxCps) __builtin_trap();
    int font = std14_font(text);
    if (font < -1 || font >= std14_count) __builtin_trap();
    std14_width(font, text);
    return 0;
}

// tex_encoding.cpp - the built-in encodings of the Computer Modern Type 1
// fonts by font name: a TeX document embeds them without /Encoding, and
// their programs would otherwise be decoded for the names of their codes.
#include <cstring>
#include <strings.h>

#include "font/font_internal.h"

namespace {

struct tex_font {
    const char *name;
    uint8_t enc;
};

#include "font/gen/tex_encodings.inc"

} // namespace

int tex_font_encoding(std::string_view font_name, char (*names)[kType1NameCap])
{
    // Seventy-five names: a binary search by strncasecmp over the sorted
    // (upper-case) table.
    size_t lo = 0, hi = sizeof kTexFonts / sizeof kTexFonts[0];
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        const char *m = kTexFonts[mid].name;
        size_t k = strlen(m);
        int c = strncasecmp(m, font_name.data(), k < font_name.size() ? k : font_name.size());
        if (c == 0) c = k < font_name.size() ? -1 : k > font_name.size() ? 1 : 0;
        if (c == 0) {
            const uint16_t *row = kTexCodes[kTexFonts[mid].enc];
            int n = 0;
            for (int code = 0; code < 256; code++) {
                names[code][0] = 0;
                if (!row[code]) continue;
                const char *g = kTexPool + row[code];
                size_t len = strlen(g);
                if (len >= kType1NameCap) continue;
                memcpy(names[code], g, len + 1);
                n++;
            }
            return n;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

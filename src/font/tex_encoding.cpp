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

constexpr int kTexRows = static_cast<int>(sizeof kTexCodes / sizeof kTexCodes[0]);

// Every name of the pool fits a kType1NameCap buffer with its NUL, and
// every encoding names some code: a name is given as it stands, and a
// font found by name always has an encoding.
constexpr bool names_fit()
{
    size_t len = 0;
    for (size_t i = 0; i < sizeof kTexPool; i++) {
        if (kTexPool[i] != 0) {
            len++;
            continue;
        }
        if (len >= kType1NameCap) return false;
        len = 0;
    }
    return true;
}
static_assert(names_fit());

constexpr bool rows_named()
{
    for (const auto &row : kTexCodes) {
        bool any = false;
        for (uint16_t off : row) any = any || off != 0;
        if (!any) return false;
    }
    return true;
}
static_assert(rows_named());

} // namespace

int tex_font_row(std::string_view font_name)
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
        if (c == 0) return kTexFonts[mid].enc;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

int tex_cork_row() { return kTexCorkRow; }

const char *tex_font_glyph(int row, uint8_t code)
{
    if (row < 0 || row >= kTexRows) return nullptr;
    const uint16_t off = kTexCodes[row][code];
    return off ? kTexPool + off : nullptr;
}

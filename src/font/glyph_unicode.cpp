// glyph_unicode.cpp - glyph names to Unicode text for the layout reading:
// the Adobe Glyph List with TeX's font names, and the naming conventions
// fonts use for everything else (uniXXXX, uXXXXXX, variant suffixes,
// ligatures joined by underscores).
#include <cstring>

#include "common/chars.h"
#include "font/font_internal.h"

namespace {

#include "font/gen/glyph_list.inc"

// The list is sorted strictly (as bytes, each name once), so a name has
// one entry, which the window of its first byte holds.
constexpr bool kGlyphsSorted = [] {
    for (int i = 1; i < kGlyphCount; i++) {
        const char *a = kGlyphPool + kGlyphName[i - 1], *b = kGlyphPool + kGlyphName[i];
        int k = 0;
        while (a[k] && a[k] == b[k]) k++;
        if (static_cast<uint8_t>(a[k]) >= static_cast<uint8_t>(b[k])) return false;
    }
    return true;
}();
static_assert(kGlyphsSorted);

// Where the names of each first byte start in the sorted list: those of
// byte b are kFirstOf[b] up to kFirstOf[b + 1].  A search then starts in
// a window a fiftieth of the list.
struct first_index {
    uint16_t at[257];
};
constexpr first_index kFirstOf = [] {
    first_index f{};
    int i = 0;
    for (int b = 0; b < 256; b++) {
        while (i < kGlyphCount && static_cast<uint8_t>(kGlyphPool[kGlyphName[i]]) < b) i++;
        f.at[b] = static_cast<uint16_t>(i);
    }
    f.at[256] = kGlyphCount;
    return f;
}();

// The value of a run of hexadecimal digits (callers pass at most 6), or
// -1.  Both cases: the glyph list convention asks for upper-case digits,
// but fonts write "uni00e9" too.
long hex_value(std::string_view s)
{
    long v = 0;
    for (char c : s) {
        int d = ch_hex_val(static_cast<uint8_t>(c));
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// A code point text can carry: not a surrogate, not beyond U+10FFFF, not 0.
bool is_scalar(long v)
{
    return v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

// The code points of one component of a glyph name (no dot, no
// underscore), at most room of them; how many were written.
int component_unicode(std::string_view name, uint32_t *out, int room)
{
    int i = -1;
    if (!name.empty()) {
        const uint8_t b = static_cast<uint8_t>(name[0]);
        const int lo = kFirstOf.at[b], hi = kFirstOf.at[b + 1];
        // A one-letter name (most of a TeX font's) sorts first in its window.
        if (name.size() == 1) {
            i = lo < hi && kGlyphPool[kGlyphName[lo] + 1] == 0 ? lo : -1;
        } else {
            i = sorted_name_find(kGlyphPool, kGlyphName + lo, hi - lo, name);
            if (i >= 0) i += lo;
        }
    }
    if (i >= 0) {
        uint32_t v = kGlyphValue[i];
        if (!(v & 0x80000000u)) {
            out[0] = v;
            return 1;
        }
        int count = static_cast<int>((v >> 24) & 0x7F);
        const uint32_t *cps = kGlyphMulti + (v & 0xFFFFFF);
        int n = count < room ? count : room;
        for (int k = 0; k < n; k++) out[k] = cps[k];
        return n;
    }
    // A name of one printable ASCII character that the list lacks (digits,
    // punctuation) is that character, as some Type 3 fonts name glyphs.
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
        out[0] = static_cast<uint8_t>(name[0]);
        return 1;
    }
    // uni followed by one or more groups of four digits, each one character.
    // A group that is no character spoils the whole name: it is not this
    // convention then.
    if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
        size_t groups = (name.size() - 3) / 4;
        bool ok = true;
        for (size_t g = 0; g < groups && ok; g++) ok = is_scalar(hex_value(name.substr(3 + 4 * g, 4)));
        if (ok) {
            int n = 0;
            for (size_t g = 0; g < groups && n < room; g++)
                out[n++] = static_cast<uint32_t>(hex_value(name.substr(3 + 4 * g, 4)));
            return n;
        }
    }
    // u followed by four to six digits: one character, any plane.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        long v = hex_value(name.substr(1));
        if (is_scalar(v)) {
            out[0] = static_cast<uint32_t>(v);
            return 1;
        }
    }
    return 0;
}

} // namespace

// Names compare as bytes (strcmp order, the order the generator sorts in):
// the first byte that differs decides, else the shorter name comes first.
// Most probes differ in their first bytes, so the entry is compared as it
// is read rather than measured first.
int sorted_name_find(const char *pool, const uint16_t *offsets, int count, std::string_view name)
{
    if (name.empty()) return -1; // no table holds the empty name
    const unsigned char *s = reinterpret_cast<const unsigned char *>(name.data());
    const size_t ns = name.size();
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        const unsigned char *entry = reinterpret_cast<const unsigned char *>(pool + offsets[mid]);
        int c;
        for (size_t i = 0;; i++) {
            if (i == ns) {
                c = entry[i] ? -1 : 0;
                break;
            }
            if (!entry[i]) {
                c = 1;
                break;
            }
            if (s[i] != entry[i]) {
                c = s[i] < entry[i] ? -1 : 1;
                break;
            }
        }
        if (c == 0) return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// A variant suffix (a.sc, one.osf, T.alt) is cut at the first dot; what
// is left may join several components with underscores (f_f_i, or
// uni0066_uni0069), each read on its own and unknown ones giving nothing.
int glyph_unicode(std::string_view glyph_name, uint32_t out[kGlyphMaxCps])
{
    size_t dot = glyph_name.find('.');
    std::string_view name = glyph_name.substr(0, dot);
    int n = 0;
    while (!name.empty() && n < kGlyphMaxCps) {
        size_t bar = name.find('_');
        std::string_view part = name.substr(0, bar);
        if (!part.empty()) n += component_unicode(part, out + n, kGlyphMaxCps - n);
        if (bar == std::string_view::npos) break;
        name.remove_prefix(bar + 1);
    }
    return n;
}

// face_type3.cpp - the glyphs of TeX's bitmap fonts (Type 3 fonts of
// dvips and pdfTeX) that carry no name: told by the codes the font has
// advances for.
#include "font/font_face.h"

namespace {

// Whether simple font f has an advance of its own at code c.
bool has_width(const font_face *f, int c) { return f->widths[c] > 0 && f->widths[c] != kFaceUnknownWidth; }

// Whether an unnamed Type 3 TeX font shows a glyph that only the Cork
// (T1) encoding has where it stands: a code above 127 (T1's accented
// letters), its dashes (21, 22) or its ligatures (27 to 31).
bool shows_t1(const font_face *f)
{
    if (has_width(f, 0x15) || has_width(f, 0x16)) return true;
    for (int k = 0x1B; k <= 0x1F; k++)
        if (has_width(f, k)) return true;
    for (int k = 0x80; k < 256; k++)
        if (has_width(f, k)) return true;
    return false;
}

// The upper half of the T2A encoding of the LH fonts (from texlive's
// q-t2a-uni.enc): the letters of Cyrillic languages besides Russian,
// Ё and ё, №, quotes and guillemets at 0x80 to 0xBF, then А to я in
// Unicode's order.  Kept as glyph names ("uni0410") for the glyph list.
constexpr uint16_t kT2aHigh[64] = {
    0x0490, 0x0492, 0x0402, 0x040B, 0x04BA, 0x0496, 0x0498, 0x0409,
    0x0407, 0x049A, 0x04A0, 0x049C, 0x04D4, 0x04A2, 0x04A4, 0x0405,
    0x04E8, 0x04AA, 0x040E, 0x04AE, 0x04B0, 0x04B2, 0x040F, 0x04B8,
    0x04B6, 0x0404, 0x04D8, 0x040A, 0x0401, 0x2116, 0x00A4, 0x00A7,
    0x0491, 0x0493, 0x0452, 0x045B, 0x04BB, 0x0497, 0x0499, 0x0459,
    0x0457, 0x049B, 0x04A1, 0x049D, 0x04D5, 0x04A3, 0x04A5, 0x0455,
    0x04E9, 0x04AB, 0x045E, 0x04AF, 0x04B1, 0x04B3, 0x045F, 0x04B9,
    0x04B7, 0x0454, 0x04D9, 0x045A, 0x0451, 0x201E, 0x00AB, 0x00BB,
};

struct cyrillic_names {
    char name[128][8];
};

constexpr cyrillic_names make_cyrillic_names()
{
    cyrillic_names t{};
    constexpr char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 128; i++) {
        const int cp = i < 64 ? kT2aHigh[i] : 0x410 + (i - 64);
        const char s[8] = {'u', 'n', 'i', hex[cp >> 12], hex[(cp >> 8) & 15], hex[(cp >> 4) & 15], hex[cp & 15], 0};
        for (int k = 0; k < 8; k++) t.name[i][k] = s[k];
    }
    return t;
}

constexpr cyrillic_names kCyrillic = make_cyrillic_names();

// The glyph of code c above 127 in an unnamed Type 3 TeX font.  Its
// font is Cyrillic (T2A) when it shows more letters at 0xC0 to 0xFF than
// ASCII letters: a Russian title uses no Latin letter at all, a T1 font
// of a Latin script a few accented letters among many plain ones.  Else
// it is T1 when it has Latin letters.
const char *high_glyph(const font_face *f, uint8_t c)
{
    int ascii = 0, high = 0;
    for (int l = 'a'; l <= 'z'; l++) ascii += has_width(f, l) + has_width(f, l - 'a' + 'A');
    for (int k = 0xC0; k < 256; k++) high += has_width(f, k);
    if (high >= 3 && high > ascii) return kCyrillic.name[c - 0x80];
    int letters = 0;
    for (int l = 'a'; l <= 'z'; l++) letters += has_width(f, l);
    return letters >= 3 ? tex_font_glyph(tex_cork_row(), c) : nullptr;
}

} // namespace

// TeX's OT1 text fonts keep their ligatures (ff, fi, fl, ffi, ffl) at
// codes 11 to 15, the dotless i and j, the accents and ß, æ, œ, ø, Æ, Œ,
// Ø after them up to 31, and the dieresis at 127; its Cork (T1) fonts
// keep accents, quotes, guillemets, dashes and ligatures below 32 and the
// hyphen at 127.  The Type 3 bitmap fonts of dvips and pdfTeX name these
// glyphs by their code ("#0C", "a12") or not at all: there such a code
// that gives no text stands for the glyph of TeX's encoding, in a font
// that has letters at their ASCII codes too (not a shading pattern's or a
// picture's): T1's when the font shows a glyph that only T1 has where it
// stands, else OT1's (CMR10's).  Above 127, where only the 256-glyph
// encodings have glyphs, T1 has accented Latin letters and the Cyrillic
// encodings that share its codes below 128 (T2A) Cyrillic ones.
const char *face_type3_tex_glyph(const font_face *f, uint8_t c)
{
    if (f->kind != face_type3) return nullptr;
    if (c >= 0x80) return high_glyph(f, c);
    if (c >= 0x20 && c != 0x7F) return nullptr;
    int letters = 0;
    for (int l = 'a'; l <= 'z'; l++) letters += has_width(f, l);
    if (letters < 3) return nullptr;
    if (shows_t1(f)) return tex_font_glyph(tex_cork_row(), c);
    return c >= 0x0B ? tex_font_glyph(tex_font_row("CMR10"), c) : nullptr;
}

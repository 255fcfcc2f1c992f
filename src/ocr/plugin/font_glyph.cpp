// font_glyph.cpp - the glyph renderer of libfolionym-ocr.so: embedded
// font programs (Type 1, CFF, TrueType) opened with FreeType, and single
// glyphs rendered as coverage bitmaps for text whose codes do not say
// which letters they are.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ocr/plugin/plugin.h"

namespace {

struct open_font {
    FT_Library lib;
    FT_Face face;
    unsigned char *data;  // FreeType reads the program from here while open
};

// The glyph index of code: through a symbolic TrueType cmap (codes at
// 0xF000 and up, or as they are), a Macintosh one, then a Type 1 or CFF
// program's own encoding; 0 when none has it.
FT_UInt index_of(FT_Face face, unsigned code)
{
    for (int i = 0; i < face->num_charmaps; i++) {
        FT_CharMap cm = face->charmaps[i];
        FT_UInt g = 0;
        if (FT_Set_Charmap(face, cm) != 0) continue;
        if (cm->platform_id == 3 && cm->encoding_id == 0) {
            g = FT_Get_Char_Index(face, 0xF000 + code);
            if (!g) g = FT_Get_Char_Index(face, code);
        } else if ((cm->platform_id == 1 && cm->encoding_id == 0) || cm->encoding == FT_ENCODING_ADOBE_CUSTOM ||
                   cm->encoding == FT_ENCODING_ADOBE_STANDARD || cm->encoding == FT_ENCODING_ADOBE_EXPERT) {
            g = FT_Get_Char_Index(face, code);
        }
        if (g) return g;
    }
    return 0;
}

} // namespace

void *font_open(const unsigned char *data, size_t len, char *why, size_t cap)
{
    open_font *f = static_cast<open_font *>(calloc(1, sizeof(open_font)));
    if (!f) return say(why, cap, "out of memory"), nullptr;
    f->data = static_cast<unsigned char *>(malloc(len ? len : 1));
    if (!f->data || FT_Init_FreeType(&f->lib) != 0) {
        free(f->data);
        free(f);
        return say(why, cap, "FreeType cannot start"), nullptr;
    }
    memcpy(f->data, data, len);
    if (FT_New_Memory_Face(f->lib, f->data, static_cast<FT_Long>(len), 0, &f->face) != 0) {
        FT_Done_FreeType(f->lib);
        free(f->data);
        free(f);
        return say(why, cap, "a font program FreeType does not read"), nullptr;
    }
    return f;
}

int font_glyph(void *font, const char *name, unsigned code, int by_index, double px, unsigned char **ink, int *w,
               int *h, int *left, int *top)
{
    *ink = nullptr;
    open_font *f = static_cast<open_font *>(font);
    if (!f || !(px >= 2 && px <= 2000)) return 0;
    FT_Face face = f->face;
    FT_UInt g = 0;
    if (by_index) {
        g = code;
    } else {
        if (name && *name && FT_HAS_GLYPH_NAMES(face)) g = FT_Get_Name_Index(face, name);
        if (!g) g = index_of(face, code);
        // A TrueType program without a usable cmap: codes as glyph numbers.
        if (!g && FT_IS_SFNT(face)) g = code;
    }
    if (!g || g >= static_cast<FT_UInt>(face->num_glyphs)) return 0;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px + 0.5)) != 0) return 0;
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return 0;
    const FT_Bitmap &b = face->glyph->bitmap;
    if (b.width == 0 || b.rows == 0 || b.pixel_mode != FT_PIXEL_MODE_GRAY) return 0;
    *ink = static_cast<unsigned char *>(malloc(static_cast<size_t>(b.width) * b.rows));
    if (!*ink) return 0;
    for (unsigned y = 0; y < b.rows; y++)
        memcpy(*ink + static_cast<size_t>(y) * b.width, b.buffer + static_cast<ptrdiff_t>(y) * b.pitch, b.width);
    *w = static_cast<int>(b.width);
    *h = static_cast<int>(b.rows);
    *left = face->glyph->bitmap_left;
    *top = face->glyph->bitmap_top;
    return 1;
}

void font_close(void *font)
{
    open_font *f = static_cast<open_font *>(font);
    if (!f) return;
    FT_Done_Face(f->face);
    FT_Done_FreeType(f->lib);
    free(f->data);
    free(f);
}

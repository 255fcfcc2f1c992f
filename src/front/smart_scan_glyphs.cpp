// smart_scan_glyphs.cpp - names for documents whose page 1 shows text
// that cannot be read: fonts without a usable encoding (subset fonts
// without a ToUnicode map, glyph names such as /g12, bitmap fonts whose
// codes name no letters) leave no line or lines of codes.  Their glyphs
// are rendered into the raster that scans are read from, and read with
// OCR.
#include <cstdlib>
#include <cstring>

#include "front/smart_internal.h"
#include "front/smart_scan.h"
#include "layout/layout.h"
#include "ocr/ocr.h"
#include "pdf/pdf_internal.h"

namespace {

// Glyphs fewer than this make no title worth the OCR.
constexpr int kMinGlyphs = 6;

// Whether text refused for reason reads as a font's codes rather than
// as what a page may show as it is: markup (a listing of TeX source), a
// formula, placeholder text, a specimen's letters.
bool font_codes(const char *reason)
{
    if (!reason) return false;
    for (const char *shown : {"markup", "a formula", "placeholder text", "letters standing alone",
                              "accented letters standing alone"})
        if (strcmp(reason, shown) == 0) return false;
    return true;
}

// Whether page 1's text fails to read as words: no line, or most of its
// characters in lines that read as a font's codes.
bool page_text_unreadable(const lay_text *lay)
{
    size_t all = 0, garbled = 0;
    for (int i = 0; i < lay->line_count; i++) {
        const lay_line &l = lay->lines[i];
        if (l.page != 0 || (l.look & LAY_INVISIBLE)) continue;
        // Lines of figures and signs (a game's diagrams, a table) read as
        // they are; only those whose letters are a font's codes do not.
        char cleaned[kNameBufSize];
        smart_clean(l.text, cleaned);
        const size_t n = strlen(l.text);
        all += n;
        if (font_codes(smart_garbled(cleaned))) garbled += n;
    }
    return all == 0 || 2 * garbled > all;
}

} // namespace

bool glyph_page_read(ppdf_ctx *ctx, const lay_text *layout, glyph_page *gp)
{
    gp->pics = nullptr;
    gp->glyphs = nullptr;
    if (!page_text_unreadable(layout) || !ocr_api()) return false;
    gp->pics = static_cast<lay_text *>(malloc(sizeof(lay_text)));
    gp->glyphs = static_cast<lay_glyphs *>(malloc(sizeof(lay_glyphs)));
    return gp->pics && gp->glyphs && layout_read_glyphs(ctx, layout->first_page, gp->pics, gp->glyphs) + gp->glyphs->drawn >= kMinGlyphs;
}

void glyph_page_free(glyph_page *gp)
{
    free(gp->glyphs);
    free(gp->pics);
}

void scan_unreadable_text(ppdf_ctx *ctx, const lay_text *layout, scan_job *job)
{
    char kept[kErrorSize];
    memcpy(kept, g_last_error, sizeof kept);
    const char *kept_source = g_name_source;
    char stem[kNameBufSize];
    glyph_page gp;
    if (glyph_page_read(ctx, layout, &gp) &&
        read_scan(ctx, ctx->result, gp.pics, gp.glyphs, job->strategy & kStrategyMask, stem)) {
        memcpy(job->stem, stem, sizeof stem);
        job->ok = 1;
    } else {
        // The reason the text gave stands.
        memcpy(g_last_error, kept, sizeof kept);
        g_name_source = kept_source;
    }
    glyph_page_free(&gp);
}

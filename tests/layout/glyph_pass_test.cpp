// glyph_pass_test.cpp - page 1 read again for rendering its glyphs: each
// glyph of a font with a program listed with its font, code, /Differences
// name and the matrix of its text space on the page; a Type 3 glyph's
// procedure run, its image mask kept as a page image under the font
// matrix.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include <folionym/pdf_parse.h>

namespace {

struct glyph_reading {
    std::unique_ptr<lay_text> pics{new lay_text};
    std::unique_ptr<lay_glyphs> glyphs{new lay_glyphs};
};

// The glyph reading of a letter-sized page that shows content with the
// fonts /F1 (a Type 1 font with /Differences) and /T3 (a Type 3 font
// whose glyph "a" is an inline image mask).
void read_glyphs(const std::string &content, glyph_reading *g)
{
    pdftest::PdfBuilder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /T3 6 0 R >> >> "
          "/Contents 4 0 R >>");
    b.add(pdftest::stream_obj(content));
    b.add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Sub /Encoding << /Differences [65 /g12 /g13] >> >>");
    b.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /FirstChar 97 "
          "/LastChar 97 /Widths [10] /Encoding << /Differences [97 /a] >> /CharProcs << /a 7 0 R >> >>");
    b.add(pdftest::stream_obj("10 0 0 0 0 10 d1 q 10 0 0 10 0 0 cm BI /IM true /W 2 /H 2 ID \x40\x80 EI Q"));
    b.trailer_extra = "/Root 1 0 R";
    const std::string pdf = b.build();
    ppdf_result *r = new ppdf_result;
    pdf_read_opts opts{};
    opts.smart = 1;
    lay_text *lay = new lay_text;
    pdf_doc *doc = pdf_open_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), &opts, r);
    EXPECT_NE(doc, nullptr);
    if (doc) {
        // With the document open after its reading, as the best-name mode
        // reads an unreadable page 1 again.
        layout_read_doc(doc, lay);
        layout_read_glyphs(&doc->ctx, lay->first_page, g->pics.get(), g->glyphs.get());
        pdf_close(doc);
    }
    delete lay;
    delete r;
}

TEST(GlyphPass, GlyphsOfFontProgramsWithTheirPlaces)
{
    glyph_reading g;
    read_glyphs("BT /F1 20 Tf 1 0 0 1 100 700 Tm (AB) Tj ET", &g);
    ASSERT_EQ(g.glyphs->count, 2);
    const lay_glyph_rec &a = g.glyphs->g[0];
    EXPECT_EQ(a.code, 65u);
    EXPECT_EQ(a.kind, 0);
    EXPECT_STREQ(a.name, "g12");
    EXPECT_STREQ(g.glyphs->g[1].name, "g13");
    // 20 points high, the baseline 92 points from the top edge (y down).
    EXPECT_DOUBLE_EQ(a.m[0], 20);
    EXPECT_DOUBLE_EQ(a.m[3], -20);
    EXPECT_DOUBLE_EQ(a.m[4], 100);
    EXPECT_DOUBLE_EQ(a.m[5], 92);
    // The second glyph follows by the first one's advance (none given:
    // the font's default), on the same baseline.
    EXPECT_DOUBLE_EQ(g.glyphs->g[1].m[5], 92);
    EXPECT_GE(g.glyphs->g[1].m[4], 100);
    EXPECT_EQ(g.pics->image_count, 0);
}

TEST(GlyphPass, Type3GlyphsDrawTheirMasks)
{
    glyph_reading g;
    read_glyphs("BT /T3 30 Tf 1 0 0 1 200 700 Tm (aa) Tj ET", &g);
    EXPECT_EQ(g.glyphs->count, 0);
    EXPECT_EQ(g.glyphs->drawn, 2);
    ASSERT_EQ(g.pics->image_count, 2);
    // The mask's unit square: 10 glyph units (the procedure's cm) times
    // the font matrix (0.1) times 30 points, at the glyph's origin; the
    // second glyph one advance (10 units of 0.1 em, 30 points) further.
    const lay_image &im = g.pics->images[0];
    EXPECT_GT(im.dict_len, 0u);
    EXPECT_NEAR(im.ctm[0], 30, 1e-9);
    EXPECT_NEAR(im.ctm[3], -30, 1e-9);
    EXPECT_NEAR(im.ctm[4], 200, 1e-9);
    EXPECT_NEAR(im.ctm[5], 92, 1e-9);
    EXPECT_NEAR(g.pics->images[1].ctm[4], 230, 1e-9);
}

TEST(GlyphPass, TheFootOfThePageRunsNoProcedures)
{
    // Bitmap text below the upper half is not drawn (titles stand above).
    glyph_reading g;
    read_glyphs("BT /T3 30 Tf 1 0 0 1 200 100 Tm (a) Tj ET", &g);
    EXPECT_EQ(g.glyphs->drawn, 0);
    EXPECT_EQ(g.pics->image_count, 0);
}

} // namespace

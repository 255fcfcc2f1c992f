// font_face_test.cpp - the one model of a font, read from a font
// dictionary as the parse's font cache keeps it: one row per decoding rule
// (named encodings, /Differences over a base encoding, ToUnicode before
// the glyph names, the built-in encodings of the Symbol font and of TeX's
// fonts, TrueType's WinAnsi default) with the text the layout lines take,
// the text the plain lines take, and the advance; and the plain and layout
// lines of one page, which agree wherever their rules do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "pdf/font_load.h"
#include "pdf/pages.h"
#include "pdf_builder.h"

namespace {

using pdftest::flate_stream_obj;
using pdftest::PdfBuilder;
using pdftest::stream_obj;

// A one-page document showing (A) in font 5 (/F1), with more objects.
PdfBuilder font_page(const std::string &font, const std::vector<std::pair<int, std::string>> &more)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
    b.set(4, flate_stream_obj("BT /F1 12 Tf 72 700 Td (A) Tj ET"));
    b.set(5, font);
    for (const auto &[num, body] : more) b.set(num, body);
    b.trailer_extra = "/Root 1 0 R";
    return b;
}

// What the face of font 5 gives code: its text for the layout lines, the
// plain lines' text (pf_decode through its decoding table) and its
// advance, read while the parse is alive.
struct CodeSeen {
    uint32_t code;
    std::string layout, plain;
    float width = -1;
    int32_t code_bytes = 0;
};

CodeSeen see_code(const std::string &font, const std::vector<std::pair<int, std::string>> &more, uint32_t code)
{
    PdfBuilder b = font_page(font, more);
    const std::string pdf = b.build();
    auto r = std::make_unique<ppdf_result>();
    auto t = std::make_unique<lay_text>();
    CodeSeen seen{code, "", "", -1, 0};
    // Read while the document is open, after the layout reading.
    auto read_face = [](ppdf_ctx *ctx, CodeSeen *s) {
        size_t dict;
        if (!ctx_obj_dict(ctx, 5, &dict)) return;
        font_face *f = font_face_of(ctx, dict);
        if (!f) return;
        s->code_bytes = f->code_bytes;
        const uint8_t bytes[2] = {static_cast<uint8_t>(s->code >> 8), static_cast<uint8_t>(s->code)};
        const bool two = f->code_bytes > 1;
        char out[64];
        const size_t n = pf_decode_fast(&f->tables[0], f->bytes[0], two ? bytes : bytes + 1, two ? 2 : 1, out, sizeof out);
        s->plain.assign(out, n);
        if (f->kind == face_type0) {
            char buf[16];
            const size_t k = pf_decode_code(f->tounicode, face_tounicode_bytes(f), s->code, buf);
            s->layout.assign(buf, k);
            s->width = face_cid_width(f, s->code);
            return;
        }
        if (!f->text) return;
        font_face_text(ctx, f, static_cast<uint8_t>(s->code));
        s->layout.assign(f->text[s->code], f->ready[s->code] - 1u);
        s->width = f->widths[s->code];
    };
    pdf_doc *doc = pdf_open_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), nullptr, r.get());
    EXPECT_NE(doc, nullptr);
    if (!doc) return seen;
    layout_read_doc(doc, t.get());
    read_face(&doc->ctx, &seen);
    pdf_close(doc);
    return seen;
}

// The plain lines and the layout lines of one reading of pdf.
bool read_both(const std::string &pdf, std::vector<std::string> *plain, std::vector<std::string> *layout)
{
    auto r = std::make_unique<ppdf_result>();
    auto t = std::make_unique<lay_text>();
    if (layout_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), nullptr, r.get(), t.get()) != 1)
        return false;
    for (int i = 0; i < r->line_count; i++) plain->emplace_back(r->lines[i].text);
    for (int i = 0; i < t->line_count; i++) layout->emplace_back(t->lines[i].text);
    return true;
}

std::string tounicode_cmap(const std::string &space, const std::string &bfchar)
{
    return stream_obj("/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange " + space +
                      " endcodespacerange\n" + bfchar + " endcmap end end");
}

struct FaceCase {
    const char *name;
    std::string font;
    std::vector<std::pair<int, std::string>> more;
    uint32_t code;
    std::string layout, plain;
    float width;
};

class FaceDecoding : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceDecoding, GivesTextAndAdvance)
{
    const FaceCase &c = GetParam();
    const CodeSeen s = see_code(c.font, c.more, c.code);
    EXPECT_EQ(s.layout, c.layout);
    EXPECT_EQ(s.plain, c.plain);
    EXPECT_FLOAT_EQ(s.width, c.width);
}

const std::string kCmr10 = "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FontDescriptor 10 0 R >>";
const std::string kCmr10Descriptor = "<< /Type /FontDescriptor /FontName /ABCDEF+CMR10 /FontFile 11 0 R >>";

INSTANTIATE_TEST_SUITE_P(
    Rules, FaceDecoding,
    ::testing::Values(
        // WinAnsi's 0x92 is a right quote for the layout lines; the plain
        // lines have no table for the named encodings and read the byte as
        // Latin-1 (U+0092).  Helvetica's metrics give the advance.
        FaceCase{"winansi_quote",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                 {}, 0x92, "\xE2\x80\x99", "\xC2\x92", 0.222f},
        // /Differences over the standard encoding, in both readings; the
        // standard metrics follow the new glyph name.
        FaceCase{"differences",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /B /Z] >> >>",
                 {}, 66, "Z", "Z", 0.611f},
        FaceCase{"differences_over_base",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
                 "/Differences [150 /emdash] >> >>",
                 {}, 150, "\xE2\x80\x94", "\xE2\x80\x94", 1.0f},
        // ToUnicode names the code's text; /Differences names another code.
        FaceCase{"tounicode",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /B] >> "
                 "/ToUnicode 10 0 R >>",
                 {{10, tounicode_cmap("<00> <FF>", "1 beginbfchar <42> <03A9> endbfchar")}}, 0x42, "\xCE\xA9",
                 "\xCE\xA9", 0.667f},
        // /Widths from /FirstChar; a code past them has the stand-in.
        FaceCase{"widths", "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /Widths [300 400] >>", {},
                 66, "B", "B", 0.4f},
        FaceCase{"widths_missing",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /Widths [300] /FontDescriptor 10 0 R >>",
                 {{10, "<< /Type /FontDescriptor /FontName /Custom /MissingWidth 321 >>"}}, 90, "Z", "Z", 0.321f},
        FaceCase{"widths_none", "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /Widths [300] >>", {},
                 90, "Z", "Z", kFaceUnknownWidth},
        // The Symbol font's own encoding; the plain lines pass the
        // printable byte through.
        FaceCase{"symbol_builtin", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", {}, 0x61, "\xCE\xB1", "a",
                 0.631f},
        // A TrueType font without an encoding is written for WinAnsi.
        FaceCase{"truetype_winansi",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /Custom /FirstChar 147 /Widths [444] >>", {}, 0x93,
                 "\xE2\x80\x9C", "\xC2\x93", 0.444f},
        // A Computer Modern font's encoding is known by its name: code 12
        // is the fi ligature of TeX's OT1 encoding (the plain lines read
        // the byte of a font without tables as Latin-1).
        FaceCase{"tex_builtin", kCmr10, {{10, kCmr10Descriptor}, {11, stream_obj("%!PS-AdobeFont-1.0: CMR10")}}, 12,
                 "\xEF\xAC\x81", "\f", kFaceUnknownWidth},
        // A Type 3 font's advances go through its font matrix.
        FaceCase{"type3_matrix",
                 "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 0 0] /FirstChar 65 "
                 "/Widths [60] /Encoding << /Differences [65 /A] >> /CharProcs << >> >>",
                 {}, 65, "A", "A", 0.6f},
        // A Type0 font: two-byte codes, ToUnicode for both readings and
        // the advances of /W (and /DW for the others).
        FaceCase{"type0_w",
                 "<< /Type /Font /Subtype /Type0 /BaseFont /Custom /Encoding /Identity-H /DescendantFonts [10 0 R] "
                 "/ToUnicode 11 0 R >>",
                 {{10, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Custom /DW 900 /W [3 [700]] >>"},
                  {11, tounicode_cmap("<0000> <FFFF>", "1 beginbfchar <0003> <0041> endbfchar")}},
                 3, "A", "A", 0.7f},
        FaceCase{"type0_dw",
                 "<< /Type /Font /Subtype /Type0 /BaseFont /Custom /Encoding /Identity-H /DescendantFonts [10 0 R] "
                 "/ToUnicode 11 0 R >>",
                 {{10, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Custom /DW 900 /W [3 [700]] >>"},
                  {11, tounicode_cmap("<0000> <FFFF>", "1 beginbfchar <0004> <0042> endbfchar")}},
                 4, "B", "B", 0.9f}),
    [](const ::testing::TestParamInfo<FaceCase> &i) { return std::string(i.param.name); });

// A page in five fonts whose rules agree (ASCII under the standard
// encoding, /Differences of known names, ToUnicode, a Type0 font): the
// plain lines and the layout lines give the same text.
TEST(FaceReadings, PlainAndLayoutLinesAgree)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R "
             "/F4 8 0 R /F5 9 0 R >> >> >>");
    b.set(4, flate_stream_obj("BT /F1 14 Tf 72 700 Td (Annual Report) Tj ET\n"
                              "BT /F2 12 Tf 72 650 Td (abc) Tj ET\n"
                              "BT /F3 12 Tf 72 600 Td (Hi) Tj ET\n"
                              "BT /F4 12 Tf 72 550 Td <00030004> Tj ET\n"
                              "BT /F5 12 Tf 72 500 Td (Sample text) Tj ET"));
    b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Differences [97 /x /y /z] >> >>");
    b.set(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 72 /Widths [700 300] /ToUnicode 10 0 R >>");
    b.set(8, "<< /Type /Font /Subtype /Type0 /BaseFont /Custom /Encoding /Identity-H /DescendantFonts [11 0 R] "
             "/ToUnicode 12 0 R >>");
    b.set(9, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>");
    b.set(10, tounicode_cmap("<00> <FF>", "2 beginbfchar <48> <0059> <69> <006F> endbfchar"));
    b.set(11, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Custom /DW 600 >>");
    b.set(12, tounicode_cmap("<0000> <FFFF>", "2 beginbfchar <0003> <004F> <0004> <004B> endbfchar"));
    b.trailer_extra = "/Root 1 0 R";
    std::vector<std::string> plain, layout;
    ASSERT_TRUE(read_both(b.build(), &plain, &layout));
    const std::vector<std::string> want{"Annual Report", "xyz", "Yo", "OK", "Sample text"};
    EXPECT_EQ(plain, want);
    EXPECT_EQ(layout, want);
}

// Once the parse's cache holds as many fonts as it may (the first page's
// resources fill it), a font read later gets a face with tables of its
// own: the layout lines of the second page (the first shows nothing)
// read it as the plain lines do, through /Differences and ToUnicode.
TEST(FaceReadings, FontsPastAFullCacheHaveFacesOfTheirOwn)
{
    constexpr int kFonts = 66000; // more than the cache keeps
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
    std::string fonts;
    for (int i = 0; i < kFonts; i++) fonts += "/F" + std::to_string(i) + " " + std::to_string(1000 + i) + " 0 R ";
    for (int i = 0; i < kFonts; i++) b.set(1000 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << " + fonts + " >> >> >>");
    b.set(4, flate_stream_obj("q Q"));
    b.set(6, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /Font << /G1 8 0 R /G2 9 0 R >> >> >>");
    b.set(7, flate_stream_obj("BT /G1 12 Tf 72 650 Td (abc) Tj ET\nBT /G2 12 Tf 72 600 Td (Hi) Tj ET"));
    b.set(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [97 /x /y /z] >> "
             "/ToUnicode 10 0 R >>");
    b.set(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 10 0 R >>");
    b.set(10, tounicode_cmap("<00> <FF>", "1 beginbfchar <48> <0059> endbfchar"));
    b.trailer_extra = "/Root 1 0 R";
    std::vector<std::string> plain, layout;
    ASSERT_TRUE(read_both(b.build(), &plain, &layout));
    EXPECT_EQ(plain, (std::vector<std::string>{"xyz", "Yi"}));
    EXPECT_EQ(layout, plain);
}

} // namespace

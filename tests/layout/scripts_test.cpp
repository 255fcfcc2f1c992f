// scripts_test.cpp - other scripts in the layout reading: right-to-left
// lines from the order they stand in on the page to reading order (a table
// of visual and logical strings), Arabic presentation forms folded, and
// the codes of Type0 fonts that name a predefined CJK CMap (one case per
// CMap family) read through the Adobe collections.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "layout/lay_internal.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::flate_stream_obj;
using pdftest::PdfBuilder;

// ------------------------------------------------------------ bidi

struct BidiCase {
    const char *name;
    const char *visual;   // left to right as drawn
    const char *logical;  // as it reads
};

class BidiLine : public ::testing::TestWithParam<BidiCase> {};

TEST_P(BidiLine, LogicalOrder)
{
    const BidiCase &c = GetParam();
    char buf[sizeof(lay_line::text)];
    strcpy(buf, c.visual);
    const size_t n = lay_bidi_line(buf, strlen(buf), sizeof buf);
    EXPECT_EQ(std::string(buf, n), c.logical);
    EXPECT_EQ(strlen(buf), n);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BidiLine,
    ::testing::Values(
        BidiCase{"LatinUntouched", "Hints for Computer System Design", "Hints for Computer System Design"},
        // Shaped Arabic as pdfTeX and Word write it: presentation forms, drawn
        // right to left.
        BidiCase{"ArabicForms", "\uFEAE\uFE8E\uFEEC\uFEE8\uFEDF\uFE8D \uFEB2\uFEE4\uFEB7",
                 "\u0634\u0645\u0633 \u0627\u0644\u0646\u0647\u0627\u0631"},
        // Arabic-Indic digits keep their order inside the turned line.
        BidiCase{"ArabicNumbers", "\u0662\u0660\u0660\u0666 \u0644\u0648\u0644\u0627 \u0661\u0666",
                 "\u0661\u0666 \u0627\u0644\u0648\u0644 \u0662\u0660\u0660\u0666"},
        // A Latin word and European digits inside Hebrew stay as they are.
        BidiCase{"HebrewWithLatin", "\u05DD\u05DC\u05D5\u05E2 LaTeX 2024 \u05DD\u05D5\u05DC\u05E9",
                 "\u05E9\u05DC\u05D5\u05DD LaTeX 2024 \u05E2\u05D5\u05DC\u05DD"},
        // Brackets drawn in a turned run are their mirror images, unless
        // the writer gave them as the characters they stand for
        // (LibreOffice): then they pair as they are.
        BidiCase{"Brackets", "(\u05DD\u05D5\u05DC\u05E9)", "(\u05E9\u05DC\u05D5\u05DD)"},
        BidiCase{"BracketsAsMeant", ")3( \u05DD\u05D5\u05DC\u05E9", "\u05E9\u05DC\u05D5\u05DD (3)"},
        // A Hebrew word inside a Latin line turns alone.
        BidiCase{"HebrewInLatin", "Hello \u05DD\u05D5\u05DC\u05E9 world", "Hello \u05E9\u05DC\u05D5\u05DD world"},
        // Lam-alef is two letters, in reading order after the turn.
        BidiCase{"LamAlef", "\uFEFB\uFEA3", "\u062D\u0644\u0627"},
        // Spacing forms of the vowel marks are the marks.
        BidiCase{"SpacingMarks", "\uFE90\uFE77\uFE98\uFE77\uFEDB", "\u0643\u064E\u062A\u064E\u0628"},
        // The tatweel goes; so does a mark that starts a word.
        BidiCase{"TatweelAndLoneMark", "\u0646\u0627\u0640\u062D\u062A\u0645 \u0644\u0627\u0651",
                 "\u0627\u0644 \u0645\u062A\u062D\u0627\u0646"},
        // Persian: Farsi yeh forms and the Arabic semicolon.
        BidiCase{"Persian", "\uFBFC\uFEB4\uFBFF\uFEE0\uFB95\uFEE7\uFE8D \u061B\uFB8F\uFE92\uFEB3",
                 "\u0633\u0628\u06A9\u061B \u0627\u0646\u06AF\u0644\u06CC\u0633\u06CC"}),
    [](const ::testing::TestParamInfo<BidiCase> &i) { return std::string(i.param.name); });

// A line filled to the brim with ligatures that unfold into several
// letters is cut at a character, NUL-terminated.
TEST(BidiLine, UnfoldedFormsStayInTheLine)
{
    std::string s;
    while (s.size() + 3 < sizeof(lay_line::text)) s += "\uFDFA";  // a salutation of 18 letters
    char buf[sizeof(lay_line::text)];
    memcpy(buf, s.c_str(), s.size() + 1);
    const size_t n = lay_bidi_line(buf, s.size(), sizeof buf);
    ASSERT_LT(n, sizeof buf);
    EXPECT_EQ(strlen(buf), n);
    EXPECT_EQ(std::string(buf, n).find("\uFDFA"), std::string::npos);
}

// ------------------------------------------------------------ pages

// One page with the content stream and font /F1 at object 5 (more
// objects of the font from 6 on).
std::unique_ptr<lay_text> read_with_font(const std::string &content, const std::vector<std::string> &font_objects)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
    b.set(4, flate_stream_obj(content));
    for (size_t i = 0; i < font_objects.size(); i++) b.set(5 + static_cast<int>(i), font_objects[i]);
    b.trailer_extra = "/Root 1 0 R";
    const std::string pdf = b.build();
    auto r = std::make_unique<ppdf_result>();
    auto t = std::make_unique<lay_text>();
    EXPECT_EQ(layout_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), nullptr, r.get(), t.get()), 1);
    return t;
}

// The same with a Type0 font with /Encoding encoding, a CID font of
// collection ordering (none when empty) with the given /W and /DW (1000
// unless given) and subtype, and no ToUnicode.
std::unique_ptr<lay_text> read_page(const std::string &content, const std::string &encoding,
                                    const std::string &ordering, const std::string &widths = "",
                                    const std::string &subtype = "CIDFontType0")
{
    const std::string info = ordering.empty() ? ""
                                              : "/CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                                                    ") /Supplement 2 >> ";
    return read_with_font(
        content, {"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /" + encoding +
                      " /DescendantFonts [6 0 R] >>",
                  "<< /Type /Font /Subtype /" + subtype + " /BaseFont /STSong-Light " + info +
                      (widths.find("/DW") == std::string::npos ? "/DW 1000 " : "") + widths + " >>"});
}

std::vector<std::string> page_lines(const std::string &content, const std::string &encoding,
                                    const std::string &ordering, const std::string &widths = "")
{
    const auto t = read_page(content, encoding, ordering, widths);
    std::vector<std::string> out;
    for (int i = 0; i < t->line_count; i++) out.emplace_back(t->lines[i].text);
    return out;
}

struct CMapCase {
    const char *name;
    const char *encoding;
    const char *ordering;
    const char *codes;  // hex string shown with Tj
    const char *text;
};

class PredefinedCMap : public ::testing::TestWithParam<CMapCase> {};

TEST_P(PredefinedCMap, Decodes)
{
    const CMapCase &c = GetParam();
    const std::string content = std::string("BT /F1 12 Tf 72 700 Td <") + c.codes + "> Tj ET";
    EXPECT_EQ(page_lines(content, c.encoding, c.ordering), std::vector<std::string>{c.text});
}

INSTANTIATE_TEST_SUITE_P(
    Families, PredefinedCMap,
    ::testing::Values(
        // One-byte ASCII and two-byte codes mix in the EUC and Shift-JIS CMaps.
        CMapCase{"GbkEuc", "GBK-EUC-H", "GB1", "d6d0cec42041", "\u4E2D\u6587 A"},
        CMapCase{"GbEuc", "GB-EUC-H", "GB1", "d6d0cec4", "\u4E2D\u6587"},
        CMapCase{"ShiftJis", "90ms-RKSJ-H", "Japan1", "93fa967b2041", "\u65E5\u672C A"},
        // Half-width katakana are one-byte codes of Shift-JIS.
        CMapCase{"ShiftJisHalfWidth", "90ms-RKSJ-H", "Japan1", "b1b2", "\uFF71\uFF72"},
        CMapCase{"KscEuc", "KSC-EUC-H", "Korea1", "c7d1b1b92041", "\uD55C\uAD6D A"},
        CMapCase{"BigFive", "B5pc-H", "CNS1", "a4a4a4e52041", "\u4E2D\u6587 A"},
        CMapCase{"BigFiveETen", "ETen-B5-H", "CNS1", "a4a4a4e5", "\u4E2D\u6587"},
        // A vertical CMap reads as its horizontal one.
        CMapCase{"Vertical", "GBK-EUC-V", "GB1", "d6d0cec4", "\u4E2D\u6587"},
        // The Uni CMaps carry UTF-16, surrogate pairs included.
        CMapCase{"UniUcs2", "UniGB-UCS2-H", "GB1", "4e2d6587", "\u4E2D\u6587"},
        CMapCase{"UniUtf16Pair", "UniJIS-UTF16-H", "Japan1", "d840dc0b", "\U0002000B"},
        CMapCase{"UniJis2004", "UniJIS2004-UTF16-V", "Japan1", "30423044", "\u3042\u3044"},
        // Identity codes are CIDs of the collection the CID font names.
        CMapCase{"IdentityJapan1", "Identity-H", "Japan1", "034b", "\u3042"},
        CMapCase{"IdentityKorea1", "Identity-H", "Korea1", "043e", "\uAC00"}),
    [](const ::testing::TestParamInfo<CMapCase> &i) { return std::string(i.param.name); });

// Identity codes of no known collection carry no text without ToUnicode,
// nor do those of a TrueType CID font whose CIDs are its glyph indexes,
// whatever collection it names; with a CIDToGIDMap stream its CIDs are
// the collection's.
TEST(PredefinedCMapPage, IdentityWithoutCollectionGivesNothing)
{
    const std::string content = "BT /F1 12 Tf 72 700 Td <034b> Tj ET";
    EXPECT_EQ(read_page(content, "Identity-H", "Identity")->line_count, 0);
    EXPECT_EQ(read_page(content, "Identity-H", "Japan1", "", "CIDFontType2")->line_count, 0);
    EXPECT_EQ(read_page(content, "Identity-H", "Japan1", "/CIDToGIDMap /Identity", "CIDFontType2")->line_count, 0);
    const auto mapped = read_page(content, "Identity-H", "Japan1", "/CIDToGIDMap 4 0 R", "CIDFontType2");
    ASSERT_EQ(mapped->line_count, 1);
    EXPECT_STREQ(mapped->lines[0].text, "\u3042");
}

// Advances come from /W by the CID the CMap gives (GBK D6D0 is CID 4559
// of GB1), /DW for the others.
TEST(PredefinedCMapPage, WidthsByCid)
{
    const std::string content = "BT /F1 10 Tf 72 700 Td <d6d0cec4> Tj ET";
    const auto plain = read_page(content, "GBK-EUC-H", "GB1");
    const auto wide = read_page(content, "GBK-EUC-H", "GB1", "/W [4559 [3000]]");
    ASSERT_EQ(plain->line_count, 1);
    ASSERT_EQ(wide->line_count, 1);
    EXPECT_NEAR(plain->lines[0].width, 20, 1e-4);
    EXPECT_NEAR(wide->lines[0].width, 40, 1e-4);
}

// Right-to-left text comes out in reading order whether the content
// stream shows it in drawing order or in reading order, glyph by glyph
// from the right: the glyphs' places decide.
TEST(RightToLeftPage, ReadingOrderByPlace)
{
    // Hebrew shalom through UniGB-UCS2-H (codes are UTF-16): shin, lamed,
    // vav, final mem; 1000 units each at size 10, so 10 pt apart.
    const std::string drawn = "BT /F1 10 Tf 100 700 Td <05DD05D505DC05E9> Tj ET";
    const std::string read = "BT /F1 10 Tf 1 0 0 1 130 700 Tm <05E9> Tj 1 0 0 1 120 700 Tm <05DC> Tj "
                             "1 0 0 1 110 700 Tm <05D5> Tj 1 0 0 1 100 700 Tm <05DD> Tj ET";
    // Half-em glyphs in reading order within one TJ, each moved back
    // over the one before and its own width.
    const std::string back = "BT /F1 10 Tf 130 700 Td [<05E9> 1000 <05DC> 1000 <05D5> 1000 <05DD>] TJ ET";
    const std::vector<std::string> want{"\u05E9\u05DC\u05D5\u05DD"};
    EXPECT_EQ(page_lines(drawn, "UniGB-UCS2-H", "GB1"), want);
    EXPECT_EQ(page_lines(read, "UniGB-UCS2-H", "GB1"), want);
    EXPECT_EQ(page_lines(back, "UniGB-UCS2-H", "GB1", "/DW 500"), want);
}

// The same in a simple font (its Hebrew letters named by /Differences),
// whose glyphs take the shorter way through the run building.
TEST(RightToLeftPage, SimpleFontShownInReadingOrder)
{
    std::string widths;
    for (int c = 65; c <= 68; c++) widths += "500 ";
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /HebrewSans /FirstChar 65 /LastChar 68 "
                             "/Widths [" + widths + "] /Encoding << /Differences [65 /afii57689 /afii57676 "
                             "/afii57669 /afii57677] >> >>";
    const auto t = read_with_font("BT /F1 10 Tf 130 700 Td [(A) 1000 (B) 1000 (C) 1000 (D)] TJ ET", {font});
    ASSERT_EQ(t->line_count, 1);
    EXPECT_STREQ(t->lines[0].text, "\u05E9\u05DC\u05D5\u05DD");
}

} // namespace

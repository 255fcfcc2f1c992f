// font_res_test.cpp - a page's fonts from its inherited and own resources:
// name clashes, references and dictionaries in place, code widths from
// /Subtype and /Encoding, ToUnicode streams and /Differences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::flate_stream_obj;
using pdftest::PdfBuilder;
using pdftest::stream_obj;

// A ToUnicode CMap with one-byte codes mapping 'A' (and 'B') to the text.
std::string cmap(const std::string &a_to, const std::string &b_to = "0042")
{
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n"
           "2 beginbfchar <41> <" + a_to + "> <42> <" + b_to + "> endbfchar\n"
           "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// One page (3) under the root (2) showing content; objects from 10 on are
// the test's fonts and resources.
std::vector<std::string> page_lines(PdfBuilder &b, const std::string &content, int pages = 1)
{
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    if (!b.objects.count(2)) b.set(2, "<< /Type /Pages /Kids [3 0 R] >>");
    b.set(4, flate_stream_obj(content));
    b.trailer_extra = "/Root 1 0 R";
    std::string pdf = b.build();
    auto r = std::make_unique<ppdf_result>();
    EXPECT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), r.get()), 1);
    EXPECT_EQ(r->page_count, pages);
    std::vector<std::string> out;
    for (int i = 0; i < r->line_count; i++) out.emplace_back(r->lines[i].text);
    return out;
}

std::string font_with_cmap(int tounicode, const std::string &extra = "/Subtype /TrueType")
{
    return "<< /Type /Font " + extra + " /ToUnicode " + std::to_string(tounicode) + " 0 R >>";
}

// The parent's F1 wins over the page's own F1; the other names of both
// are all there.
TEST(FontResources, InheritedFontWinsANameClash)
{
    PdfBuilder b;
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Resources << /Font << /F1 10 0 R /F2 11 0 R >> >> >>");
    b.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 12 0 R /F3 13 0 R >> >> >>");
    b.set(10, font_with_cmap(20));
    b.set(11, font_with_cmap(21));
    b.set(12, font_with_cmap(22));
    b.set(13, font_with_cmap(23));
    b.set(20, flate_stream_obj(cmap("0069")));  // i
    b.set(21, flate_stream_obj(cmap("0032")));  // 2
    b.set(22, flate_stream_obj(cmap("006F")));  // o
    b.set(23, flate_stream_obj(cmap("0033")));  // 3
    EXPECT_EQ(page_lines(b, "/F1 1 Tf (A) Tj /F2 1 Tf (A) Tj /F3 1 Tf (A) Tj /F4 1 Tf (A) Tj"),
              std::vector<std::string>{"i23A"});
}

// The nearest Pages node with /Resources provides them, and only to the
// pages below it.
TEST(FontResources, InheritedResourcesEndWithTheirNode)
{
    PdfBuilder b;
    b.set(2, "<< /Type /Pages /Kids [5 0 R 3 0 R] /Resources << /Font << /F1 10 0 R >> >> >>");
    b.set(5, "<< /Type /Pages /Kids [6 0 R 7 0 R] >>");
    b.set(6, "<< /Type /Pages /Kids [8 0 R] /Resources << /Font << /F1 11 0 R >> >> >>");
    b.set(7, "<< /Type /Page /Contents 4 0 R >>");
    b.set(8, "<< /Type /Page /Contents 4 0 R >>");
    b.set(3, "<< /Type /Page /Contents 9 0 R /Resources << >> >>");
    b.set(9, flate_stream_obj("/F1 1 Tf (A) Tj"));
    b.set(10, font_with_cmap(20));
    b.set(11, font_with_cmap(21));
    b.set(20, flate_stream_obj(cmap("0072")));  // r: the root's F1
    b.set(21, flate_stream_obj(cmap("006E")));  // n: the nearer node's F1
    EXPECT_EQ(page_lines(b, "/F1 1 Tf (A) Tj", 3), (std::vector<std::string>{"n", "r", "r"}));
}

TEST(FontResources, ReferencesAndDictionariesInPlace)
{
    PdfBuilder b;
    b.set(3, "<< /Type /Page /Contents 4 0 R /Resources 10 0 R >>");
    b.set(10, "<< /Font 11 0 R >>");
    b.set(11, "<< /F1 << /Type /Font /ToUnicode 20 0 R >> /F2 12 0 R >>");
    b.set(12, font_with_cmap(21));
    b.set(20, stream_obj(cmap("0078")));
    b.set(21, flate_stream_obj(cmap("0079")));
    EXPECT_EQ(page_lines(b, "/F1 1 Tf (A) Tj /F2 1 Tf (A) Tj"), std::vector<std::string>{"xy"});

    PdfBuilder c;
    c.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 12 0 R /F2 13 0 R >> >> >>");
    c.set(12, font_with_cmap(21));
    c.set(13, "[1 0 R]"); // not a dictionary: no font F2, bytes as Latin-1
    c.set(21, flate_stream_obj(cmap("0079")));
    EXPECT_EQ(page_lines(c, "/F1 1 Tf (A) Tj /F2 1 Tf (A\\351) Tj"), std::vector<std::string>{"yA\xC3\xA9"});
}

// The code width: Type0 gives two bytes, which a one-byte ToUnicode code
// space may still narrow unless a predefined two-byte CMap fixed it.  With
// two-byte codes the string AB is the one code 0x4142, which has no text.
TEST(FontResources, CodeWidthFromSubtypeAndEncoding)
{
    const struct {
        const char *font; // entries besides /ToUnicode 20 0 R
        const char *want;
    } cases[] = {
        {"/Subtype /Type0 /Encoding /Identity-H", ""},
        {"/Subtype /Type0 /Encoding /identity-h", ""},
        {"/Subtype /Type0 /Encoding 21 0 R", "xz"},  // an embedded CMap stream
        {"/Subtype /Type0", "xz"},
        {"/Subtype /TrueType /Encoding /UniJIS-UCS2-H", ""},
        {"/Subtype /TrueType /Encoding /WinAnsiEncoding", "xz"},
        {"/Subtype /type0 /Encoding /UniGB-UCS2-H", ""},
    };
    for (const auto &c : cases) {
        PdfBuilder b;
        b.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 10 0 R >> >> >>");
        b.set(10, std::string("<< /Type /Font ") + c.font + " /ToUnicode 20 0 R >>");
        b.set(20, flate_stream_obj(cmap("0078", "007A")));
        b.set(21, stream_obj("/CIDInit /ProcSet findresource begin", "/Type /CMap"));
        std::vector<std::string> want;
        if (*c.want) want.push_back(c.want);
        EXPECT_EQ(page_lines(b, "/F1 1 Tf (AB) Tj"), want) << c.font;
    }
}

// Fonts without a usable table decode their bytes one by one as Latin-1,
// two-byte Type0 fonts included.
TEST(FontResources, FontsWithoutTablesDecodeAsLatin1)
{
    const char *fonts[] = {
        "/Subtype /Type0 /Encoding /Identity-H",
        "/Subtype /Type1 /ToUnicode /Identity-H",
        "/Subtype /Type1 /Encoding << /Type /Encoding >>",
        "/Subtype /Type1 /ToUnicode 30 0 R", // no such object
    };
    for (const char *f : fonts) {
        PdfBuilder b;
        b.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 10 0 R >> >> >>");
        b.set(10, std::string("<< /Type /Font ") + f + " >>");
        EXPECT_EQ(page_lines(b, "/F1 1 Tf (AB\\351) Tj"), std::vector<std::string>{"AB\xC3\xA9"}) << f;
    }
}

TEST(FontResources, DifferencesThroughGlyphNames)
{
    PdfBuilder b;
    b.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << /F1 10 0 R /F2 11 0 R >> >> >>");
    b.set(10, "<< /Type /Font /Subtype /Type1 /Encoding << /Differences [ 65 /B /Z ] >> >>");
    b.set(11, "<< /Type /Font /Subtype /Type1 /Encoding 12 0 R >>");
    b.set(12, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [66/quoteright/fi] >>");
    EXPECT_EQ(page_lines(b, "/F1 1 Tf (AB) Tj /F2 1 Tf (ABC) Tj"),
              std::vector<std::string>{"BZA\xE2\x80\x99\xEF\xAC\x81"});
}

// The map holds 512 fonts; a 513th name is not loaded and its text decodes
// as Latin-1.  A resource name with a #hh escape is stored decoded, while
// Tf looks up the bytes as written.
TEST(FontResources, FontLimitAndEscapedNames)
{
    PdfBuilder b;
    std::string fonts;
    for (int i = 0; i < 513; i++) fonts += "/F" + std::to_string(i) + " << /ToUnicode 20 0 R >> ";
    b.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << " + fonts + ">> >> >>");
    b.set(20, flate_stream_obj(cmap("0078")));
    EXPECT_EQ(page_lines(b, "/F511 1 Tf (A) Tj /F512 1 Tf (A) Tj"), std::vector<std::string>{"xA"});

    PdfBuilder c;
    c.set(3, "<< /Type /Page /Contents 4 0 R /Resources << /Font << /G#31 << /ToUnicode 20 0 R >> >> >> >>");
    c.set(20, flate_stream_obj(cmap("0078")));
    EXPECT_EQ(page_lines(c, "/G1 1 Tf (A) Tj /G#31 1 Tf (A) Tj"), std::vector<std::string>{"xA"});
}

// An unterminated /Differences array gives the bytes after its "[" up to
// the end of the file less the last one; a "[" as the last byte gives none.
TEST(FontResources, DifferencesCutOffAtTheEndOfTheFile)
{
    const std::string tail = "<< /Differences [";
    const struct {
        std::string file;
        const char *want; // "AB" decoded
    } cases[] = {
        {tail, "AB"},
        {tail + "65 /B /Z", "BB"},
        {tail + "65 /B /Z ", "BZ"},
    };
    auto r = std::make_unique<ppdf_result>();
    for (const auto &c : cases) {
        size_t n = c.file.size();
        uint8_t *data = static_cast<uint8_t *>(malloc(n + 1));
        memcpy(data, c.file.data(), n);
        ppdf_ctx ctx;
        ASSERT_EQ(ctx_init(&ctx, data, n, n + 1, r.get()), 1);
        pf_font *f = fm_add(&ctx.fonts, "F1");
        ASSERT_NE(f, nullptr);
        font_load_encoding(&ctx, f, 0);
        pf_finalize(f);
        char out[16];
        pf_decode(f, reinterpret_cast<const uint8_t *>("AB"), 2, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.file;
        ctx_release(&ctx);
    }
}

// Random dictionaries of the keys the layout reading looks for (in other
// cases, escaped, written twice), other keys, and values of every kind,
// some of them damaged or cut off.
std::vector<std::string> random_dictionaries()
{
    const std::vector<std::string> keys = {
        "/FontFile", "/fontfile", "/FontFile3", "/FONTFILE3", "/MissingWidth", "/Missing#57idth", "/Font#46ile",
        "/FontName", "/Flags", "/CharSet", "/Differences", "/BaseEncoding", "/differences", "/Base#45ncoding",
        "/", "//", "/FontFile2", "/MissingWidths",
    };
    const std::vector<std::string> values = {
        "12", "-3", "1.5", "1e3", "-", ".5", "12 0 R", "7 0", "7 -0 R", "3 0 Rx", "(a)b)", "(a(b)c)", "(\\))",
        "[1 2 [3]]", "[(])]", "<< /FontFile 3 /MissingWidth 4 >>", "<4142>", "<41", "/Name", "/WinAnsiEncoding",
        "/", "true", "null", "{ /FontFile 5 }", "[ 32 /space /a ]", ">", "<<", "",
        // /CharSet strings, stepped over eight bytes at a time: parentheses
        // and escapes on either side of an eight-byte boundary.
        "(/A/B/C/D/E/F/G/H/I/J/K/L)", "(/abcdef)", "(/abcdefg)", "(/a/b/c/d(/e/f/g/h)/i/j/k/l/m/n/o)",
        "(/a/b/c/d/e/f\\)/g/h/i/j/k)", "(/a/b/c/d/e/f/\\\\)/g", "(/a/b/c/d/e/f/g(/h/i/j/k/l/m/n/o/p/q)",
    };
    const std::vector<std::string> gaps = {" ", "", "\n", "\r\n", "\t", "%c\n", std::string(1, '\0'), "\f"};
    std::mt19937 rng(7);
    std::vector<std::string> out;
    for (int i = 0; i < 4000; i++) {
        std::string s = rng() % 8 ? "<<" : "{";
        const int n = static_cast<int>(rng() % 7);
        for (int k = 0; k < n; k++) {
            s += gaps[rng() % gaps.size()] + keys[rng() % keys.size()] + gaps[rng() % gaps.size()];
            s += values[rng() % values.size()];
        }
        s += rng() % 6 ? " >>" : "";
        if (rng() % 5 == 0) s.resize(rng() % (s.size() + 1));
        out.push_back(s);
    }
    return out;
}

// The encoding dictionary's /BaseEncoding and /Differences reach the font
// cache as the general walk finds them.
TEST(FontResources, EntriesFoundAsTheGeneralWalkFindsThem)
{
    auto r = std::make_unique<ppdf_result>();
    for (const std::string &s : random_dictionaries()) {
        const size_t n = s.size();
        uint8_t *data = static_cast<uint8_t *>(malloc(n + 1));
        if (n) memcpy(data, s.data(), n);
        ppdf_ctx ctx;
        ASSERT_EQ(ctx_init(&ctx, data, n, n + 1, r.get()), 1);
        const font_entries all = font_entries_of(&ctx, 0);
        pf_font *f = fm_add(&ctx.fonts, "F1");
        ASSERT_NE(f, nullptr);
        font_entries enc{};
        font_load_encoding(&ctx, f, 0, &enc);
        for (font_key k : {fk_base_encoding, fk_differences}) {
            size_t want = 0, got = 0;
            EXPECT_EQ(font_entry(enc, k, &got), font_entry(all, k, &want)) << s;
            EXPECT_EQ(got, want) << s;
        }
        ctx_release(&ctx);
    }
}

} // namespace

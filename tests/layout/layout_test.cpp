// layout_test.cpp - the layout reading on small content streams: one row
// per placement rule (sizes through Tm and cm, kerning against word gaps,
// per-glyph placement, raised pieces, columns, rotated pages, forms), the
// choice of pages, the decoding rules and bounds against hostile streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::flate_stream_obj;
using pdftest::PdfBuilder;
using pdftest::stream_obj;

// A simple font whose glyphs are all 500/1000 em wide and whose space is
// 250: positions in the tests can be worked out by hand.
std::string test_font(const std::string &extra = "")
{
    std::string w;
    for (int c = 32; c < 127; c++) w += c == 32 ? "250 " : "500 ";
    return "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+TestSans /FirstChar 32 /LastChar 126 /Widths [" + w +
           "] " + extra + " >>";
}

// A Type0 font (Identity-H) at object font, its CID font with the
// advances w at desc and its ToUnicode CMap with the bfchar block at cmap.
void set_type0_font(PdfBuilder &b, int font, int desc, int cmap, const std::string &base, const std::string &w,
                    const std::string &bfchar)
{
    b.set(font, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts [" +
                    std::to_string(desc) + " 0 R] /ToUnicode " + std::to_string(cmap) + " 0 R >>");
    b.set(desc, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base + " /DW 1000 " + w + " >>");
    b.set(cmap, stream_obj("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n" + bfchar + " endcmap"));
}

struct Layout {
    std::unique_ptr<ppdf_result> r = std::make_unique<ppdf_result>();
    std::unique_ptr<lay_text> t = std::make_unique<lay_text>();
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < t->line_count; i++) out.emplace_back(t->lines[i].text);
        return out;
    }
    const lay_line &line(int i) const { return t->lines[i]; }
};

Layout read(PdfBuilder &b)
{
    Layout l;
    std::string pdf = b.build();
    EXPECT_EQ(layout_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), nullptr, l.r.get(), l.t.get()), 1);
    return l;
}

// One page, US Letter unless the page entries say otherwise: catalog 1,
// pages 2, page 3, content 4, font 5 as /F1 (more objects from 10 on).
PdfBuilder one_page(const std::string &content, const std::string &page_extra = "",
                    const std::string &res_extra = "")
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> " + res_extra + " >> " +
                 page_extra + " >>");
    b.set(4, flate_stream_obj(content));
    b.set(5, test_font());
    b.trailer_extra = "/Root 1 0 R";
    return b;
}

// -------------------------------------------------------------- placement

struct TextCase {
    const char *name;
    const char *content;
    std::vector<std::string> lines;
};

class PlacementText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlacementText, GivesLines)
{
    PdfBuilder b = one_page(GetParam().content);
    EXPECT_EQ(read(b).texts(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PlacementText,
    ::testing::Values(
        // Kerning inside a word adds nothing; a word-sized adjustment is a space.
        TextCase{"tj_kerning", "BT /F1 10 Tf 72 700 Td [(Hel) 30 (lo) -300 (World) -20 (s)] TJ ET", {"Hello Worlds"}},
        // ps2pdf and gropdf place words and single letters with Td.
        TextCase{"per_glyph_td",
                 "BT /F1 10 Tf 72 700 Td (Ser) Tj 15 0 Td (ve) Tj 10 0 Td (r) Tj 7.5 0 Td (M) Tj 5 0 Td (igration) Tj "
                 "ET",
                 {"Server Migration"}},
        // Lines come in order top to bottom whatever the order of showing.
        TextCase{"top_to_bottom", "BT /F1 10 Tf 72 600 Td (Second) Tj ET BT /F1 10 Tf 72 700 Td (First) Tj ET",
                 {"First", "Second"}},
        // T*, TL, TD, ' and " move to the next line.
        TextCase{"line_operators",
                 "BT /F1 10 Tf 12 TL 72 700 Td (a) Tj T* (b) Tj 0 -12 TD (c) Tj T* (d) ' 1 0 (e) \" ET",
                 {"a", "b", "c", "d", "e"}},
        // Word spacing widens the space glyph; character spacing every glyph.
        TextCase{"tw_tc", "BT /F1 10 Tf 72 700 Td 5 Tw (a b) Tj ET BT /F1 10 Tf 72 650 Td 3 Tc (spaced) Tj ET",
                 {"a b", "spaced"}},
        // gropdf pads the parts of a manual page's header with spaces.
        TextCase{"spaces_as_columns", "BT /F1 10 Tf 72 700 Td (LS\\(1\\)        Manual        LS\\(1\\)) Tj ET",
                 {"LS(1)", "Manual", "LS(1)"}},
        // Distiller spaces every letter with Tc and takes it back with kerns
        // except between words; a letter-spaced heading has no word gap.
        TextCase{"tc_taken_back", "BT /F1 10 Tf 72 700 Td 3 Tc [(,a) 300 (n) 300 (d)] TJ ET", {", and"}},
        TextCase{"letter_spaced", "BT /F1 10 Tf 72 700 Td 2 Tc [(TIT) -10 (LE)] TJ ET", {"TITLE"}},
        // Ghostscript writes a word space as the Tc of a two-glyph run.
        TextCase{"tc_word_space",
                 "BT /F1 10 Tf 72 700 Td (Serve) Tj 3 Tc 25 0 Td (rM) Tj 0 Tc 13 0 Td (igration) Tj ET",
                 {"Server Migration"}},
        // Columns far apart on one baseline are two lines, left column first.
        TextCase{"two_columns",
                 "BT /F1 10 Tf 72 700 Td (Left one) Tj 0 -12 Td (Left two) Tj ET "
                 "BT /F1 10 Tf 320 700 Td (Right one) Tj 0 -12 Td (Right two) Tj ET",
                 {"Left one", "Left two", "Right one", "Right two"}},
        // A title across both columns comes before them.
        TextCase{"title_over_columns",
                 "BT /F1 10 Tf 320 600 Td (Right) Tj 0 -12 Td (Right more) Tj ET "
                 "BT /F1 10 Tf 72 600 Td (Left) Tj 0 -12 Td (Left more) Tj ET "
                 "BT /F1 20 Tf 100 700 Td (A title over both columns) Tj ET",
                 {"A title over both columns", "Left", "Left more", "Right", "Right more"}},
        // The same text drawn twice a little apart (fake bold) reads once.
        TextCase{"fake_bold", "BT /F1 10 Tf 72 700 Td (Bold) Tj ET BT /F1 10 Tf 72.4 700 Td (Bold) Tj ET", {"Bold"}},
        // A superscript stays in its line; a small line below a title does not
        // join it.
        TextCase{"superscript",
                 "BT /F1 10 Tf 72 700 Td (Smith) Tj 7 Tf 25 4 Td (1) Tj 10 Tf 5 -4 Td (and) Tj ET "
                 "BT /F1 10 Tf 72 688 Td (Next) Tj ET",
                 {"Smith1 and", "Next"}},
        // Footnote marks raised and smaller at a line's end are left out;
        // a raised piece of words, or one of the line's size, is not.
        TextCase{"note_mark_digits", "BT /F1 10 Tf 72 700 Td (Design) Tj 5 Tf 30 4 Td (1,2) Tj ET", {"Design"}},
        TextCase{"note_mark_letter", "BT /F1 10 Tf 72 700 Td (Design) Tj 7 Tf 30 4 Td (a\\)) Tj ET", {"Design"}},
        TextCase{"note_mark_words", "BT /F1 10 Tf 72 700 Td (Design) Tj 7 Tf 30 4 Td (ab) Tj ET", {"Designab"}},
        TextCase{"note_mark_same_size", "BT /F1 10 Tf 72 700 Td (Design) Tj 30 2 Td (1) Tj ET", {"Design1"}},
        TextCase{"note_mark_alone", "BT /F1 7 Tf 72 700 Td (1) Tj ET", {"1"}},
        // Fake bold drawn four times a hair apart, one copy whole where the
        // others split after the first letter; a glyph drawn again a hair
        // from its place in one run.
        TextCase{"fake_bold_split_copies",
                 "BT /F1 10 Tf 72 700 Td (N) Tj -0.2 -0.2 Td (N) Tj 0.2 0 Td (N) Tj -0.2 0.2 Td (North Dakota) Tj "
                 "5.2 -0.2 Td (orth Dakota) Tj 0.2 0 Td (orth Dakota) Tj -0.2 0.2 Td (orth Dakota) Tj ET",
                 {"North Dakota"}},
        TextCase{"redrawn_in_one_run", "BT /F1 10 Tf 72 700 Td [(N) 480 (N) (orth)] TJ ET", {"North"}},
        // Accents drawn as glyphs of their own over the letter after them
        // (TeX: accent, kern back, letter) or before them compose; a raised
        // accent over a capital is a piece of its own.
        TextCase{"accent_in_run", "BT /F1 10 Tf 72 700 Td [(r) (\302) 430 (e) (f)] TJ ET", {"réf"}},
        TextCase{"accent_centred_by_kerns", "BT /F1 10 Tf 72 700 Td [(l) -200 (\\312) 700 (u)] TJ ET", {"l\xC5\xAF"}},
        TextCase{"accent_after_letter", "BT /F1 10 Tf 72 700 Td [(c) 600 (\\313) (a)] TJ ET", {"ça"}},
        TextCase{"accent_raised_piece",
                 "BT /F1 10 Tf 72 700 Td (T) Tj 4 2 Td (\302) Tj 1 -2 Td (\365tulo) Tj ET", {"Título"}},
        TextCase{"accent_raised_over_capital",
                 "BT /F1 10 Tf 72 700 Td (Etude) Tj ET BT /F1 10 Tf 72.5 703 Td (\\302) Tj ET", {"\xC3\x89tude"}},
        TextCase{"accent_apart", "BT /F1 10 Tf 72 700 Td [(a) (\302) (e)] TJ ET", {"a´e"}},
        // An accent at the end of a string, the letter kerned back under
        // it in the next (TeX's \" in a font re-encoded by a distiller).
        TextCase{"accent_ending_a_string", "BT /F1 10 Tf 72 700 Td [(Schr\310) 500 (oder)] TJ ET", {"Schröder"}},
        TextCase{"accent_ending_a_string_apart", "BT /F1 10 Tf 72 700 Td [(Schr\310) (oder)] TJ ET", {"Schr¨oder"}},
        TextCase{"subtitle_apart",
                 "BT /F1 24 Tf 72 700 Td (Title) Tj ET BT /F1 10 Tf 72 685 Td (Subtitle) Tj ET", {"Title", "Subtitle"}},
        // Tops that tie between lines of other sizes, and one text drawn
        // over itself in two sizes: the rarer orders by top and by
        // baseline.
        TextCase{"tied_tops_other_sizes",
                 "BT /F1 10 Tf 300 80 Td (small) Tj ET BT /F1 20 Tf 72 72 Td (Big) Tj ET "
                 "BT /F1 10 Tf 72 40 Td (below) Tj ET",
                 {"Big", "small", "below"}},
        TextCase{"overprint_two_sizes",
                 "BT /F1 12 Tf 72 700 Td (Bold) Tj ET BT /F1 10 Tf 72 700 Td (Bold) Tj ET "
                 "BT /F1 10 Tf 72 680 Td (Next) Tj ET",
                 {"Bold", "Next"}},
        // Text state survives ET; q/Q restore the matrix.
        TextCase{"text_outside_page", "BT /F1 10 Tf -500 700 Td (Hidden) Tj ET BT /F1 10 Tf 72 700 Td (Seen) Tj ET",
                 {"Seen"}},
        // An inline image's data may hold anything, operators included.
        TextCase{"inline_image",
                 "BI /W 4 /H 1 /BPC 8 /CS /G ID \x01(x) Tj ET\x02\n EI BT /F1 10 Tf 72 700 Td (After) Tj ET",
                 {"After"}},
        // A TJ array is read once for its end and its strings: strings with
        // escapes, nested parentheses and hex strings show as decoded.
        TextCase{"tj_string_kinds", "BT /F1 10 Tf 72 700 Td [(a\\(b\\)) <4344> (\\101) (e(f)g) <4>] TJ ET",
                 {"a(b)CDAe(f)g@"}},
        // Only the last array before TJ shows; one given to another
        // operator (a dash pattern) shows nothing.
        TextCase{"tj_last_array",
                 "BT /F1 10 Tf 72 700 Td [(Dash)] 0 d [(First)] [(Second)] 5 (str) TJ ET", {"Second"}},
        // A string that never ends inside an array ends the stream's reading.
        TextCase{"tj_unterminated", "BT /F1 10 Tf 72 700 Td (Before) Tj 0 -20 Td [(x) (never] TJ ET", {"Before"}},
        // Spaces go wherever they stand against the eight-byte words that a
        // line's text is looked at in: first, last, doubled across a word's
        // edge or within the bytes after the last whole word.
        TextCase{"spaces_at_word_edges",
                 "BT /F1 10 Tf 72 700 Td ( abcdefghi ) Tj ET BT /F1 10 Tf 72 680 Td (abcdefgh  ijk) Tj ET "
                 "BT /F1 10 Tf 72 660 Td (abcdefg  h) Tj ET BT /F1 10 Tf 72 640 Td (abcdefghijklmn  o ) Tj ET",
                 {"abcdefghi", "abcdefgh ijk", "abcdefg h", "abcdefghijklmn o"}},
        // Operands that follow path operators still place text: a cm after
        // l (it moves the second text above the first), a Tf after re.
        TextCase{"operands_after_path",
                 "BT /F1 10 Tf 72 700 Td (Lower) Tj ET 0 0 m 100 0 l 1 0 0 1 0 150 cm 0 0 10 10 re /F1 30 Tf "
                 "BT 72 600 Td (Upper) Tj ET",
                 {"Upper", "Lower"}},
        // A path operator clears the operands before it, a name among them
        // included: the cm after it has one number and does nothing (were
        // the five before the name still there, it would move the text
        // off the page).
        TextCase{"path_operator_clears_operands",
                 "BT /F1 10 Tf 72 700 Td (Lower) Tj ET 0 0 m 1 0 0 1 0 /X 500 l 300 cm "
                 "BT /F1 10 Tf 72 600 Td (Upper) Tj ET",
                 {"Lower", "Upper"}},
        // A TJ adjustment as wide as a column starts another run, and the
        // codes after it are read as before it, first showings or not.
        TextCase{"tj_column_gap", "BT /F1 10 Tf 72 700 Td [(Name) 30 (d) -30000 (Named) 20 (x\\)) <79>] TJ ET",
                 {"Named", "Namedx)y"}},
        // Texts of 31, 32 and 33 bytes, the longest copied in one go, and
        // what follows them in the line.
        TextCase{"texts_about_32_bytes",
                 "BT /F1 10 Tf 30 700 Td (abcdefghijklmnopqrstuvwxyz01234) Tj (!) Tj ET "
                 "BT /F1 10 Tf 30 680 Td (abcdefghijklmnopqrstuvwxyz012345) Tj (!) Tj ET "
                 "BT /F1 10 Tf 30 660 Td (abcdefghijklmnopqrstuvwxyz0123456) Tj (!) Tj ET",
                 {"abcdefghijklmnopqrstuvwxyz01234!", "abcdefghijklmnopqrstuvwxyz012345!",
                  "abcdefghijklmnopqrstuvwxyz0123456!"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A TJ array longer than the strings and numbers kept from reading it
// once shows the rest in order all the same.
TEST(Placement, LongTjArray)
{
    std::string arr, want;
    for (int i = 0; i < 600; i++) {
        char c = static_cast<char>('a' + i % 5);
        arr += std::string("(") + c + ") " + (i % 5 == 4 ? "-600 " : "0 ");
        want += c;
        if (i % 5 == 4 && i + 1 < 600) want += ' ';
    }
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td [" + arr + "] TJ ET");
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{want});
}

// Cairo, Quartz and Skia write "1 Tf" and scale through Tm and cm.
TEST(Placement, RenderedSizeFromTmAndCtm)
{
    PdfBuilder b = one_page("1 0 0 -1 0 792 cm BT /F1 1 Tf 26 0 0 -26 72 100 Tm (Heading) Tj ET "
                            "q 2 0 0 2 0 0 cm BT /F1 6 Tf 36 300 Td (Body) Tj ET Q "
                            "BT /F1 6 Tf 72 150 Td (After Q) Tj ET");
    Layout l = read(b);
    // The flipped matrix of the first cm holds for everything after it.
    ASSERT_EQ(l.texts(), (std::vector<std::string>{"Heading", "After Q", "Body"}));
    EXPECT_DOUBLE_EQ(l.line(0).size, 26);
    EXPECT_DOUBLE_EQ(l.line(0).x, 72);
    EXPECT_DOUBLE_EQ(l.line(0).y, 100);
    EXPECT_DOUBLE_EQ(l.line(0).width, 7 * 13);  // 7 glyphs of half an em
    EXPECT_STREQ(l.line(0).font, "TestSans");
    EXPECT_DOUBLE_EQ(l.line(1).size, 6);
    EXPECT_DOUBLE_EQ(l.line(1).y, 150);
    EXPECT_DOUBLE_EQ(l.line(2).size, 12);
    EXPECT_DOUBLE_EQ(l.line(2).x, 72);
    EXPECT_DOUBLE_EQ(l.line(2).y, 600);
}

// The TeX logos raise and lower letters with Td: the pieces stay in their
// line, in order, with the word space after them.
TEST(Placement, RaisedAndLoweredLogoPieces)
{
    PdfBuilder b = one_page("BT /F1 20 Tf 72 700 Td (L) Tj 7 0 Td /F1 14 Tf 0 4.4 Td (A) Tj 6 -4.4 Td /F1 20 Tf (T) Tj "
                            "8.5 -4.3 Td (E) Tj 8.5 4.3 Td (X) Tj 16 0 Td (News) Tj ET "
                            "BT /F1 10 Tf 72 670 Td (Issue 1) Tj ET");
    Layout l = read(b);
    ASSERT_EQ(l.texts(), (std::vector<std::string>{"LATEX News", "Issue 1"}));
    EXPECT_DOUBLE_EQ(l.line(0).size, 20);
    EXPECT_DOUBLE_EQ(l.line(0).y, 92);
}

// A Type 3 font as old Ghostscript wrote dvips' bitmap fonts: glyph space
// in device pixels (the identity font matrix, glyph boxes 100 pixels
// tall), 1 Tf and the scale in the text matrix, and glyphs it has no name
// for named by their code, the fi ligature among them.  The glyphs cover
// 12 points; a font whose box disagrees with its advances, or one that
// keeps the usual matrix, is read at its font size as before.  Without a
// box the glyph procedures' d1 boxes count.
struct Type3Case {
    const char *name;
    const char *matrix, *box, *tf;
    double size;
};

class Type3Size : public ::testing::TestWithParam<Type3Case> {};

TEST_P(Type3Size, FromGlyphBox)
{
    const Type3Case &c = GetParam();
    std::string widths;
    for (int code = 12; code <= 122; code++) widths += code == 12 || code >= 'a' ? "52 " : "0 ";
    PdfBuilder b = one_page(std::string("BT /T3 ") + c.tf + " (Koutso\\014os) Tj ET", "",
                            "/Font << /T3 10 0 R >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 10 0 R >> >> >>");
    b.set(10, std::string("<< /Type /Font /Subtype /Type3 /FontBBox ") + c.box + " /FontMatrix " + c.matrix +
                  " /FirstChar 12 /LastChar 122 /Widths [" + widths +
                  "] /Encoding << /Type /Encoding /Differences [12 /#230C] >> /CharProcs << /a 11 0 R >> >>");
    b.set(11, stream_obj("52 0 0 -25 52 75 d1 0 0 52 100 re f"));
    Layout l = read(b);
    ASSERT_EQ(l.texts(), std::vector<std::string>{"Koutso\xEF\xAC\x81os"});
    EXPECT_NEAR(l.line(0).size, c.size, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, Type3Size,
    ::testing::Values(Type3Case{"pixels", "[1 0 0 -1 0 0]", "[1 -25 71 75]", "1 Tf 0.12 0 0 -0.12 72 100 Tm", 12},
                      Type3Case{"d1_boxes", "[1 0 0 -1 0 0]", "[0 0 0 0]", "1 Tf 0.12 0 0 -0.12 72 100 Tm", 12},
                      Type3Case{"box_disagrees", "[1 0 0 -1 0 0]", "[0 0 1000 1000]",
                                "1 Tf 0.12 0 0 -0.12 72 100 Tm", 0.12},
                      Type3Case{"usual_matrix", "[0.01 0 0 0.01 0 0]", "[0 -20 90 80]", "12 Tf 72 700 Td", 12}),
    [](const auto &info) { return std::string(info.param.name); });

// A TeX font re-encoded as WinAnsi names code 32 "space" but /Widths
// leaves it out: its word gap is judged by the estimate for fonts without
// a space, not by the stand-in advance of unknown codes (half an em, more
// than TeX's word space).
TEST(Decoding, SpaceOutsideWidthsIsUnknown)
{
    PdfBuilder b = one_page("BT /W 1 Tf 17 0 0 17 72 700 Tm (The) Tj 1.7775 0 Td (The) Tj ET");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /W 10 0 R >> >> >>");
    b.set(10, "<< /Type /Font /Subtype /Type1 /BaseFont /AAPMLJ+CMR17 /FirstChar 84 /LastChar 104 "
              "/Widths [668 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 406 0 0 511] /Encoding /WinAnsiEncoding >>");
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"The The"});
}

// A Type 3 font of pictures (a shading pattern, its glyphs at codes below
// 32 named by number) is no TeX text font: its codes give no text.
TEST(Decoding, Type3PicturesAtLowCodes)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (Shaded) Tj ET BT /T3 1 Tf 0.1 0 0 -0.1 72 690 Tm (\\015\\014) Tj ET");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /T3 10 0 R >> >> >>");
    b.set(10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [1 0 0 -1 0 0] /FirstChar 12 "
              "/LastChar 13 /Widths [100 100] /Encoding << /Differences [12 /a12 /a13] >> /CharProcs << >> >>");
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"Shaded"});
}

// An unnamed Type 3 TeX font has OT1's ligatures, dotless i and accents
// below 32, unless it shows a glyph only T1 has (here a code above 127):
// then its codes below 32 are T1's, and above 127 T1's accented letters;
// a font with more letters above 191 than ASCII ones is Cyrillic (T2A).
TEST(Decoding, Type3TexTextSlots)
{
    struct Case {
        std::vector<int> codes;  // with an advance besides the letters
        const char *shown, *text;
        bool latin = true;       // the letters a to z and T have advances
    };
    const Case cases[] = {
        {{12, 16, 19}, "[(T) (\\023) 430 (\\020tulo \\014x)]", "T\xC3\xADtulo \xEF\xAC\x81x"},
        {{28, 239}, "[(\\034nal)]", "\xEF\xAC\x81nal"},
        {{220, 246, 255}, "[(\\334ber die Gr\\366\\377e)]", "\xC3\x9C" "ber die Gr\xC3\xB6\xC3\x9F" "e"},
        {{0xD2, 0xE5, 0xEE, 0xF0, 0xE8, 0xFF, 0xBC}, "[(\\322\\345\\356\\360\\350\\377 \\274)]",
         "\xD0\xA2\xD0\xB5\xD0\xBE\xD1\x80\xD0\xB8\xD1\x8F \xD1\x91", false},
    };
    for (const Case &c : cases) {
        std::string widths;
        for (int code = 0; code <= 255; code++) {
            const bool has = (c.latin && ((code >= 'a' && code <= 'z') || code == 'T')) ||
                             std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
            widths += has ? "520 " : "0 ";
        }
        PdfBuilder b = one_page(std::string("BT /T3 10 Tf 72 700 Td ") + c.shown + " TJ ET");
        b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /T3 10 0 R >> >> >>");
        b.set(10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 800 800] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/FirstChar 0 /LastChar 255 /Widths [" + widths + "] /CharProcs << >> >>");
        EXPECT_EQ(read(b).texts(), std::vector<std::string>{c.text}) << c.shown;
    }
}

// A landscape page: /Rotate 90 with the text drawn turned so that it reads
// upright on screen, inside a /CropBox.
TEST(Placement, RotatedPageAndCropBox)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 0 1 -1 0 300 100 Tm (Upright) Tj ET BT /F1 10 Tf 72 500 Td (Turned) Tj ET",
                            "/Rotate 90 /CropBox [10 20 600 780]");
    Layout l = read(b);
    ASSERT_EQ(l.texts(), (std::vector<std::string>{"Upright", "Turned"}));
    EXPECT_DOUBLE_EQ(l.line(0).x, 100 - 20);
    EXPECT_DOUBLE_EQ(l.line(0).y, 300 - 10);
    EXPECT_EQ(l.line(0).angle, 0);
    EXPECT_EQ(l.line(1).angle, 90);
    EXPECT_DOUBLE_EQ(l.t->pages[0].width, 760);
    EXPECT_DOUBLE_EQ(l.t->pages[0].height, 590);
}

// How each line is drawn: a watermark turned 45 degrees, pale grays in
// each colour space (white, as on a dark band, and colours are none),
// hidden text (render mode 3), and the state that Q restores.
TEST(Placement, HowLinesAreDrawn)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 740 Td (Black) Tj ET "
                            "q 0.9 g BT /F1 10 Tf 72 720 Td (Gray) Tj ET Q "
                            "BT /F1 10 Tf 72 700 Td (After) Tj ET "
                            "1 1 1 rg BT /F1 10 Tf 72 680 Td (White) Tj ET 0.8 0.8 0.75 rg "
                            "BT /F1 10 Tf 72 670 Td (Silver) Tj ET 1 0.9 0 rg BT /F1 10 Tf 72 665 Td (Yellow) Tj ET "
                            "0 0 0 0.2 k BT /F1 10 Tf 72 660 Td (Grey) Tj ET 0 0 0 1 k "
                            "0.2 0.2 0.2 sc BT /F1 10 Tf 72 640 Td (Dark) Tj ET "
                            "BT 3 Tr /F1 10 Tf 72 620 Td (Hidden) Tj 0 Tr ET "
                            "BT /F1 60 Tf 0.7071 0.7071 -0.7071 0.7071 150 150 Tm (DRAFT) Tj ET "
                            "BT /F1 10 Tf 72 600 Td (Plain) Tj 0.95 g (Pale) Tj ET");
    Layout l = read(b);
    ASSERT_EQ(l.t->line_count, 11);
    const struct {
        const char *text;
        int32_t look;
    } want[] = {{"Black", 0}, {"Gray", LAY_LIGHT}, {"After", 0}, {"White", 0}, {"Silver", LAY_LIGHT},
                {"Yellow", 0}, {"Grey", LAY_LIGHT},
                {"Dark", 0}, {"Hidden", LAY_INVISIBLE}, {"PlainPale", 0}, {"DRAFT", LAY_SKEWED}};
    for (const auto &w : want) {
        bool found = false;
        for (int i = 0; i < l.t->line_count; i++)
            if (std::string(l.line(i).text) == w.text) {
                found = true;
                EXPECT_EQ(l.line(i).look, w.look) << w.text;
            }
        EXPECT_TRUE(found) << w.text;
    }
}

// Form XObjects are read with their own matrix and resources.
TEST(Placement, FormXObject)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (Page) Tj ET q 1 0 0 1 0 -100 cm /Fm1 Do Q",
                            "", "/XObject << /Fm1 10 0 R >>");
    b.set(10, flate_stream_obj("BT /F2 12 Tf 0 0 Td (In the form) Tj ET",
                               "/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Matrix [1 0 0 1 100 700] "
                               "/Resources << /Font << /F2 5 0 R >> >>"));
    Layout l = read(b);
    ASSERT_EQ(l.texts(), (std::vector<std::string>{"Page", "In the form"}));
    EXPECT_DOUBLE_EQ(l.line(1).x, 100);
    EXPECT_DOUBLE_EQ(l.line(1).y, 792 - 600);
    EXPECT_DOUBLE_EQ(l.line(1).size, 12);
}

// ------------------------------------------------------------------ pages

// Page 1 without words (no text, or only a mark or a page number) is
// followed by page 2; reading stops at the first page with words.
TEST(Pages, FirstPageWithWordsEndsTheReading)
{
    const struct {
        const char *first;
        std::vector<std::string> texts;
    } cases[] = {
        {"0 0 m 10 10 l S", {"Second page"}},
        {"BT /F1 10 Tf 50 300 Td ([3]) Tj 200 -250 Td (1) Tj ET", {"[3]", "1", "Second page"}},
    };
    for (const auto &c : cases) {
        PdfBuilder b;
        b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.set(2, "<< /Type /Pages /Kids [3 0 R 6 0 R 8 0 R] /Resources << /Font << /F1 5 0 R >> >> "
                 "/MediaBox [0 0 500 400] >>");
        b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
        b.set(4, stream_obj(c.first));
        b.set(5, test_font());
        b.set(6, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
        b.set(7, stream_obj("BT /F1 10 Tf 50 300 Td (Second page) Tj ET"));
        b.set(8, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>");
        b.set(9, stream_obj("BT /F1 10 Tf 50 300 Td (Third page) Tj ET"));
        b.trailer_extra = "/Root 1 0 R";
        Layout l = read(b);
        EXPECT_EQ(l.texts(), c.texts) << c.first;
        EXPECT_EQ(l.t->page_count, 2);
        EXPECT_EQ(l.line(l.t->line_count - 1).page, 1);
        EXPECT_DOUBLE_EQ(l.line(l.t->line_count - 1).y, 100);
    }
}

// A download cut short lost the page tree and catalog (written last): the
// one page, which only the recovery scan finds, is read like any other.
TEST(Pages, PageFoundOnlyByRecovery)
{
    PdfBuilder b;
    b.set(1, test_font());
    b.set(2, "<< /Type /Page /Parent 4 0 R /Resources << /Font << /F1 1 0 R >> >> /Contents 3 0 R >>");
    b.set(3, flate_stream_obj("BT /F1 18 Tf 72 300 Td (Quarterly Report) Tj ET"));
    b.set(4, "<< /Type /Pages /Kids [2 0 R] /Count 1 /MediaBox [0 0 500 400] >>");
    b.set(5, "<< /Type /Catalog /Pages 4 0 R >>");
    b.trailer_extra = "/Root 5 0 R";
    const std::string whole = b.build();
    const std::string cut = whole.substr(0, whole.find("\n4 0 obj") + 1);
    Layout l;
    ASSERT_EQ(layout_read_mem(reinterpret_cast<const uint8_t *>(cut.data()), cut.size(), nullptr, l.r.get(), l.t.get()), 1);
    EXPECT_EQ(l.r->page_count, 1);
    ASSERT_EQ(l.texts(), std::vector<std::string>{"Quarterly Report"});
    EXPECT_DOUBLE_EQ(l.line(0).size, 18);
    // On US Letter: the box went with the lost Pages node.
    EXPECT_DOUBLE_EQ(l.line(0).y, 492);
}

// The streams of one page form one content: a matrix set in the first
// applies in the second.
TEST(Pages, ContentStreamsRunOn)
{
    PdfBuilder b = one_page("");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 10 0 R] /Resources << /Font << /F1 5 0 R >> >> >>");
    b.set(4, stream_obj("q 2 0 0 2 0 0 cm"));
    b.set(10, stream_obj("BT /F1 5 Tf 36 350 Td (Scaled) Tj ET Q"));
    Layout l = read(b);
    ASSERT_EQ(l.texts(), std::vector<std::string>{"Scaled"});
    EXPECT_DOUBLE_EQ(l.line(0).size, 10);
}

// ---------------------------------------------------------------- decoding

// gropdf writes a two-byte code space for one-byte fonts: codes stay one
// byte; ToUnicode wins where it maps a code.
TEST(Decoding, OneBytePerCodeForSimpleFonts)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (NAME) Tj ET");
    b.set(5, test_font("/ToUnicode 10 0 R"));
    b.set(10, stream_obj("begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                         "1 beginbfchar <0045> <0065> endbfchar endcmap"));
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"NAMe"});
}

// Resource names in content streams are names like any other: #hh
// escapes decode (the font maps x to y, so "y" shows it was found).
TEST(Decoding, EscapedFontName)
{
    PdfBuilder b = one_page("BT /F#31 10 Tf 72 700 Td (x) Tj ET");
    b.set(5, test_font("/Encoding << /Differences [120 /y] >>"));
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"y"});
}

// The size operand of Tf as both readings take it: the plain line's size
// and the layout line's are the same number, however oddly it is written
// (a doubled sign reads as strtod reads it: no number, so 0).
TEST(Decoding, SizeOperandReadAlikeByBothReadings)
{
    const struct {
        const char *size;
        double want;
    } cases[] = {{"12", 12}, {"12.", 12}, {".5", 0.5}, {"+-3", 0}, {"--24", 0}, {"24--", 24}, {"1.2.3", 1.2}};
    for (const auto &c : cases) {
        PdfBuilder b = one_page(std::string("BT /F1 ") + c.size + " Tf 72 700 Td (Sized) Tj ET");
        const Layout l = read(b);
        ASSERT_EQ(l.r->line_count, 1) << c.size;
        EXPECT_EQ(l.r->lines[0].font_size, c.want) << c.size;
        if (c.want > 0) {
            ASSERT_EQ(l.t->line_count, 1) << c.size;
            EXPECT_DOUBLE_EQ(l.line(0).size, c.want) << c.size;
        }
    }
}

// Tf after Tf in one stream: a name and its escaped spelling find the
// same font, and a name longer than most (70 bytes) is found each time.
TEST(Decoding, FontNamesSwitchedBackAndForth)
{
    const std::string longname(70, 'L');
    PdfBuilder b = one_page("BT /F#31 10 Tf 72 700 Td (x) Tj /" + longname + " 10 Tf (x) Tj /F1 10 Tf (x) Tj /" +
                            longname + " 10 Tf (x) Tj /F#31 10 Tf (x) Tj ET");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /" + longname +
                 " 10 0 R >> >> >>");
    b.set(5, test_font("/Encoding << /Differences [120 /y] >>"));
    b.set(10, test_font());
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"yxyxy"});
}

// A Type0 font: two-byte codes, text from ToUnicode, advances from /W.
TEST(Decoding, Type0WidthsFromW)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td <00010002> Tj 5 0 Td <0003> Tj ET");
    set_type0_font(b, 5, 11, 10, "CIDSans", "/W [1 [200] 2 3 300]",
                   "3 beginbfchar <0001> <0061> <0002> <0062> <0003> <0063> endbfchar");
    Layout l = read(b);
    // "ab" is 5 units wide, so the Td of 5 places "c" right after it.
    ASSERT_EQ(l.texts(), std::vector<std::string>{"abc"});
    EXPECT_NEAR(l.line(0).width, 8, 1e-4);
}

// The stretch of a justified Chinese line, wider than a word space, puts
// no space between ideographs; one between an ideograph and a Latin word
// stays, and Hangul keeps its word spaces.
TEST(Decoding, NoWordSpaceBetweenIdeographs)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td <0001> Tj 13 0 Td <0002> Tj 13 0 Td <0003> Tj 13 0 Td <0004> Tj "
                            "13 0 Td <0005> Tj ET");
    set_type0_font(b, 5, 11, 10, "CIDSong", "/W [1 5 1000]",
                   "5 beginbfchar <0001> <4E2D> <0002> <6587> <0003> <0041> <0004> <D55C> <0005> <AE00> endbfchar");
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"\xE4\xB8\xAD\xE6\x96\x87 A \xED\x95\x9C \xEA\xB8\x80"});
}

// Two Type0 fonts give the same codes different texts and advances, and
// a string's odd last byte is a code of its own: each code shows as its
// own font decodes it, however often the codes come and go.
TEST(Decoding, Type0CodesOfTwoFonts)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td <00010002> Tj /F2 10 Tf <00010002> Tj /F1 10 Tf <0001> Tj "
                            "/F2 10 Tf <000201> Tj /F1 10 Tf <0002> Tj ET");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 12 0 R >> >> >>");
    set_type0_font(b, 5, 11, 10, "CIDSans", "/W [1 2 100]", "2 beginbfchar <0001> <0061> <0002> <0062> endbfchar");
    set_type0_font(b, 12, 13, 14, "CIDSerif", "/W [1 2 300]", "2 beginbfchar <0001> <0078> <0002> <0079> endbfchar");
    Layout l = read(b);
    ASSERT_EQ(l.texts(), std::vector<std::string>{"abxyayxb"});
    // Advances of 1 and 3 units at size 10: 1 + 1, 3 + 3, 1, 3 + 3 (the
    // lone byte is CID 1 of F2) and 1.
    EXPECT_NEAR(l.line(0).width, 16, 1e-4);
}

// Spaces of every width become one plain space, zero-width spaces and
// control characters go, other characters after the same lead bytes
// stay, and the ends are trimmed.
TEST(Decoding, SpacesAndInvisibleMarks)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (7 a1b  2c3d5e6f8g9  ) Tj ET");
    b.set(5, test_font("/ToUnicode 10 0 R"));
    b.set(10, stream_obj("begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
                         "8 beginbfchar <31> <00A0> <32> <2009> <33> <200B> <35> <0009> <36> <0001> "
                         "<37> <202F> <38> <2010> <39> <00A9> endbfchar endcmap"));
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{"a b cd ef\u2010g\u00A9"});
}

// Characters after the lead bytes of the wide spaces that are none of
// them stay where they are, before and after a space that goes.
TEST(Decoding, KeptCharactersAroundChanges)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (9ab  cd8) Tj ET BT /F1 10 Tf 72 680 Td (8abcdefgh9 ) Tj ET");
    b.set(5, test_font("/ToUnicode 10 0 R"));
    b.set(10, stream_obj("begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
                         "2 beginbfchar <38> <2010> <39> <00A9> endbfchar endcmap"));
    EXPECT_EQ(read(b).texts(), (std::vector<std::string>{"\u00A9ab cd\u2010", "\u2010abcdefgh\u00A9"}));
}

// Simple fonts decode through their base encoding with /Differences on
// top, or, without one, through the encoding built into an embedded Type 1
// program or a standard font; glyph names go through the full glyph list.
struct FontCase {
    const char *name;
    const char *font;     // the font dictionary's entries after /Type /Font
    const char *content;  // shown with /F1 10 Tf at 72 700
    const char *text;
};

class SimpleFontText : public ::testing::TestWithParam<FontCase> {};

TEST_P(SimpleFontText, Decodes)
{
    const FontCase &c = GetParam();
    PdfBuilder b = one_page(std::string("BT /F1 10 Tf 72 700 Td ") + c.content + " ET");
    b.set(5, std::string("<< /Type /Font ") + c.font + " >>");
    b.set(10, stream_obj("%!PS-AdobeFont-1.0: TestSerif\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                         "dup 65 /A put\ndup 123 /endash put\ndup 12 /fi put\nreadonly def\ncurrentfile eexec\n",
                         "/Length1 120 /Length2 0 /Length3 0"));
    b.set(11, "<< /Type /FontDescriptor /FontName /TestSerif /FontFile 10 0 R /Flags 4 >>");
    b.set(12, stream_obj("begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
                         "1 beginbfchar <41> <0058> endbfchar endcmap"));
    EXPECT_EQ(read(b).texts(), std::vector<std::string>{c.text});
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, SimpleFontText,
    ::testing::Values(
        FontCase{"winansi", "/Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding", "(Director\\222s) Tj",
                 "Director’s"},
        FontCase{"macroman_differences",
                 "/Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /MacRomanEncoding "
                 "/Differences [ 65 /Aring /uni00E9 ] >>",
                 "(AB\\212) Tj", "Åéä"},
        FontCase{"differences_ligatures", "/Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 1 /f_f_i /ff ] >>",
                 "(e\\001cient o\\002ers) Tj", "efficient oﬀers"},
        FontCase{"type1_builtin", "/Subtype /Type1 /BaseFont /ABCDEF+TestSerif /FontDescriptor 11 0 R",
                 "(A\\173B \\014x) Tj", "A–B ﬁx"},
        FontCase{"symbol_builtin", "/Subtype /Type1 /BaseFont /Symbol", "(a) Tj", "α"},
        // ToUnicode (12 maps A to X) decides before /Differences, although
        // the plain reading's table of the font holds both for A.
        FontCase{"tounicode_over_differences",
                 "/Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 65 /quotedblleft ] >> /ToUnicode 12 0 R",
                 "(A) Tj", "X"},
        FontCase{"differences_under_tounicode",
                 "/Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 65 /quotedblleft /f_f_i ] >> "
                 "/ToUnicode 12 0 R",
                 "(AB) Tj", "Xffi"},
        FontCase{"unknown_differences_with_tounicode",
                 "/Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 66 /zzunknown ] >> /ToUnicode 12 0 R",
                 "(AB) Tj", "XB"},
        // Codes far out of range name nothing, and counting on from them
        // must not overflow.
        FontCase{"differences_codes_out_of_range",
                 "/Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 1e30 /B /C -99999999999999999999 /D "
                 "66 /Aring ] >>",
                 "(AB) Tj", "AÅ"}),
    [](const auto &info) { return std::string(info.param.name); });

// Standard 14 fonts without /Widths advance by their own metrics.
TEST(Decoding, StandardFontWidths)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (Hello) Tj ET");
    b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    Layout l = read(b);
    ASSERT_EQ(l.texts(), std::vector<std::string>{"Hello"});
    EXPECT_NEAR(l.line(0).width, (722 + 556 + 222 + 222 + 556) / 100.0, 1e-6);
}

// -------------------------------------------------------------- resources

// Resource names belong to their resource dictionary: the page's /F1 and
// the form's /F1 are different fonts (font 10 maps x to y), also when the
// page names a font again after the form.  Of a name written twice, the
// first counts.
TEST(Resources, NamesPerDictionaryFirstWins)
{
    PdfBuilder b = one_page("BT /F1 10 Tf 72 700 Td (x) Tj ET /Fm1 Do BT /F1 10 Tf 72 500 Td (x) Tj ET", "",
                            "/XObject << /Fm1 11 0 R >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F1 10 0 R >> "
             "/XObject << /Fm1 11 0 R >> >> >>");
    b.set(10, test_font("/Encoding << /Differences [120 /y] >>"));
    b.set(11, flate_stream_obj("BT /F1 10 Tf 72 600 Td (x) Tj ET", "/Subtype /Form /Resources << /Font << /F1 10 0 R >> >>"));
    EXPECT_EQ(read(b).texts(), (std::vector<std::string>{"x", "y", "x"}));
}

// ------------------------------------------------------------------ bounds

// /Font and /XObject dictionaries of 70,000 entries, each name looked up
// once (the reading's memo of recent fonts never answers): every lookup
// finds the first entry of its name, and the entries looked at stay a few
// per lookup and per entry kept, where walking or scanning the dictionary
// for each name would look at tens of millions.  The page's fonts go
// through the font cache's sets, the form's through the reading's own.
TEST(Bounds, HugeResourceDictionaries)
{
    constexpr int kEntries = 70000, kNames = 1000;
    std::string fonts, form_fonts, xobjects, content = "BT ", form = "BT ", forms;
    for (int i = 0; i < kEntries; i++) {
        const std::string n = std::to_string(i);
        fonts += "/F" + n + (i % 70 == 0 ? " 5 0 R " : " 0 ");
        form_fonts += "/G" + n + (i % 70 == 0 ? " 5 0 R " : " 0 ");
        xobjects += "/X" + n + (i % 70 == 0 ? " 11 0 R " : " 0 ");
    }
    fonts += "/F69930 10 0 R /Last 10 0 R"; // the first /F69930 counts
    for (int k = 0; k < kNames; k++) {
        const std::string n = std::to_string(k * 70);
        content += "/F" + n + " 10 Tf ";
        form += "/G" + n + " 10 Tf ";
        forms += "/X" + n + " Do ";
    }
    PdfBuilder b = one_page(content + "72 700 Td (x) Tj ET " + forms + "BT /Last 10 Tf 72 680 Td (x) Tj ET");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << " + fonts + " >> /XObject << " +
                 xobjects + " >> >> >>");
    b.set(10, test_font("/Encoding << /Differences [120 /y] >>"));
    b.set(11, flate_stream_obj(form + "72 600 Td (x) Tj ET", "/Subtype /Form /Resources << /Font << " + form_fonts + " >> >>"));
    Layout l;
    pdf_read_stats stats{};
    pdf_read_opts opts{};
    opts.stats = &stats;
    const std::string pdf = b.build();
    ASSERT_EQ(layout_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), &opts, l.r.get(), l.t.get()), 1);
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"x", "y", "x"}));
    EXPECT_LT(stats.res_entries_looked, 8 * (3 * kEntries + 3 * kNames));
}

// Forms that call themselves or each other, q without Q, arrays and
// strings that never end: the reading ends and keeps what it found.
TEST(Bounds, HostileNestingEnds)
{
    PdfBuilder b = one_page(std::string(100000, 'q') + " BT /F1 10 Tf 72 700 Td (Kept) Tj ET /Fm1 Do /Fm2 Do " +
                                std::string(200000, '[') + " (never closed",
                            "", "/XObject << /Fm1 10 0 R /Fm2 11 0 R >>");
    b.set(10, stream_obj("/Fm1 Do /Fm2 Do BT /F1 10 Tf 72 600 Td (Form one) Tj ET", "/Subtype /Form"));
    b.set(11, stream_obj("/Fm2 Do /Fm1 Do BT /F1 10 Tf 72 500 Td (Form two) Tj ET", "/Subtype /Form"));
    Layout l = read(b);
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"Kept", "Form one", "Form two"}));
}

// A page of more lines than the record holds keeps the first ones.
TEST(Bounds, LineLimit)
{
    std::string c = "BT /F1 1 Tf 10 TL 72 780 Td ";
    for (int i = 0; i < 500; i++) c += "(line " + std::to_string(i) + ") Tj 0 -1.5 Td ";
    PdfBuilder b = one_page(c + "ET");
    Layout l = read(b);
    ASSERT_EQ(l.t->line_count, LAY_MAX_LINES);
    EXPECT_STREQ(l.line(0).text, "line 0");
    EXPECT_STREQ(l.line(LAY_MAX_LINES - 1).text, "line 399");
}

} // namespace

// smart_clean_test.cpp - the best-name mode's cleaning of candidates for a
// file system, and the refusal of candidates that name nothing.
#include <string>

#include <gtest/gtest.h>

#include "front/smart_internal.h"

namespace {

std::string clean(const std::string &text)
{
    char out[kNameBufSize];
    size_t n = smart_clean(text.c_str(), out);
    EXPECT_EQ(n, std::string(out).size());
    return out;
}

TEST(SmartClean, Cases)
{
    const struct {
        const char *in, *want;
    } cases[] = {
        // Never hidden, never option-like, no trailing dots or spaces.
        {".NET Guide", "NET Guide"},
        {"-rf", "rf"},
        {" ..- -Notes", "Notes"},
        {"Report.", "Report"},
        {"Wait...  ", "Wait"},
        {"Report . ", "Report"},
        // Separators between words stay visible.
        {"R Data Import/Export", "R Data Import-Export"},
        {"Title: Subtitle", "Title - Subtitle"},
        {"Home | Company", "Home - Company"},
        {"C:\\Users\\me", "C-Users-me"},
        {"TCP/IP  /  UDP", "TCP-IP - UDP"},
        {"Chapter 1:", "Chapter 1"},
        {"a - /b", "a - b"},
        // Compatibility forms folded.
        {"\xEF\xAC\x81nal e\xEF\xAC\x83" "cient", "final efficient"},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3\xEF\xBC\x91", "ABC1"},
        {"ls \xE2\x88\x92 list directory contents", "ls - list directory contents"},
        // A folded character is judged as what it folds to.
        {"50\xEF\xBC\x85 off\xEF\xBC\x9A Sale\xEF\xBC\x8F", "50 off - Sale"},
        {"Caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC", "Caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC"},
        // Controls (C0 and C1) and invisible format characters dropped;
        // odd spaces become one space.
        {"A\x01" "B\x7F" "C", "ABC"},
        {"Soft\xC2\xADhyphen", "Softhyphen"},
        {"C1\xC2\x85" "control", "C1control"},
        {"zero\xE2\x80\x8Bwidth\xEF\xBB\xBF", "zerowidth"},
        {"\xE2\x80\x8F\xE2\x80\xAEMirror", "Mirror"},
        {"no\xC2\xA0" "break\xE3\x80\x80ideographic\t\ttab", "no break ideographic tab"},
        {"private\xEE\x80\x80use", "privateuse"},
        // Footnote marks after a title go.
        {"The url package \xE2\x88\x97", "The url package"},
        {"Notes\xE2\x80\xA0\xE2\x80\xA1", "Notes"},
        // What the plain sanitiser drops stays dropped.
        {"\"Quoted\" <b> *star* 50% ?", "Quoted b star 50"},
    };
    for (const auto &c : cases) EXPECT_EQ(clean(c.in), c.want) << c.in;
}

// The 200-byte limit cuts at a space when one is near, and always at a
// whole character; what the cut leaves dangling goes.
TEST(SmartClean, LengthLimit)
{
    std::string words;
    while (words.size() < 300) words += "word ";
    std::string got = clean(words);
    EXPECT_LE(got.size(), kStemMax);
    EXPECT_GT(got.size(), kStemMax - 10);
    EXPECT_EQ(got.substr(got.size() - 4), "word");

    // One long word of two-byte characters: no space near, a whole
    // character at the end.
    std::string e_acute;
    for (int i = 0; i < 150; i++) e_acute += "\xC3\xA9";
    got = clean("x" + e_acute);
    EXPECT_EQ(got.size(), kStemMax - 1);
    EXPECT_EQ(static_cast<unsigned char>(got.back()), 0xA9);

    // A cut that would leave "... -" or "... ," trims them.
    std::string sep(195, 'a');
    got = clean(sep + ": tail of the title");
    EXPECT_EQ(got, sep);
    got = clean(std::string(190, 'b') + " c, dddddddddddddddddddd");
    EXPECT_EQ(got, std::string(190, 'b') + " c");
}

TEST(SmartRefusal, Cases)
{
    const struct {
        const char *text;
        bool refused;
    } cases[] = {
        {"", true},
        {"v", true},
        {"0l", true},
        {"ab", true},
        {"\xCC\x81", true},              // a lone combining accent
        {"12345 678", true},             // only digits
        {"-- ** ...", true},             // only punctuation
        {"\xE2\x80\xA2 \xE2\x97\x8F", true}, // bullets
        {"a#b$c%d&e@@@@@@", true},       // mostly not letters
        {"Tit\xEF\xBF\xBDle", true},     // undecodable
        {"R R R", true},                 // labels of a drawing
        {"v i v o", true},
        {"abc", false},
        {"ISO 9001:2015", false},
        {"2023 Q3 Report", false},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", false}, // Japanese
        {"\xE6\x97\xA5\xE6\x9C\xAC", false},             // two ideographs
        {"\xE6\x9C\xAC", true},                             // one
        {"\xEA\xB0\x80 1", true},                           // one Hangul syllable
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", false}, // Greek
        {"\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82", false}, // Cyrillic
        {"C++ (3rd ed.)", false},
        {"A Tale of R", false},
        {"012 pandora 34567 348 972 6100", true}, // codes read as digits
        {"Report 2023 Q3 12", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(smart_refusal(c.text) != nullptr, c.refused) << c.text;
}

TEST(SmartTitleJunk, InfoTitles)
{
    const struct {
        const char *title;
        bool junk;
        const char *rest;
    } cases[] = {
        {"", true, ""},
        {"   \t ", true, ""},
        {"\xE2\x80\x8B\xC2\xA0\xEF\xBB\xBF", true, ""},
        {"dvips.dvi", true, ""},
        {"samplepdf.pdf", true, ""},
        {"page-3.html", true, ""},
        {"C:\\My Documents\\thesis final.doc", true, ""},
        {"https://example.org/page", true, ""},
        // Stems a program or a download made, whatever the file is called now.
        {"scan001", true, ""},
        {"scan001.pdf", true, ""},
        {"IMG_2024", true, ""},
        {"budget_final_v3", true, ""},
        {"download(3)", true, ""},
        {"Untitled", true, ""},
        {"untitled-2", true, ""},
        {"Document1", true, ""},
        {"Slide 1", true, ""},
        {"PowerPoint Presentation", true, ""},
        {"Microsoft Word - budget_final_v3.docx", true, "budget_final_v3"},
        {"Microsoft PowerPoint - Q3 review.pptx", true, "Q3 review"},
        {"Tit\x01le", true, ""},
        {"R\xEF\xBF\xBDsum\xEF\xBF\xBD", true, ""},
        {"R\xC3\x83\xC2\xA9sum\xC3\x83\xC2\xA9", true, ""}, // UTF-8 read as Latin-1
        {"#$%&'()*+,-./", true, ""},
        {"CTAN:macros/latex/contrib/oberdiek/", true, ""},
        {"TCP/IP Illustrated", false, ""},
        // Real titles.
        {"RFC 2616", false, ""},
        {"Chapter (2)", false, ""},
        {"Babel", false, ""},
        {"encTeX", false, ""},
        {"Annual Report 2023", false, ""},
        {"Using the .pdf format", false, ""},
        {"Document Engineering", false, ""},
        {"R\xC3\xA9sum\xC3\xA9", false, ""},
        {"Slides on Go", false, ""},
        // Templates' titles, in any language, and first documents.
        {"Proceedings Template - WORD", true, ""},
        {"template for UP 2008 proceedings", true, ""},
        {"Wordmall f\xC3\xB6r rapporter", true, ""},
        {"\xE6\x96\x87\xE6\xA1\xA3" "1", true, ""},                 // 文档1
        {"\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82" "1", true, ""}, // Документ1
        {"A small world", false, ""},
        {"Templates in C++", false, ""},
        {"Small is beautiful", false, ""},
        // File names with spaces or in parentheses: the stem is a late candidate.
        {"Dissertation Of John Smith.doc", true, "Dissertation Of John Smith"},
        {"2013 760 F 01 07 14.indd", true, "2013 760 F 01 07 14"},
        {"(pixel.eps)", true, ""},
        {"Notes on .tex", false, ""},
    };
    for (const auto &c : cases) {
        char rest[kNameBufSize];
        EXPECT_EQ(info_title_junk(c.title, rest) != nullptr, c.junk) << c.title;
        EXPECT_STREQ(rest, c.rest) << c.title;
    }
}

} // namespace

namespace {

// Text that reads as words in its script, and the codes of fonts without
// a usable encoding that do not.
TEST(SmartGarbled, Cases)
{
    const struct {
        const char *text;
        bool garbled;
    } cases[] = {
        // Codes of subset fonts and glyph names, read as characters.
        {"Exf(8-ovPEas,}we#W}7EM", true},
        {"a#HRb'b#0#9ScdU", true},
        {"KILM)NPORQTSUVMPWXOL", true},
        {"BCDEFG HIJKL", true},
        {"Xqzvbn Trwpkl Mnbvcx", true},
        {"aBcDeFgHiJ", true},
        // Letters of a math font one at a time, and a font specimen.
        {"\xCE\xB3 \xCE\xB4\xCF\x80", true},                            // γ δπ
        {"B \xE2\x86\x92 \xCF\x80\xCF\x80 B \xE2\x86\x92 \xCF\x81\xCF\x80", true}, // B → ππ B → ρπ
        {"\xE1\xBC\x86\xE1\xBC\x83\xE1\xBC\xB6\xE1\xBF\x97", true},     // ἆἃἶῗ
        {"\xCE\x91" "a\xCE\x91" "A", true},                              // Greek and Latin alternating
        // TeX source and placeholder text.
        {"sen - end{musikui}", true},
        {"iiii i", true},
        {"= - a-b - cos \xF0\x9D\x9C\x83", true},                         // = - a-b - cos 𝜃
        {"line through \xF0\x9D\x91\xA5 par. to \xF0\x9D\x91\x8E", true}, // line through 𝑥 par. to 𝑎
        {"The \xF0\x9D\x91\x9B-body problem", false},                    // The 𝑛-body problem
        {"COLLECTION \xC3\xBC \xC3\xAE \xC3\xBC \xC3\xAE", true},   // COLLECTION ü î ü î
        {"Voyage \xC3\xA0 Paris", false},                                  // Voyage à Paris
        {"ll l", true},
        {"Lorem ipsum dolor sit amet", true},
        {"Nam dui ligula", true},
        {"Nam dui ligula, fringilla a, euismod sodales", true},
        {"auctor lorem non justo. Nam lacus libero, pretium at", true},
        {"De rerum natura", false},
        {"Carmina Burana", false},
        // Words.
        {"The NewComputerModern FontFamily", false},
        {"Rechtsschutzversicherung", false},
        {"PFLICHTSCHULSTRUKTUR", false},
        {"Strč prst skrz krk", false},
        {"The \xCE\xB5-TeX manual", false},                              // ε-TeX
        {"LaTeX2\xCE\xB5", false},
        {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", false},    // Ελλάδα
        {"\xE1\xBC\x88\xCE\xB8\xCE\xB7\xCE\xBD\xE1\xBE\xB6\xCE\xB9", false}, // Ἀθηνᾶι
        {"M\xE1\xBB\x99t t\xC3\xA0i li\xE1\xBB\x87u ng\xC6\xB0\xE1\xBB\x9Di", false}, // Vietnamese
        {"\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xBB\xD0\xB0 \xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xBD\xD0\xBE\xD1\x81\xD1\x83", false},
        {"\xD4\xB1\xD6\x80\xD5\xB4TEX", false},                        // ԱրմTEX
        {"CquThesis-\xE9\x87\x8D\xE5\xBA\x86\xE5\xA4\xA7\xE5\xAD\xA6LaTeX\xE6\xA8\xA1\xE6\x9D\xBF", false},
        {"C++ Templates", false},
        {"McDonald's iPhone", false},
        {"HTTP/2 in Practice", false},
        {"Abcde", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(smart_garbled(c.text) != nullptr, c.garbled) << c.text;
}

} // namespace

namespace {

TEST(SmartTitleJunk, TidiedInfoTitles)
{
    const struct {
        const char *title, *want;
    } cases[] = {
        {"SiSU: - Live Systems Manual", "Live Systems Manual"},
        {"SiSU - Live Systems Handbuch", "Live Systems Handbuch"},
        {"[inria-00555588, v1] Fast exact algorithms", "Fast exact algorithms"},
        {"[hal-01234567, version 1] Title", "Title"},
        {"[Draft] Title", "[Draft] Title"},
        {"blue!50!blackCquThesis", "CquThesis"},
        {"violetThuCoursework", "ThuCoursework"},
        {"redundant Data", "redundant Data"},
        {"Title[2pt]Subtitle", "TitleSubtitle"},
        {"Tides of the Coast - Proceedings of OCEANS 2019", "Tides of the Coast"},
        {"Tides of the Coast | SpringerLink", "Tides of the Coast"},
        {"The Art of Programming - Volume 3", "The Art of Programming - Volume 3"},
        {"LaTeX-Beamer using BFH CI - Version 0.4", "LaTeX-Beamer using BFH CI - Version 0.4"},
        {"Part 1 - Proceedings", "Part 1 - Proceedings"},
    };
    for (const auto &c : cases) {
        char out[kNameBufSize];
        tidy_info_title(c.title, out);
        EXPECT_STREQ(out, c.want) << c.title;
    }
}

} // namespace

namespace {

TEST(SmartTitleJunk, CamelCaseStems)
{
    const struct {
        const char *stem, *want;
    } cases[] = {
        {"AbyssinicaSILTypeSample", "Abyssinica SIL Type Sample"},
        {"QuarterlyReportDraft", "Quarterly Report Draft"},
        {"LaTeX", "LaTeX"},
        {"McDonald", "McDonald"},
        {"iPhoneGuide", "iPhoneGuide"},
        {"budget_final_v3", "budget_final_v3"},
        {"Already Spaced", "Already Spaced"},
    };
    for (const auto &c : cases) {
        char out[kNameBufSize];
        split_camel_case(c.stem, out);
        EXPECT_STREQ(out, c.want) << c.stem;
    }
}

} // namespace

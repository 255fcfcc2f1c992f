// fixtures_test.cpp - the layout reading of small files written by real
// producers (made by fixtures/make_fixtures.sh and committed): their first
// lines and the size of the first, as a reader sees the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"

namespace {

std::string fixture(const char *name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/fixtures/" + name;
}

struct FixtureCase {
    const char *file;
    double size;  // rendered size of the first line
    std::vector<std::string> lines;
};

class ProducerFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ProducerFixture, FirstLines)
{
    const FixtureCase &c = GetParam();
    auto r = std::make_unique<ppdf_result>();
    auto t = std::make_unique<lay_text>();
    ASSERT_EQ(layout_read_file(fixture(c.file).c_str(), nullptr, r.get(), t.get()), 1);
    std::vector<std::string> got;
    for (int i = 0; i < t->line_count && got.size() < c.lines.size(); i++) got.emplace_back(t->lines[i].text);
    EXPECT_EQ(got, c.lines);
    ASSERT_GT(t->line_count, 0);
    EXPECT_NEAR(t->lines[0].size, c.size, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Producers, ProducerFixture,
    ::testing::Values(
        // Cairo: "1 Tf" with the size in the text matrix.
        FixtureCase{"cairo-memo.pdf", 12, {"Server Migration Plan", "Operations Team"}},
        // Ghostscript and gropdf place words and letters with Td and Tc.
        FixtureCase{"ps2pdf-memo.pdf",
                    12,
                    {"Server Migration Plan", "Operations Team",
                     "The practical use of the new servers begins in March, after the old machines have been retired."}},
        FixtureCase{"gropdf-memo.pdf", 12, {"Server Migration Plan", "Operations Team"}},
        // gropdf's one-byte fonts with a two-byte code space; the header's
        // three parts stay apart.
        FixtureCase{"gropdf-man.pdf",
                    10,
                    {"NAMETOOL(1)", "General Commands Manual", "NAMETOOL(1)", "NAME",
                     "nametool - give files meaningful names"}},
        // LibreOffice: WinAnsi TrueType subsets; Chromium: Identity-H.
        FixtureCase{"libreoffice-report.pdf",
                    24,
                    {"Director’s Quarterly Report",
                     "Sales grew in every region. The efficient offers of the spring made the difference."}},
        FixtureCase{"chromium-report.pdf", 24, {"Director’s Quarterly Report"}},
        // pdfTeX: the logos in their lines; without ToUnicode the fonts'
        // built-in encodings give the en dash and the fi ligature.
        FixtureCase{"pdftex-plain.pdf",
                    17.22,
                    {"LATEX News", "The ε-TEX manual", "Author–Year citations are the ﬁrst ﬁeld of this ﬁle."}},
        FixtureCase{"pdftex-tounicode.pdf",
                    17.22,
                    {"LATEX News", "The ε-TEX manual", "Author–Year citations are the first field of this file."}},
        // dvips' bitmap fonts: OT1 accents drawn over their letters (the
        // one over the capital raised apart) compose, the footnote mark at
        // the title's end goes.
        FixtureCase{"dvips-bitmap-accents.pdf", 14.4, {"Étude des références", "Naïve apresentações, the ﬁrst oﬃce."}},
        // Text drawn again a hair apart (poor man's bold, a shadow, one
        // letter copied over a word) reads once; the footnote mark goes.
        FixtureCase{"dvips-fake-bold.pdf", 14.35, {"North Dakota Hints", "Shadow Title", "North Dakota"}}),
    [](const auto &info) {
        std::string n = info.param.file;
        for (char &ch : n)
            if (ch == '-' || ch == '.') ch = '_';
        return n;
    });

// Right-to-left lines in reading order, from XeLaTeX (glyph shapes, so
// brackets drawn mirrored) and LibreOffice (glyphs mapped to the
// characters meant): fixtures/make_script_fixtures.sh.
INSTANTIATE_TEST_SUITE_P(
    RightToLeft, ProducerFixture,
    ::testing::Values(FixtureCase{"xelatex-arabic.pdf",
                                  17.22,
                                  {"\u062F\u0644\u064A\u0644 \u0627\u0644\u0645\u0633\u062A\u062E\u062F\u0645 "
                                   "\u0644\u0628\u0631\u0646\u0627\u0645\u062C Folio 2024",
                                   "\u0627\u0644\u0637\u0628\u0639\u0629 \u0627\u0644\u062B\u0627\u0646\u064A\u0629"}},
                      FixtureCase{"xelatex-hebrew.pdf",
                                  17.22,
                                  {"\u05DE\u05D3\u05E8\u05D9\u05DA \u05DC\u05DE\u05E9\u05EA\u05DE\u05E9 "
                                   "(\u05D2\u05E8\u05E1\u05D4 3)",
                                   "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"}},
                      FixtureCase{"libreoffice-arabic.pdf",
                                  24,
                                  {"\u062A\u0642\u0631\u064A\u0631 \u0627\u0644\u0645\u0628\u064A\u0639\u0627\u062A "
                                   "\u0627\u0644\u0633\u0646\u0648\u064A 2023"}},
                      FixtureCase{"libreoffice-hebrew.pdf",
                                  24,
                                  {"\u05D3\u05D5\u05D7 \u05E8\u05D1\u05E2\u05D5\u05E0\u05D9 \u05E9\u05DC "
                                   "\u05D4\u05DE\u05E0\u05D4\u05DC (2023)"}}),
    [](const auto &info) {
        std::string n = info.param.file;
        for (char &ch : n)
            if (ch == '-' || ch == '.') ch = '_';
        return n;
    });

} // namespace

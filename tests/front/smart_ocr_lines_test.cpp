// smart_ocr_lines_test.cpp - which recognised lines of a scanned page may
// name it: words of titles and text, not what a recognizer makes of a
// screenshot's panes, a table's cells, icons or program text.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "front/smart_scan.h"
#include "layout/layout.h"

namespace {

TEST(OcrLines, ReadAsWords)
{
    const struct {
        const char *text;
        bool reads;
    } cases[] = {
        {"The sverb* package", true},
        {"Consistent application of SI units", true},
        {"A classe abntex2:", true},
        {"Documentos t\xC3\xA9""cnicos e cient\xC3\xAD""ficos brasileiros", true},
        {"Here you can see the spell-checking on different", true},
        {"\xE2\x80\x98The ucharcat Package", true},
        {"Form W-2 Wage and Tax Statement 2013", true},
        {"Marcel Heldoorn\xE2\x80\xA0", true},
        // A script without spaces keeps its punctuation within a token.
        {"\xE6\xAF\x95\xE4\xB8\x9A\xE8\xAE\xBE\xE8\xAE\xA1\xEF\xBC\x88\xE8\xAE\xBA\xE6\x96\x87\xEF\xBC\x89\xE6\x8A\xA5\xE5\x91\x8A", true},
        // The edges of panes and cells read as bars and brackets.
        {"| Separator, Space | Basie: Latin", false},
        {"Structure | example, bes ||", false},
        {"Ter | [label i tiny we B I U", false},
        // Program text and icons.
        {"1 \\documentclass[lOpt,adpaper]iarticle}", false},
        {"{ } Delimiters", false},
        {"=> Sorrow symbols", false},
        {"\xE2\x80\x94 =", false},
        // Letters one at a time, words too short to be any.
        {"i tiny we B I U", false},
        {"OO 2 3 4", false},
        // Mostly no words: numbers and codes of a table.
        {"1.1 12 3.3 8 4.4 9 5.5", false},
    };
    for (const auto &c : cases) EXPECT_EQ(ocr_line_reads(c.text), c.reads) << c.text;
}

std::unique_ptr<lay_text> page(const std::vector<std::string> &lines)
{
    auto lay = std::make_unique<lay_text>();
    lay->page_count = 1;
    lay->pages[0] = {612, 792};
    for (size_t i = 0; i < lines.size(); i++) {
        lay_line &l = lay->lines[lay->line_count++];
        snprintf(l.text, sizeof l.text, "%s", lines[i].c_str());
        l.size = 12;
        l.x = 72;
        l.y = 72 + 20.0 * static_cast<double>(i);
        l.width = 200;
    }
    return lay;
}

TEST(OcrLines, KeepsWordsInOrderAndNoneOfAScreenshot)
{
    auto title = page({"The Tides of the Northern Coast", "| =", "Jane Doe", "Abstract"});
    ASSERT_EQ(keep_readable_lines(title.get()), 3);
    EXPECT_STREQ(title->lines[0].text, "The Tides of the Northern Coast");
    EXPECT_STREQ(title->lines[1].text, "Jane Doe");
    EXPECT_STREQ(title->lines[2].text, "Abstract");
    // A manual's text names its commands: those lines go, the page stays.
    auto manual = page({"\xE2\x80\x98The ucharcat Package", "David Carlisle", "1 Introduction",
                        "The 2015 release introduced a new command \\Ucharcat, this is an",
                        "extension of the \\Uchar command that has been available"});
    ASSERT_EQ(keep_readable_lines(manual.get()), 3);
    EXPECT_STREQ(manual->lines[0].text, "The ucharcat Package");
    // A window: panes' edges on many lines; the labels that read as words
    // are labels all the same.
    auto window = page({"Document : Piel", "park label", "Structure | example, bes ||", "\\usepackage }",
                        "Messages / Log File", "File Type Line Message", "| Undefined control sequence."});
    EXPECT_EQ(keep_readable_lines(window.get()), -1);
    EXPECT_EQ(window->line_count, 0);
    // A quiz's tick boxes before its answers are no panes' edges.
    auto quiz = page({"Sample Test", "Question 1 Which events took place in 1971?", "| | The Soviet Union launches Salyut 1",
                      "[| The first Concorde flight takes off", "| | Apollo 14 lands on the Moon"});
    EXPECT_GE(keep_readable_lines(quiz.get()), 2);
    EXPECT_STREQ(quiz->lines[0].text, "Sample Test");
}

// A page of rows of cols lines side by side (the recognizer reads a
// table's cells, split by its rules, as lines of their own), under a title.
std::unique_ptr<lay_text> grid(int rows, int cols)
{
    auto lay = page({"Inventory of the Harbour Store"});
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            lay_line &l = lay->lines[lay->line_count++];
            snprintf(l.text, sizeof l.text, "Harbour Rope");
            l.size = 10;
            l.x = 72 + 120.0 * c;
            l.y = 120 + 20.0 * r;
            l.width = 60;
        }
    return lay;
}

TEST(OcrLines, EndsOfLinesAndTurnedWords)
{
    // Specks and a misread mark at a line's ends go; a dash between words
    // stays, and an address is text (its line is no title, and not cut
    // into one); a word set sideways, read as a narrow column, is no line.
    auto form = page({"rom WW=2 Wage and Tax Statement", "ecothesis - Um modelo", "Strasse Nr max@example.org",
                      "Form", "Tax Return ~\xC2\xAE"});
    form->lines[3].size = 18;
    form->lines[3].width = 5;
    ASSERT_EQ(keep_readable_lines(form.get()), 3);
    EXPECT_STREQ(form->lines[0].text, "Wage and Tax Statement");
    // A code chart's column heads are no line; capitals of words are.
    auto chart = page({"A BC DEF", "0 1 2 3 4 5 6 7 8 9 A B", "ABC Radio Guide"});
    ASSERT_EQ(keep_readable_lines(chart.get()), 1);
    EXPECT_STREQ(chart->lines[0].text, "ABC Radio Guide");
    EXPECT_STREQ(form->lines[1].text, "ecothesis - Um modelo");
    EXPECT_STREQ(form->lines[2].text, "Tax Return");
}

TEST(OcrLines, TeXLogosReadBack)
{
    // The logos' lowered E and raised A read as other capitals; words
    // that only begin like them, and a capital TEX among capitals, stay.
    const struct {
        const char *read, *want;
    } cases[] = {
        {"TFX pour l'Impatient", "TeX pour l'Impatient"},
        {"TRxX pour l'Impatient", "TeX pour l'Impatient"},
        {"IATFX2e: Un manuel", "LaTeX2e: Un manuel"},
        {"Apprends MATpX !", "Apprends LaTeX !"},
        {"Ince bir IATEX 2e Elkitabi", "Ince bir LaTeX 2e Elkitabi"},
        {"The TEXT of the Treaty", "The TEXT of the Treaty"},
        {"THE TEX FILES", "THE TEX FILES"},
        {"Using TeX with care", "Using TeX with care"},
    };
    for (const auto &c : cases) {
        auto lay = page({c.read});
        ASSERT_EQ(keep_readable_lines(lay.get()), 1) << c.read;
        EXPECT_STREQ(lay->lines[0].text, c.want);
    }
}

TEST(OcrLines, ATableOfCellsGivesNone)
{
    EXPECT_EQ(keep_readable_lines(grid(6, 4).get()), -1);
    // Three authors side by side with their places and addresses.
    EXPECT_EQ(keep_readable_lines(grid(4, 3).get()), 13);
}

} // namespace

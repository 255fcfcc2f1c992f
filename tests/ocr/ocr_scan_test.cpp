// ocr_scan_test.cpp - scanned documents named from page 1 read with OCR:
// real scans of typeset title pages in each image coding (they need the
// OCR part and skip without it), a scan without words, the best-name mode
// alone reading scans, and the reason given when the OCR part is missing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include <folionym/pdf_parse.h>
#include "layout/layout.h"
#include "ocr/ocr.h"
#include "ocr/ocr_plugin.h"

namespace {

// The OCR part built with the tests, named for the library before its
// first use ("" when it was not built).
const bool kPluginNamed = OCR_PLUGIN[0] && setenv(FOLIONYM_OCR_ENV, OCR_PLUGIN, 1) == 0;

std::string fixture(const char *name) { return std::string(OCR_FIXTURES) + "/" + name; }

#define NEED_OCR_PART()                                                                                          \
    do {                                                                                                       \
        if (!kPluginNamed) GTEST_SKIP() << "the OCR part was not built";                                       \
    } while (0)

TEST(OcrScan, ScansGetTheirTitles)
{
    NEED_OCR_PART();
    const struct {
        const char *file;
        const char *want;
    } cases[] = {
        {"report-jpeg.pdf", "Quarterly Maintenance Report.pdf"},
        {"thesis-flate.pdf", "Thermal Behaviour of Composite Panels.pdf"},
        {"memo-g4.pdf", "Server Migration Plan.pdf"},
        {"memo-g3-k0.pdf", "Server Migration Plan.pdf"},
        {"memo-g3-k1.pdf", "Server Migration Plan.pdf"},
        {"notes-jpx.pdf", "Lecture Notes on Linear Algebra.pdf"},
        {"budget-rotated.pdf", "Annual Budget Overview.pdf"},
        // Light text on black.
        {"slide-white-on-black.pdf", "Harvest Forecast for the Northern Valleys.pdf"},
        // Fed upside down, with too few lines for the orientation to be sure.
        {"minutes-upside-down.pdf", "Minutes of the Board Meeting.pdf"},
        // Inline images (BI ... ID ... EI) with abbreviated keys and filters.
        {"invoice-inline-g4.pdf", "Invoice for Consulting Services.pdf"},
        {"invoice-inline-jpeg.pdf", "Invoice for Consulting Services.pdf"},
        // Text that cannot be read, named from its rendered glyphs: Type 3
        // bitmap fonts whose codes and names say nothing, TrueType subsets
        // without their ToUnicode maps.
        {"unreadable-type3.pdf", "Spectral Methods for Coastal Waves.pdf"},
        {"unreadable-truetype.pdf", "Spectral Methods for Coastal Waves.pdf"},
        // The title set low, below the institution's name: not the top alone.
        {"cover-g4.pdf", "Flood Risk in Small River Basins.pdf"},
    };
    for (const auto &c : cases) {
        const std::string path = fixture(c.file);
        EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_SMART), c.want) << c.file << ": " << folionym_last_error();
        EXPECT_STREQ(folionym_last_source(), "ocr") << c.file;
    }
}

TEST(OcrScan, ThreadsReadScansAtOnce)
{
    // Each thread keeps its own engine: the names are those of one thread.
    NEED_OCR_PART();
    const char *files[] = {"report-jpeg.pdf", "memo-g4.pdf", "notes-jpx.pdf", "thesis-flate.pdf"};
    const char *want[] = {"Quarterly Maintenance Report.pdf", "Server Migration Plan.pdf",
                          "Lecture Notes on Linear Algebra.pdf", "Thermal Behaviour of Composite Panels.pdf"};
    std::string got[4];
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back([&, i] { got[i] = folionym_suggest(fixture(files[i]).c_str(), FOLIONYM_SMART); });
    for (auto &t : threads) t.join();
    for (int i = 0; i < 4; i++) EXPECT_EQ(got[i], want[i]) << files[i];
}

TEST(OcrScan, DateAndTitleAndFirstLine)
{
    NEED_OCR_PART();
    const std::string path = fixture("report-jpeg.pdf");
    EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_SMART | FOLIONYM_DATE_TITLE),
                 "2027-01-04 Quarterly Maintenance Report.pdf");
    EXPECT_STREQ(folionym_last_source(), "date+ocr");
    EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_SMART | FOLIONYM_FIRST_LINE), "Quarterly Maintenance Report.pdf");
    EXPECT_STREQ(folionym_last_source(), "ocr");
}

TEST(OcrScan, AScanWithoutWordsFailsSayingSo)
{
    NEED_OCR_PART();
    const std::string path = fixture("shapes-flate.pdf");
    EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_SMART), "");
    const std::string why = folionym_last_error();
    EXPECT_NE(why.find("page 1 is an image"), std::string::npos) << why;
    EXPECT_NE(why.find("OCR found no usable title"), std::string::npos) << why;
}

TEST(OcrScan, TheLinesOfAScanComeWithSizesAndPlaces)
{
    NEED_OCR_PART();
    std::vector<ppdf_layout_line> lines(64);
    const int n = folionym_ocr_lines(fixture("cover-g4.pdf").c_str(), lines.data(), 64);
    ASSERT_GT(n, 2) << folionym_last_error();
    // The title is the largest line and stands below the institution's.
    int title = -1, largest = 0;
    for (int i = 0; i < n; i++) {
        if (std::string(lines[i].text) == "Flood Risk in Small River Basins") title = i;
        if (lines[i].size > lines[largest].size) largest = i;
        EXPECT_STREQ(lines[i].font, "");
        EXPECT_GT(lines[i].width, 0);
    }
    ASSERT_GE(title, 1);
    EXPECT_EQ(largest, title);
    EXPECT_GT(lines[title].y, lines[0].y + 100);
    EXPECT_GT(lines[title].size, 18);
    EXPECT_LT(lines[title].size, 32);
    // Room for one line: one line written.
    EXPECT_EQ(folionym_ocr_lines(fixture("cover-g4.pdf").c_str(), lines.data(), 1), 1);
}

TEST(OcrScan, TheLinesOfUnreadableTextComeFromItsGlyphs)
{
    NEED_OCR_PART();
    std::vector<ppdf_layout_line> lines(16);
    const int n = folionym_ocr_lines(fixture("unreadable-type3.pdf").c_str(), lines.data(), 16);
    ASSERT_EQ(n, 3) << folionym_last_error();
    // Sizes and places as the fonts set them (17.28 and 12 points; the
    // title's baseline 141.9 points from the top edge).
    EXPECT_STREQ(lines[0].text, "Spectral Methods for Coastal Waves");
    EXPECT_NEAR(lines[0].size, 17.28, 1.0);
    EXPECT_NEAR(lines[0].y, 142, 5);
    EXPECT_NEAR(lines[0].x, 150, 3);
    EXPECT_STREQ(lines[1].text, "Harbour Research Group");
    EXPECT_NEAR(lines[1].size, 12, 1.0);
}

TEST(OcrScan, NoLinesWhereThereIsNoScan)
{
    const struct {
        const char *file;
        int want;
        const char *why;
    } cases[] = {
        {"/nonexistent/file.pdf", -1, "not a PDF"},
        {EXAMPLES "/document.pdf", 0, "page 1 is no scan"},
    };
    std::vector<ppdf_layout_line> lines(8);
    for (const auto &c : cases) {
        EXPECT_EQ(folionym_ocr_lines(c.file, lines.data(), 8), c.want) << c.file;
        EXPECT_NE(std::string(folionym_last_error()).find(c.why), std::string::npos) << folionym_last_error();
    }
    EXPECT_EQ(folionym_ocr_lines(nullptr, lines.data(), 8), -1);
}

TEST(OcrScan, ThePlainStrategiesReadNoImages)
{
    const std::string path = fixture("report-jpeg.pdf");
    EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_TITLE), "");
    EXPECT_STREQ(folionym_suggest(path.c_str(), FOLIONYM_DATE_TITLE), "2027-01-04.pdf");
    EXPECT_STREQ(folionym_last_source(), "date");
}

TEST(OcrScanDeathTest, WithoutTheOcrPartTheReasonSaysHowToGetIt)
{
    // A fresh process, in which the library has not looked for the part yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = fixture("report-jpeg.pdf");
    EXPECT_EXIT(
        {
            setenv(FOLIONYM_OCR_ENV, "/nonexistent/libfolionym-ocr.so", 1);
            const bool named = *folionym_suggest(path.c_str(), FOLIONYM_SMART);
            fprintf(stderr, "%s\n", folionym_last_error());
            exit(named ? 1 : 0);
        },
        testing::ExitedWithCode(0), "page 1 is an image .*install libfolionym-ocr.so");
}

// Recognised lines: text, size, x, bottom y, width, confidence.
struct read_line {
    const char *text;
    double size, x, y, width;
    float conf;
};

std::vector<std::string> tidied(std::initializer_list<read_line> got)
{
    auto lay = std::make_unique<lay_text>();
    std::vector<float> confs;
    for (const read_line &r : got) {
        lay_line &l = lay->lines[lay->line_count++];
        snprintf(l.text, sizeof l.text, "%s", r.text);
        l.size = r.size;
        l.x = r.x;
        l.y = r.y;
        l.width = r.width;
        confs.push_back(r.conf);
    }
    ocr_tidy_lines(lay.get(), confs);
    std::vector<std::string> out;
    for (int i = 0; i < lay->line_count; i++) out.emplace_back(lay->lines[i].text);
    return out;
}

TEST(OcrTidy, UnsureLinesGoAndSkewedPiecesJoin)
{
    // A line of another script set large, read as Latin letters with
    // little confidence, beside text read sure: it goes.
    EXPECT_EQ(tidied({{"tali IAS", 35, 286, 234, 115, 66.7f},
                      {"Typesetting Arabic and Farsi", 13, 207, 253, 190, 96.2f},
                      {"Box 696, Oujda", 13, 260, 632, 130, 83.0f}}),
              (std::vector<std::string>{"Typesetting Arabic and Farsi", "Box 696, Oujda"}));
    // A page read unsure throughout keeps its lines.
    EXPECT_EQ(tidied({{"Tha Nahian FAO", 20, 100, 100, 150, 70.0f}, {"Version 1", 12, 100, 130, 60, 60.0f}}).size(),
              2u);
    // A skewed line cut in a word, and one cut at a space, join; the line
    // below, and a piece far to the right, stay apart.
    EXPECT_EQ(tidied({{"Typesetting Arabic and Farsi with th", 13, 207, 253, 192.5, 96},
                      {"e Arabi package", 12.3, 400.3, 259.7, 76, 93},
                      {"The Users Guide and", 13, 297, 275, 88, 96},
                      {"Reference", 13, 389, 281, 60, 96},
                      {"Oujda, Morocco", 13, 260, 300, 130, 95},
                      {"page 3", 13, 480, 300, 40, 95}}),
              (std::vector<std::string>{"Typesetting Arabic and Farsi with the Arabi package",
                                        "The Users Guide and Reference", "Oujda, Morocco", "page 3"}));
}

TEST(OcrScan, WhatCountsAsAnImagePage)
{
    lay_text *lay = new lay_text;
    auto with = [&](double w, double h, bool text) {
        lay->page_count = 1;
        lay->pages[0] = lay_page{612, 792};
        lay->image_count = 1;
        lay->images[0] = lay_image{1, {w, 0, 0, -h, 0, h}};
        lay->line_count = text ? 1 : 0;
        lay->lines[0].page = 0;
        return ocr_page_is_image(lay);
    };
    EXPECT_TRUE(with(612, 792, false));   // a scanned page
    EXPECT_TRUE(with(612, 500, false));   // a scan cut short
    EXPECT_FALSE(with(612, 300, false));  // a photograph on a cover
    EXPECT_FALSE(with(100, 50, false));   // a logo on an empty page
    EXPECT_FALSE(with(612, 792, true));   // a page with text over its picture
    // A page written in strips.
    lay->line_count = 0;
    lay->image_count = 3;
    for (int i = 0; i < 3; i++) lay->images[i] = lay_image{1, {612, 0, 0, -264, 0, 264.0 * (i + 1)}};
    EXPECT_TRUE(ocr_page_is_image(lay));
    lay->image_count = 0;
    lay->line_count = 0;
    EXPECT_FALSE(ocr_page_is_image(lay));
    delete lay;
}

} // namespace

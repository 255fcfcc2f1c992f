// source_test.cpp - folionym_last_source names where each suggestion's
// name came from, in both modes and for each strategy.
#include <string>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "pdf_builder.h"

namespace {

// Builds small PDFs with different Info entries over one page heading, asks for a suggestion and
// then compares the reported source with the expected one. The source belongs to the latest
// suggestion, so the two calls must stay in this order. Titles such as report.docx or Untitled are
// passed over for the page heading in smart mode, while a creation date puts "date+" in front.
TEST(Source, NamesWhereTheNameCameFrom)
{
    pdftest::TempDir t;
    const std::string page = "BT /F1 24 Tf 72 700 Td (Quarterly Figures) Tj ET";
    const struct {
        const char *info; // the Info dictionary's entries
        int strategy;
        const char *want;
    } cases[] = {
        {"/Title (Annual Report)", FOLIONYM_TITLE, "info"},
        {"", FOLIONYM_TITLE, "page"},
        {"/Title (Annual Report)", FOLIONYM_FIRST_LINE, "page"},
        {"/Title (Annual Report) /CreationDate (D:20240102)", FOLIONYM_DATE_TITLE, "date+info"},
        {"/CreationDate (D:20240102)", FOLIONYM_DATE_TITLE, "date+page"},
        {"/Title (Annual Report)", FOLIONYM_DATE_TITLE, "info"},
        {"/Title (Annual Report)", FOLIONYM_SMART, "info"},
        {"/Title (report.docx)", FOLIONYM_SMART, "page"},
        {"/Title (Untitled)", FOLIONYM_SMART | FOLIONYM_FIRST_LINE, "page"},
        {"/Title (Annual Report) /CreationDate (D:20240102)", FOLIONYM_SMART | FOLIONYM_DATE_TITLE,
         "date+info"},
        {"/Title (scan.pdf) /CreationDate (D:20240102)", FOLIONYM_SMART | FOLIONYM_DATE_TITLE,
         "date+page"},
    };
    int n = 0;
    for (const auto &c : cases) {
        std::string path =
            t.write("f" + std::to_string(n++) + ".pdf", pdftest::simple_pdf(page, c.info));
        // An assertion stops here on an empty name, since the source of a failed suggestion would
        // only confuse the comparison that follows.
        ASSERT_STRNE(folionym_suggest(path.c_str(), c.strategy), "") << c.info;
        EXPECT_STREQ(folionym_last_source(), c.want) << c.info << " strategy " << c.strategy;
    }
    // A failed suggestion has no source.
    std::string bad = t.write("bad.pdf", "no PDF");
    EXPECT_STREQ(folionym_suggest(bad.c_str(), 0), "");
    // The last table case left "date+page", so an empty string here shows that a failure clears
    // the earlier source.
    EXPECT_STREQ(folionym_last_source(), "");
    // Only a date and no title at all.
    std::string dated = t.write("dated.pdf", pdftest::simple_pdf("", "/CreationDate (D:20240102)"));
    EXPECT_STREQ(folionym_suggest(dated.c_str(), FOLIONYM_DATE_TITLE), "2024-01-02.pdf");
    // Without a title the source has no plus sign.
    EXPECT_STREQ(folionym_last_source(), "date");
}

} // namespace

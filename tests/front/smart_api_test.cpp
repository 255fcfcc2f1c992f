// smart_api_test.cpp - the best-name mode through the exported functions:
// which strategies are accepted, and files that get a name or keep theirs.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include <folionym/pdf_parse.h>
#include "pdf_builder.h"

namespace {

using pdftest::exists;
using pdftest::TempDir;

std::string titled(const std::string &title, const std::string &body = "Body text")
{
    return pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (" + body + ") Tj ET", "/Title (" + title + ")");
}

struct SmartApi : ::testing::Test {
    TempDir t;
    void SetUp() override { folionym_init(); }
};

TEST_F(SmartApi, StrategyValues)
{
    std::string p = t.write("in.pdf", titled("Annual Report"));
    EXPECT_EQ(FOLIONYM_TITLE, 0);
    EXPECT_EQ(FOLIONYM_FIRST_LINE, 1);
    EXPECT_EQ(FOLIONYM_DATE_TITLE, 2);
    for (int s : {FOLIONYM_SMART | FOLIONYM_TITLE, FOLIONYM_SMART | FOLIONYM_FIRST_LINE,
                  FOLIONYM_SMART | FOLIONYM_DATE_TITLE}) {
        EXPECT_STRNE(folionym_suggest(p.c_str(), s), "") << s;
        EXPECT_STREQ(folionym_last_error(), "no error");
    }
    // Every other bit pattern is refused with the plain messages.
    for (int s : {3, -1, 0x103, 0x1FF, 0x200, 0x300, 0x10100, FOLIONYM_SMART | 0x80}) {
        EXPECT_STREQ(folionym_suggest(p.c_str(), s), "") << s;
        EXPECT_EQ(std::string(folionym_last_error()),
                  "invalid strategy " + std::to_string(s) + " (0=title, 1=first-line, 2=date+title)");
        EXPECT_EQ(folionym_rename(p.c_str(), s, nullptr), 0);
        EXPECT_EQ(std::string(folionym_last_error()), "invalid strategy " + std::to_string(s));
        EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, s), 0);
        EXPECT_EQ(std::string(folionym_last_error()), "invalid strategy " + std::to_string(s));
    }
    EXPECT_TRUE(exists(p));
}

// The same files, plain and smart: the plain strategies keep their
// names exactly; the smart mode passes over junk titles.
TEST_F(SmartApi, PlainAndSmartNames)
{
    const struct {
        std::string title, body, plain, smart;
    } cases[] = {
        {"dvips.dvi", "Dvips: A DVI Driver", "dvips.dvi.pdf", "Dvips - A DVI Driver.pdf"},
        {".NET Guide", "x", ".NET Guide.pdf", "NET Guide.pdf"},
        {"-rf", "Remove files", "-rf.pdf", "Remove files.pdf"},
        {"R Data Import/Export", "x", "R Data ImportExport.pdf", "R Data Import-Export.pdf"},
        {"Untitled", "Meeting Minutes", "Untitled.pdf", "Meeting Minutes.pdf"},
        {"Report.PDF", "x", "Report.PDF", "Body of the Report.pdf"},
    };
    for (const auto &c : cases) {
        std::string body = c.body == "x" ? "Body of the Report" : c.body;
        std::string p = t.write("in.pdf", titled(c.title, body));
        EXPECT_EQ(std::string(folionym_suggest(p.c_str(), FOLIONYM_TITLE)), c.plain) << c.title;
        EXPECT_EQ(std::string(folionym_suggest(p.c_str(), FOLIONYM_SMART)), c.smart) << c.title;
    }
}

// UTF-16 titles with a surrogate that has no partner: the plain names
// carry U+FFFD in its place (never the invalid UTF-8 of the surrogate's
// own value); the smart mode takes such a title as wrongly decoded.
TEST_F(SmartApi, UnpairedSurrogatesInTitles)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string title, plain;
    } cases[] = {
        {"<FEFF 0041 D800 0042>", "A" + fffd + "B.pdf"},
        {"<FEFF 0041 0042 DBFF>", "AB" + fffd + ".pdf"},
        {"<FEFF DC00 0041 0042>", fffd + "AB.pdf"},
        {"<FEFF 0041 D83D DE00 DE00>", "A\xF0\x9F\x98\x80" + fffd + ".pdf"},
        {"<FFFE 4100 00D8 4200>", "A" + fffd + "B.pdf"},
    };
    for (const auto &c : cases) {
        std::string p = t.write("in.pdf", pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (Body of the Report) Tj ET",
                                                              "/Title " + c.title));
        EXPECT_EQ(std::string(folionym_suggest(p.c_str(), FOLIONYM_TITLE)), c.plain) << c.title;
        EXPECT_EQ(std::string(folionym_suggest(p.c_str(), FOLIONYM_SMART)), "Body of the Report.pdf") << c.title;
    }
}

// A file without a meaningful name fails in every operation and stays
// where and what it is; the others of a batch are renamed.
TEST_F(SmartApi, NoNameLeavesTheFile)
{
    std::string junk = t.write("junk.pdf", titled("Document1", "v"));
    std::string good = t.write("good.pdf", titled("Field Notes"));
    EXPECT_STREQ(folionym_suggest(junk.c_str(), FOLIONYM_SMART), "");
    EXPECT_EQ(std::string(folionym_last_error()).rfind("no meaningful name", 0), 0u);
    EXPECT_EQ(folionym_rename(junk.c_str(), FOLIONYM_SMART, nullptr), 0);
    EXPECT_EQ(std::string(folionym_last_error()).rfind("no meaningful name", 0), 0u);
    EXPECT_TRUE(exists(junk));
    EXPECT_EQ(folionym_batch(t.path.c_str(), nullptr, FOLIONYM_SMART), 1);
    EXPECT_STREQ(folionym_last_error(), "renamed 1 file(s), 1 failed");
    EXPECT_TRUE(exists(junk));
    EXPECT_TRUE(exists(t.path + "/Field Notes.pdf"));
    EXPECT_FALSE(exists(good));
}

TEST_F(SmartApi, EncryptedStaysRefused)
{
    std::string p = t.write("enc.pdf", pdftest::encrypted_pdf("Secret Plans"));
    EXPECT_STREQ(folionym_suggest(p.c_str(), FOLIONYM_SMART), "");
    EXPECT_EQ(std::string(folionym_last_error()), "PDF is encrypted and needs a password: " + p);
}

// The smart reading's record for hosts: the same fields as ppdf_parse.
TEST_F(SmartApi, ParseSmart)
{
    std::string p = t.write("in.pdf", titled("Annual Report"));
    auto r = std::make_unique<ppdf_result>();
    ASSERT_EQ(ppdf_parse_smart(p.c_str(), r.get()), 1);
    EXPECT_STREQ(r->title, "Annual Report");
    EXPECT_EQ(r->page_count, 1);
    EXPECT_EQ(ppdf_parse_smart((t.path + "/missing.pdf").c_str(), r.get()), 0);
}

// A file that bears its name keeps it: the second run finds the name the
// first gave, so names never swing between the Info title and the page.
TEST_F(SmartApi, SecondRunKeepsTheName)
{
    const std::string titles[] = {"Dvipdfm User's Manual", "encTeX", "Server Migration Plan"};
    for (const std::string &title : titles) {
        SCOPED_TRACE(title);
        TempDir d;
        std::string p = d.write("scan0001.pdf", titled(title, "A Heading Set Apart From The Title"));
        ASSERT_EQ(folionym_rename(p.c_str(), FOLIONYM_SMART, nullptr), 1);
        const std::string first = folionym_last_result_path();
        EXPECT_EQ(first, d.path + "/" + title + ".pdf");
        EXPECT_EQ(std::string(folionym_suggest(first.c_str(), FOLIONYM_SMART)), title + ".pdf");
        ASSERT_EQ(folionym_rename(first.c_str(), FOLIONYM_SMART, nullptr), 1);
        EXPECT_EQ(std::string(folionym_last_result_path()), first);
    }
}

} // namespace

// recover_test.cpp - the recovery scan for files whose cross-reference
// data is missing or broken: which headers it enters, and how it finds
// the catalog and Info afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"

using namespace pdftest;

namespace {

// The header's "4" must not combine with a case's text into a header.
const std::string head = "%PDF-1.4\nx\n";
const std::string tail = "\n%%EOF padding\n";

struct ScanCase {
    const char *name;
    std::string text;
    int64_t num;
    int64_t at; // position in text where the header starts; -1 = not entered
    int64_t gen;
};
void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.name; }

class RecoveryScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RecoveryScan, EntersHeaders)
{
    const ScanCase &c = GetParam();
    TestCtx t(head + c.text + tail);
    ASSERT_TRUE(t.ok);
    ctx_rebuild(&t.ctx);
    if (c.at < 0) {
        EXPECT_EQ(t.offset(c.num), -1);
        EXPECT_EQ(t.ctx.obj_known, 0);
    } else {
        EXPECT_EQ(t.offset(c.num), static_cast<int64_t>(head.size()) + c.at);
        EXPECT_EQ(t.ctx.objs[c.num].gen, c.gen);
        EXPECT_EQ(t.ctx.obj_known, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryScan,
    ::testing::Values(ScanCase{"Header", "x 12 0 obj\n<< >>\nendobj", 12, 2, 0},
                      ScanCase{"CommentBeforeGeneration", "12 %note\n 3 obj", 12, 0, 3},
                      ScanCase{"NegativeGeneration", "12 -1 obj", 12, 0, -1},
                      ScanCase{"LaterHeaderWins", "7 0 obj (a) endobj 7 1 obj (b) endobj", 7, 19, 1},
                      ScanCase{"KeywordGluedToGeneration", "12 0obj", 12, -1, 0},
                      ScanCase{"Reference", "12 0 R obj", 12, -1, 0},
                      ScanCase{"ObjectZero", "0 0 obj", 0, -1, 0},
                      ScanCase{"Endobj", "12 0 endobj", 12, -1, 0},
                      ScanCase{"NoGeneration", "12 obj", 12, -1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// An object number is read as one whole digit run: its tail is never a
// number of its own.  Whether it is entered depends on how far the table
// may grow (one entry per byte of the file, at least 10,000).
TEST(RecoveryScan, LongObjectNumbers)
{
    {
        TestCtx t(head + "12345 0 obj << >> endobj" + tail);
        ASSERT_TRUE(t.ok);
        ctx_rebuild(&t.ctx);
        EXPECT_EQ(t.ctx.obj_known, 0);
        for (int64_t n : {12345, 2345, 345, 45, 5}) EXPECT_EQ(t.offset(n), -1) << n;
    }
    {
        const std::string pad = "%" + std::string(12400, 'x') + "\n";
        TestCtx t(head + pad + "12345 0 obj << >> endobj" + tail);
        ASSERT_TRUE(t.ok);
        ctx_rebuild(&t.ctx);
        EXPECT_EQ(t.offset(12345), static_cast<int64_t>(head.size() + pad.size()));
        EXPECT_EQ(t.ctx.obj_known, 1);
    }
}

// A long comment full of digits must not be skipped once per digit.
TEST(RecoveryScan, DigitsInsideOneLongComment)
{
    std::string junk;
    for (int i = 0; i < 200000; i++) junk += "1%";
    TestCtx t(head + junk + "\n5 0 obj << >> endobj" + tail);
    ASSERT_TRUE(t.ok);
    ctx_rebuild(&t.ctx);
    EXPECT_EQ(t.offset(5), static_cast<int64_t>(head.size() + junk.size() + 1));
}

// Thousands of page objects whose dictionaries hold an unclosed string,
// with no cross-reference data, and the same pages under a valid page
// tree and table: every walk over such a dictionary steps over a string
// that runs to the end of the file.  They parse, and promptly (the CTest
// timeout guards this).
TEST(RecoveryFile, ThousandsOfUnclosedStrings)
{
    constexpr int pages = 10000;
    std::string scanned = "%PDF-1.4\n";
    for (int i = 1; i <= pages; i++) scanned += std::to_string(i) + " 0 obj << /Type /Page /A ( >> endobj\n";
    scanned += "%%EOF\n";
    PdfBuilder tree;
    std::string kids;
    for (int i = 0; i < pages; i++) {
        kids += std::to_string(i + 3) + " 0 R ";
        tree.set(i + 3, "<< /Type /Page /Parent 2 0 R /A ( >>");
    }
    tree.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    tree.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    tree.trailer_extra = "/Root 1 0 R";
    for (const std::string &file : {scanned, tree.build()}) {
        auto r = std::make_unique<ppdf_result>();
        EXPECT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), r.get()), 1);
        EXPECT_GT(r->page_count, 0);
    }
}

struct CatalogCase {
    const char *name;
    std::string text;
    int64_t root_before;
    int64_t root, info;
};
void PrintTo(const CatalogCase &c, std::ostream *os) { *os << c.name; }

class RecoveryCatalog : public ::testing::TestWithParam<CatalogCase> {};

TEST_P(RecoveryCatalog, FindsCatalogAndInfo)
{
    const CatalogCase &c = GetParam();
    TestCtx t(head + c.text + tail);
    ASSERT_TRUE(t.ok);
    t.ctx.root = c.root_before;
    t.ctx.prev = -1;
    ctx_rebuild(&t.ctx);
    EXPECT_EQ(t.ctx.root, c.root);
    EXPECT_EQ(t.ctx.info, c.info);
    EXPECT_EQ(t.ctx.prev, -1) << "the trailer's /Prev is not followed";
}

const std::string objs = "1 0 obj << /Type /Catalog >> endobj\n4 0 obj << /Title (T) >> endobj\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryCatalog,
    ::testing::Values(
        CatalogCase{"Trailer", objs + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev 77 >>", -1, 1, 4},
        // The last trailer whose /Root exists names the catalog.
        CatalogCase{"LastTrailerNamingAnObject",
                    objs + "trailer << /Root 1 0 R /Info 4 0 R >>\ntrailer << /Root 9 0 R /Prev 3 >>", -1, 1,
                    4},
        CatalogCase{"LaterTrailerWins",
                    objs + "6 0 obj << /Type /Catalog >> endobj trailer << /Root 1 0 R >>\n"
                           "trailer << /Root 6 0 R >>",
                    -1, 6, -1},
        CatalogCase{"KnownRootIsKept", objs + "6 0 obj << >> endobj trailer << /Root 6 0 R /Info 4 0 R >>", 1, 1,
                    4},
        CatalogCase{"KnownRootThatIsNoObject", objs + "trailer << /Root 1 0 R /Info 4 0 R >>", 2, 1, 4},
        // Cross-reference stream dictionaries name the catalog as trailers do.
        CatalogCase{"CrossReferenceStream",
                    objs + "6 0 obj << /Type /Catalog >> endobj trailer << /Root 6 0 R >>\n"
                           "9 0 obj << /Type /XRef /Size 10 /Root 1 0 R /Info 4 0 R >> stream\nx\nendstream endobj",
                    -1, 1, 4},
        // Without a trailer: the catalog placed last in the file, not the
        // highest number.
        CatalogCase{"LastCatalogObject",
                    "8 0 obj << /Type /Catalog >> endobj 3 0 obj << /Type/Catalog /Pages 2 0 R >> endobj "
                    "5 0 obj << /Type /Page >> endobj",
                    -1, 3, -1},
        CatalogCase{"TrailerWithoutRoot", objs + "trailer << /Info 4 0 R >>", -1, 1, 4},
        CatalogCase{"NoCatalog", "4 0 obj << /Type /Pages >> endobj trailer [ /Root 4 0 R ]", -1, -1, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Whole files through the loader.
ppdf_result parse(const std::string &file)
{
    ppdf_result r{};
    EXPECT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &r), 1);
    return r;
}

PdfBuilder document()
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.set(5, "<< /Title (Recovered) >>");
    b.trailer_extra = "/Root 1 0 R /Info 5 0 R";
    return b;
}

// A classic table that lists only the given objects (offsets from the
// body), the trailer of document() and startxref.
std::string with_table(PdfBuilder &b, const std::vector<std::pair<int, int64_t>> &entries)
{
    std::string f = b.build_body();
    const size_t at = f.size();
    f += "xref\n0 6\n";
    char e[32];
    for (int i = 0; i < 6; i++) {
        int64_t off = 0;
        for (const auto &[n, o] : entries)
            if (n == i) off = o;
        snprintf(e, sizeof e, "%010lld 00000 %c\r\n", static_cast<long long>(off), off ? 'n' : 'f');
        f += e;
    }
    return f + "trailer\n<< /Size 6 " + b.trailer_extra + " >>\nstartxref\n" + std::to_string(at) +
           "\n%%EOF\n";
}

TEST(RecoveryFile, BrokenStartxref)
{
    const ppdf_result r = parse(zero_startxref(document().build()));
    EXPECT_STREQ(r.title, "Recovered");
    EXPECT_EQ(r.page_count, 1);
}

TEST(RecoveryFile, NoCrossReferenceData)
{
    PdfBuilder b = document();
    const std::string body = b.build_body();
    const ppdf_result with_trailer = parse(body + "trailer\n<< /Root 1 0 R /Info 5 0 R >>\n%%EOF\n");
    EXPECT_STREQ(with_trailer.title, "Recovered");
    EXPECT_EQ(with_trailer.page_count, 1);
    const ppdf_result bare = parse(body);
    EXPECT_STREQ(bare.title, "") << "no trailer names the Info";
    EXPECT_EQ(bare.page_count, 1) << "the catalog is found by its /Type";
}

// One or two known objects: the table is taken as broken and the file is
// scanned.  Three or more are read, and when their offsets hold no
// object header the lookups rebuild the table.
TEST(RecoveryFile, TablesWithFewObjects)
{
    PdfBuilder b = document();
    b.build_body();
    const auto &off = b.offsets();
    for (int listed = 1; listed <= 2; listed++) {
        std::vector<std::pair<int, int64_t>> entries;
        for (int n = 1; n <= listed; n++) entries.push_back({n, static_cast<int64_t>(off.at(n))});
        const ppdf_result r = parse(with_table(b, entries));
        EXPECT_STREQ(r.title, "Recovered") << listed;
        EXPECT_EQ(r.page_count, 1) << listed;
    }
    std::string good = with_table(b, {});
    const int64_t junk = static_cast<int64_t>(good.rfind("xref"));
    const ppdf_result r = parse(with_table(b, {{1, junk}, {2, junk}, {5, junk}}));
    EXPECT_STREQ(r.title, "Recovered");
    EXPECT_EQ(r.page_count, 1);
}

} // namespace

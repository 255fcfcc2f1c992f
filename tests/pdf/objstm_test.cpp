// objstm_test.cpp - objects inside object streams are appended to the
// buffer as ordinary object text and become reachable by number.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"

using namespace pdftest;

namespace {

// A file with object stream 7 (stored as given, uncompressed) after an
// optional padding comment; the context has 7 placed.
struct ObjStmFile {
    explicit ObjStmFile(const std::string &content, const std::string &dict, size_t pad = 0)
        : file(make(content, dict, pad)), t(file)
    {
        if (t.ok) t.place(7, static_cast<int64_t>(file.find("7 0 obj")));
    }
    static std::string make(const std::string &content, const std::string &dict, size_t pad)
    {
        std::string f = "%PDF-1.5\n";
        if (pad) f += "%" + std::string(pad, 'x') + "\n";
        return f + "7 0 obj\n" + stream_obj(content, dict) + "\nendobj\n";
    }
    std::string file;
    TestCtx t;
};

// The object text the expansion appends for object n.
std::string appended(int64_t n, const std::string &body)
{
    return std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
}

TEST(ObjStm, AppendsEachObjectAsObjectText)
{
    ObjStmFile f("12 0 13 5 <<>> (x)", "/Type /ObjStm /N 2 /First 10");
    ASSERT_TRUE(f.t.ok);
    ppdf_ctx &ctx = f.t.ctx;
    f.t.mark_packed(12, 7); // 13 is in the header only; it is appended too
    const size_t before = ctx.size;
    const int32_t known = ctx.obj_known;
    objstm_expand_all(&ctx);

    const std::string text12 = appended(12, "<<>> "), text13 = appended(13, "(x)");
    EXPECT_EQ(f.t.text_at(static_cast<int64_t>(before), ctx.size - before), "\n" + text12 + "\n" + text13);
    EXPECT_EQ(f.t.offset(12), static_cast<int64_t>(before + 1));
    EXPECT_EQ(f.t.offset(13), static_cast<int64_t>(before + 1 + text12.size() + 1));
    EXPECT_EQ(ctx.objs[12].gen, 0);
    EXPECT_EQ(ctx.objs[13].gen, 0);
    EXPECT_EQ(ctx.obj_known, known + 2);
    ASSERT_GE(ctx.data_cap, ctx.size + 1);
    EXPECT_EQ(ctx.data[ctx.size], 0) << "a 0 byte follows the appended text";

    size_t pos = 0;
    ASSERT_TRUE(ctx_obj_dict(&ctx, 12, &pos));
    EXPECT_EQ(f.t.text_at(static_cast<int64_t>(pos), 4), "<<>>");
    EXPECT_FALSE(ctx_obj_dict(&ctx, 13, &pos)) << "a string is no dictionary";
}

// Each object runs to the next pair's start when that lies after it;
// an offset before the previous object's start lets that one run to the
// end of the decoded bytes.
TEST(ObjStm, BackwardOffsetRunsToTheEnd)
{
    ObjStmFile f("12 5 13 0 14 8 <<>> (x)(y)", "/Type /ObjStm /N 3 /First 15");
    ASSERT_TRUE(f.t.ok);
    f.t.mark_packed(12, 7);
    objstm_expand_all(&f.t.ctx);
    EXPECT_EQ(f.t.text_at(f.t.offset(12), appended(12, "(x)(y)").size()), appended(12, "(x)(y)"));
    EXPECT_EQ(f.t.text_at(f.t.offset(13), appended(13, "<<>> (x)").size()), appended(13, "<<>> (x)"));
    EXPECT_EQ(f.t.text_at(f.t.offset(14), appended(14, "(y)").size()), appended(14, "(y)"));
}

struct Unreachable {
    const char *name;
    std::string content;
    std::string dict;
};
void PrintTo(const Unreachable &c, std::ostream *os) { *os << c.name; }

class ObjStmUnreachable : public ::testing::TestWithParam<Unreachable> {};

TEST_P(ObjStmUnreachable, LeavesObjectsUnplaced)
{
    const Unreachable &c = GetParam();
    ObjStmFile f(c.content, c.dict);
    ASSERT_TRUE(f.t.ok);
    f.t.mark_packed(12, 7);
    const size_t before = f.t.ctx.size;
    objstm_expand_all(&f.t.ctx);
    EXPECT_EQ(f.t.offset(12), -1);
    EXPECT_EQ(f.t.offset(13), -1);
    EXPECT_EQ(f.t.ctx.size, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjStmUnreachable,
    ::testing::Values(Unreachable{"NZero", "12 0 13 5 <<>> (x)", "/Type /ObjStm /N 0 /First 10"},
                      Unreachable{"NTooLarge", "12 0 13 5 <<>> (x)", "/Type /ObjStm /N 10001 /First 10"},
                      Unreachable{"NoFirst", "12 0 13 5 <<>> (x)", "/Type /ObjStm /N 2"},
                      Unreachable{"NoN", "12 0 13 5 <<>> (x)", "/Type /ObjStm /First 10"},
                      Unreachable{"FirstBeyondTheData", "12 0 13 5 <<>> (x)", "/Type /ObjStm /N 2 /First 99"},
                      // The object number's digits reach /First: no pair.
                      Unreachable{"HeaderEndsInsideANumber", "12<<>> (x)", "/Type /ObjStm /N 1 /First 2"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ObjStm, ObjectPlacedByATableKeepsItsPlace)
{
    ObjStmFile f("12 0 13 5 <<>> (x)", "/Type /ObjStm /N 2 /First 10");
    ASSERT_TRUE(f.t.ok);
    f.t.place(12, 9);
    f.t.mark_packed(13, 7);
    objstm_expand_all(&f.t.ctx);
    EXPECT_EQ(f.t.offset(12), 9);
    EXPECT_EQ(f.t.text_at(f.t.offset(13), appended(13, "(x)").size()), appended(13, "(x)"));
}

// Many compressed entries naming one stream whose header lacks them: the
// stream is decoded once, not once per entry.
TEST(ObjStm, EachStreamIsDecodedOnce)
{
    const std::string content = "12 0 <<>>";
    ObjStmFile f(content, "/Type /ObjStm /N 1 /First 5");
    ASSERT_TRUE(f.t.ok);
    for (int n = 20; n < 60; n++) f.t.mark_packed(n, 7);
    objstm_expand_all(&f.t.ctx);
    EXPECT_EQ(f.t.ctx.budget.out_total, content.size());
    EXPECT_EQ(f.t.ctx.objs[7].expanded, 1);
    EXPECT_GE(f.t.offset(12), 0);
    EXPECT_EQ(f.t.offset(20), -1);
}

// The expansion covers the whole table, and header objects beyond it
// grow it (the table's limit is one entry per byte of the file).
TEST(ObjStm, NumbersBeyondTenThousand)
{
    ObjStmFile f("15000 0 12000 5 <<>> (x)", "/Type /ObjStm /N 2 /First 16", 20000);
    ASSERT_TRUE(f.t.ok);
    f.t.mark_packed(15000, 7);
    ASSERT_GT(f.t.ctx.obj_cap, 15000);
    objstm_expand_all(&f.t.ctx);
    EXPECT_EQ(f.t.text_at(f.t.offset(15000), appended(15000, "<<>> ").size()), appended(15000, "<<>> "));
    EXPECT_EQ(f.t.text_at(f.t.offset(12000), appended(12000, "(x)").size()), appended(12000, "(x)"));
}

// A stream of many objects grows the buffer several times; every object
// stays reachable at its own text.
TEST(ObjStm, ManyObjectsGrowTheBuffer)
{
    std::vector<std::pair<int, std::string>> objs;
    for (int n = 100; n < 3100; n++) objs.push_back({n, "<< /N " + std::to_string(n) + " >>"});
    const ObjStmData d = objstm_data(objs);
    ObjStmFile f(d.data, "/Type /ObjStm /N 3000 /First " + std::to_string(d.first));
    ASSERT_TRUE(f.t.ok);
    f.t.mark_packed(100, 7);
    objstm_expand_all(&f.t.ctx);
    EXPECT_GE(f.t.ctx.data_cap, f.t.ctx.size + 1);
    for (int n = 100; n < 3100; n++) {
        const std::string want = appended(n, "<< /N " + std::to_string(n) + " >> ");
        ASSERT_EQ(f.t.text_at(f.t.offset(n), want.size()), want) << n;
    }
}

// An object stream that is itself inside another one becomes readable
// once its container has been appended, and a later entry naming it then
// expands it (with all of its unplaced objects).
TEST(ObjStm, StreamInsideAnotherStream)
{
    const std::string inner = stream_obj("3 0 9 3 (a)(b)", "/Type /ObjStm /N 2 /First 8");
    const ObjStmData outer = objstm_data({{8, inner}});
    ObjStmFile f(outer.data, "/Type /ObjStm /N 1 /First " + std::to_string(outer.first));
    ASSERT_TRUE(f.t.ok);
    f.t.mark_packed(3, 8);
    f.t.mark_packed(8, 7);
    f.t.mark_packed(9, 8);
    objstm_expand_all(&f.t.ctx);
    EXPECT_EQ(f.t.text_at(f.t.offset(3), appended(3, "(a)").size()), appended(3, "(a)"));
    EXPECT_EQ(f.t.text_at(f.t.offset(9), appended(9, "(b)").size()), appended(9, "(b)"));
}

// A whole PDF 1.5 file: catalog, pages and Info live in a compressed
// object stream, listed by a predictor-encoded cross-reference stream.
TEST(ObjStmFile, CompressedObjectsGiveTitleAndPages)
{
    XrefStreamPdf b;
    b.pack(10, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                {3, "<< /Type /Page /Parent 2 0 R >>"},
                {4, "<< /Type /Page /Parent 2 0 R >>"},
                {5, "<< /Title (Packed title) /CreationDate (D:20240101) >>"}});
    b.dict_extra = "/Root 1 0 R /Info 5 0 R";
    b.predictor = true;
    const std::string file = b.build();
    ppdf_result r{};
    ASSERT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &r), 1);
    EXPECT_STREQ(r.title, "Packed title");
    EXPECT_STREQ(r.creation_date, "D:20240101");
    EXPECT_EQ(r.page_count, 2);
}

// Large documents keep catalog and Info at high numbers: the object
// stream and the objects in it lie beyond the first 10,000 entries.
TEST(ObjStmFile, HighObjectNumbers)
{
    XrefStreamPdf b;
    b.header += "%" + std::string(16000, 'x') + "\n";
    b.pack(15100, {{15001, "<< /Type /Catalog /Pages 15002 0 R >>"},
                   {15002, "<< /Type /Pages /Kids [15003 0 R] /Count 1 >>"},
                   {15003, "<< /Type /Page /Parent 15002 0 R >>"},
                   {15004, "<< /Title (Volume two) >>"}});
    b.dict_extra = "/Root 15001 0 R /Info 15004 0 R";
    b.w = {1, 3, 1};
    b.compress = false;
    const std::string file = b.build();
    ppdf_result r{};
    ASSERT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &r), 1);
    EXPECT_STREQ(r.title, "Volume two");
    EXPECT_EQ(r.page_count, 1);
}

} // namespace

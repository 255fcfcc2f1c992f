// xref_stream_test.cpp - reading cross-reference streams into the object
// table: field widths, subsections, entry types, and the trailer keys.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"

using namespace pdftest;

namespace {

// Takes ints so that values such as 0xFF can be listed without a cast, and appends them one at a
// time so that zero bytes are kept.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// A file holding one cross-reference stream object; *at receives its offset.
std::string one_section(const std::string &stream_body, size_t *at, const std::string &pad = "")
{
    // The pad goes between header and section, so it moves the section's offset as well as making
    // the file longer; *at is the value to hand to parse_xref_stream.
    return append_section("%PDF-1.5\n" + pad, 9, stream_body, at);
}

// An object expected at a file offset, from an entry of type 1.
struct Placed {
    int64_t num, offset, gen;
};
// An object expected inside an object stream, from an entry of type 2. Its offset stays -1, and
// only the containing stream's number is checked, not the index within it.
struct Packed {
    int64_t num, stream;
};

struct EntryCase {
    // Becomes part of the test's name through the lambda at the end of the instantiation, so it
    // must be unique and made of letters and digits, without spaces.
    const char *name;
    std::string dict;
    std::string rows;
    // Row width in bytes when the rows are stored with a predictor, 4 for /W [1 2 1]; 0 in the
    // cases without one.
    int predictor_columns;
    std::vector<Placed> placed;
    std::vector<Packed> packed;
    // Numbers that must still be unset afterwards. The test indexes objs with them directly, so
    // they have to lie inside the table.
    std::vector<int64_t> untouched;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.name; }

class XrefEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(XrefEntries, FillTheTable)
{
    const EntryCase &c = GetParam();
    size_t at = 0;
    const std::string file = one_section(xref_stream_obj(c.rows, c.dict, true, c.predictor_columns), &at);
    TestCtx t(file);
    ASSERT_TRUE(t.ok);
    parse_xref_stream(&t.ctx, static_cast<int64_t>(at));
    for (const Placed &p : c.placed) {
        EXPECT_EQ(t.offset(p.num), p.offset) << "object " << p.num;
        EXPECT_EQ(t.ctx.objs[p.num].gen, p.gen) << "object " << p.num;
        EXPECT_EQ(t.ctx.objs[p.num].in_objstm, 0) << "object " << p.num;
    }
    for (const Packed &p : c.packed) {
        EXPECT_EQ(t.offset(p.num), -1) << "object " << p.num;
        EXPECT_EQ(t.ctx.objs[p.num].in_objstm, 1) << "object " << p.num;
        EXPECT_EQ(t.ctx.objs[p.num].objstm, p.stream) << "object " << p.num;
    }
    for (int64_t n : c.untouched) {
        EXPECT_EQ(t.offset(n), -1) << "object " << n;
        EXPECT_EQ(t.ctx.objs[n].in_objstm, 0) << "object " << n;
    }
    // Only objects placed at an offset are counted, so the packed ones add nothing:
    // W121TypesOneAndTwo fills two entries and expects 1.
    EXPECT_EQ(t.ctx.obj_known, static_cast<int32_t>(c.placed.size()));
}

// Three rows of 1 + 2 + 1 bytes: object 0 is free, object 1 lies at 0x000F = 15 with generation 0,
// and object 2 is entry 3 of object stream 5.
const std::string w121 = bytes({0, 0, 0, 0, 1, 0, 0x0F, 0, 2, 0, 5, 3});

// /Index [10 2 20 1] assigns the three rows to objects 10, 11 and 20. The offset 0x01020304 is far
// beyond the small test file and is recorded all the same, so the reader does not compare offsets
// with the file size. In the short data the second entry has one byte left for its two-byte field,
// which reads as 7, not as 7 * 256 = 1792, and its generation reads 0. Of the ten-byte field the
// leading two 0xFF drop out and the last eight give 0x0100 = 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, XrefEntries,
    ::testing::Values(
        EntryCase{"NoWReadsOneFourOne", "/Size 2",
                  pack_rows({{0, 0, 0}, {1, 0x01020304, 9}}, {1, 4, 1}), 0, {{1, 0x01020304, 9}}, {}, {0}},
        EntryCase{"W121TypesOneAndTwo", "/Size 3 /W [1 2 1]", w121, 0, {{1, 15, 0}}, {{2, 5}}, {0}},
        EntryCase{"PredictorTwelveRows", "/Size 3 /W [1 2 1]", w121, 4, {{1, 15, 0}}, {{2, 5}}, {0}},
        // The type field is empty and reads 0, so nothing is recorded.
        EntryCase{"EmptyTypeFieldRecordsNothing", "/Size 3 /W [0 2 1]",
                  bytes({0, 0x0F, 0, 0, 0x0F, 0, 0, 5, 3}), 0, {}, {}, {0, 1, 2}},
        EntryCase{"IndexPairs", "/Size 21 /Index [10 2 20 1] /W [1 2 1]",
                  pack_rows({{1, 100, 0}, {1, 110, 1}, {2, 7, 0}}, {1, 2, 1}), 0,
                  {{10, 100, 0}, {11, 110, 1}}, {{20, 7}}, {0, 1, 2, 12}},
        EntryCase{"PairWithoutEntriesReadsNothing", "/Size 8 /Index [5 0 7 1] /W [1 2 1]",
                  pack_rows({{1, 100, 0}}, {1, 2, 1}), 0, {{7, 100, 0}}, {}, {5}},
        // An odd /Index is ignored as a whole and /Size decides.
        EntryCase{"OddIndexFallsBackToSize", "/Size 3 /Index [10 2 20] /W [1 2 1]",
                  pack_rows({{1, 100, 0}, {1, 110, 0}, {1, 200, 0}}, {1, 2, 1}), 0,
                  {{0, 100, 0}, {1, 110, 0}, {2, 200, 0}}, {}, {10, 11, 20}},
        // Data that ends inside an entry: the field keeps the bytes taken.
        EntryCase{"ShortDataKeepsTakenBytes", "/Size 5 /W [1 2 1]", bytes({1, 0, 0x0F, 0, 1, 7}), 0,
                  {{0, 15, 0}, {1, 7, 0}}, {}, {2, 3, 4}},
        // Fields wider than 8 bytes keep their last 8.
        EntryCase{"WideFieldKeepsLastEightBytes", "/Size 1 /W [1 10 1]",
                  bytes({1, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0}), 0, {{0, 256, 0}}, {}, {1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XrefStream, NumbersBeyondTheFirstTableGrowItUpToItsLimit)
{
    size_t at = 0;
    const std::string rows = pack_rows({{1, 100, 0}, {1, 200, 0}}, {1, 2, 1});
    // The comment line of 12102 bytes makes the file longer than 12000 bytes. The table may have
    // at most one entry per byte, so object 12000 fits only because of this padding, while 9000000
    // is still out of reach.
    const std::string file = one_section(
        xref_stream_obj(rows, "/Size 9000001 /Index [12000 1 9000000 1] /W [1 2 1]"), &at,
        "%" + std::string(12100, 'x') + "\n");
    TestCtx t(file);
    ASSERT_TRUE(t.ok);
    parse_xref_stream(&t.ctx, static_cast<int64_t>(at));
    // Must stop the test on failure, because the next line looks up object 12000.
    ASSERT_GT(t.ctx.obj_cap, 12000);
    EXPECT_EQ(t.offset(12000), 100);
    // Beyond one entry per byte of the file the entry is dropped.
    EXPECT_LE(t.ctx.obj_cap, static_cast<int64_t>(file.size()));
    EXPECT_EQ(t.ctx.obj_known, 1);
}

// Sections are read newest first: no entry displaces an object that a
// newer section placed, whether at an offset or in an object stream.
TEST(XrefStream, LaterSectionsAndEarlierPlacements)
{
    const std::array<int, 3> w{1, 2, 1};
    size_t a = 0, b = 0, c = 0, d = 0;
    std::string file = "%PDF-1.5\n";
    auto section = [&](int num, const std::vector<XrefRow> &rows, const char *index, size_t *at) {
        const std::string dict = std::string(index) + " /W [1 2 1]";
        // Each section is added behind the existing text, so offsets stored by earlier calls
        // remain correct. Age is set by the order of the parse calls below, not by the place in
        // the file.
        file = append_section(file, num, xref_stream_obj(pack_rows(rows, w), dict), at);
    };
    // The first section read places object 3 at 40 and object 4 in stream 9. The other three each
    // try to displace one of these: b lists 3 in stream 9 and 4 in stream 11, c puts 3 at 77 with
    // generation 2, d puts 4 at 88.
    section(9, {{1, 40, 0}, {2, 9, 0}}, "/Index [3 2]", &a);
    section(10, {{2, 9, 0}, {2, 11, 0}}, "/Index [3 2]", &b);
    section(11, {{1, 77, 2}}, "/Index [3 1]", &c);
    section(12, {{1, 88, 0}}, "/Index [4 1]", &d);
    TestCtx t(file);
    ASSERT_TRUE(t.ok);
    parse_xref_stream(&t.ctx, static_cast<int64_t>(a));
    parse_xref_stream(&t.ctx, static_cast<int64_t>(b));
    EXPECT_EQ(t.offset(3), 40);
    EXPECT_EQ(t.ctx.objs[3].in_objstm, 0);
    EXPECT_EQ(t.ctx.objs[4].objstm, 9) << "the first compressed listing stays";
    parse_xref_stream(&t.ctx, static_cast<int64_t>(c));
    EXPECT_EQ(t.offset(3), 40) << "an older offset does not replace a newer one";
    EXPECT_EQ(t.ctx.objs[3].gen, 0);
    parse_xref_stream(&t.ctx, static_cast<int64_t>(d));
    EXPECT_EQ(t.offset(4), -1) << "an older offset does not replace a newer compressed entry";
    EXPECT_EQ(t.ctx.objs[4].objstm, 9);
    // Object 3 is counted once although three sections list it, and object 4 has no offset and is
    // not counted.
    EXPECT_EQ(t.ctx.obj_known, 1);
}

struct DictCase {
    const char *name;
    std::string body; // the object at the section's offset
    // -1 stands for a key that was not set. It can't be 0 for prev, because /Prev 0 is read as a
    // real offset.
    int64_t prev, root, info;
    int encrypted;
};
void PrintTo(const DictCase &c, std::ostream *os) { *os << c.name; }

class XrefDictionary : public ::testing::TestWithParam<DictCase> {};

TEST_P(XrefDictionary, SetsTrailerFields)
{
    const DictCase &c = GetParam();
    size_t at = 0;
    TestCtx t(one_section(c.body, &at));
    ASSERT_TRUE(t.ok);
    // Set by hand so that the expected prev depends on this one call; root and info are left as
    // the context starts them.
    t.ctx.prev = -1;
    parse_xref_stream(&t.ctx, static_cast<int64_t>(at));
    EXPECT_EQ(t.ctx.prev, c.prev);
    EXPECT_EQ(t.ctx.root, c.root);
    EXPECT_EQ(t.ctx.info, c.info);
    EXPECT_EQ(t.ctx.encrypted, c.encrypted);
}

// One entry in 4 bytes, 1 0 15 0, which places object 0 at offset 15. The dictionary is what
// varies between the cases.
const std::string one_row = pack_rows({{1, 15, 0}}, {1, 2, 1});

// A reference such as 5 0 R is stored as its object number alone. Any /Encrypt sets the flag to 1,
// whether it is a reference or a dictionary written in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, XrefDictionary,
    ::testing::Values(
        DictCase{"NoPrevEndsTheChain", xref_stream_obj(one_row, "/Size 1 /W [1 2 1]"), -1, -1, -1, 0},
        DictCase{"PrevZeroIsAnOffset", xref_stream_obj(one_row, "/Size 1 /W [1 2 1] /Prev 0"), 0, -1, -1, 0},
        DictCase{"RootInfoEncrypt",
                 xref_stream_obj(one_row, "/Size 1 /W [1 2 1] /Root 1 0 R /Info 5 0 R "
                                          "/Encrypt 7 0 R /Prev 300"),
                 300, 1, 5, 1},
        // No stream data: the walk's /Root and /Encrypt stay, /Prev does not.
        DictCase{"UndecodableStreamKeepsDictionaryKeys",
                 "<< /Type /XRef /Size 1 /Root 2 0 R /Encrypt << /Filter /Standard >> /Prev 40 >>", -1, 2,
                 -1, 1},
        DictCase{"NoDictionaryAtTheObject", "", -1, -1, -1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XrefStream, RootAndInfoKeepTheNewestValue)
{
    size_t at = 0;
    TestCtx t(one_section(xref_stream_obj(one_row, "/Size 1 /W [1 2 1] /Root 1 0 R /Info 5 0 R"), &at));
    ASSERT_TRUE(t.ok);
    // Stands in for a newer section that was read before. The 1 and 5 in this dictionary must then
    // be ignored, unlike /Prev, which each decoded section sets anew so that the chain can move
    // on.
    t.ctx.root = 3;
    t.ctx.info = 4;
    parse_xref_stream(&t.ctx, static_cast<int64_t>(at));
    EXPECT_EQ(t.ctx.root, 3);
    EXPECT_EQ(t.ctx.info, 4);
}

TEST(XrefStream, OffsetWithoutAnObjectChangesNothing)
{
    // Apart from its distance the section is complete, with a root, a /Prev and one entry, so the
    // unset values checked below show that nothing of it was read.
    std::string file = "%PDF-1.5\n" + std::string(1200, ' ') + "1 0 obj\n" +
                       xref_stream_obj(one_row, "/Size 1 /W [1 2 1] /Root 1 0 R /Prev 5") + "\nendobj\n";
    TestCtx t(file);
    ASSERT_TRUE(t.ok);
    t.ctx.prev = -1;
    parse_xref_stream(&t.ctx, 9); // the keyword lies more than 1000 bytes on
    EXPECT_EQ(t.ctx.root, -1);
    EXPECT_EQ(t.ctx.prev, -1);
    EXPECT_EQ(t.ctx.obj_known, 0);
}

// A damaged startxref may name any stream: it is read as entries with the
// default widths, and without /Size or /Index nothing is recorded.
TEST(XrefStream, StreamThatIsNotCrossReferenceData)
{
    // Twelve bytes that fit the default widths 1, 4 and 1 exactly: two entries of type 1, at
    // offsets 15 and 30.
    const std::string pixels = pack_rows({{1, 15, 0}, {1, 30, 0}}, {1, 4, 1});
    for (const char *dict : {"/Type /XObject /Subtype /Image /Width 2 /Height 1", "/Type /XObject /Size 2"}) {
        size_t at = 0;
        TestCtx t(one_section(stream_obj(pixels, dict), &at));
        ASSERT_TRUE(t.ok);
        parse_xref_stream(&t.ctx, static_cast<int64_t>(at));
        // The second dictionary has /Size 2, and both rows are recorded in spite of its /Type; the
        // reader does not insist on /XRef.
        const bool sized = std::string(dict).find("/Size") != std::string::npos;
        EXPECT_EQ(t.ctx.obj_known, sized ? 2 : 0) << dict;
        EXPECT_EQ(t.offset(0), sized ? 15 : -1) << dict;
    }
}

// Whole files through the loader: the chain of cross-reference streams,
// newest first, with /Prev leading to the older section.
TEST(XrefStreamFile, ChainOfStreamsGivesTitleAndPages)
{
    PdfBuilder b;
    b.header = "%PDF-1.5\n";
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.set(4, "<< /Title (Old title) >>");
    std::string file = b.build_body();
    std::vector<XrefRow> rows{{0, 0, 0}};
    // Offsets are written in two bytes, so this body must stay below 65536 bytes.
    for (int i = 1; i <= 4; i++) rows.push_back({1, b.offsets().at(i), 0});
    size_t older = 0;
    // /Size 7 promises more entries than the five rows hold. The data ends after object 4, and
    // objects 5 and 6 get nothing from this section.
    const std::string older_dict = "/Size 7 /W [1 2 1] /Root 1 0 R /Info 4 0 R";
    file = append_section(file, 6, xref_stream_obj(pack_rows(rows, {1, 2, 1}), older_dict), &older);
    // Taken before the object is appended, so it is the offset of "5 0 obj" that the newer section
    // has to list.
    const size_t info_at = file.size();
    file += "5 0 obj\n<< /Title (New title) >>\nendobj\n";
    size_t newer = 0;
    // Has no /W, so the default widths 1, 4 and 1 apply, and the predictor columns are their sum,
    // 6. It also has no /Root: the catalog is reached only by following /Prev to the older
    // section.
    file = append_section(file, 7,
                          xref_stream_obj(pack_rows({{1, info_at, 0}}, {1, 4, 1}),
                                          "/Size 8 /Index [5 1] /Info 5 0 R /Prev " + std::to_string(older),
                                          true, 6),
                          &newer);
    ppdf_result r{};
    ASSERT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &r), 1);
    // Both sections name an /Info object, 5 in the newer and 4 in the older, so this title shows
    // that the newer one wins. The page count below needs the older section's root and offsets.
    EXPECT_STREQ(r.title, "New title");
    EXPECT_EQ(r.page_count, 1);
}

} // namespace

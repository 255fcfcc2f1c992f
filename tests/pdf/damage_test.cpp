// damage_test.cpp - real-world damage applied to one small document: the
// title, the text of the first page and every page that is still present
// survive shifted offsets, a wrong startxref, a cut-off tail, hybrid
// tables and damaged cross-reference stream rows; the best-name mode's own leniencies (a header after other data,
// indirect Info values, the catalog's /Version) leave plain reading as it
// is.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "xref_builder.h"

using namespace pdftest;

namespace {

PdfBuilder three_pages() { return pages_last({"First page", "Second page", "Third page"}); }

struct Read {
    int ok = 0;
    std::string title, first_line, version;
    int pages = 0;
    pdf_read_stats stats{};
};

Read read(const std::string &file, bool smart = false)
{
    auto r = std::make_unique<ppdf_result>();
    Read out;
    pdf_read_opts opts{};
    opts.smart = smart;
    opts.stats = &out.stats;
    out.ok = pdf_read_mem(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &opts, r.get());
    out.title = r->title;
    out.pages = r->page_count;
    out.version = r->version;
    if (r->line_count > 0) out.first_line = r->lines[0].text;
    return out;
}

// startxref names a place in the middle of the file.
std::string wrong_startxref(const std::string &f)
{
    const size_t kw = f.rfind("startxref") + 10;
    const size_t end = f.find('\n', kw);
    return f.substr(0, kw) + std::to_string(f.size() / 2) + f.substr(end);
}

// The page tree and catalog moved into an object stream that only a
// cross-reference stream lists, named by the classic trailer's /XRefStm
// (as Microsoft Office writes hybrid files).  Readers that ignore /XRefStm
// find no catalog.
std::string hybrid()
{
    PdfBuilder b = three_pages();
    b.objects.erase(9);
    b.objects.erase(10);
    b.set(20, objstm_obj({{9, "<< /Type /Pages /Kids [2 0 R 5 0 R 7 0 R] /Count 3 >>"},
                          {10, "<< /Type /Catalog /Pages 9 0 R >>"}}));
    b.set(21, xref_stream_obj(pack_rows({{2, 20, 0}, {2, 20, 1}}, {1, 4, 2}), "/Size 22 /Index [9 2] /W [1 4 2]"));
    b.build();
    b.trailer_extra += " /XRefStm " + std::to_string(b.offsets().at(21));
    return b.build();
}

// The three pages listed by one cross-reference stream, the catalog, the
// page tree and Info packed in object stream 1 (as pdfTeX writes them),
// with the stream's rows as edit leaves them.  A damaged FlateDecode
// stream gives its rows up to the fault, cut or wrong beyond it.
std::string xref_stream_pages(const std::function<void(std::vector<XrefRow> &, std::string &)> &edit)
{
    XrefStreamPdf b;
    b.set(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const char *texts[] = {"First page", "Second page", "Third page"};
    for (int i = 0; i < 3; i++) {
        b.set(5 + 2 * i, "<< /Type /Page /Parent 3 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents " +
                             std::to_string(6 + 2 * i) + " 0 R >>");
        b.set(6 + 2 * i, flate_stream_obj(std::string("BT /F1 12 Tf 72 700 Td (") + texts[i] + ") Tj ET"));
    }
    b.set(13, objstm_obj({{14, "<< /Unused true >>"}}));
    b.pack(1, {{2, "<< /Type /Catalog /Pages 3 0 R >>"},
               {3, "<< /Type /Pages /Kids [5 0 R 7 0 R 9 0 R] /Count 3 >>"},
               {11, "<< /Title (Damaged report) /Producer (test) >>"}});
    b.xref_num = 12;
    const std::string file = b.build();
    std::vector<XrefRow> rows;
    for (int i = 0; i < 15; i++) {
        if (i == 12)
            rows.push_back({1, b.xref_offset(), 0});
        else if (auto o = b.offsets().find(i); o != b.offsets().end())
            rows.push_back({1, o->second, 0});
        else if (auto q = b.packed.find(i); q != b.packed.end())
            rows.push_back({2, static_cast<uint64_t>(q->second.first), static_cast<uint64_t>(q->second.second)});
        else
            rows.push_back({0, 0, 0});
    }
    std::string packed;
    edit(rows, packed);
    if (packed.empty()) packed = pack_rows(rows, {1, 4, 2});
    return file.substr(0, b.xref_offset()) + "12 0 obj\n" +
           xref_stream_obj(packed, "/Size 15 /W [1 4 2] /Root 2 0 R /Info 11 0 R") + "\nendobj\nstartxref\n" +
           std::to_string(b.xref_offset()) + "\n%%EOF\n";
}

// Info's row names object stream s at index i.
std::function<std::string()> info_row(uint64_t type, uint64_t s, uint64_t i)
{
    return [=] { return xref_stream_pages([=](std::vector<XrefRow> &rows, std::string &) { rows[11] = {type, s, i}; }); };
}

struct Fault {
    const char *name;
    std::function<std::string()> file;
    std::string title, first_line;
    int pages;
    bool rebuilt; // the table had to be rebuilt from a scan
};
void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

class Damage : public ::testing::TestWithParam<Fault> {};

TEST_P(Damage, KeepsTitleTextAndPresentPages)
{
    const Fault &c = GetParam();
    const std::string file = c.file();
    for (bool smart : {false, true}) {
        const Read r = read(file, smart);
        EXPECT_EQ(r.ok, 1) << smart;
        EXPECT_EQ(r.title, c.title) << smart;
        EXPECT_EQ(r.first_line, c.first_line) << smart;
        EXPECT_EQ(r.pages, c.pages) << smart;
        EXPECT_EQ(r.stats.rebuilt != 0, c.rebuilt) << smart;
    }
}

const std::string intact = three_pages().build();

INSTANTIATE_TEST_SUITE_P(
    Faults, Damage,
    ::testing::Values(
        Fault{"Intact", [] { return intact; }, "Damaged report", "First page", 3, false},
        Fault{"ShiftedOffsets", [] { return shifted(intact); }, "Damaged report", "First page", 3, true},
        Fault{"WrongStartxref", [] { return wrong_startxref(intact); }, "Damaged report", "First page", 3, true},
        Fault{"ZeroStartxref", [] { return zero_startxref(intact); }, "Damaged report", "First page", 3, true},
        // Table and trailer gone: the scan finds the objects and the Info
        // by its keys.
        Fault{"TruncatedTable", [] { return intact.substr(0, intact.rfind("\nxref") + 30); }, "Damaged report",
              "First page", 3, true},
        // Page tree and catalog gone: the pages that are left count.
        Fault{"TruncatedTail", [] { return cut_before(intact, 9); }, "Damaged report", "First page", 3, true},
        // The third page's content is gone too; the page is still there.
        Fault{"TruncatedInsideTheLastPage", [] { return cut_before(intact, 8); }, "Damaged report", "First page",
              3, true},
        Fault{"Hybrid", hybrid, "Damaged report", "First page", 3, false},
        Fault{"HybridShifted", [] { return shifted(hybrid()); }, "Damaged report", "First page", 3, true},
        Fault{"XrefStream", [] { return xref_stream_pages([](auto &, auto &) {}); }, "Damaged report",
              "First page", 3, false},
        // The rows end inside the font's: the pages, their contents and
        // Info are left unknown, though the catalog and tree are found.
        Fault{"XrefStreamEndsEarly",
              [] {
                  return xref_stream_pages([](std::vector<XrefRow> &rows, std::string &packed) {
                      packed = pack_rows(rows, {1, 4, 2}).substr(0, 4 * 7 + 3);
                  });
              },
              "Damaged report", "First page", 3, true},
        // Info's row names a page, an object stream that does not hold it,
        // a number beyond the table, or a stream for a direct object.
        Fault{"InfoInAPage", info_row(2, 5, 2), "Damaged report", "First page", 3, true},
        Fault{"InfoInAnotherObjectStream", info_row(2, 13, 0), "Damaged report", "First page", 3, true},
        Fault{"InfoInAStreamBeyondTheTable", info_row(2, 5000000, 2), "Damaged report", "First page", 3, true},
        Fault{"DirectObjectInAStream",
              [] {
                  return xref_stream_pages([](std::vector<XrefRow> &rows, std::string &) { rows[9] = {2, 5000000, 0}; });
              },
              "Damaged report", "First page", 3, true}),
    [](const auto &info) { return std::string(info.param.name); });

// In a hybrid section the table's entries come first: the stream fills
// only what the table leaves free.
TEST(Damage, HybridStreamFillsOnlyWhatTheTableLeavesFree)
{
    PdfBuilder b = three_pages();
    b.set(1, "<< /Title (From the table) >>");
    b.objects.erase(9);
    b.objects.erase(10);
    b.set(20, objstm_obj({{9, "<< /Type /Pages /Kids [2 0 R 5 0 R 7 0 R] /Count 3 >>"},
                          {10, "<< /Type /Catalog /Pages 9 0 R >>"},
                          {1, "<< /Title (From the stream) >>"}}));
    b.set(21, xref_stream_obj(pack_rows({{2, 20, 2}, {2, 20, 0}, {2, 20, 1}}, {1, 4, 2}),
                              "/Size 22 /Index [1 1 9 2] /W [1 4 2]"));
    b.build();
    b.trailer_extra += " /XRefStm " + std::to_string(b.offsets().at(21));
    const Read r = read(b.build());
    EXPECT_EQ(r.title, "From the table");
    EXPECT_EQ(r.pages, 3);
    EXPECT_EQ(r.stats.rebuilt, 0);
}

// The small files of real producers that the layout tests keep: shifted
// offsets and wrong startxref values leave everything the reader finds
// exactly as it is in the intact file.
TEST(Damage, RealProducerFixtures)
{
    const std::string here = __FILE__;
    const std::string dir = here.substr(0, here.find_last_of('/')) + "/../layout/fixtures/";
    for (const char *name : {"cairo-memo.pdf", "chromium-report.pdf", "gropdf-man.pdf", "gropdf-memo.pdf",
                             "libreoffice-report.pdf", "pdftex-plain.pdf", "pdftex-tounicode.pdf", "ps2pdf-memo.pdf"}) {
        const std::string file = read_file(dir + name);
        ASSERT_FALSE(file.empty()) << name;
        const auto lines = [](const std::string &f) {
            auto r = std::make_unique<ppdf_result>();
            EXPECT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(f.data()), f.size(), r.get()), 1);
            std::vector<std::string> out{r->title, std::to_string(r->page_count)};
            for (int i = 0; i < r->line_count; i++) out.emplace_back(r->lines[i].text);
            return out;
        };
        const auto want = lines(file);
        ASSERT_GT(want.size(), 2u) << name << " has text";
        EXPECT_EQ(lines(shifted(file)), want) << name;
        EXPECT_EQ(lines(wrong_startxref(file)), want) << name;
        EXPECT_EQ(lines(zero_startxref(file)), want) << name;
    }
}

// Encrypted files that open with the empty password (best-name mode):
// their object streams can be read only once the key is known, also when
// the table has to be rebuilt first or the trailer naming /Encrypt is found
// only by the scan.
TEST(Damage, EncryptedFilesInBestNameMode)
{
    const std::string here = __FILE__;
    const std::string dir = here.substr(0, here.find_last_of('/')) + "/../crypt/fixtures/";
    for (const char *name : {"rc4-40-objstm.pdf", "rc4-128-objstm.pdf", "rc4-128-v4-objstm.pdf", "aes-128-objstm.pdf",
                             "aes-256-objstm.pdf", "aes-256-r5-objstm.pdf", "rc4-128-classic.pdf"}) {
        const std::string file = read_file(dir + name);
        ASSERT_FALSE(file.empty()) << name;
        const Read want = read(file, true);
        ASSERT_FALSE(want.title.empty()) << name;
        for (const std::string &damaged :
             {shifted(file), wrong_startxref(file), file.substr(0, file.rfind("startxref"))}) {
            const Read r = read(damaged, true);
            EXPECT_EQ(r.title, want.title) << name;
            EXPECT_EQ(r.first_line, want.first_line) << name;
            EXPECT_EQ(r.pages, want.pages) << name;
        }
    }
}

// A page left out of the tree on purpose (its parent was walked) is not
// counted when the table is rebuilt; one whose parent is gone is.
TEST(Damage, OrphanedPagesOnlyWhenTheirParentIsGone)
{
    PdfBuilder b = three_pages();
    b.set(9, "<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 2 >>"); // 7 deleted by an update
    const Read r = read(shifted(b.build()));
    EXPECT_EQ(r.pages, 2);
    b.set(7, "<< /Type /Page /Parent 11 0 R /Contents 8 0 R >>"); // its parent is missing
    const Read s = read(shifted(b.build()));
    EXPECT_EQ(s.pages, 3);
}

// An object stream the lookups never need is never decoded.
TEST(Damage, ObjectStreamsExpandWhenFirstNeeded)
{
    XrefStreamPdf b;
    b.pack(10, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                {3, "<< /Type /Page /Parent 2 0 R >>"}});
    b.pack(11, {{4, "<< /Title (Unused) >>"}});
    b.dict_extra = "/Root 1 0 R";
    const Read r = read(b.build());
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(r.stats.objstm_expanded, 1);
    b.dict_extra = "/Root 1 0 R /Info 4 0 R";
    const Read s = read(b.build());
    EXPECT_EQ(s.title, "Unused");
    EXPECT_EQ(s.stats.objstm_expanded, 2);
}

struct SmartCase {
    const char *name;
    std::function<std::string()> file;
    int plain_ok;
    std::string plain_title, plain_version;
    std::string smart_title, smart_version;
};
void PrintTo(const SmartCase &c, std::ostream *os) { *os << c.name; }

class SmartOnly : public ::testing::TestWithParam<SmartCase> {};

TEST_P(SmartOnly, PlainReadingIsUnchanged)
{
    const SmartCase &c = GetParam();
    const std::string file = c.file();
    const Read plain = read(file, false);
    EXPECT_EQ(plain.ok, c.plain_ok);
    EXPECT_EQ(plain.title, c.plain_title);
    EXPECT_EQ(plain.version, c.plain_version);
    const Read smart = read(file, true);
    EXPECT_EQ(smart.ok, c.smart_version.empty() ? 0 : 1); // a refused file has no version
    EXPECT_EQ(smart.title, c.smart_title);
    EXPECT_EQ(smart.version, c.smart_version);
}

std::string with_info(const std::string &info, const std::string &extra_obj = "")
{
    PdfBuilder b = three_pages();
    b.set(1, info);
    if (!extra_obj.empty()) b.set(11, extra_obj);
    return b.build();
}

std::string with_catalog(const std::string &catalog)
{
    PdfBuilder b = three_pages();
    b.header = "%PDF-1.4\n";
    b.set(10, catalog);
    return b.build();
}

const std::string mail = "From: someone@example.org\r\nSubject: the report\r\nContent-Type: application/pdf\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SmartOnly,
    ::testing::Values(
        // Offsets count from the header, as its writer meant them.
        SmartCase{"HeaderAfterMailHeaders", [] { return mail + intact; }, 0, "", "", "Damaged report", "1.7"},
        SmartCase{"HeaderAfter1024Bytes", [] { return std::string(1024, 'j') + intact; }, 0, "", "",
                  "Damaged report", "1.7"},
        SmartCase{"HeaderAfter1025Bytes", [] { return std::string(1025, 'j') + intact; }, 0, "", "", "", ""},
        SmartCase{"IndirectTitle", [] { return with_info("<< /Title 11 0 R >>", "(Indirect title)"); }, 1, "",
                  "1.7", "Indirect title", "1.7"},
        SmartCase{"IndirectTitleIsNoString", [] { return with_info("<< /Title 11 0 R >>", "42"); }, 1, "", "1.7",
                  "", "1.7"},
        SmartCase{"NewerCatalogVersion", [] { return with_catalog("<< /Type /Catalog /Pages 9 0 R /Version /1.7 >>"); },
                  1, "Damaged report", "1.4", "Damaged report", "1.7"},
        SmartCase{"OlderCatalogVersion", [] { return with_catalog("<< /Type /Catalog /Pages 9 0 R /Version /1.3 >>"); },
                  1, "Damaged report", "1.4", "Damaged report", "1.4"},
        SmartCase{"OddCatalogVersion", [] { return with_catalog("<< /Type /Catalog /Pages 9 0 R /Version /1.7a >>"); },
                  1, "Damaged report", "1.4", "Damaged report", "1.4"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

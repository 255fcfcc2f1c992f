// loader_test.cpp - ppdf_parse and ppdf_parse_mem: refused inputs, the
// version, startxref, the chain of classic cross-reference sections, the
// growing object table, the Info dictionary and the encrypted flag.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

using pdftest::PdfBuilder;

namespace {

// The result record is about 200 KB: keep it on the heap.  It starts
// filled with garbage so that "all zero" after a refusal means something.
struct Result {
    Result() : r(new ppdf_result) { memset(r.get(), 0xAB, sizeof *r); }
    std::unique_ptr<ppdf_result> r;
    ppdf_result *operator->() { return r.get(); }
    bool all_zero() const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(r.get());
        for (size_t i = 0; i < sizeof *r; i++)
            if (p[i]) return false;
        return true;
    }
};

int parse(const std::string &pdf, Result &res)
{
    return ppdf_parse_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), res.r.get());
}

std::string title_of(const std::string &pdf)
{
    Result res;
    EXPECT_EQ(parse(pdf, res), 1);
    return res->title;
}

// Whether reading pdf had to rebuild the object table from a scan (the
// cross-reference data did not lead to a catalog).
bool rebuilt(const std::string &pdf)
{
    Result res;
    pdf_read_stats stats{};
    pdf_read_opts opts{};
    opts.stats = &stats;
    EXPECT_EQ(pdf_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), &opts, res.r.get()), 1);
    return stats.rebuilt != 0;
}

// A classic cross-reference subsection: entries for objects first.. at
// the given offsets (0 = free), each ended by eol.
std::string subsection(int first, const std::vector<size_t> &offsets, const char *eol = "\r\n")
{
    std::string out = std::to_string(first) + " " + std::to_string(offsets.size()) + "\n";
    char entry[40];
    for (size_t off : offsets) {
        snprintf(entry, sizeof entry, "%010zu 00000 %c%s", off, off ? 'n' : 'f', eol);
        out += entry;
    }
    return out;
}

std::string section(const std::vector<size_t> &offsets, const std::string &trailer)
{
    return "xref\n" + subsection(0, offsets) + "trailer\n<< " + trailer + " >>\n";
}

std::string tail(size_t xref) { return "startxref\n" + std::to_string(xref) + "\n%%EOF\n"; }

// Objects 1 (catalog) and 2, 3, 4: Info dictionaries titled A, B, C.
PdfBuilder info_body()
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog >>");
    b.set(2, "<< /Title (A) >>");
    b.set(3, "<< /Title (B) >>");
    b.set(4, "<< /Title (C) >>");
    return b;
}

// Offsets of objects 0..max of b (0 for object 0 and any gap).
std::vector<size_t> offsets_of(const PdfBuilder &b)
{
    std::vector<size_t> v(static_cast<size_t>(b.offsets().rbegin()->first) + 1, 0);
    for (const auto &[num, off] : b.offsets()) v[static_cast<size_t>(num)] = off;
    return v;
}

} // namespace

TEST(Loader, RefusedInputs)
{
    pdftest::TempDir dir;
    const std::string fifo = dir.path + "/pipe.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.path + "/folder.pdf";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string loop = dir.path + "/loop.pdf";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::vector<std::string> paths = {
        "/nonexistent/x.pdf",
        dir.write("plain.pdf", "%PDF-1.7\n\n") + "/inner.pdf", // cannot be opened
        loop,                                                   // nor this
        dir.write("empty.pdf", ""),
        dir.write("nine.pdf", "%PDF-1.7\n"),
        dir.write("text.pdf", "Hello, this is not a PDF file\n"),
        dir.write("late.pdf", " %PDF-1.7\n%%EOF\n"),
        fifo, // a FIFO without a writer must not block the open
        folder,
        "/dev/null",
    };
    for (const auto &p : paths) {
        Result res;
        EXPECT_EQ(ppdf_parse(p.c_str(), res.r.get()), 0) << p;
        EXPECT_TRUE(res.all_zero()) << p;
    }
    Result res;
    EXPECT_EQ(ppdf_parse_mem(nullptr, 0, res.r.get()), 0);
    EXPECT_TRUE(res.all_zero());
    Result nine;
    EXPECT_EQ(parse("%PDF-1.7\n", nine), 0);
    EXPECT_TRUE(nine.all_zero());
}

TEST(Loader, UnreadableFile)
{
    pdftest::TempDir dir;
    const std::string p = dir.write("locked.pdf", pdftest::simple_pdf("BT ET", "/Title (T)"));
    ASSERT_EQ(chmod(p.c_str(), 0), 0);
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    Result res;
    EXPECT_EQ(ppdf_parse(p.c_str(), res.r.get()), 0);
    EXPECT_TRUE(res.all_zero());
}

TEST(Loader, FileAndMemoryAgree)
{
    pdftest::TempDir dir;
    const std::string pdf =
        pdftest::simple_pdf("BT ET", "/Title (Report) /CreationDate (D:20240102) /ModDate (D:20250607)");
    Result a, b;
    ASSERT_EQ(ppdf_parse(dir.write("r.pdf", pdf).c_str(), a.r.get()), 1);
    ASSERT_EQ(parse(pdf, b), 1);
    EXPECT_STREQ(a->title, "Report");
    EXPECT_STREQ(a->creation_date, "D:20240102");
    EXPECT_STREQ(a->mod_date, "D:20250607");
    EXPECT_STREQ(a->version, "1.7");
    EXPECT_EQ(memcmp(a.r.get(), b.r.get(), sizeof(ppdf_result)), 0);
}

TEST(Loader, Version)
{
    struct Case {
        std::string head, version;
    } cases[] = {
        {"%PDF-1.7\n\n", "1.7"},      {"%PDF-2.0\n%abc\n", "2.0"}, {"%PDF-1.x\n%abc\n", "1.4"},
        {"%PDF-3.0\n%abc\n", "1.4"},  {"%PDF-1\n%abcde\n", "1.4"}, {"%PDF-1.10\n%ab\n", "1.1"},
        {"%PDF-\n\n\n\n\n\n", "1.4"},
    };
    for (const auto &c : cases) {
        Result res;
        ASSERT_EQ(parse(c.head, res), 1) << c.head;
        EXPECT_EQ(std::string(res->version), c.version) << c.head;
        EXPECT_EQ(res->title[0], '\0');
        EXPECT_EQ(res->page_count, 0);
        EXPECT_EQ(res->line_count, 0);
        EXPECT_EQ(res->encrypted, 0);
    }
}

// The last startxref whose digits follow after CR, LF or SP only, in the
// last 2048 bytes, else anywhere in the file.
TEST(Loader, StartxrefRules)
{
    PdfBuilder b = info_body();
    std::string body = b.build_body();
    const auto offs = offsets_of(b);
    const std::string xa = std::to_string(body.size());
    body += section(offs, "/Root 1 0 R /Info 2 0 R");
    const std::string xb = std::to_string(body.size());
    body += section(offs, "/Root 1 0 R /Info 3 0 R");
    struct Case {
        std::string tail, title;
    } cases[] = {
        {"startxref\n" + xa + "\n%%EOF\n", "A"},
        {"startxref\n" + xa + "\n%%EOF\nstartxref\r\n" + xb + "\n%%EOF\n", "B"},
        {"startxref\n" + xa + "\n%%EOF\nstartxref\t" + xb + "\n%%EOF\n", "A"}, // tab: ignored
        {"startxref\n" + xa + "\n%%EOF\nstartxref\n%%EOF\n", "A"},             // no digits
        {"startxref  \r\n" + xb, "B"},                                          // digits at the end
        {"startxref " + xa + "\n%%EOF\n" + std::string(3000, '%') + "\n", "A"}, // not in the tail
        {"startxref\n" + xb + "junk\n", "B"},
    };
    for (const auto &c : cases) EXPECT_EQ(title_of(body + c.tail), c.title) << c.tail.substr(0, 40);
}

// Sections are read along /Prev, at most ten; /Root and /Info keep the
// first (newest) value, and an object listed by several sections keeps
// its first-read (newest) listing, as an incremental update intends.
// When the chain ends before any trailer names the catalog, the table is
// rebuilt and the catalog taken from the trailers in the file.
TEST(Loader, SectionChain)
{
    PdfBuilder b = info_body();
    const std::string body = b.build_body();
    const auto offs = offsets_of(b);

    // Eleven and ten sections; only the oldest one names /Info.
    for (int count : {10, 11}) {
        std::string pdf = body;
        size_t prev = 0;
        for (int k = 0; k < count; k++) {
            const size_t here = pdf.size();
            std::string trailer = k == 0 ? "/Root 1 0 R /Info 2 0 R" : "/Prev " + std::to_string(prev);
            pdf += section(offs, trailer);
            prev = here;
        }
        pdf += tail(prev);
        EXPECT_EQ(title_of(pdf), "A") << count;
        EXPECT_EQ(rebuilt(pdf), count == 11) << count;
    }

    // A /Prev that points at its own section: read ten times, then stop.
    {
        std::string pdf = body;
        const size_t here = pdf.size();
        pdf += section(offs, "/Root 1 0 R /Info 3 0 R /Prev " + std::to_string(here));
        EXPECT_EQ(title_of(pdf + tail(here)), "B");
    }

    // An incremental update: object 2 appended anew, its newer section
    // names /Info 2; the older one /Info 4.
    {
        std::string pdf = body;
        const size_t old_x = pdf.size();
        pdf += section(offs, "/Root 1 0 R /Info 4 0 R");
        const size_t new2 = pdf.size();
        pdf += "2 0 obj\n<< /Title (new) >>\nendobj\n";
        const size_t new_x = pdf.size();
        pdf += "xref\n0 1\n0000000000 65535 f\r\n" + subsection(2, {new2}) +
               "trailer\n<< /Root 1 0 R /Info 2 0 R /Prev " + std::to_string(old_x) + " >>\n" + tail(new_x);
        EXPECT_EQ(title_of(pdf), "new");
    }
}

// Damage ends a section where it is; its trailer is then not read, no
// catalog is known and the table is rebuilt, which finds the trailer.
TEST(Loader, ClassicTableEntries)
{
    PdfBuilder b = info_body();
    b.set(5, "<< /Title (E) >>");
    const std::string body = b.build_body();
    const auto offs = offsets_of(b);
    const std::vector<size_t> head(offs.begin(), offs.begin() + 4), rest(offs.begin() + 4, offs.end());
    const std::string trailer = "trailer\n<< /Root 1 0 R /Info 5 0 R >>\n";
    struct Case {
        std::string table;
        bool read; // the section is read to its trailer
    } cases[] = {
        {subsection(0, head) + subsection(4, rest, "\r\n"), true},
        {subsection(0, head) + subsection(4, rest, " \n"), true},
        {subsection(0, head) + subsection(4, rest, "\n"), false},   // 19-byte entries misalign
        {subsection(0, head) + subsection(4, rest, "\r"), false},
        {subsection(0, head) + "\n\n" + subsection(4, rest), true},
        {subsection(0, head) + "4 1\n" + "0000000000 00000 n\r\n5 1\n" + // offset 0 ignored
             subsection(5, {rest[1]}).substr(4), true},
        {subsection(0, head) + "4 2\n0000000009 00000 x\r\n" + subsection(5, {rest[1]}).substr(4), false},
        {subsection(0, head) + "4 -2\n", false},
        {subsection(0, head) + "4 5000001\n", false},
        {subsection(0, head) + "x 2\n", false},
        {subsection(0, head) + subsection(4, rest).substr(0, 20), false},    // a cut entry
    };
    for (const auto &c : cases) {
        std::string pdf = body;
        const size_t x = pdf.size();
        pdf += "xref\n" + c.table + trailer + tail(x);
        EXPECT_EQ(title_of(pdf), "E") << c.table;
        EXPECT_EQ(rebuilt(pdf), !c.read) << c.table;
    }
    // An entry whose offset is 0 does not make its object known.
    std::string pdf = body;
    const size_t x = pdf.size();
    pdf += "xref\n" + subsection(0, head) + "4 2\n0000000000 00000 n\r\n0000000000 00000 n\r\n" + trailer + tail(x);
    EXPECT_EQ(title_of(pdf), "");
}

TEST(Loader, InfoStrings)
{
    struct Case {
        std::string info, title, created, modified;
    } cases[] = {
        {"/Title (" + std::string(600, 'x') + ")", std::string(511, 'x'), "", ""},
        {"/Title 7 0 R", "", "", ""},
        {"/Title (\\376\\377\\000T\\000i)", "Ti", "", ""},
        {"/Title (\\376\\377\\330\\075\\336\\000)", "\xF0\x9F\x98\x80", "", ""},
        {"/Title <FEFF0041>", "A", "", ""},
        {"/Title <FEFF00540069>", "Ti", "", ""},
        {"/Title (caf\\351)", "caf\xC3\xA9", "", ""},
        {"/Title (Budget \\204 Draft\\222)", "Budget \u2014 Draft\u2122", "", ""}, // PDFDocEncoding
        {"/title (low) /CREATIONDATE (D:2020) /ModDate (D:2021)", "low", "D:2020", "D:2021"},
        {"/Title (first) /Title (second)", "second", "", ""},
        {"/Title (good) /Title 5 /Author (x)", "good", "", ""},
        {"/Title (a) 3 /Title (b)", "a", "", ""},   // the walk stops at a key that is not a name
        {"/Subject (s) /Title<54 69>", "Ti", "", ""},
        {"/CreationDate (" + std::string(200, '7') + ")", "", std::string(127, '7'), ""},
        {"/Keywords [(x) (y)] /ModDate (D:1999)", "", "", "D:1999"},
    };
    for (const auto &c : cases) {
        PdfBuilder b;
        b.set(1, "<< /Type /Catalog >>");
        b.set(2, "<< " + c.info + " >>");
        b.set(3, "<< >>");
        b.set(7, "(indirect)");
        b.trailer_extra = "/Root 1 0 R /Info 2 0 R";
        Result res;
        ASSERT_EQ(parse(b.build(), res), 1);
        EXPECT_EQ(std::string(res->title), c.title) << c.info.substr(0, 60);
        EXPECT_EQ(std::string(res->creation_date), c.created) << c.info.substr(0, 60);
        EXPECT_EQ(std::string(res->mod_date), c.modified) << c.info.substr(0, 60);
    }
}

TEST(Loader, Encrypted)
{
    PdfBuilder b = info_body();
    b.trailer_extra = "/Root 1 0 R /Info 3 0 R /Encrypt 9 0 R";
    Result res;
    ASSERT_EQ(parse(b.build(), res), 1);
    EXPECT_EQ(res->encrypted, 1);
    EXPECT_STREQ(res->title, "B");
    b.trailer_extra = "/Root 1 0 R /Info 3 0 R";
    Result plain;
    ASSERT_EQ(parse(b.build(), plain), 1);
    EXPECT_EQ(plain->encrypted, 0);
}

// Large documents keep their catalog and Info at the highest numbers: the
// object table grows for them, but never beyond one entry per file byte.
TEST(Loader, GrowingObjectTable)
{
    PdfBuilder big;
    for (int i = 1; i <= 12000; i++) big.set(i, "<< >>");
    big.set(12001, "<< /Type /Catalog >>");
    big.set(23456, "<< /Title (Big book) >>");
    big.trailer_extra = "/Root 12001 0 R /Info 23456 0 R";
    EXPECT_EQ(title_of(big.build()), "Big book");

    // A small file naming object 20000: beyond its table, so ignored;
    // the same file padded past 20000 bytes reads it.
    for (size_t pad : {0, 25000}) {
        PdfBuilder b;
        b.header += std::string(pad, '%') + "\n";
        b.set(1, "<< /Type /Catalog >>");
        b.set(2, "<< >>");
        b.set(3, "<< >>");
        std::string pdf = b.build_body();
        const size_t info = pdf.size();
        pdf += "20000 0 obj\n<< /Title (far) >>\nendobj\n";
        const size_t x = pdf.size();
        pdf += "xref\n" + subsection(0, offsets_of(b)) + subsection(20000, {info}) +
               "trailer\n<< /Root 1 0 R /Info 20000 0 R >>\n" + tail(x);
        EXPECT_EQ(title_of(pdf), pad ? "far" : "") << pad;
    }
}

TEST(Loader, ObjectSlots)
{
    std::vector<uint8_t> bytes(30000, ' ');
    Result res;
    ppdf_ctx ctx;
    uint8_t *data = static_cast<uint8_t *>(malloc(bytes.size() + 1));
    ASSERT_EQ(ctx_init(&ctx, data, bytes.size(), bytes.size() + 1, res.r.get()), 1);
    EXPECT_EQ(ctx.obj_cap, PPDF_OBJ_START);
    EXPECT_EQ(ctx.obj_limit, 30000);
    EXPECT_EQ(ctx.objs[PPDF_OBJ_START - 1].offset, -1);
    EXPECT_EQ(ctx.budget.out_limit, 64ull << 20);
    EXPECT_EQ(ctx_obj_slot(&ctx, -1), nullptr);
    EXPECT_EQ(ctx_obj_slot(&ctx, 30000), nullptr);
    EXPECT_EQ(ctx.obj_cap, PPDF_OBJ_START);
    xref_entry *e = ctx_obj_slot(&ctx, 20000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ctx.obj_cap, 30000);  // doubled to 40000, cut to the limit
    EXPECT_EQ(e->offset, -1);
    EXPECT_EQ(ctx.objs[29999].offset, -1);
    EXPECT_EQ(ctx_obj_slot(&ctx, 5), &ctx.objs[5]);
    ctx_release(&ctx);
    EXPECT_EQ(ctx.objs, nullptr);
    EXPECT_EQ(ctx.data, nullptr);
}

// font_cache_test.cpp - fonts and /Font dictionaries shared by many pages
// are read once per parse, and the pages read exactly as if every page had
// loaded its own copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "font/font_internal.h"
#include "pdf/pages.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

using pdftest::flate_stream_obj;
using pdftest::PdfBuilder;

namespace {

const std::string tounicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar <41> <00C9> <42> <2014> endbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

struct Parsed {
    std::vector<std::string> lines;
    int pages = 0;
    pdf_read_stats stats{};
};

Parsed parse(const std::string &pdf)
{
    auto r = std::make_unique<ppdf_result>();
    Parsed out;
    pdf_read_opts opts{};
    opts.stats = &out.stats;
    EXPECT_EQ(pdf_read_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), &opts, r.get()), 1);
    for (int i = 0; i < r->line_count; i++) out.lines.emplace_back(r->lines[i].text);
    out.pages = r->page_count;
    return out;
}

// n pages, each showing "AB" and "CD" in F1 and "AB" in F2.  Objects:
// catalog 1, pages 2, page k at 100 + 2k and its content at 101 + 2k.
// The pages either share one font object per name, or carry copies.
enum class Sharing { none, font_objects, inherited_resources, resources_object };

std::string document(int n, Sharing how)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // F1: /Differences and a ToUnicode CMap; F2: a two-byte Type0 font.
    const std::string f1 = "<< /Type /Font /Subtype /Type1 /Encoding << /Differences [67 /uni017D /fi] >> "
                           "/ToUnicode 5 0 R >>";
    const std::string f2 = "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H >>";
    b.set(5, flate_stream_obj(tounicode));
    b.set(6, f1);
    b.set(7, f2);
    b.set(8, "<< /Font << /F1 6 0 R /F2 7 0 R >> >>");
    std::string kids;
    for (int k = 0; k < n; k++) {
        const int page = 100 + 2 * k, content = page + 1;
        kids += std::to_string(page) + " 0 R ";
        std::string res;
        switch (how) {
        case Sharing::none: {
            const int a = 100000 + 2 * k, c = a + 1;
            b.set(a, f1);
            b.set(c, f2);
            res = "/Resources << /Font << /F1 " + std::to_string(a) + " 0 R /F2 " + std::to_string(c) + " 0 R >> >>";
            break;
        }
        case Sharing::font_objects: res = "/Resources << /Font << /F1 6 0 R /F2 7 0 R >> >>"; break;
        case Sharing::inherited_resources: break;
        case Sharing::resources_object: res = "/Resources 8 0 R"; break;
        }
        b.set(page, "<< /Type /Page /Parent 2 0 R " + res + " /Contents " + std::to_string(content) + " 0 R >>");
        b.set(content, flate_stream_obj("BT /F1 12 Tf 0 700 Td (AB) Tj 0 -20 Td (CD) Tj /F2 10 Tf 0 -20 Td (AB) Tj ET"));
    }
    const std::string inherited = how == Sharing::inherited_resources ? "/Resources 8 0 R " : "";
    b.set(2, "<< /Type /Pages " + inherited + "/Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

TEST(FontCache, SharedFontsAndResourcesAreReadOnce)
{
    const int n = 40;
    const Parsed own = parse(document(n, Sharing::none));
    ASSERT_EQ(own.pages, n);
    ASSERT_EQ(own.lines.size(), static_cast<size_t>(3 * n));
    EXPECT_EQ(own.lines[0], "\xC3\x89\xE2\x80\x94");             // the CMap
    EXPECT_EQ(own.lines[1], "\xC5\xBD\xEF\xAC\x81");             // /Differences
    EXPECT_EQ(own.lines[2], "AB");                               // one two-byte code, unmapped
    EXPECT_EQ(own.stats.font_loads, 2 * n);

    struct Case {
        Sharing how;
        int dict_reads; // /Font dictionaries walked
    } cases[] = {{Sharing::font_objects, n}, {Sharing::inherited_resources, 1}, {Sharing::resources_object, 1}};
    for (const Case &c : cases) {
        const Parsed shared = parse(document(n, c.how));
        EXPECT_EQ(shared.pages, n);
        EXPECT_EQ(shared.lines, own.lines) << static_cast<int>(c.how);
        EXPECT_EQ(shared.stats.font_loads, 2) << static_cast<int>(c.how);
        EXPECT_EQ(shared.stats.font_dict_reads, c.dict_reads) << static_cast<int>(c.how);
    }
}

// Each font of a page's map has its code table, the cache's when it
// shares the cache's tables and its own when loaded for the page alone,
// and decodes through it as by the search; a font without a map has none.
TEST(FontCache, PageFontsDecodeThroughTheirCodeTables)
{
    const std::string pdf = document(1, Sharing::resources_object);
    auto r = std::make_unique<ppdf_result>();
    pdf_doc *doc = pdf_open_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), nullptr, r.get());
    ASSERT_NE(doc, nullptr);
    ppdf_ctx *ctx = &doc->ctx;
    size_t res = 0, f1 = 0;
    ASSERT_TRUE(ctx_obj_dict(ctx, 8, &res) && ctx_obj_dict(ctx, 6, &f1));
    ctx_fonts_clear(ctx);
    ctx_load_resources(ctx, res);
    if (pf_font *own = fm_add(&ctx->fonts, "Own")) ctx_font_load(ctx, own, f1);
    const struct {
        const char *name;
        bool table, shared;
    } cases[] = {{"F1", true, true}, {"F2", false, true}, {"Own", true, false}};
    const uint8_t shown[] = {'A', 'B', 'C', 'D', 0x00, 0x41, 0xFF};
    for (const auto &c : cases) {
        const pf_font *f = fm_find(&ctx->fonts, c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->cap_chars == -1, c.shared) << c.name;
        const pf_byte_table *t = page_font_table(&ctx->font_bytes, &ctx->fonts, f);
        EXPECT_EQ(t != nullptr, c.table) << c.name;
        char want[64], got[64];
        EXPECT_EQ(pf_decode_fast(f, t, shown, sizeof shown, got, sizeof got), pf_decode(f, shown, sizeof shown, want, sizeof want))
            << c.name;
        EXPECT_STREQ(got, want) << c.name;
    }
    pdf_close(doc);
}

// Sharing keeps the first-definition rule per page: the inherited F1 wins
// over the page's own F1 on the page that has both, and the page that has
// only its own F1 uses that one, though both fonts sit in the cache.
TEST(FontCache, NameClashesPerPage)
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R 9 0 R] >>");
    b.set(10, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Resources << /Font << /F1 20 0 R >> >> >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 21 0 R >> >> /Contents 4 0 R >>");
    b.set(4, flate_stream_obj("BT /F1 12 Tf (C) Tj ET"));
    b.set(9, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R] >>");
    b.set(5, "<< /Type /Page /Parent 10 0 R /Resources << /Font << /F1 21 0 R >> >> /Contents 4 0 R >>");
    b.set(20, "<< /Type /Font /Encoding << /Differences [67 /uni03B1] >> >>");
    b.set(21, "<< /Type /Font /Encoding << /Differences [67 /uni03B2] >> >>");
    b.trailer_extra = "/Root 1 0 R";
    const Parsed p = parse(b.build());
    ASSERT_EQ(p.pages, 2);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"\xCE\xB2", "\xCE\xB1"}));
    EXPECT_EQ(p.stats.font_loads, 2);
}

// Pages sharing one /Font dictionary of 70,000 entries: each page's map
// takes the first font of each name, in written order, until it is full (a
// name whose first value is no dictionary takes its next), and the entries
// looked at stay a few per entry and page, not the whole dictionary for
// every page.  A second resource dictionary after the cache has no room
// for more fonts still gives its fonts, loaded per page.
TEST(FontCache, HugeFontDictionaryAndFullCache)
{
    constexpr int kEntries = 70000, kPages = 30;
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string fonts = "/Fa 0 /Fa 21 0 R ";
    for (int i = 0; i < kEntries; i++) fonts += "/F" + std::to_string(i) + " " + std::to_string(1000 + i) + " 0 R ";
    for (int i = 0; i < kEntries; i++) b.set(1000 + i, "<< /Type /Font >>");
    b.set(8, "<< /Font << " + fonts + " >> >>");
    b.set(9, "<< /Font << /Fb 20 0 R >> >>");
    b.set(20, "<< /Type /Font /Encoding << /Differences [67 /uni03B1] >> >>");
    b.set(21, "<< /Type /Font /Encoding << /Differences [67 /uni03B2] >> >>");
    b.set(4, flate_stream_obj("BT /Fa 12 Tf (C) Tj /F510 12 Tf (C) Tj /F511 12 Tf (C) Tj ET"));
    b.set(5, flate_stream_obj("BT /Fb 12 Tf (C) Tj ET"));
    std::string kids;
    for (int k = 0; k < kPages; k++) {
        const int page = 100 + k;
        kids += std::to_string(page) + " 0 R ";
        b.set(page, k % 2 ? "<< /Type /Page /Parent 2 0 R /Resources 9 0 R /Contents 5 0 R >>"
                          : "<< /Type /Page /Parent 2 0 R /Resources 8 0 R /Contents 4 0 R >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    b.trailer_extra = "/Root 1 0 R";
    const Parsed p = parse(b.build());
    ASSERT_EQ(p.pages, kPages);
    std::vector<std::string> want;
    for (int k = 0; k < kPages; k++) want.push_back(k % 2 ? "\xCE\xB1" : "\xCE\xB2" "CC");
    EXPECT_EQ(p.lines, want);
    EXPECT_LT(p.stats.res_entries_looked, 4 * kEntries + 2048 * kPages);
}

} // namespace

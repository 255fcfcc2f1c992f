// page_walk_test.cpp - the page tree walk through ppdf_parse_mem: page
// order, content streams, kid types, limits, and trees that loop or fan out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

namespace {

using pdftest::flate_stream_obj;
using pdftest::PdfBuilder;
using pdftest::stream_obj;

struct Parsed {
    std::unique_ptr<ppdf_result> r = std::make_unique<ppdf_result>();
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < r->line_count; i++) out.emplace_back(r->lines[i].text);
        return out;
    }
};

// Catalog 1 with /Pages 2; the test adds the tree.
PdfBuilder tree()
{
    PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.trailer_extra = "/Root 1 0 R";
    return b;
}

Parsed parse(PdfBuilder &b)
{
    Parsed p;
    std::string pdf = b.build();
    EXPECT_EQ(ppdf_parse_mem(reinterpret_cast<const uint8_t *>(pdf.data()), pdf.size(), p.r.get()), 1);
    return p;
}

// A page (object num) whose one content stream (num + 100) shows text.
void text_page(PdfBuilder &b, int num, const std::string &text, const std::string &extra = "/Type /Page")
{
    b.set(num, "<< " + extra + " /Contents " + std::to_string(num + 100) + " 0 R >>");
    b.set(num + 100, flate_stream_obj("BT (" + text + ") Tj ET"));
}

std::string refs(int num, int times)
{
    std::string s;
    for (int i = 0; i < times; i++) s += std::to_string(num) + " 0 R ";
    return s;
}

TEST(PageWalk, PagesInKidsOrder)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [5 0 R 3 0 R 4 0 R] /Count 3 >>");
    text_page(b, 3, "three");
    text_page(b, 4, "four");
    text_page(b, 5, "five");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 3);
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"five", "three", "four"}));
}

// Each stream starts afresh: the first one's open line ends with it and its
// Tf size is not in effect in the second.
TEST(PageWalk, TwoContentStreamsOnOnePage)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [3 0 R] >>");
    b.set(3, "<< /Type /Page /Contents [6 0 R 7 0 R] >>");
    b.set(6, stream_obj("/F1 12 Tf (A) Tj"));
    b.set(7, flate_stream_obj("(B) Tj"));
    Parsed p = parse(b);
    ASSERT_EQ(p.r->line_count, 2);
    EXPECT_STREQ(p.r->lines[0].text, "A");
    EXPECT_EQ(p.r->lines[0].font_size, 12);
    EXPECT_STREQ(p.r->lines[1].text, "B");
    EXPECT_EQ(p.r->lines[1].font_size, 0);
}

// /Contents as a reference to an array of streams (Google Docs writes
// that) reads like an inline array; arrays inside it are not followed.
struct ContentsCase {
    const char *name;
    const char *contents;   // the page's /Contents value
    const char *obj20;      // object 20, the array a reference may name
    std::vector<std::string> want;
};

TEST(PageWalk, ContentsForms)
{
    const ContentsCase cases[] = {
        {"stream", "6 0 R", "[]", {"A"}},
        {"inline array", "[6 0 R 7 0 R]", "[]", {"A", "B"}},
        {"reference to array", "20 0 R", "[6 0 R 7 0 R]", {"A", "B"}},
        {"array naming itself", "20 0 R", "[20 0 R 20 0 R]", {}},
        {"array naming an array", "20 0 R", "[21 0 R]", {}},
        {"array of junk", "20 0 R", "[1 2 /X (s) 6 0 R]", {"A"}},
    };
    for (const ContentsCase &c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = tree();
        b.set(2, "<< /Type /Pages /Kids [3 0 R] >>");
        b.set(3, std::string("<< /Type /Page /Contents ") + c.contents + " >>");
        b.set(6, flate_stream_obj("BT (A) Tj ET"));
        b.set(7, flate_stream_obj("BT (B) Tj ET"));
        b.set(20, c.obj20);
        b.set(21, "[6 0 R 7 0 R]");
        Parsed p = parse(b);
        EXPECT_EQ(p.r->page_count, 1);
        EXPECT_EQ(p.lines(), c.want);
    }
}

TEST(PageWalk, KidTypes)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 12 0 R] >>");
    text_page(b, 3, "spaced", "/Type /Page");
    text_page(b, 4, "tight", "/Type/Page");
    text_page(b, 5, "lower", "/Type /page");
    text_page(b, 6, "types", "/Types /Page");
    text_page(b, 7, "type1", "/Type1 /Page");
    text_page(b, 8, "hidden", "/Resources << /Type /Page >>");
    text_page(b, 9, "none", "/Rotate 0");
    text_page(b, 10, "in string", "/T (/Type /Page) /Type /Page");
    b.set(11, "[1 2 3]"); // an array object is no content stream
    b.set(12, "<< /Type /Page /Contents 11 0 R >>");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 5);
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"spaced", "tight", "lower", "in string"}));
}

TEST(PageWalk, InlineKids)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [<< /Type /Page /Contents 103 0 R >> << /Contents 104 0 R >>"
             " << /Type /Pages /Contents 105 0 R >> <<>>] >>");
    text_page(b, 3, "typed");
    text_page(b, 4, "untyped");
    text_page(b, 5, "pages");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 3); // the empty << >> counts as a page too
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"typed", "untyped"}));
}

// Nodes 2, 3, ... each hold one page and the next node; the node 33 levels
// below the root is not walked.
TEST(PageWalk, DepthLimit)
{
    PdfBuilder b = tree();
    for (int d = 0; d <= 34; d++) {
        int node = 2 + d, page = 200 + d;
        b.set(node, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R " + std::to_string(node + 1) + " 0 R] >>");
        b.set(page, "<< /Type /Page >>");
    }
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 33);
}

// Invalid references count toward the 10,000 kids, other bytes do not.
TEST(PageWalk, TenThousandKids)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [x y " + refs(99, 9999) + "/junk 3 0 R 3 0 R] >>");
    text_page(b, 3, "once");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 1);
    EXPECT_EQ(p.lines(), std::vector<std::string>{"once"});
}

TEST(PageWalk, CatalogPointingAtAPage)
{
    PdfBuilder b = tree();
    text_page(b, 2, "page");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 0);
    EXPECT_EQ(p.r->line_count, 0);
}

// Kids leading back to the node itself or to an ancestor are skipped: each
// Pages node is walked once, so this ends at once instead of fanning out
// 32 levels deep.
TEST(PageWalk, SelfReferringTreeFinishesAtOnce)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [2 0 R 4 0 R " + refs(4, 50) + "3 0 R] >>");
    b.set(4, "<< /Type /Pages /Kids [" + refs(2, 50) + refs(4, 50) + "5 0 R 3 0 R] >>");
    b.set(5, "<< /Type /Pages /Kids [" + refs(4, 50) + refs(2, 50) + "3 0 R] >>");
    text_page(b, 3, "leaf");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 3);
    EXPECT_EQ(p.lines(), (std::vector<std::string>{"leaf", "leaf", "leaf"}));
}

// A page named by 10,000 kids is visited and counted 10,000 times; once the
// result is full its stream is no longer scanned, so this is quick.
TEST(PageWalk, OnePageNamedByTenThousandKids)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [" + refs(3, 10000) + "] /Resources << /Font << /F1 7 0 R >> >> >>");
    b.set(3, "<< /Type /Page /Contents 4 0 R >>");
    std::string content;
    for (int i = 0; i < 3; i++) content += "BT /F1 9 Tf (line " + std::to_string(i) + ") Tj ET ";
    b.set(4, stream_obj(content + std::string(200000, ' ')));
    b.set(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 10000);
    ASSERT_EQ(p.r->line_count, 200);
    EXPECT_STREQ(p.r->lines[199].text, "line 1");
}

// A large page without text named by 10,000 kids: every naming counts, and
// a visit under the same resources as one that stored nothing is not
// repeated.
TEST(PageWalk, LargePageWithoutTextNamedByTenThousandKids)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [" + refs(3, 9999) + "6 0 R] >>");
    b.set(3, std::string("<< /Type /Page /Filler (") + std::string(1 << 20, 'x') + ") /Contents 4 0 R >>");
    b.set(4, flate_stream_obj("0 0 612 792 re f"));
    b.set(5, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Resources << /Font << >> >> >>");
    b.set(6, "<< /Type /Pages /Kids [5 0 R] >>");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 10001);
    EXPECT_EQ(p.r->line_count, 0);
}

// What a large referenced kid is, is found once, not once per naming.
TEST(PageWalk, KidsNamingOneLargeObjectManyTimes)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [" + refs(5, 9999) + "3 0 R] >>");
    text_page(b, 3, "page");
    b.set(5, std::string("<< /Filler (") + std::string(1 << 20, 'x') + ") /Rotate 0 >>");
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 1);
    EXPECT_EQ(p.lines(), std::vector<std::string>{"page"});
}

TEST(PageWalk, MegabytesOfOpenParenthesesFinishPromptly)
{
    PdfBuilder b = tree();
    b.set(2, "<< /Type /Pages /Kids [3 0 R] >>");
    b.set(3, "<< /Type /Page /Contents [4 0 R 5 0 R] >>");
    b.set(4, stream_obj(std::string(8 << 20, '(')));
    b.set(5, flate_stream_obj("(after) Tj"));
    Parsed p = parse(b);
    EXPECT_EQ(p.r->page_count, 1);
    EXPECT_EQ(p.lines(), std::vector<std::string>{"after"});
}

} // namespace

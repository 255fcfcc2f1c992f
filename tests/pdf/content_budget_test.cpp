// content_budget_test.cpp - the work on pages and their contents: streams
// and shared /Contents arrays that can add nothing are read once however
// often pages name them, what can add text is read on every page, and a
// file that names text showing nothing millions of times stops at the
// content budget with all its pages counted, in the plain and the
// best-name reading, as the reader's counters show.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "stats_read.h"

namespace {

using pdftest::stream_obj;

const char title[] = "Budget Report Title";
const std::string kTitleText = std::string("BT /F1 24 Tf 72 700 Td (") + title + ") Tj ET";

std::string repeated(const std::string &item, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += item;
    return s;
}

// Catalog 1, Pages 2 over pages 100 on, the title's stream 4, font 6
// (/F1): pages pages whose /Contents is contents, then one page showing
// the title (unless it is 0), and the objects given.  Each page has its
// own /Resources in place, as most writers put them.
std::string document(int pages, const std::string &contents, const std::map<int, std::string> &objs,
                     bool title_page = true)
{
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(4, stream_obj(kTitleText));
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string page = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> /Contents ";
    std::string kids;
    const int all = pages + (title_page ? 1 : 0);
    for (int i = 0; i < all; i++) {
        kids += std::to_string(100 + i) + " 0 R ";
        b.set(100 + i, page + (i < pages ? contents : "4 0 R") + " >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(all) + " >>");
    for (const auto &[num, body] : objs) b.set(num, body);
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

using Read = pdftest::StatsRead;

Read read(const std::string &file, bool smart) { return pdftest::stats_read(file, smart); }

// "[5 0 R 5 0 R ...]": n references to object num.
std::string refs(int num, int n) { return "[" + repeated(std::to_string(num) + " 0 R ", n) + "]"; }

// Page 99 (the page given) named n times by the root, each time before a
// Pages node of its own resources that names it once more, so that no
// visit comes under the resources of the one before; then the title page.
std::string alternating(int n, const std::string &page, const std::map<int, std::string> &objs)
{
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(4, stream_obj(kTitleText));
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(98, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> /Contents 4 0 R >>");
    b.set(99, page);
    std::string kids;
    for (int i = 0; i < n; i++) {
        b.set(200 + i, "<< /Type /Pages /Parent 2 0 R /Resources << /Font << /F" + std::to_string(i) +
                           " 6 0 R >> >> /Kids [99 0 R] /Count 1 >>");
        kids += "99 0 R " + std::to_string(200 + i) + " 0 R ";
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "98 0 R] /Count " + std::to_string(2 * n + 1) + " >>");
    for (const auto &[num, body] : objs) b.set(num, body);
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

// Hostile shapes, each far smaller than the files that took minutes: the
// streams the plain walk reads (contents_read) stay within what the file
// holds, however often its pages name them, and each page dictionary,
// array and stream is walked about once (content_work).
TEST(ContentBudget, SharedContentsAreReadOnce)
{
    std::map<int, std::string> tiny;
    std::string tiny_refs = "[";
    for (int i = 0; i < 2000; i++) {
        tiny[1000 + i] = stream_obj("q 1 0 0 1 0 0 cm Q");
        tiny_refs += std::to_string(1000 + i) + " 0 R ";
    }
    tiny_refs += "]";
    tiny[5] = tiny_refs;
    std::map<int, std::string> own;
    std::string kids_pages;
    struct Case {
        const char *name;
        std::string file;
        int pages;
        int64_t max_read;   // by the plain walk
        int64_t min_passed; // by the plain walk
    };
    const Case cases[] = {
        {"pages share an array of references to an empty stream",
         document(300, "5 0 R", {{5, refs(7, 2000)}, {7, stream_obj("")}}), 301, 2, 299},
        {"the same array in place on every page", document(300, refs(7, 2000), {{7, stream_obj("")}}), 301, 2,
         300 * 2000 - 1},
        {"the stream shows an empty string",
         document(300, "5 0 R", {{5, refs(7, 2000)}, {7, stream_obj("BT /F1 12 Tf () Tj ET")}}), 301, 2, 299},
        {"the array names a missing object and a stream that is no content",
         document(300, "5 0 R", {{5, "[8 0 R 9 0 R 8 0 R]"}, {9, "<< /Type /Font >>"}}), 301, 3, 299},
        {"pages share an array of distinct tiny streams", document(300, "5 0 R", tiny), 301, 2001, 299},
        {"pages name a shared empty stream", document(300, "7 0 R", {{7, stream_obj("")}}), 301, 2, 299},
        {"a page of 20 KB showing nothing is named under other resources each time",
         alternating(300, "<< /Type /Page /Junk [" + repeated("1 ", 10000) + "] /Contents 7 0 R >>",
                     {{7, stream_obj("q Q")}}),
         601, 2, 0},
        {"a page of shared empty references is named under other resources each time",
         alternating(300, "<< /Type /Page /Contents 5 0 R >>", {{5, refs(7, 2000)}, {7, stream_obj("BT () Tj ET")}}),
         601, 2, 1999},
    };
    for (const Case &c : cases) {
        for (bool smart : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (smart ? ", best-name reading" : ", plain reading"));
            const Read got = read(c.file, smart);
            ASSERT_EQ(got.rc, 1);
            EXPECT_EQ(got.r->page_count, c.pages);
            ASSERT_GE(got.r->line_count, 1);
            EXPECT_STREQ(got.r->lines[0].text, title);
            EXPECT_EQ(got.stats.contents_cut, 0);
            if (!smart) {
                EXPECT_LE(got.stats.contents_read, c.max_read);
                EXPECT_GE(got.stats.contents_passed, c.min_passed);
                EXPECT_LE(got.stats.content_work, c.file.size() + 1000 * static_cast<uint64_t>(c.pages + c.max_read));
            } else {
                // The layout reading reads the first three pages (which
                // show nothing) at most once more.
                EXPECT_LE(got.stats.contents_read, c.max_read + 3 * 2000);
            }
        }
    }
}

// What can add text is read wherever it is named: a shared stream that
// shows text on every page, an array that names itself beside it, streams
// behind empty ones for the layout reading.
TEST(ContentBudget, TextIsReadOnEveryPage)
{
    const std::string self = document(5, "5 0 R", {{5, "[7 0 R 5 0 R 4 0 R 5 0 R]"}, {7, stream_obj("")}}, false);
    for (bool smart : {false, true}) {
        SCOPED_TRACE(smart ? "best-name reading" : "plain reading");
        const Read got = read(self, smart);
        ASSERT_EQ(got.rc, 1);
        EXPECT_EQ(got.r->page_count, 5);
        ASSERT_EQ(got.r->line_count, 5);
        for (int i = 0; i < 5; i++) EXPECT_STREQ(got.r->lines[i].text, title);
        if (smart) {
            ASSERT_GE(got.t->line_count, 1);
            EXPECT_STREQ(got.t->lines[0].text, title);
        }
    }
    // Streams of a page split a text object: the empty ones between them
    // are passed over, the others joined.
    const std::string split =
        document(1, "5 0 R",
                 {{5, "[7 0 R 8 0 R 7 0 R 9 0 R 7 0 R]"}, {7, stream_obj("")},
                  {8, stream_obj("BT /F1 24 Tf 72 700 Td")}, {9, stream_obj(std::string("(") + title + ") Tj ET")}},
                 false);
    const Read got = read(split, true);
    ASSERT_GE(got.t->line_count, 1);
    EXPECT_STREQ(got.t->lines[0].text, title);
}

// Text that shows nothing under the page's fonts (a byte no line keeps)
// cannot be passed over, since other fonts could show it: named 70,000
// times by page 1 and 2,000 times by each of 300 more, it stops each
// reading at its content budget.  The pages are all counted, the work
// stays within the budget (16 MiB for a small file) and the item that ran
// it out, and the title that
// page 1 shows before the budget ran out is kept.
TEST(ContentBudget, TextShowingNothingStopsAtTheBudget)
{
    constexpr uint64_t allowance = uint64_t{16} << 20;
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(4, stream_obj(kTitleText));
    b.set(5, refs(7, 2000));
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.set(7, stream_obj("BT /F1 12 Tf (\\001) Tj ET"));
    std::string kids;
    for (int i = 0; i < 301; i++) {
        kids += std::to_string(100 + i) + " 0 R ";
        b.set(100 + i, std::string("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> /Contents ") +
                           (i == 0 ? "[4 0 R " + repeated("7 0 R ", 70000) + "]" : "5 0 R") + " >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count 301 >>");
    b.trailer_extra = "/Root 1 0 R";
    const std::string file = b.build();
    for (bool smart : {false, true}) {
        SCOPED_TRACE(smart ? "best-name reading" : "plain reading");
        const Read got = read(file, smart);
        ASSERT_EQ(got.rc, 1);
        EXPECT_EQ(got.r->page_count, 301);
        EXPECT_EQ(got.stats.contents_cut, smart ? 3 : 1);
        const uint64_t readings = smart ? 2 : 1;
        // The page dictionary (or array) that runs the budget out is
        // charged whole.
        EXPECT_LE(got.stats.content_work, readings * allowance + file.size());
        EXPECT_LT(got.stats.contents_read, 301 * 2000 / 4);
        pdftest::expect_first_line(got, title, smart);
    }
}

} // namespace

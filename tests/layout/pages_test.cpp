// pages_test.cpp - the document's one page walk and its two readers: the
// plain line reading and the layout reading see the same pages, in the
// same order, pages that only the recovery scan finds among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "layout/lay_pages.h"
#include "pdf_builder.h"

using namespace pdftest;

namespace {

// Three pages whose first two show no words (the layout reading reads on
// to the third).
PdfBuilder three_pages() { return pages_last({"7", "8", "Third page"}); }

// What the walk offered: each page's /Contents object and whether the
// recovery scan found it.  The records are passed on to the layout's
// visitor, so that both readings come from the one walk.
struct Seen {
    page_visitor layout;
    std::vector<int64_t> contents;
    std::vector<int> recovered;
};

page_visitor recorder(Seen *s)
{
    return page_visitor{
        s, [](void *, const ppdf_ctx *, int32_t) { return true; },
        [](void *u, const ppdf_ctx *ctx, size_t dict, uint8_t *data, size_t len) {
            const page_visitor &v = static_cast<Seen *>(u)->layout;
            return v.wants(v.user, ctx, ctx->page_count) && v.keep(v.user, ctx, dict, data, len);
        },
        [](void *u, ppdf_ctx *ctx, const pdf_page *p) {
            Seen *s = static_cast<Seen *>(u);
            if (s->layout.wants(s->layout.user, ctx, p->index)) s->layout.page(s->layout.user, ctx, p);
            size_t at = p->contents;
            int64_t num = -1;
            EXPECT_TRUE(at && rd_ref(ctx, &at, &num));
            EXPECT_EQ(p->index, static_cast<int32_t>(s->contents.size()));
            s->contents.push_back(num);
            s->recovered.push_back(p->recovered);
        }};
}

struct PagesCase {
    const char *name;
    std::string file;
    std::vector<int> recovered;
};
void PrintTo(const PagesCase &c, std::ostream *os) { *os << c.name; }

class BothReadings : public ::testing::TestWithParam<PagesCase> {};

TEST_P(BothReadings, SeeTheSamePages)
{
    const PagesCase &c = GetParam();
    auto r = std::make_unique<ppdf_result>();
    auto t = std::make_unique<lay_text>();
    pdf_read_opts opts{};
    opts.smart = 1;
    pdf_doc *doc = pdf_open_mem(reinterpret_cast<const uint8_t *>(c.file.data()), c.file.size(), &opts, r.get());
    ASSERT_TRUE(doc);
    auto layout = std::make_unique<lay_pages>();
    lay_pages_begin(layout.get(), &doc->ctx, t.get());
    Seen seen{lay_pages_visitor(layout.get()), {}, {}};
    const page_visitor v = recorder(&seen);
    pdf_walk_pages(doc, &v);
    lay_pages_end(layout.get());
    pdf_close(doc);

    // The walk's records, in order: what the plain reading counted and read.
    EXPECT_EQ(seen.contents, (std::vector<int64_t>{4, 6, 8}));
    EXPECT_EQ(seen.recovered, c.recovered);
    ASSERT_EQ(r->page_count, 3);
    ASSERT_EQ(r->line_count, 3);
    EXPECT_STREQ(r->lines[2].text, "Third page");
    // The layout reading read the same three pages, the words on the third.
    ASSERT_EQ(t->page_count, 3);
    ASSERT_EQ(t->line_count, 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(t->lines[i].page, i);
    EXPECT_STREQ(t->lines[2].text, "Third page");
}

std::string third_page_cut_off()
{
    PdfBuilder b = three_pages();
    b.set(9, "<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 2 >>");
    b.set(7, "<< /Type /Page /Parent 11 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 8 0 R >>");
    return shifted(b.build());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BothReadings,
    ::testing::Values(PagesCase{"the page tree", three_pages().build(), {0, 0, 0}},
                      PagesCase{"the table rebuilt, the tree whole", shifted(three_pages().build()), {0, 0, 0}},
                      PagesCase{"page 3's parent gone", third_page_cut_off(), {0, 0, 1}},
                      PagesCase{"the tree and catalog cut off", cut_before(three_pages().build(), 9), {1, 1, 1}}));

} // namespace

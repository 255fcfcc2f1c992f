// decode_budget_test.cpp - the decoding budget of a document: failed
// decodes are charged and remembered, every step of a chain is held to
// one step's maximum, and hostile files (one failing bomb named from
// everywhere, many distinct bombs) cost a bounded amount of decoding in
// the plain and the best-name reading, as the reader's counters show.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filter_encoders.h"
#include "layout/layout.h"
#include "pdf/pdf_internal.h"
#include "pdf_builder.h"
#include "stats_read.h"

namespace {

using pdftest::zlib_compress;

constexpr uint64_t MiB = uint64_t{1} << 20;
// The output bound of a small file.
constexpr uint64_t small_file_out = 64 * MiB;

std::string stream(const std::string &dict, const std::string &data)
{
    return "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data + "\nendstream";
}

// Streams that would decode to 80 MiB, past what a small file may decode.
const std::string &flate_bomb()
{
    static const std::string s = stream("/Filter /FlateDecode", zlib_compress(std::string(80 * MiB, '\0'), 9));
    return s;
}
const std::string &lzw_bomb()
{
    static const std::string s = stream("/Filter /LZWDecode", pdftest::lzw_run(80 * MiB));
    return s;
}

// A context over "%PDF-1.4\n" and the stream objects given, with their
// dictionaries' positions.
struct Streams {
    explicit Streams(const std::vector<std::string> &objs) : result(new ppdf_result{})
    {
        std::string file = "%PDF-1.4\n";
        for (const std::string &o : objs) {
            at.push_back(file.size());
            file += o + "\n";
        }
        auto *data = static_cast<uint8_t *>(malloc(file.size()));
        memcpy(data, file.data(), file.size());
        EXPECT_EQ(ctx_init(&ctx, data, file.size(), file.size(), result.get()), 1);
    }
    ~Streams() { ctx_release(&ctx); }
    Streams(const Streams &) = delete;
    Streams &operator=(const Streams &) = delete;

    std::optional<std::string> decode(int k, size_t head = SIZE_MAX)
    {
        size_t n = 0;
        uint8_t *p = stream_decode_head(&ctx, at[static_cast<size_t>(k)], head, &n);
        if (!p) return std::nullopt;
        std::string s(reinterpret_cast<char *>(p), n);
        free(p);
        return s;
    }

    ppdf_ctx ctx{};
    std::unique_ptr<ppdf_result> result;
    std::vector<size_t> at;
};

// A failure costs the work done before it, and the stream is not decoded
// again: not whole, nor for a header once a header's decoding failed.
TEST(DecodeBudget, FailedStreamsAreChargedAndRemembered)
{
    std::string text;
    for (int i = 0; i < 1500; i++) text += std::to_string(i) + ' ';
    const std::string z = zlib_compress(text);
    Streams s({stream("/Filter /FlateDecode", z), stream("/Filter /FlateDecode", "not deflate data at all")});
    decode_budget &b = s.ctx.budget;
    EXPECT_EQ(b.out_limit, small_file_out);
    EXPECT_EQ(b.work_limit, 2 * small_file_out);
    b.out_limit = 1000;
    EXPECT_EQ(s.decode(0), std::nullopt);
    EXPECT_EQ(b.decodes, 1);
    EXPECT_GT(b.work_total, 1000u - 258) << "what was inflated before the budget ran out";
    EXPECT_LE(b.work_total, 1000u + z.size());
    const uint64_t work = b.work_total;
    EXPECT_EQ(s.decode(0), std::nullopt);
    EXPECT_EQ(b.decodes, 1);
    EXPECT_EQ(b.refused, 1);
    EXPECT_EQ(b.work_total, work);
    // The first bytes still fit the budget: a header may be read.
    const std::optional<std::string> header = s.decode(0, 100);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->substr(0, 50), text.substr(0, 50));
    EXPECT_EQ(b.decodes, 2);

    // Broken data fails for any head; once a header's decoding failed,
    // the whole stream is refused too.
    EXPECT_EQ(s.decode(1, 10), std::nullopt);
    EXPECT_EQ(s.decode(1), std::nullopt);
    EXPECT_EQ(s.decode(1, 20), std::nullopt);
    EXPECT_EQ(b.decodes, 3);
    EXPECT_EQ(b.refused, 3);
    EXPECT_EQ(b.out_total, 100u);
}

// Every failed stream is remembered as the table of them grows (the
// first byte asks for the reserved block type).
TEST(DecodeBudget, ManyFailedStreamsAreRemembered)
{
    std::vector<std::string> broken;
    for (int i = 0; i < 1000; i++) broken.push_back(stream("/Filter /FlateDecode", "\x07 broken " + std::to_string(i)));
    Streams s(broken);
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < 1000; i++) EXPECT_EQ(s.decode(i), std::nullopt);
    EXPECT_EQ(s.ctx.budget.decodes, 1000);
    EXPECT_EQ(s.ctx.budget.refused, 1000);
}

// A step is never given more room than the work left, and with the work
// spent nothing more is decoded.
TEST(DecodeBudget, SpentWorkStopsDecoding)
{
    const std::string text(3000, 'w');
    Streams s({stream("/Filter /FlateDecode", zlib_compress(text)), stream("", "plain"), stream("", "copied"),
               stream("/Filter /FlateDecode", zlib_compress("later"))});
    decode_budget &b = s.ctx.budget;
    b.work_limit = 2500;
    EXPECT_EQ(s.decode(0), std::nullopt) << "room for less than the text";
    EXPECT_LE(b.work_total, 2500u);
    b.work_limit = b.work_total + 8;
    EXPECT_EQ(s.decode(1), std::nullopt) << "the copy passes the work left";
    b.work_limit = b.work_total + 12;
    EXPECT_EQ(s.decode(2), "copied");
    EXPECT_EQ(b.work_total, b.work_limit);
    EXPECT_EQ(s.decode(3), std::nullopt);
}

// Each step of a chain writes at most PPDF_STEP_MAX, whatever the budget
// of a large file would allow its intermediate result (twice the output
// bound, four times before a predictor): a run-length step that would
// give 300 MiB is refused before it writes anything.
TEST(DecodeBudget, EveryStepOfAChainIsHeldToOneStepsMaximum)
{
    std::string runs;
    for (uint64_t i = 0; i < 300 * MiB / 128; i++) runs += std::string("\x81\x00", 2);
    Streams s({stream("/Filter [/RunLengthDecode /FlateDecode]", runs),
               stream("/Filter [/RunLengthDecode /FlateDecode]", pdftest::run_length_encode(zlib_compress("fits")))});
    decode_budget &b = s.ctx.budget;
    b.out_limit = 1024 * MiB;
    b.work_limit = 2 * b.out_limit;
    EXPECT_EQ(s.decode(0), std::nullopt);
    EXPECT_LE(b.work_total, runs.size());
    EXPECT_EQ(s.decode(1), "fits");
}

// ------------------------------------------------------------ whole files

const char title[] = "Hostile Report Title";

// Catalog 1, pages 2, the title's content stream 4, the bomb 5, the font
// 6 (/F1), pages from 100 on whose /Contents arrays hold the references
// given (after 4 0 R on the first page) and the font entries given, and
// the more objects given.
std::string document(const std::string &bomb, const std::string &contents, int pages = 1,
                     const std::string &fonts = "/F1 6 0 R", const std::map<int, std::string> &more = {})
{
    pdftest::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; i++) {
        kids += std::to_string(100 + i) + " 0 R ";
        b.set(100 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + fonts +
                           " >> >> /Contents [" + (i == 0 ? "4 0 R " : "") + contents + "] >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    b.set(4, stream("", std::string("BT /F1 24 Tf 72 700 Td (") + title + ") Tj ET"));
    b.set(5, bomb);
    b.set(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const auto &[num, body] : more) b.set(num, body);
    b.trailer_extra = "/Root 1 0 R";
    return b.build();
}

std::string repeated(const std::string &item, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += item;
    return s;
}

using Read = pdftest::StatsRead;

Read read(const std::string &file, bool smart) { return pdftest::stats_read(file, smart); }

// Each hostile file costs at most the work given, in both readings, and
// still gives the page's title line.  One failing bomb costs what it
// inflated once (the budget of a small file) however often it is named,
// each naming after the first refused or passed over; distinct bombs stop
// at the work bound.
TEST(DecodeBudget, HostileFilesCostBoundedWork)
{
    std::map<int, std::string> fonts, bombs;
    std::string font_names = "/F1 6 0 R", bomb_refs;
    for (int i = 0; i < 2000; i++) {
        fonts[2000 + i] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>";
        font_names += " /T" + std::to_string(i) + " " + std::to_string(2000 + i) + " 0 R";
    }
    for (int i = 0; i < 10; i++) {
        bombs[10 + i] = flate_bomb();
        bomb_refs += " " + std::to_string(10 + i) + " 0 R";
    }
    const uint64_t one_bomb = small_file_out + MiB;
    struct Case {
        const char *name;
        std::string file;
        uint64_t max_work;
        int min_refused;
    };
    const Case cases[] = {
        {"a page names a Flate bomb 1,000 times", document(flate_bomb(), repeated("5 0 R ", 1000)), one_bomb,
         999},
        {"a page names an LZW bomb 1,000 times", document(lzw_bomb(), repeated("5 0 R ", 1000)), one_bomb, 999},
        {"1,000 pages share the bomb", document(flate_bomb(), "5 0 R", 1000), one_bomb, 999},
        {"2,000 fonts share a bomb as ToUnicode", document(flate_bomb(), "", 1, font_names, fonts), one_bomb, 1999},
        {"ten distinct bombs", document(flate_bomb(), bomb_refs, 1, "/F1 6 0 R", bombs), 2 * small_file_out, 0},
    };
    for (const Case &c : cases) {
        for (bool smart : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (smart ? ", best-name reading" : ", plain reading"));
            const Read got = read(c.file, smart);
            ASSERT_EQ(got.rc, 1);
            EXPECT_LE(got.stats.decode_work, c.max_work);
            // A failed content stream named again is passed over by the
            // page walk's marks before it is asked for; a ToUnicode stream
            // is refused by the decoding budget.
            EXPECT_GE(got.stats.decodes_refused + got.stats.contents_passed, c.min_refused);
            pdftest::expect_first_line(got, title, smart);
        }
    }
}

} // namespace

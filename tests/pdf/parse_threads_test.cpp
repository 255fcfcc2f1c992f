// parse_threads_test.cpp - the reader keeps no state outside the call:
// different files parsed in eight threads at once give what one thread
// gives, and so do inflate calls running side by side.  Also built alone
// under ThreadSanitizer (scripts/test.sh), which reports any shared write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <folionym/flate.h>
#include "pdf_builder.h"
#include <folionym/pdf_parse.h>
#include "xref_builder.h"

namespace {

constexpr int threads = 8;

// Files that take different paths through the reader: plain and
// compressed content, several pages, fonts with ToUnicode maps, filter
// chains, a cross-reference stream with object streams, damage.
std::vector<std::string> sample_files()
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; i++) {
        std::string content = "BT /F1 " + std::to_string(10 + i) + " Tf 72 700 Td (Document number " +
                              std::to_string(i) + ") Tj ET\n";
        for (int k = 0; k < 200 * i; k++) content += std::to_string(k) + " 0 m 5 5 l S\n";
        files.push_back(pdftest::simple_pdf(content, "/Title (Title " + std::to_string(i) + ")"));
    }
    {
        pdftest::PdfBuilder b;
        b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
        std::string kids;
        for (int p = 0; p < 12; p++) kids += std::to_string(10 + p) + " 0 R ";
        b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count 12 /Resources << /Font << /F1 3 0 R >> >> >>");
        b.set(3, "<< /Type /Font /Subtype /TrueType /ToUnicode 4 0 R >>");
        b.set(4, pdftest::flate_stream_obj("1 begincodespacerange <00> <FF> endcodespacerange\n"
                                           "2 beginbfchar <41> <0050> <42> <0067> endbfchar\n"));
        for (int p = 0; p < 12; p++) {
            b.set(10 + p, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(30 + p) + " 0 R >>");
            b.set(30 + p, pdftest::flate_stream_obj("BT /F1 12 Tf 72 " + std::to_string(700 - p) + " Td (AB" +
                                                    std::to_string(p) + ") Tj ET"));
        }
        b.trailer_extra = "/Root 1 0 R";
        files.push_back(b.build());
    }
    {
        std::string content = "BT /F1 12 Tf 72 700 Td (Chained and cut) Tj ET\n";
        for (int k = 0; k < 300; k++) content += std::to_string(k * 37 % 1000) + " " + std::to_string(k) + " m S\n";
        const std::string z = pdftest::zlib_compress(content);
        std::string a85;
        // ASCIIHex of the first half only: the stream is also cut short.
        for (size_t k = 0; k < z.size() / 2; k++) {
            static const char *hex = "0123456789ABCDEF";
            a85 += hex[static_cast<uint8_t>(z[k]) >> 4];
            a85 += hex[static_cast<uint8_t>(z[k]) & 15];
        }
        pdftest::PdfBuilder b;
        b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
        b.set(4, pdftest::stream_obj(a85, "/Filter [/ASCIIHexDecode /FlateDecode]"));
        b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
        b.trailer_extra = "/Root 1 0 R /Info 6 0 R";
        b.set(6, "<< /Title (Chains) >>");
        files.push_back(b.build());
    }
    {
        // Objects in an object stream, found through a cross-reference stream.
        pdftest::XrefStreamPdf x;
        x.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
        x.set(4, pdftest::flate_stream_obj("BT /F1 9 Tf 72 700 Td (From an object stream) Tj ET"));
        x.pack(10, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                    {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"},
                    {5, "<< /Title (Compressed objects) >>"}});
        x.dict_extra = "/Root 1 0 R /Info 5 0 R";
        x.predictor = true;
        files.push_back(x.build());
    }
    // A damaged copy: the last fifth of the first file cut off.
    files.push_back(files[5].substr(0, files[5].size() * 4 / 5));
    return files;
}

bool same_result(const ppdf_result &a, const ppdf_result &b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(ParseThreads, DifferentFilesInEightThreadsLikeOne)
{
    const std::vector<std::string> files = sample_files();
    pdftest::TempDir dir;
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); i++) paths.push_back(dir.write("f" + std::to_string(i) + ".pdf", files[i]));

    std::vector<std::unique_ptr<ppdf_result>> want;
    for (const std::string &p : paths) {
        want.push_back(std::make_unique<ppdf_result>());
        ASSERT_EQ(ppdf_parse(p.c_str(), want.back().get()), 1) << p;
    }
    ASSERT_STREQ(want[0]->title, "Title 0");
    ASSERT_EQ(want[6]->page_count, 12);
    ASSERT_STREQ(want[7]->lines[0].text, "Chained and cut");
    ASSERT_STREQ(want[8]->lines[0].text, "From an object stream");

    // Each thread starts at a different file, so the threads parse
    // different files at any one time, and every file many times.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        pool.emplace_back([&, t] {
            auto r = std::make_unique<ppdf_result>();
            for (size_t round = 0; round < 3 * paths.size(); round++) {
                const size_t i = (t + round) % paths.size();
                if (ppdf_parse(paths[i].c_str(), r.get()) != 1 || !same_result(*r, *want[i])) mismatches[t]++;
            }
        });
    }
    for (std::thread &th : pool) th.join();
    for (int t = 0; t < threads; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(ParseThreads, InflateCallsSideBySide)
{
    std::vector<std::string> data, z;
    for (int t = 0; t < threads; t++) {
        std::string s;
        for (int k = 0; s.size() < 200000; k++) s += std::to_string(k * (t + 3)) + (k % 7 ? " " : " Tj\n");
        data.push_back(s);
        z.push_back(pdftest::deflate_raw(s, t % 9 + 1));
    }
    std::vector<int> bad(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        pool.emplace_back([&, t] {
            std::vector<uint8_t> out(data[t].size());
            for (int round = 0; round < 20; round++) {
                const int64_t n = sx_inflate(reinterpret_cast<const uint8_t *>(z[t].data()), z[t].size(), out.data(),
                                             out.size());
                if (n != static_cast<int64_t>(data[t].size()) || memcmp(out.data(), data[t].data(), out.size()) != 0)
                    bad[t]++;
            }
        });
    }
    for (std::thread &th : pool) th.join();
    for (int t = 0; t < threads; t++) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

} // namespace

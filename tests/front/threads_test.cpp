// threads_test.cpp - several threads suggesting at once: each reads its
// own results, exactly those of a lone thread, in both modes.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "pdf_builder.h"

namespace {

// Files whose pages are compressed content streams (so every parse runs
// the inflate decoder), with Info titles, without, and one that fails.
std::vector<std::string> make_files(const pdftest::TempDir &t)
{
    std::vector<std::string> files;
    for (int i = 0; i < 24; i++) {
        std::string body = "BT /F1 " + std::to_string(10 + i) + " Tf 72 700 Td (Heading number " +
                           std::to_string(i) + ") Tj ET BT /F1 9 Tf 72 600 Td (" +
                           std::string(200 + 50 * i, 'x') + ") Tj ET";
        std::string info = i % 3 ? "/Title (Document title " + std::to_string(i) + ")" : "";
        files.push_back(t.write("f" + std::to_string(i) + ".pdf", pdftest::simple_pdf(body, info)));
    }
    files.push_back(t.write("broken.pdf", "not a PDF at all"));
    return files;
}

TEST(Threads, EachThreadReadsItsOwnSuggestions)
{
    pdftest::TempDir t;
    std::vector<std::string> files = make_files(t);
    for (int strategy : {0, 2, FOLIONYM_SMART, FOLIONYM_SMART | 1}) {
        std::vector<std::string> want, want_err;
        for (const std::string &f : files) {
            want.push_back(folionym_suggest(f.c_str(), strategy));
            want_err.push_back(folionym_last_error());
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> pool;
        for (int k = 0; k < 8; k++) {
            pool.emplace_back([&, k] {
                // Each thread walks the files from another start, so that
                // different files are read at the same moment.
                for (int round = 0; round < 4; round++) {
                    for (size_t n = 0; n < files.size(); n++) {
                        size_t i = (n + static_cast<size_t>(k) * 3) % files.size();
                        std::string got = folionym_suggest(files[i].c_str(), strategy);
                        if (got != want[i] || want_err[i] != folionym_last_error()) wrong++;
                    }
                }
            });
        }
        for (std::thread &th : pool) th.join();
        EXPECT_EQ(wrong.load(), 0) << "strategy " << strategy;
    }
}

} // namespace

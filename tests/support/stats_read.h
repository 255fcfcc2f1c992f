// stats_read.h - a whole file read from memory by the plain reader, or by
// the best-name reader with its layout reading, with the reader's
// statistics, for tests that check what a reading did by its counters.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"

namespace pdftest {

struct StatsRead {
    int rc = 0;
    std::unique_ptr<ppdf_result> r{new ppdf_result{}};
    std::unique_ptr<lay_text> t{new lay_text{}};
    pdf_read_stats stats{};
};

inline StatsRead stats_read(const std::string &file, bool smart)
{
    StatsRead out;
    pdf_read_opts opts{};
    opts.smart = smart;
    opts.stats = &out.stats;
    const auto *bytes = reinterpret_cast<const uint8_t *>(file.data());
    out.rc = smart ? layout_read_mem(bytes, file.size(), &opts, out.r.get(), out.t.get())
                   : pdf_read_mem(bytes, file.size(), &opts, out.r.get());
    return out;
}

// The reading's first line is text, and so is the layout reading's first
// line after a best-name reading.
inline void expect_first_line(const StatsRead &got, const char *text, bool smart)
{
    ASSERT_GE(got.r->line_count, 1);
    EXPECT_STREQ(got.r->lines[0].text, text);
    if (smart) {
        ASSERT_GE(got.t->line_count, 1);
        EXPECT_STREQ(got.t->lines[0].text, text);
    }
}

} // namespace pdftest

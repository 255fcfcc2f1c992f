// font_items_test.cpp - the in-place readers of width, code and glyph-name
// items against the general readers they stand in for, on written-out
// tricky items and on random byte strings, read from every position.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_ctx.h"
#include "pdf/font_items.h"

using namespace std::string_literals;
using pdftest::ByteCtx;

namespace {

// Items as writers give them and as damage leaves them, with neighbours
// that end or continue a token.
const std::vector<std::string> kTricky = {
    "562.5 ", "277.8]", "500", "5.", "5.]", ".5 ", "-3 ", "+4", "--4", "1.2.3 ", "12.5-3", "1e5 ", "12e ",
    "12E-2", "007 ", "123456789 ", "1234567890 ", "99999999999999999999 ", "3.14159265358979323846 ",
    "0.000000000000000000001 ", "1 0 R", "600/a", "32/space/exclam", "/space ", "/space/a", "/a#20b ",
    "/a#2", "/a#zz ", "/#41", "/ ", "//", "/", "/a\0b"s, "/abcdefghijklmnopqrstuvwxyz0123456789 ",
    "/x%c\n", "/a(b)", "/a[1]", "/a{", "/a<", "/a>", "/a\\b", "] ", "", "a ", "% 5\n 7", "\0"s,
};

std::vector<std::string> random_strings()
{
    const std::string alphabet = "0123456789.+-eE /]#a%\n\0("s;
    std::mt19937 rng(13);
    std::vector<std::string> out;
    for (int i = 0; i < 3000; i++) {
        std::string s(rng() % 14, ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        out.push_back(s);
    }
    return out;
}

template <typename Check> void each_position(Check check)
{
    std::vector<std::string> all = kTricky;
    for (const std::string &s : random_strings()) all.push_back(s);
    for (const std::string &s : all) {
        ByteCtx b(s);
        for (size_t pos = 0; pos <= s.size(); pos++) check(b.ctx, s, pos);
    }
}

} // namespace

// The reading of /Widths before: cs_number where a number character
// starts the item, rd_number otherwise; the same value to the bit.
TEST(FontItems, WidthsReadAsTheGeneralReaders)
{
    each_position([](const ppdf_ctx &ctx, const std::string &s, size_t pos) {
        size_t want_cur = pos, got_cur = pos;
        double want = -7, got = -7;
        bool want_ok = true;
        if (pos < ctx.size && ch_num(ctx.data[pos]))
            want = cs_number(ctx.data, ctx.size, &want_cur);
        else
            want_ok = rd_number(&ctx, &want_cur, &want) != 0;
        const bool ok = fi_width_at(&ctx, &got_cur, &got);
        ASSERT_EQ(ok, want_ok) << '"' << s << "\" at " << pos;
        if (!ok) return;
        EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << '"' << s << "\" at " << pos << ": " << got << " vs " << want;
        EXPECT_EQ(got_cur, want_cur) << '"' << s << "\" at " << pos;
    });
}

// A code read in place is the one rd_number reads, and ends where it
// does; anything else is left to rd_number.
TEST(FontItems, CodesReadAsTheTokenReader)
{
    each_position([](const ppdf_ctx &ctx, const std::string &s, size_t pos) {
        size_t cur = pos, want_cur = pos;
        uint32_t code = 0;
        if (!fi_code_at(&ctx, &cur, &code)) {
            EXPECT_EQ(cur, pos);
            return;
        }
        double want = -1;
        ASSERT_TRUE(rd_number(&ctx, &want_cur, &want)) << '"' << s << "\" at " << pos;
        EXPECT_EQ(static_cast<double>(code), want) << '"' << s << "\" at " << pos;
        EXPECT_EQ(cur, want_cur) << '"' << s << "\" at " << pos;
    });
}

// Glyph names: the same bytes (cut to the buffer, escapes decoded by the
// token reader), the same end, and no name where rd_name finds none.
TEST(FontItems, GlyphNamesReadAsTheTokenReader)
{
    each_position([](const ppdf_ctx &ctx, const std::string &s, size_t pos) {
        if (pos >= ctx.size || ctx.data[pos] != '/') return;
        char want[kType1NameCap], got[kType1NameCap];
        size_t want_end = pos, cur = pos;
        const bool want_ok = rd_name(&ctx, pos, want, sizeof want, &want_end) >= 0;
        const bool ok = fi_glyph_name_at(&ctx, &cur, got);
        ASSERT_EQ(ok, want_ok) << '"' << s << "\" at " << pos;
        if (!ok) {
            EXPECT_EQ(cur, pos);
            return;
        }
        EXPECT_STREQ(got, want) << '"' << s << "\" at " << pos;
        EXPECT_EQ(cur, want_end) << '"' << s << "\" at " << pos;
    });
}

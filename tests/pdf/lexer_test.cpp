// lexer_test.cpp - the token reader, value skipping, dictionary walk and
// object lookup, on small byte strings.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "byte_ctx.h"
#include "common/literal.h"
#include "pdf/pdf_internal.h"

using namespace std::string_literals;

namespace {

// A context over exactly the given bytes, with an object table of 16
// entries.
struct Buf : pdftest::ByteCtx {
    explicit Buf(const std::string &s) : ByteCtx(s, 16) {}
};

constexpr const char *FAIL = "<fail>";

// rd_string on s from position 0: the text (or FAIL) and the cursor.
std::pair<std::string, size_t> str(const std::string &s, size_t cap = 512)
{
    Buf b(s);
    std::vector<char> out(cap + 1, 'Z');
    size_t cur = 0;
    int n = rd_string(&b.ctx, &cur, out.data(), cap);
    if (n < 0) return {FAIL, cur};
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return {std::string(out.data(), static_cast<size_t>(n)), cur};
}

// Keys reported by a dictionary walk, with the byte their value starts at.
struct Seen {
    const ppdf_ctx *ctx;
    std::vector<std::string> keys;
};

void collect_cb(const char *key, size_t value_pos, void *user)
{
    Seen *s = static_cast<Seen *>(user);
    std::string k = key;
    if (value_pos < s->ctx->size) k += "=" + std::string(1, static_cast<char>(s->ctx->data[value_pos]));
    s->keys.push_back(k);
}

} // namespace

TEST(Lexer, SkipWhitespaceAndComments)
{
    struct Case {
        std::string in;
        size_t want;
    } cases[] = {
        {" \t\r\n\f\b\0x"s, 7},
        {"\vx", 0},                   // VT is not PDF whitespace
        {"% note\n x", 8},
        {"%c\r/Key 1\n/B", 10},        // CR alone does not end a comment
        {"  % to the end", 14},
        {"", 0},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        size_t cur = 0;
        rd_skip_ws(&b.ctx, &cur);
        EXPECT_EQ(cur, c.want) << c.in;
    }
}

TEST(Lexer, Names)
{
    struct Case {
        std::string in;
        int len;           // -1: not a name
        std::string name;
        size_t end;
    } cases[] = {
        {"/Type/Page", 4, "Type", 5},
        {"/A#20B 1", 3, "A B", 6},
        {"/Name#2", 6, "Name#2", 7},  // '#' without two hex digits is a byte
        {"/N#4", 3, "N#4", 4},
        {"/a#7e", 2, "a~", 5},
        {"//", -1, "", 0},
        {"/ x", -1, "", 0},
        {"/", -1, "", 0},
        {"x", -1, "", 0},
        {"/K(", 1, "K", 2},
        {"/K\x1F", 1, "K", 2},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        char out[256];
        size_t end = 999;
        int n = rd_name(&b.ctx, 0, out, sizeof out, &end);
        EXPECT_EQ(n, c.len) << c.in;
        if (n >= 0) {
            EXPECT_EQ(std::string(out), c.name) << c.in;
            EXPECT_EQ(end, c.end) << c.in;
        }
    }
    // A 300-byte name is cut to 255 bytes, the token still read to its end.
    std::string long_name = "/" + std::string(300, 'k') + " ";
    Buf b(long_name);
    char out[256];
    size_t end = 0;
    EXPECT_EQ(rd_name(&b.ctx, 0, out, sizeof out, &end), 255);
    EXPECT_EQ(end, 301u);
    // Tiny capacities stay in bounds.
    char one[1];
    EXPECT_EQ(rd_name(&b.ctx, 0, one, 1, nullptr), 0);
    EXPECT_EQ(one[0], '\0');
}

TEST(Lexer, Numbers)
{
    struct Case {
        std::string in;
        int ok;
        double value;
        size_t end;
    } cases[] = {
        {"-.5", 1, -0.5, 3},   {"+3", 1, 3, 2},        {"1e3", 1, 1000, 3},
        {"2E-2", 1, 0.02, 4},  {"1.2.3", 1, 1.2, 5},   {"5e", 1, 5, 1},
        {"5e+", 1, 5, 1},      {"7E+1 ", 1, 70, 4},    {".", 1, 0, 1},
        {"12 0 R", 1, 12, 2},  {"0.1", 1, 0.1, 3},     {"9.9626", 1, 9.9626, 6},
        {"-0", 1, -0.0, 2},    {"e3", 0, 0, 0},        {"-", 0, 0, 0},
        {"+x", 0, 0, 0},       {"", 0, 0, 0},          {"x1", 0, 0, 0},
        {"123456789012345678901234567890", 1, 123456789012345678901234567890.0, 30},
        {"1e400", 1, HUGE_VAL, 5},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        size_t cur = 0;
        double v = -99;
        EXPECT_EQ(rd_number(&b.ctx, &cur, &v), c.ok) << c.in;
        EXPECT_EQ(cur, c.end) << c.in;
        EXPECT_EQ(rd_number_end(&b.ctx, 0), c.end) << c.in << ": the token ends where rd_number stops";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.in;
        }
    }
    // Only the first 47 bytes of a long token count; the token is consumed.
    Buf b("1" + std::string(60, '0'));
    size_t cur = 0;
    double v;
    ASSERT_EQ(rd_number(&b.ctx, &cur, &v), 1);
    EXPECT_EQ(cur, 61u);
    EXPECT_EQ(v, 1e46);
}

// pdf_strtod of the text, and pdf_number_value of its bytes held without a
// terminating NUL (so that a read past them shows under the sanitizers;
// it takes at most 63 bytes), must give exactly (sign of zero included) what strtod gives in the "C"
// locale, whichever way they read the text.
::testing::AssertionResult reads_as_strtod(const std::string &text)
{
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    const double want = strtod_l(text.c_str(), nullptr, c_locale);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const double got[2] = {pdf_strtod(text.c_str()),
                           text.size() <= 63 ? pdf_number_value(bytes.data(), bytes.size()) : want};
    for (const double g : got) {
        if (memcmp(&want, &g, sizeof want) != 0)
            return ::testing::AssertionFailure() << "\"" << text << "\": strtod " << std::hexfloat << want
                                                 << ", pdf_strtod " << got[0] << ", pdf_number_value " << got[1]
                                                 << std::defaultfloat;
    }
    return ::testing::AssertionSuccess();
}

// The short decimal forms and their neighbours: signed zeros, lone signs
// and points, leading zeros before and after the point, a second point,
// a sign or letter after the digits, exponents, hex and special words,
// leading white space, and mantissas at and past 15 significant digits.
TEST(Lexer, NumberTextReadsAsStrtod)
{
    const char *cases[] = {
        "0", "-0", "+0", "-0.0", "-.0", "0.", "-0.", ".", "-.", "+.", "-", "+", "", "5.", ".5", "-.5", "+.5",
        "1.2.3", "1..2", "1.2.", "-5.25-", "1-2", "1+2", "--1", "+-1", "007", "-007.50", "3.14abc", "12 ",
        " 12", "\t-3", "12e", "12e+", "12E-", "1.5E3", "1e22", "1e23", "2e-2", "1e400", "1e-400",
        "0x1A", "0X10", "-0x1p3", "0x", "inf", "-infinity", "nan", "NaN(1)", "0.1", "0.2", "0.3", "9.9626",
        "0.000001", "612.000000", "72.0000000000", "595.276", "841.89", "-0.000000000000001",
        "0.0000000000000000000001",                      // 22 digits after the point
        "0.00000000000000000000001",                     // 23
        "0.0000000000000000000000000000000000000000001", // far below 1e-22
        "00000000000000000000000000001.5", "0000000000000000000000.0000000000000000000000",
        "123456789012345", "-123456789012345", "1234567890123456", "12345678901234567890",
        "123456.789012345", "1234567.89012345", "0.123456789012345", "0.1234567890123456",
        "999999999999999", "999999999999999.5", "9007199254740991", "9007199254740992", "9007199254740993",
        "1.000000000000000000000", "1.7976931348623157", "2.2250738585072014", "4.9406564584124654",
        "179769313486231570000000000000000000000", "12345678901234567890123456789012345678901234567",
    };
    // Every prefix as well, read in place from the whole text: the end of
    // the bytes ends the number as a NUL would ("1.5e3" cut after "1.5e"
    // is 1.5, "123" cut after "1" is 1).
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    for (const std::string c : cases) {
        for (size_t n = 0; n <= c.size() && n <= 63; n++) {
            const std::string prefix = c.substr(0, n);
            EXPECT_TRUE(reads_as_strtod(prefix));
            const double want = strtod_l(prefix.c_str(), nullptr, c_locale);
            const double got = pdf_number_value(reinterpret_cast<const uint8_t *>(c.data()), n);
            EXPECT_EQ(memcmp(&want, &got, sizeof want), 0) << "\"" << c << "\" cut after " << n << ": " << got;
        }
    }
}

// Decimal texts of every length around the limits of the exact reading:
// mantissas just below and above 10^15 and 2^53, with the point at each
// place from none to 24 digits after it, with and without a sign.
TEST(Lexer, NumberTextBoundariesReadAsStrtod)
{
    const char *mantissas[] = {"1", "9", "5", "25", "999999999999999", "100000000000000", "1000000000000000",
                               "999999999999999999", "9007199254740991", "9007199254740993",
                               "4503599627370497", "123456789012345", "000000000000000123456789012345"};
    for (const char *m : mantissas) {
        const std::string digits = m;
        for (size_t zeros = 0; zeros <= 24; zeros++) {
            // Point within the digits, or after leading zeros added
            // after "0.".
            for (size_t at = 0; at <= digits.size(); at++) {
                const std::string text = digits.substr(0, at) + "." + digits.substr(at);
                EXPECT_TRUE(reads_as_strtod(text));
                EXPECT_TRUE(reads_as_strtod("-" + text));
            }
            const std::string small = "0." + std::string(zeros, '0') + digits;
            EXPECT_TRUE(reads_as_strtod(small));
            EXPECT_TRUE(reads_as_strtod("-" + small));
            EXPECT_TRUE(reads_as_strtod(digits + std::string(zeros, '0')));
        }
    }
}

// Random number-like texts (a fixed seed, so a failure repeats): optional
// sign, runs of digits with leading zeros, zero to two points, and an
// ending that strtod stops at or reads on (".", sign, exponent, letter).
TEST(Lexer, GeneratedNumberTextReadsAsStrtod)
{
    std::mt19937_64 rng(20261222);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const char *signs[] = {"", "", "-", "+"};
    const char *endings[] = {"", "", "", ".", "-", "+", "e5", "E-3", "e", "x", " ", ".5"};
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 20; i++) {
        std::string t = signs[pick(4)];
        t += std::string(pick(4) == 0 ? pick(25) : 0, '0');
        for (size_t k = pick(18); k > 0; k--) t += static_cast<char>('0' + pick(10));
        if (pick(3) != 0) {
            t += '.';
            t += std::string(pick(4) == 0 ? pick(25) : 0, '0');
            for (size_t k = pick(18); k > 0; k--) t += static_cast<char>('0' + pick(10));
        }
        t += endings[pick(sizeof endings / sizeof *endings)];
        const ::testing::AssertionResult same = reads_as_strtod(t);
        if (!same) failures++;
        EXPECT_TRUE(same);
    }
}

TEST(Lexer, LiteralStrings)
{
    struct Case {
        std::string in, want;
        size_t end;
    } cases[] = {
        {"(a(b)c) x", "a(b)c", 7},
        {"(a\\)b)", "a)b", 6},
        {"(line1\\\nline2)", "line1line2", 14},
        {"(a\\\r\nb)", "ab", 7},
        {"(a\\\rb)", "ab", 6},
        {"(\\101\\102)", "AB", 10},
        {"(\\0)", "\0"s, 4},
        {"(\\777)", "\xC3\xBF", 6},
        {"(\\1012)", "A2", 7},
        {"(\\n\\r\\t\\b\\f\\q\\\\)", "\n\r\t\b\fq\\", 16},
        {"(caf\xE9)", "caf\xC3\xA9", 6},
        {"(two\nlines)", "two\nlines", 11},
        {"()", "", 2},
        {"(abc", FAIL, 0},
        {"(abc\\", FAIL, 0},
        {"x", FAIL, 0},
        {"", FAIL, 0},
        // Byte-order marks, raw or as octal escapes: UTF-16 on the decoded bytes.
        {"(\xFE\xFF\0H\0i)"s, "Hi", 8},
        {"(\xFF\xFEH\0)"s, "H", 6},
        {"(\\376\\377\\000T\\000i)", "Ti", 20},
        {"(\\377\\376T\\000)", "T", 15},
        {"(\xFE\xFF\xD8\x3D\xDE\x00)"s, "\xF0\x9F\x98\x80", 8},
        {"(\\376\\377\\330\\075\\336\\000)", "\xF0\x9F\x98\x80", 26},
        // Unpaired surrogates, in either byte order, and one encoded in
        // UTF-8 text: U+FFFD.
        {"(\xFE\xFF\xD8\x3D\0A)"s, "\xEF\xBF\xBD" "A", 8},
        {"(\xFE\xFF\xD8\x3D)", "\xEF\xBF\xBD", 6},
        {"(\xFE\xFF\xDE\x00\0A)"s, "\xEF\xBF\xBD" "A", 8},
        {"(\xFE\xFF\xD8\x3D\xD8\x3D\xDE\x00)"s, "\xEF\xBF\xBD\xF0\x9F\x98\x80", 10},
        {"(\xFF\xFE\x3D\xD8" "A\0)"s, "\xEF\xBF\xBD" "A", 8},
        {"(\xEF\xBB\xBF\xED\xA0\x80)", "\xEF\xBF\xBD", 8},
        {"(\xFE\xFF\0A\0)"s, "A", 7},                        // odd byte dropped
        {"(\xFE\xFF\0\\(\0\\))"s, "()", 10},                 // escapes inside UTF-16
        {"(\xFE\xFF)", "", 4},
        {"(\xFE)", "\xC3\xBE", 3},
        {"(\xFE\xFF\0A", FAIL, 0},
    };
    for (const auto &c : cases) {
        auto [got, end] = str(c.in);
        EXPECT_EQ(got, c.want) << c.in;
        EXPECT_EQ(end, c.end) << c.in;
    }
}

TEST(Lexer, HexStrings)
{
    struct Case {
        std::string in, want;
        size_t end;
    } cases[] = {
        {"<48656C6C6F>", "Hello", 12},
        {"<48 65 6c\n6C\t6f>", "Hello", 16},
        {"<414>", "A@", 5},
        {"<0041>", "A", 6},
        {"<410>", "A", 5},
        {"<>", "", 2},
        {"<FEFF0041>", "A", 10},
        {"<FEFF00540069>", "Ti", 14},
        {"<FFFE5400>", "T", 10},
        {"<FEFFD83DDE00>", "\xF0\x9F\x98\x80", 14},
        {"<FEFF004>", "@", 9},     // "004" + completed "0" -> 00 40
        {"<E9>", "\xC3\xA9", 4},
        {"<41/x>", "A", 4},        // ended early: cursor past the offending byte
        {"<41/", FAIL, 0},         // ...unless it is the last byte of the data
        {"<414", FAIL, 0},
        {"<<", FAIL, 0},
        {"<", FAIL, 0},
    };
    for (const auto &c : cases) {
        auto [got, end] = str(c.in);
        EXPECT_EQ(got, c.want) << c.in;
        EXPECT_EQ(end, c.end) << c.in;
    }
}

// Text strings without a byte-order mark are PDFDocEncoding: Latin-1
// except at 0x18-0x1F, 0x7F-0x9F and 0xA0; its undefined codes are dropped.
// EF BB BF marks a UTF-8 text string.
TEST(Lexer, TextStringEncodings)
{
    struct Case {
        std::string in, want;
    } cases[] = {
        {"(Budget \\204 Draft\\222)", "Budget \u2014 Draft\u2122"},
        {"(\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F)", "\u02D8\u02C7\u02C6\u02D9\u02DD\u02DB\u02DA\u02DC"},
        {"(\x80\x81\x82\x83\x84\x85\x86\x87)", "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044"},
        {"(\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F)", "\u2039\u203A\u2212\u2030\u201E\u201C\u201D\u2018"},
        {"(\x90\x91\x92\x93\x94\x95\x96\x97)", "\u2019\u201A\u2122\uFB01\uFB02\u0141\u0152\u0160"},
        {"(\x98\x99\x9A\x9B\x9C\x9D\x9E)", "\u0178\u017D\u0131\u0142\u0153\u0161\u017E"},
        {"(a\x7F\x9F\xAD" "b)", "ab"},                 // undefined codes
        {"(\xA0 \xA1\xE9\xFF)", "\u20AC \u00A1\u00E9\u00FF"},
        {"(tab\tline\n)", "tab\tline\n"},            // below 0x18 as written
        {"<8492>", "\u2014\u2122"},
        {"(\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94)", "Gr\u00FC\u00DFe \u2014"},
        {"(\xEF\xBB\xBF" "a\xC3" "b\xF0\x9F\x98\x80)", "ab\U0001F600"}, // broken sequence dropped
        {"(\xEF\xBB)", "\u00EF\u00BB"},
        {"(\xEF\xBBx)", "\u00EF\u00BBx"},
    };
    for (const auto &c : cases) EXPECT_EQ(str(c.in).first, c.want) << c.in;
}

TEST(Lexer, StringsCutAtWholeCharacters)
{
    // Capacity 6 keeps 5 bytes: "ab", then U+00E9 (2 bytes), then the
    // 4-byte U+1F600 no longer fits but the later "c" does.
    std::string in = "(\xFE\xFF\0a\0b\0\xE9\xD8\x3D\xDE\x00\0c\0d)"s;
    EXPECT_EQ(str(in, 6).first, "ab\xC3\xA9" "c");
    EXPECT_EQ(str("(\xE9\xE9\xE9)", 6).first, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(str("(abc)", 1).first, "");
    EXPECT_EQ(str(std::string(1, '(') + std::string(600, 'x') + ")", 512).first, std::string(511, 'x'));
}

TEST(Lexer, Utf8Emit)
{
    struct Case {
        uint32_t cp;
        std::string want;
    } cases[] = {
        {0x41, "A"}, {0x0, "\0"s}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto &c : cases) {
        char out[8] = {};
        EXPECT_EQ(utf8_emit(out, 0, sizeof out, c.cp), c.want.size());
        EXPECT_EQ(std::string(out, c.want.size()), c.want);
        // One byte must stay free for the NUL: exactly too small is refused.
        EXPECT_EQ(utf8_emit(out, 3, 3 + c.want.size(), c.cp), 3u);
        EXPECT_EQ(utf8_emit(out, 3, 4 + c.want.size(), c.cp), 3 + c.want.size());
    }
}

TEST(Lexer, SkipValue)
{
    struct Case {
        std::string in;
        size_t end;
    } cases[] = {
        {"  12 0 R /Next", 8},
        {"12 0 obj", 2},
        {"12 0 Rx", 2},
        {"12 -1 R", 7},
        {"12 0 R", 6},
        {"1.5 /X", 3},
        {"1.2.3 0 R x", 9},           // numbers are skipped as rd_number reads them
        {"12 1e2 R", 8},
        {"12 +0 R", 2},               // a generation does not start with "+"
        {"-.5e-2 x", 6},
        {"- x", 1},
        {"<< /A (>>) /B [1 (]) 2] >> x", 26},
        {"<</A<41>>>", 9},            // hex strings are not looked into
        {"<< /A << /B 1 >> >>x", 19},
        {"<< /A 1", 6},               // unterminated: last byte
        {"{ 1 { 2 } 3 } x", 13},
        {"{ 1 ", 4},
        {"[1 [2] (]) 3] x", 13},
        {"[1 2", 4},
        {"(a(b)\\)c) x", 9},
        {"(abc", 4},
        {"(a\\\\) x", 5},            // an escaped backslash: the ")" closes
        {"(a\\\\\\) x", 8},         // an escaped ")": the string runs out
        {"<< /A ( >> /B 1 >> x", 19}, // a string that runs out takes the ">>"
        {"<4142> x", 6},
        {"<41", 3},
        {"/Name/Other", 5},
        {"//", 1},
        {"/ x", 1},
        {"true]", 4},
        {"null", 4},
        {")x y", 2},
        {"stream\r\n", 6},
        {"\x1F" "a", 2},
        {"   ", 3},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        size_t cur = 0;
        rd_skip_value(&b.ctx, &cur);
        EXPECT_EQ(cur, c.end) << c.in;
        // The same with the index of strings that run out, twice: the
        // second skip may be answered from it.
        b.ctx.lit = runout_new();
        ASSERT_NE(b.ctx.lit, nullptr);
        for (int round = 0; round < 2; round++) {
            cur = 0;
            rd_skip_value(&b.ctx, &cur);
            EXPECT_EQ(cur, c.end) << c.in << " round " << round;
        }
        runout_free(b.ctx.lit);
    }
}

// Every "(" of these buffers, skipped through the index of strings that
// run out (built by the first skip that reaches the end), ends where the
// literal-string reader alone says: nesting, escaped brackets after odd
// and even runs of backslashes, octal escapes, line continuations, an
// opener that is itself escaped, and a backslash as the last byte.
TEST(Lexer, SkipStringAgreesWithTheReader)
{
    const std::string cases[] = {
        "( ( ( )",
        "(a) ( (b) (c",
        "(\\(x) (\\\\) (\\\\\\) ) y (",
        "(\\101(\\12) \\\r\n( \\\n) ) (",
        "x\\( a ) b ( c \\) d ) e (",
        "1 0 obj << /A ( >> endobj 2 0 obj << /A (x) >> endobj 3 0 obj << /A ((y) >> endobj",
        "( ) ) ( ( ) ) ( \\",
        "((((((",
    };
    for (const auto &text : cases) {
        Buf b(text);
        b.ctx.lit = runout_new();
        ASSERT_NE(b.ctx.lit, nullptr);
        for (int round = 0; round < 2; round++) {
            for (size_t p = 0; p < text.size(); p++) {
                if (text[p] != '(') continue;
                EXPECT_EQ(rd_skip_string(&b.ctx, p), lit_skip(b.bytes.data(), b.bytes.size(), p))
                    << text << " at " << p << " round " << round;
            }
        }
        runout_free(b.ctx.lit);
    }
}

TEST(Lexer, References)
{
    struct Case {
        std::string in;
        int ok;
        int64_t num;
        size_t end;
    } cases[] = {
        {"12 0 R", 1, 12, 6},   {"12 0 R/Next", 1, 12, 6}, {"1.9 0 R", 1, 1, 7},
        {"-3 0 R", 1, -3, 6},   {"5\n0\rR]", 1, 5, 5},     {"12 0 Rx", 0, 0, 0},
        {"12 0 obj", 0, 0, 0},  {"12 R", 0, 0, 0},        {" 12 0 R", 0, 0, 0},
        {"12 0", 0, 0, 0},      {"1e30 0 R", 1, INT64_MAX, 8},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        size_t cur = 0;
        int64_t num = -77;
        EXPECT_EQ(rd_ref(&b.ctx, &cur, &num), c.ok) << c.in;
        EXPECT_EQ(cur, c.end) << c.in;
        if (c.ok) {
            EXPECT_EQ(num, c.num) << c.in;
        }
    }
}

TEST(Lexer, DictStartAndEnd)
{
    struct Case {
        std::string in;
        int start;
        size_t end;
    } cases[] = {
        {"<< /A 1 >> x", 2, 10},
        {"<</A<41>>>", 2, 9},
        {"<< /A << /B 1 >> >>", 2, 19},
        {"<< /A 1", 2, 6},
        {"{ a { b } } x", 1, 11},
        {"{ a", 1, 3},
        {"<", 0, 1},
        {"[1]", 0, 1},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        EXPECT_EQ(dict_start(&b.ctx, 0), c.start) << c.in;
        EXPECT_EQ(dict_end(&b.ctx, 0), c.end) << c.in;
    }
}

TEST(Lexer, DictionaryWalk)
{
    struct Case {
        std::string in;
        std::vector<std::string> keys;
        size_t end;
    } cases[] = {
        {"<< /A 1 /B << /C 2 >> 3 /D 4 >>", {"A=1", "B=<"}, 23},
        {"<</Type/Page/Parent 2 0 R>>x", {"Type=/", "Parent=2"}, 27},
        {"<< %c\r/Key 1\n/B 2 >>", {"B=2"}, 20},
        {"<< /A#20B 1 /C (x) >>", {"A B=1", "C=("}, 21},
        {"{ /K 1 } x", {"K=1"}, 8},
        {"<< /K 1 /K 2 >>", {"K=1", "K=2"}, 15},
        {"<< /A", {"A"}, 5},
        {"<< /A 1", {"A=1"}, 7},
        {"<< /A >>", {"A=>"}, 8},
        {"x", {}, 0},
    };
    for (const auto &c : cases) {
        Buf b(c.in);
        Seen seen{&b.ctx, {}};
        size_t cur = 0;
        rd_dict(&b.ctx, &cur, collect_cb, &seen);
        EXPECT_EQ(seen.keys, c.keys) << c.in;
        EXPECT_EQ(cur, c.end) << c.in;
    }
    // A key of 300 bytes arrives cut to 255; the next key is still read.
    Buf b("<< /" + std::string(300, 'k') + " 1 /Next 2 >>");
    Seen seen{&b.ctx, {}};
    size_t cur = 0;
    rd_dict(&b.ctx, &cur, collect_cb, &seen);
    ASSERT_EQ(seen.keys.size(), 2u);
    EXPECT_EQ(seen.keys[0], std::string(255, 'k') + "=1");
    EXPECT_EQ(seen.keys[1], "Next=2");
}

TEST(Lexer, DictFind)
{
    Buf b("<< /Type /Pages /TYPE /Other /Count 3 >>");
    size_t v = 0;
    ASSERT_EQ(dict_find(&b.ctx, 0, "type", &v), 1);
    EXPECT_EQ(v, 9u);
    ASSERT_EQ(dict_find(&b.ctx, 0, "Count", &v), 1);
    EXPECT_EQ(b.bytes[v], '3');
    EXPECT_EQ(dict_find(&b.ctx, 0, "Kids", &v), 0);
    EXPECT_EQ(dict_find(&b.ctx, 1, "Type", &v), 0); // not at an opener
}

// dict_find_keys answers each key of its set as dict_find does (the first
// occurrence, whatever its case), also for keys of one length (Type, Kids)
// or of lengths alike modulo 32 (1 and 33).
TEST(Lexer, DictFindKeysAgreesWithDictFind)
{
    static constexpr const char *kKeys[] = {"Type", "Kids", "A", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg", "Missing"};
    static constexpr dict_keys kSet{kKeys};
    const char *dicts[] = {
        "<< /kids [1 0 R] /Type /Pages /KIDS 3 /A 1 /ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg 2 /a 3 >>",
        "<< /abcdefghijklmnopqrstuvwxyzABCDEFG (x) /Typ 1 /Types 2 /TYPE 3 /B 4 >>",
        "<<>>",
        "{ /A << /Type 1 >> /Kids 2 }",
    };
    for (const char *d : dicts) {
        Buf b(d);
        size_t values[5] = {};
        const uint32_t found = dict_find_keys(&b.ctx, 0, kSet, values);
        for (int k = 0; k < 5; k++) {
            size_t v = 0;
            const int one = dict_find(&b.ctx, 0, kKeys[k], &v);
            EXPECT_EQ((found >> k & 1) != 0, one != 0) << d << " " << kKeys[k];
            if (one) {
                EXPECT_EQ(values[k], v) << d << " " << kKeys[k];
            }
        }
    }
    Buf none("/Type 1");
    size_t values[5] = {};
    EXPECT_EQ(dict_find_keys(&none.ctx, 0, kSet, values), 0u); // not at an opener
}

// An object is found only where its own header "N G obj" stands (white
// space before it allowed); the generation is not compared.
TEST(Lexer, ObjectDictionaries)
{
    struct Case {
        std::string text;
        int64_t num;
        std::string at; // the text the dictionary starts with; empty: fails
    } cases[] = {
        {"12 0 obj\n<< /A 1 >>", 12, "<< /A 1 >>"},
        {"\r\n12 0 obj<< /A 1 >>", 12, "<< /A 1 >>"},    // offset at the line break before
        {"12 3 obj %c\n{/K 1}", 12, "{/K 1}"},
        {"12 0 obj\n<< /A 1 >>", 2, ""},                  // another object's header
        {"12 0 obj\n<< /A 1 >>", 1, ""},
        {"3 0 obj 5 endobj", 3, ""},                      // a number, not a dictionary
        {"4 0 endobj 4 0 obj{/K 1}", 4, ""},              // no header at the offset
        {"x 4 0 obj <<>>", 4, ""},
        {"4 0obj <<>>", 4, ""},
        {"4 0 R <<>>", 4, ""},
        {"4 obj <<>>", 4, ""},
        {"4 0 ob", 4, ""},
    };
    for (const Case &c : cases) {
        const std::string s = "%PDF-1.7\n" + c.text;
        Buf b(s);
        b.ctx.rebuilt = 1; // no recovery scan behind the lookup
        b.objs[static_cast<size_t>(c.num)].offset = 9;
        size_t pos = 0;
        EXPECT_EQ(ctx_obj_dict(&b.ctx, c.num, &pos), c.at.empty() ? 0 : 1) << c.text;
        if (!c.at.empty()) {
            EXPECT_EQ(s.substr(pos, c.at.size()), c.at) << c.text;
        }
    }
    Buf b("%PDF-1.7\n1 0 obj <<>>");
    b.ctx.rebuilt = 1;
    size_t pos = 0;
    b.objs[1].offset = static_cast<int64_t>(b.bytes.size()); // beyond the data
    EXPECT_EQ(ctx_obj_dict(&b.ctx, 1, &pos), 0);
    EXPECT_EQ(ctx_obj_dict(&b.ctx, 6, &pos), 0);  // no offset
    EXPECT_EQ(ctx_obj_dict(&b.ctx, -1, &pos), 0);
    EXPECT_EQ(ctx_obj_dict(&b.ctx, 16, &pos), 0); // beyond the table

    // Cross-reference sections are found by the keyword alone, within 1000
    // bytes of their offset, with four bytes after it.
    size_t after = 0;
    Buf f(std::string(999, ' ') + "obj <<>>");
    EXPECT_EQ(find_obj_keyword(&f.ctx, 0, &after), 1);
    Buf g(std::string(1000, ' ') + "obj <<>>");
    EXPECT_EQ(find_obj_keyword(&g.ctx, 0, &after), 0);
    Buf h("10obj <<>>");
    EXPECT_EQ(find_obj_keyword(&h.ctx, 0, &after), 0);
    Buf t("1 0 obj<<");
    EXPECT_EQ(find_obj_keyword(&t.ctx, 0, &after), 0);
    Buf u("1 0 obj<<>>");
    EXPECT_EQ(find_obj_keyword(&u.ctx, 0, &after), 1);
    EXPECT_EQ(after, 7u);
}

TEST(Lexer, ResolveDict)
{
    std::string s = "1 0 obj << /K 1 >> endobj /R 1 0 R /D << >> /N 5 /X 7 0 R";
    Buf b(s);
    b.objs[1].offset = 0;
    size_t pos = 0;
    EXPECT_EQ(resolve_dict(&b.ctx, s.find("/R") + 2, &pos), 1);
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(resolve_dict(&b.ctx, s.find("/D") + 2, &pos), 1);
    EXPECT_EQ(pos, s.find("<< >>"));
    EXPECT_EQ(resolve_dict(&b.ctx, s.find("/N") + 2, &pos), 0);
    EXPECT_EQ(resolve_dict(&b.ctx, s.find("/X") + 2, &pos), 0); // no offset for 7
}

// token_test.cpp - the one tokenizer: inputs with one fault each (cut
// strings, unbalanced parentheses, bad escapes, odd numbers, comments and
// NUL bytes inside values, the end of the data in every kind of token),
// cut into tokens, and the number, name and string readers on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/token.h"

using namespace std::string_literals;

namespace {

tok_bytes bytes_of(const std::string &s) { return tok_bytes(reinterpret_cast<const uint8_t *>(s.data()), s.size()); }

// The tokens of s, one word each: the kind, the bytes as written and, for
// numbers, the value.
std::string tokens(const std::string &s, tok_syntax syntax)
{
    static const char *const kind[] = {"END", "NUM", "NAME", "LIT", "HEX", "[", "]", "<<", ">>", "KW", "DELIM", "BAD"};
    const tok_bytes b = bytes_of(s);
    std::string out;
    size_t p = 0;
    for (;;) {
        const token t = tok_next(b, p, syntax);
        if (t.kind == TOK_END) break;
        EXPECT_GT(t.end, p) << "no progress in " << s;
        if (!out.empty()) out += ' ';
        out += std::string(kind[t.kind]) + "(" + s.substr(t.start, t.end - t.start) + ")";
        if (t.kind == TOK_NUMBER) {
            char v[32];
            snprintf(v, sizeof v, "=%g", tok_value(b, t));
            out += v;
        }
        p = t.end;
    }
    return out;
}

struct token_case {
    std::string in;
    std::string want;
};

} // namespace

TEST(Token, ContentStreamsWithOneFault)
{
    const token_case cases[] = {
        // Numbers are runs of digits, signs and points, read as strtod
        // reads them.
        {"/F1 --24 Tf", "NAME(/F1) NUM(--24)=0 KW(Tf)"},
        {"4. .5 +-3 -.5", "NUM(4.)=4 NUM(.5)=0.5 NUM(+-3)=0 NUM(-.5)=-0.5"},
        {"1.2.3 1-2 12Tf", "NUM(1.2.3)=1.2 NUM(1-2)=1 NUM(12)=12 KW(Tf)"},
        {"99999999999999999999 1e400", "NUM(99999999999999999999)=1e+20 NUM(1)=1 KW(e400)"},
        {"0.000000000000000000001", "NUM(0.000000000000000000001)=1e-21"},
        // Strings: nesting, escaped parentheses, and the data ending first.
        {"(a(b)c) Tj", "LIT((a(b)c)) KW(Tj)"},
        {"(a)b)", "LIT((a)) KW(b) DELIM())"},
        {"(a\\)b) '", "LIT((a\\)b)) KW(')"},
        {"(a(b) Tj", "BAD((a(b) Tj)"},
        {"(abc\\", "BAD((abc\\)"},
        {"<41 4g> <41", "HEX(<41 4g>) BAD(<41)"},
        // Dictionaries and arrays, nested, with strings holding brackets.
        {"<</A [1 (x]) <42>] /B <</C 2>> >>", "<<(<<) NAME(/A) [([) NUM(1)=1 LIT((x])) HEX(<42>) ](]) NAME(/B) <<(<<) "
                                                "NAME(/C) NUM(2)=2 >>(>>) >>(>>)"},
        // Comments inside values end at LF or CR; NUL separates tokens.
        {"[1 % 2 (x\n3]", "[([) NUM(1)=1 NUM(3)=3 ](])"},
        {"1 %c\r2", "NUM(1)=1 NUM(2)=2"},
        {"1\0Tj\0/F\0"s, "NUM(1)=1 KW(Tj) NAME(/F)"},
        // Names and keywords run to a delimiter; "\" and "#" belong to them.
        {"/a#zz/b a\\b{}", "NAME(/a#zz) NAME(/b) KW(a\\b) DELIM({) DELIM(})"},
        {"> ) T*", "DELIM(>) DELIM()) KW(T*)"},
        // The end of the data inside every kind of token.
        {"/", "NAME(/)"},
        {"(", "BAD(()"},
        {"<", "BAD(<)"},
        {"[", "[([)"},
        {"-", "NUM(-)=0"},
        {"12", "NUM(12)=12"},
        {"BT", "KW(BT)"},
        {"% x", ""},
        {"<<", "<<(<<)"},
        {">", "DELIM(>)"},
    };
    for (const token_case &c : cases) EXPECT_EQ(tokens(c.in, TOK_CONTENT), c.want) << c.in;
}

// CMaps: numbers are words, a byte that starts no word is a token of its
// own, NUL is no white space, and a comment runs to the next LF.
TEST(Token, CMapsWithOneFault)
{
    const token_case cases[] = {
        {"1 begincodespacerange <00> <FF>", "KW(1) KW(begincodespacerange) HEX(<00>) HEX(<FF>)"},
        {"/beginbfchar /", "NAME(/beginbfchar) NAME(/)"},
        {"*x _y", "DELIM(*) KW(x) KW(_y)"},
        {"a\0b"s, "KW(a) DELIM(\0) KW(b)"s},
        {"%c\r<01>\n<02>", "HEX(<02>)"},
        {"\v1\f2", "KW(1) KW(2)"},
        {"<0102", "BAD(<0102)"},
    };
    for (const token_case &c : cases) EXPECT_EQ(tokens(c.in, TOK_CMAP), c.want) << c.in;
}

// The file's white space holds NUL and backspace but not VT; a comment
// runs to the next LF only there, as in CMaps.
TEST(Token, WhiteSpaceBySyntax)
{
    struct ws_case {
        std::string in;
        tok_syntax syntax;
        size_t end;
    };
    const ws_case cases[] = {
        {"\0\b\t x"s, TOK_FILE, 4},   {"\v x", TOK_FILE, 0},         {"%c\r/K 1\n/B", TOK_FILE, 8},
        {"%c\r/K 1\n/B", TOK_CONTENT, 3}, {"\0\v x"s, TOK_CONTENT, 3}, {"\b x", TOK_CONTENT, 0},
        {"\0 x"s, TOK_CMAP, 0},       {"% to the end", TOK_FILE, 12},
    };
    for (const ws_case &c : cases) EXPECT_EQ(tok_skip_ws(bytes_of(c.in), 0, c.syntax), c.end) << c.in;
}

// Numbers of the file's syntax: a sign, digits and points, an exponent
// only with digits after the e.
TEST(Token, FileNumbers)
{
    struct num_case {
        std::string in;
        size_t end;  // 0: no number
        double value;
    };
    const num_case cases[] = {
        {"-.5", 3, -0.5},  {"+3", 2, 3},       {"1e3", 3, 1000},        {"2E-2]", 4, 0.02},
        {"1.2.3", 5, 1.2}, {"5e", 1, 5},       {"4.", 2, 4},            {".5", 2, 0.5},
        {"e3", 0, 0},      {"-", 0, 0},        {"+x", 0, 0},            {"--24", 0, 0},
        {"+-3", 0, 0},     {"1-2", 1, 1},      {"1e400", 5, HUGE_VAL},  {"99999999999999999999", 20, 1e20},
    };
    for (const num_case &c : cases) {
        const tok_bytes b = bytes_of(c.in);
        const size_t end = tok_number_end(b, 0);
        EXPECT_EQ(end, c.end) << c.in;
        if (end > 0) {
            EXPECT_EQ(tok_value(b, token{TOK_NUMBER, false, 0, end}), c.value) << c.in;
        }
    }
    EXPECT_EQ(tok_strtod("1.25e2"), 125.0);
}

TEST(Token, Names)
{
    struct name_case {
        std::string in;
        int len;  // -1: no name
        std::string name;
        size_t end;
    };
    const name_case cases[] = {
        {"/A#20B/C", 3, "A B", 6}, {"/Name#2", 6, "Name#2", 7}, {"/a#zz ", 4, "a#zz", 5}, {"/#41", 1, "A", 4},
        {"/a\0b"s, 1, "a", 2},    {"//", -1, "", 0},           {"/ x", -1, "", 0},       {"/", -1, "", 0},
        {"/a%b", 1, "a", 2},     {"/a\\b", 1, "a", 2},
    };
    for (const name_case &c : cases) {
        char out[64] = "unset";
        size_t end = 0;
        EXPECT_EQ(tok_name(bytes_of(c.in), 0, out, sizeof out, &end), c.len) << c.in;
        if (c.len < 0) continue;
        EXPECT_EQ(std::string(out), c.name) << c.in;
        EXPECT_EQ(end, c.end) << c.in;
    }
    // A long name is cut to the buffer; the token is still read to its end.
    const std::string long_name = "/" + std::string(300, 'x') + " /Next";
    char out[256];
    size_t end = 0;
    EXPECT_EQ(tok_name(bytes_of(long_name), 0, out, sizeof out, &end), 255);
    EXPECT_EQ(end, 301u);
}

TEST(Token, StringBytes)
{
    struct str_case {
        std::string in;
        tok_hex_stray stray;
        int n;  // -1: fails
        std::string bytes;
        size_t end;
    };
    const str_case cases[] = {
        {"(a(b)c)", TOK_HEX_SKIP, 5, "a(b)c", 7},
        {"(\\101\\102\\777\\0)", TOK_HEX_SKIP, 4, "AB\xFF\0"s, 16},
        {"(a\\\nb\\\r\nc\\\rd)", TOK_HEX_SKIP, 4, "abcd", 13},
        {"(\\n\\q\\))", TOK_HEX_SKIP, 3, "\nq)", 8},
        {"(line\r\nend)", TOK_HEX_SKIP, 9, "line\r\nend", 11},
        {"(abc", TOK_HEX_SKIP, -1, "", 0},
        {"(a\\", TOK_HEX_SKIP, -1, "", 0},
        {"(", TOK_HEX_SKIP, -1, "", 0},
        {"<414>", TOK_HEX_SKIP, 2, "A@", 5},
        {"<4 1\n4g2>", TOK_HEX_SKIP, 2, "AB", 9},
        {"<4g1>", TOK_HEX_STOP, 0, "", 3},
        {"<41 g>", TOK_HEX_STOP, 1, "A", 5},
        {"<41g", TOK_HEX_STOP, -1, "", 0},
        {"<41", TOK_HEX_SKIP, -1, "", 0},
        {"<<41>>", TOK_HEX_SKIP, -1, "", 0},
    };
    for (const str_case &c : cases) {
        uint8_t out[16];
        size_t pos = 0;
        const int n = tok_string_bytes(bytes_of(c.in), &pos, out, sizeof out, c.stray);
        EXPECT_EQ(n, c.n) << c.in;
        if (n < 0) {
            EXPECT_EQ(pos, 0u) << c.in;
            continue;
        }
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), c.bytes) << c.in;
        EXPECT_EQ(pos, c.end) << c.in;
    }
    // Bytes beyond the buffer are read and dropped.
    uint8_t out[3];
    size_t pos = 0;
    EXPECT_EQ(tok_string_bytes(bytes_of("(abcdef) Tj"), &pos, out, sizeof out, TOK_HEX_SKIP), 3);
    EXPECT_EQ(pos, 8u);
}

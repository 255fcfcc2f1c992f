// chars_test.cpp - the shared byte classes and the literal-string reader.
#include <gtest/gtest.h>

#include <string>

#include "common/chars.h"
#include "common/literal.h"

namespace {

// Each class as the list of its members; every other byte is outside it.
// The reader's white space holds NUL and backspace but not VT, the C class
// holds VT but neither NUL nor backspace: mixing them up changes where
// tokens end.
struct byte_class {
    const char *name;
    bool (*test)(uint8_t);
    std::string members;
};

TEST(Chars, EachClassHoldsExactlyItsMembers)
{
    const std::string digits = "0123456789";
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string pdf_ws{"\x00\x08\x09\x0A\x0C\x0D\x20", 7};
    const byte_class classes[] = {
        {"digit", ch_digit, digits},
        {"alnum", ch_alnum, digits + letters},
        {"hex", ch_hex, digits + "abcdefABCDEF"},
        {"space", ch_space, " \t\n\v\f\r"},
        {"pdf_ws", ch_pdf_ws, pdf_ws},
        {"name_stop", ch_name_stop, pdf_ws + "\x1F%()/<>[\\]{}"},
        {"delim", ch_delim, std::string{" \t\r\n\x1F\x00", 6} + "()<>[]{}/%"},
        {"ps_delim", ch_ps_delim, std::string{" \t\n\v\f\r\x00", 7} + "()<>[]{}/%"},
        {"num", ch_num, digits + "+-."},
    };
    for (const byte_class &k : classes)
        for (int c = 0; c < 256; c++)
            EXPECT_EQ(k.test(static_cast<uint8_t>(c)), k.members.find(static_cast<char>(c)) != std::string::npos)
                << k.name << " byte " << c;
}

TEST(Chars, HexValues)
{
    EXPECT_EQ(ch_hex_val('0'), 0);
    EXPECT_EQ(ch_hex_val('9'), 9);
    EXPECT_EQ(ch_hex_val('a'), 10);
    EXPECT_EQ(ch_hex_val('F'), 15);
    EXPECT_EQ(ch_hex_val('g'), -1);
    EXPECT_EQ(ch_hex_val('/'), -1);
}

// The decoded bytes of the string at the start of text, and where the
// reader ended; lit_skip must end at the same place.
struct lit_case {
    std::string text;
    bool ok;
    std::string bytes;
    size_t end; // position after ")" (ok) - lit_skip gives the size otherwise
};

TEST(Literal, DecodesAndSkipsAlike)
{
    const lit_case cases[] = {
        {"(a(b)c) x", true, "a(b)c", 7},
        {"(a\\)b) x", true, "a)b", 6},
        {"(l1\\\nl2)", true, "l1l2", 8},
        {"(l1\\\r\nl2)", true, "l1l2", 9},
        {"(\\101\\1022)", true, "AB2", 11},
        {"(\\777)", true, "\xFF", 6},
        {"(\\n\\r\\t\\b\\f\\q)", true, "\n\r\t\b\fq", 14},
        {"(\\0)", true, std::string("\0", 1), 4},
        {"(\\()", true, "(", 4},
        {"(abc", false, "", 4},
        {"(ab\\", false, "", 4},
        {"((a)", false, "", 4},
    };
    for (const lit_case &c : cases) {
        const auto *d = reinterpret_cast<const uint8_t *>(c.text.data());
        lit_reader s = lit_open(d, c.text.size(), 0);
        std::string got;
        uint8_t b = 0;
        lit_step r;
        while ((r = lit_next(&s, &b)) == LIT_BYTE) got.push_back(static_cast<char>(b));
        EXPECT_EQ(r == LIT_END, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.bytes) << c.text;
            EXPECT_EQ(s.pos, c.end) << c.text;
        }
        EXPECT_EQ(lit_skip(d, c.text.size(), 0), c.end) << c.text;
    }
}

// lit_end and lit_skip find the end without decoding: on strings built
// from the bytes that matter (parentheses, backslashes, octal digits, line
// ends) they end where the reader ends, and tell where the reader fails.
TEST(Literal, SkipEndsWhereTheReaderEnds)
{
    const char alphabet[] = "()\\\\01\r\nax";
    uint32_t seed = 12345;
    for (int round = 0; round < 20000; round++) {
        std::string text = "(";
        seed = seed * 1103515245 + 12345;
        size_t len = seed >> 16 & 15;
        for (size_t i = 0; i < len; i++) {
            seed = seed * 1103515245 + 12345;
            text.push_back(alphabet[(seed >> 16) % (sizeof alphabet - 1)]);
        }
        const auto *d = reinterpret_cast<const uint8_t *>(text.data());
        lit_reader s = lit_open(d, text.size(), 0);
        uint8_t b = 0;
        lit_step r;
        while ((r = lit_next(&s, &b)) == LIT_BYTE) {
        }
        EXPECT_EQ(lit_end(d, text.size(), 0), r == LIT_END ? s.pos : SIZE_MAX) << text;
        EXPECT_EQ(lit_skip(d, text.size(), 0), r == LIT_END ? s.pos : text.size()) << text;
    }
}

} // namespace

// output_test.cpp - the command's escaping of text for terminals and JSON,
// as a table of code points, and hostile titles and paths through the
// commands that show them.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "cli_support.h"
#include "output.h"

namespace {

std::string utf8(unsigned cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string json(const std::string &s)
{
    std::string out;
    json_string(out, s);
    return out;
}

// Each byte as the terminal form writes it.
std::string hex_bytes(const std::string &s, const char *format)
{
    std::string out;
    char tmp[16];
    for (unsigned char b : s) {
        snprintf(tmp, sizeof tmp, format, b);
        out += tmp;
    }
    return out;
}

struct cp_case {
    unsigned cp;
    const char *json; // its JSON escape, or nullptr: shown as it is
};

constexpr cp_case kCodePoints[] = {
    // C0 controls, DEL and C1 controls (CSI, NEL, OSC's string terminator).
    {0x00, "\\u0000"}, {0x07, "\\u0007"}, {0x1B, "\\u001B"}, {0x1F, "\\u001F"}, {0x7F, "\\u007F"},
    {0x80, "\\u0080"}, {0x85, "\\u0085"}, {0x9B, "\\u009B"}, {0x9C, "\\u009C"}, {0x9F, "\\u009F"},
    // Soft hyphen, Arabic letter mark, Mongolian vowel separator.
    {0xAD, "\\u00AD"}, {0x61C, "\\u061C"}, {0x180E, "\\u180E"},
    // Zero-width space, non-joiner, joiner; left-to-right and right-to-left marks.
    {0x200B, "\\u200B"}, {0x200C, "\\u200C"}, {0x200D, "\\u200D"}, {0x200E, "\\u200E"},
    {0x200F, "\\u200F"},
    // Line and paragraph separators, embeddings and overrides.
    {0x2028, "\\u2028"}, {0x2029, "\\u2029"}, {0x202A, "\\u202A"}, {0x202D, "\\u202D"},
    {0x202E, "\\u202E"},
    // Word joiner, invisible operators, isolates, deprecated format controls.
    {0x2060, "\\u2060"}, {0x2064, "\\u2064"}, {0x2066, "\\u2066"}, {0x2069, "\\u2069"},
    {0x206F, "\\u206F"},
    // BOM (zero-width no-break space), interlinear annotation marks.
    {0xFEFF, "\\uFEFF"}, {0xFFF9, "\\uFFF9"}, {0xFFFB, "\\uFFFB"},
    // Beyond U+FFFF: hieroglyph joiner, shorthand and musical format
    // controls, the tag characters; JSON as surrogate pairs.
    {0x13430, "\\uD80D\\uDC30"}, {0x1BCA0, "\\uD82F\\uDCA0"}, {0x1D173, "\\uD834\\uDD73"},
    {0xE0001, "\\uDB40\\uDC01"}, {0xE0041, "\\uDB40\\uDC41"}, {0xE007F, "\\uDB40\\uDC7F"},
    // Shown as they are: printable ASCII, no-break space, Latin, the
    // Arabic number sign (a visible mark), narrow no-break space, hyphen,
    // CJK, the emoji variation selector, replacement character, emoji,
    // a variation selector of the supplement, the last code point.
    {0x20, nullptr}, {0x7E, nullptr}, {0xA0, nullptr}, {0xE9, nullptr}, {0x600, nullptr},
    {0x202F, nullptr}, {0x2010, nullptr}, {0x4E2D, nullptr}, {0xFE0F, nullptr},
    {0xFFFD, nullptr}, {0x1F600, nullptr}, {0xE0100, nullptr}, {0x10FFFF, nullptr},
};

TEST(Output, EscapesTheCodePointsThatActOrHide)
{
    for (const cp_case &c : kCodePoints) {
        std::string ch = utf8(c.cp);
        std::string text = "a" + ch + "b";
        SCOPED_TRACE(c.cp);
        if (c.json) {
            EXPECT_EQ(term_safe(text), "a" + hex_bytes(ch, "\\x%02X") + "b");
            EXPECT_EQ(json(text), std::string("\"a") + c.json + "b\"");
        } else {
            EXPECT_EQ(term_safe(text), text);
            EXPECT_EQ(json(text), "\"" + text + "\"");
        }
    }
}

// Bytes that are not UTF-8 (a stray continuation, an overlong form, an
// encoded surrogate, beyond U+10FFFF, a cut sequence, a byte never used)
// are escaped byte by byte: \xHH on a terminal, \udcHH in JSON.
TEST(Output, EscapesEveryByteThatIsNotUtf8)
{
    for (const char *bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x80", "\xFF"}) {
        std::string b = bad;
        SCOPED_TRACE(b);
        EXPECT_EQ(term_safe("a" + b + "b"), "a" + hex_bytes(b, "\\x%02X") + "b");
        EXPECT_EQ(json("a" + b + "b"), "\"a" + hex_bytes(b, "\\udc%02X") + "b\"");
        EXPECT_FALSE(is_utf8("a" + b));
    }
    // A cut sequence keeps the character after it.
    EXPECT_EQ(term_safe("\xE2\x80" "a"), "\\xE2\\x80a");
    EXPECT_TRUE(is_utf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
}

// The lossless form of such paths: RFC 4648's test vectors and all bytes.
TEST(Output, Base64)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"latin1-\xE9.pdf", "bGF0aW4xLekucGRm"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto &[in, want] : cases) EXPECT_EQ(base64(in), want) << in;
}

TEST(Output, JsonWritesQuotesBackslashesAndWhiteSpaceShort)
{
    EXPECT_EQ(json("q\"b\\n\nt\tr\r"), "\"q\\\"b\\\\n\\nt\\tr\\r\"");
}

using clitest::tree;

// "\xFEFF" followed by the UTF-16BE code units of cps, as a PDF hex string.
std::string utf16_hex(const std::vector<unsigned> &cps)
{
    std::string s = "<FEFF";
    char tmp[8];
    for (unsigned cp : cps) {
        snprintf(tmp, sizeof tmp, "%04X", cp);
        s += tmp;
    }
    return s + ">";
}

// The raw forms that must never reach a terminal or a JSON record.
void expect_none_raw(const std::string &out, const char *what)
{
    for (const char *raw : {"\x1b", "\xE2\x80\xAE", "\xE2\x80\x8F", "\xFF"})
        EXPECT_EQ(out.find(raw), std::string::npos) << what << ": " << out;
}

// A title holding ESC [ 2 J, a right-to-left override and mark, in a file
// whose name holds the same and a byte that is not UTF-8.
TEST(Output, HostileTitleAndPathReachNoTerminalOrRecordRaw)
{
    tree t;
    std::string title = utf16_hex({0x1B, '[', '2', 'J', 'A', 'n', 'n', 'u', 'a', 'l', ' ', 0x202E, 'R', 'e',
                                   'p', 'o', 'r', 't', 0x200F, ' ', '2', '0', '2', '4'});
    std::string f = t.files.write("p\x1b[2J\xE2\x80\xAE\xE2\x80\x8F\xFF.pdf",
                                  pdftest::simple_pdf("BT /F1 12 Tf 72 700 Td (Body) Tj ET", "/Title " + title));
    const std::string shown_path = "p\\x1B[2J\\xE2\\x80\\xAE\\xE2\\x80\\x8F\\xFF.pdf";
    for (const char *mode : {"--plain", "--layout"}) {
        clitest::result r = clitest::run({"info", mode, f}, t.state.path, true);
        EXPECT_EQ(r.status, 0) << mode;
        expect_none_raw(r.out, mode);
        EXPECT_NE(r.out.find(shown_path), std::string::npos) << mode << ": " << r.out;
    }
    clitest::result info = clitest::run({"info", "--plain", f}, t.state.path, true);
    EXPECT_NE(info.out.find("\\x1B[2JAnnual \\xE2\\x80\\xAEReport\\xE2\\x80\\x8F 2024"), std::string::npos)
        << info.out;
    // A file that cannot be read: the message on standard error.
    clitest::result missing = clitest::run({"info", "--layout", t.at("gone\x1b]0;x\x07.pdf")}, t.state.path, true);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("gone\\x1B]0;x\\x07.pdf"), std::string::npos) << missing.out;
    for (bool tty : {false, true}) {
        clitest::result j = clitest::run({"suggest", "--json", "--plain", f}, t.state.path, tty);
        EXPECT_EQ(j.status, 0);
        expect_none_raw(j.out, "suggest --json");
        EXPECT_NE(j.out.find("\"path\":\"" + t.files.path + "/p\\u001B[2J\\u202E\\u200F\\udcFF.pdf\""),
                  std::string::npos)
            << j.out;
    }
}

} // namespace

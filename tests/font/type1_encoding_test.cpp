// type1_encoding_test.cpp - the built-in encoding read from the cleartext
// of Type 1 font programs: the shapes TeX's fonts and others write, and
// hostile programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/font_internal.h"

namespace {

struct encoding {
    char names[256][kType1NameCap];
    int count;
};

encoding read(const std::string &program)
{
    encoding e;
    memset(e.names, 'x', sizeof e.names); // every entry must be written
    e.count = type1_builtin_encoding(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(program.data()), program.size()), e.names);
    return e;
}

int assigned(const encoding &e)
{
    int n = 0;
    for (const auto &name : e.names) n += name[0] != 0;
    return n;
}

// The head of a font program as the AMS Computer Modern fonts have it,
// with an OT1 encoding subset to the glyphs a document used.
const std::string kCmr10 = R"(%!PS-AdobeFont-1.0: CMR10 003.002
%%Title: CMR10
%Copyright: (<http://www.ams.org>), with Reserved Font Name CMR10.
FontDirectory/CMR10 known{/CMR10 findfont dup/UniqueID known{dup
/UniqueID get 5000793 eq exch/FontType get 1 eq and}{pop false}ifelse
{save true}{false}ifelse}{false}ifelse
11 dict begin
/FontType 1 def
/FontName /GSMPKN+CMR10 def
/FontInfo 9 dict dup begin
/Notice (Copyright \050c\051 1997 (nested /Encoding 1 array dup 65 /Q put) text) readonly def
end readonly def
/Encoding 256 array
0 1 255 {1 index exch /.notdef put} for
dup 12 /fi put
dup 65 /A put
dup 84 /T put
dup 123 /endash put
dup 124 /emdash put
readonly def
currentdict end
currentfile eexec
)";

TEST(Type1Encoding, ComputerModernSubset)
{
    static const char encrypted[] = "\xD9\xD6\x8F\x00 dup 66 /B put";
    encoding e = read(kCmr10 + std::string(encrypted, sizeof encrypted - 1));
    EXPECT_EQ(e.count, 5);
    EXPECT_EQ(assigned(e), 5);
    EXPECT_STREQ(e.names[0x0C], "fi");
    EXPECT_STREQ(e.names[0x41], "A");
    EXPECT_STREQ(e.names[0x54], "T");
    EXPECT_STREQ(e.names[0x7B], "endash");
    EXPECT_STREQ(e.names[0x7C], "emdash");
    EXPECT_STREQ(e.names[0x42], ""); // after eexec: not read
    EXPECT_STREQ(e.names[0x51], ""); // inside the notice string
}

// The encodings of the Computer Modern fonts known by name: what their
// programs hold (a subset's codes included), one table per design, and
// only for those exact names.
TEST(Type1Encoding, KnownComputerModernFonts)
{
    const int cmr = tex_font_row("CMR10");
    ASSERT_GE(cmr, 0);
    encoding subset = read(kCmr10);
    int named = 0;
    for (int c = 0; c < 256; c++) {
        const char *g = tex_font_glyph(cmr, static_cast<uint8_t>(c));
        named += g != nullptr;
        if (g) {
            EXPECT_LT(strlen(g), kType1NameCap) << c;
        }
        if (subset.names[c][0]) {
            ASSERT_NE(g, nullptr) << c;
            EXPECT_STREQ(g, subset.names[c]) << c;
        }
    }
    EXPECT_GT(named, 128);

    struct row {
        const char *font;
        int code;
        const char *glyph;
    };
    const row rows[] = {
        {"cmr10", 0x7B, "endash"},         // case is ignored
        {"CMR10", 0x20, "suppress"},
        {"CMTT10", 0x20, "visiblespace"},  // typewriter: ASCII punctuation
        {"CMTT10", 0x7B, "braceleft"},
        {"CMSY10", 0x00, "minus"},         // the symbol font's own table
        {"CMMI10", 0x2E, "triangleright"}, // math italic
        {"CMBX12", 0x0C, "fi"},
    };
    for (const row &r : rows) {
        const int enc = tex_font_row(r.font);
        ASSERT_GE(enc, 0) << r.font;
        const char *g = tex_font_glyph(enc, static_cast<uint8_t>(r.code));
        ASSERT_NE(g, nullptr) << r.font << " " << r.code;
        EXPECT_STREQ(g, r.glyph) << r.font << " " << r.code;
    }
    EXPECT_NE(tex_font_row("CMTT10"), cmr); // designs have their own tables
    for (const char *other : {"", "CMR", "CMR1", "CMR100", "CMR10X", "XCMR10", "Times-Roman", "LMRoman10-Regular"})
        EXPECT_EQ(tex_font_row(other), -1) << other;
    EXPECT_EQ(tex_font_glyph(-1, 0x41), nullptr);
}

// Layouts other producers write: names glued to the codes, several
// statements on a line, comments, a PFB segment header, the standard
// encoding by name, redefinitions and codes that are not codes.
TEST(Type1Encoding, Shapes)
{
    const struct {
        const char *label;
        std::string program;
        int count;
        std::vector<std::pair<int, std::string>> names;
    } cases[] = {
        {"glued", "/Encoding 256 array\ndup 32/space put dup 33/exclam put\nreadonly def", 2,
         {{32, "space"}, {33, "exclam"}}},
        {"comment", "/Encoding 256 array % dup 40 /zero put\ndup 41 /one put % x\nreadonly def", 1, {{41, "one"}}},
        {"standard", "%!FontType1-1.0: SFRM1000 0.3\n/FontName /SFRM1000 def\n/Encoding StandardEncoding def\n", 149,
         {{0x27, "quoteright"}, {0xAE, "fi"}, {0xB1, "endash"}, {0x20, "space"}, {0x80, ""}}},
        {"pfb header", std::string("\x80\x01\x10\x00\x00\x00", 6) + "/Encoding 256 array dup 65 /A put def", 1,
         {{65, "A"}}},
        {"redefined", "/Encoding 256 array dup 65 /A put dup 65 /B put dup 66 /C put dup 66 /.notdef put def", 1,
         {{65, "B"}, {66, ""}}},
        {"bad codes", "/Encoding 256 array dup 256 /A put dup -1 /B put dup 1.5 /C put dup 0x41 /D put dup 0 /E put def",
         1, {{0, "E"}}},
        {"not dup", "/Encoding 256 array 65 /A put exch 66 /B put dup 67 (C) put dup /D 68 put def", 0, {}},
        {"ends at def", "/Encoding 256 array dup 65 /A put readonly def dup 66 /B put", 1, {{65, "A"}, {66, ""}}},
        {"procedure def", "/Encoding 256 array {dup 70 /F put def} pop dup 71 /G put def", 2, {{70, "F"}, {71, "G"}}},
        {"in a procedure", "{/Encoding 256 array dup 65 /A put def} /Encoding 256 array dup 66 /B put def", 1,
         {{66, "B"}}},
        {"long name", "/Encoding 256 array dup 65 /" + std::string(31, 'n') + " put dup 66 /" + std::string(32, 'n') +
                          " put def",
         1, {{65, std::string(31, 'n')}, {66, ""}}},
        {"no encoding", "%!PS-AdobeFont-1.0: X\n/FontName /X def\ncurrentfile eexec\n/Encoding StandardEncoding def", 0,
         {}},
        {"other named encoding", "/Encoding ISOLatin1Encoding def", 0, {}},
        {"empty", "", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        encoding e = read(c.program);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(assigned(e), c.count);
        for (const auto &[code, name] : c.names) EXPECT_STREQ(e.names[code], name.c_str()) << code;
    }
}

// Programs cut anywhere read what came before the cut, never beyond it.
TEST(Type1Encoding, TruncatedAnywhere)
{
    for (size_t len = 0; len <= kCmr10.size(); len++) {
        std::vector<uint8_t> cut(kCmr10.begin(), kCmr10.begin() + static_cast<long>(len));
        char names[256][kType1NameCap];
        int n = type1_builtin_encoding(cut, names);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 5) << len;
    }
    EXPECT_EQ(read(kCmr10.substr(0, kCmr10.find("dup 84"))).count, 2);
}

// Hostile programs: a huge array size, an endless run of statements, an
// unclosed string and an unclosed procedure end with the input.
TEST(Type1Encoding, Hostile)
{
    std::string many = "/Encoding 99999999999999999999 array\n";
    for (int i = 0; i < 200000; i++) many += "dup " + std::to_string(i % 300) + " /g" + std::to_string(i) + " put\n";
    encoding e = read(many);
    EXPECT_EQ(e.count, 256);
    EXPECT_STREQ(e.names[255], "g199755"); // the last i with i % 300 == 255

    EXPECT_EQ(read("/Encoding 256 array dup 65 /A put (" + std::string(100000, '(')).count, 1);
    EXPECT_EQ(read("/Encoding 256 array { dup 65 /A put def" + std::string(100000, '{')).count, 1);
    EXPECT_EQ(read(std::string(100000, '{') + "/Encoding StandardEncoding def").count, 0);
    EXPECT_EQ(read("/Encoding").count, 0);
    EXPECT_EQ(read("/Encoding 256 array dup 65 /").count, 0);
    EXPECT_EQ(read("/Encoding 256 array dup 65 /A put \\").count, 1);
    EXPECT_EQ(read(std::string(100000, '/')).count, 0);
    EXPECT_EQ(read(std::string(100000, '<')).count, 0);
}

} // namespace

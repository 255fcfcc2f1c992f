// differences_test.cpp - glyph names to code points, and /Differences
// arrays read into a font's single code mappings.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "font_fixture.h"
#include "font/font_internal.h"

namespace {

TEST(GlyphNames, Rules)
{
    const std::string n63 = "a." + std::string(61, 'x');
    const struct {
        std::string name;
        int cp;
    } cases[] = {
        // One character.
        {"A", 0x41},
        {"7", 0x37},
        {"~", 0x7E},
        {"\x7F", 0},
        {"", 0},
        // The table, exact and case-sensitive.
        {"space", 0x20},
        {"quoteright", 0x2019},
        {"quotesingle", 0x27},
        {"fi", 0xFB01},
        {"fl", 0xFB02},
        {"euro", 0x20AC},
        {"Euro", 0},
        {"Adieresis", 0xC4},
        {"germandbls", 0xDF},
        {"nine", 0x39},
        {"Space", 0},
        {"uacute", 0xFA}, // a table name that also looks like uXXXX
        {"ugrave", 0xF9},
        // uniXXXX: four digits, anything after them ignored.
        {"uni20AC", 0x20AC},
        {"uni00e9", 0xE9},
        {"uni00410042", 0x41},
        {"uni0041.sc", 0x41},
        {"uni004G", 0},
        {"uni41", 0},
        {"universal", 0},
        {"uni0000", 0},
        // uXXXX to uXXXXXX: every character after the u a digit.
        {"u0041", 0x41},
        {"u00E9", 0xE9},
        {"u1F600", 0x1F600},
        {"u10FFFF", 0x10FFFF},
        {"uhorn", 0},
        {"u0041.a", 0},
        {"u00E9.sc", 0xE9},
        {"u004", 0},
        {"u", 0x75},
        // Dotted suffixes.
        {"a.sc", 0x61},
        {"Adieresis.alt", 0xC4},
        {"one.oldstyle", 0x31},
        {"fi.alt.2", 0xFB01},
        {"a..b", 0x61},
        {"f_f.liga", 0},
        {".notdef", 0},
        {".", 0x2E},
        {n63, 0x61},
        {std::string(64, 'x') + ".sc", 0},
        {std::string(63, 'x') + ".sc", 0},
        // Not recognised.
        {"f_f", 0},
        {"f_i", 0},
        {"g12", 0},
        {"cid123", 0},
        {"a7", 0},
        {"Acute", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(glyph_to_cp(c.name.c_str()), c.cp) << '"' << c.name << '"';
    EXPECT_EQ(glyph_to_cp(nullptr), 0);
}

// The codes a font maps after an array is read, with their texts.
std::map<uint32_t, std::string> mapped(const pf_font *f)
{
    std::map<uint32_t, std::string> m;
    for (int32_t i = 0; i < f->nchars; i++) m.emplace(f->chars[i].code, f->chars[i].text);
    return m;
}

struct DiffCase {
    const char *name;
    std::string text;
    std::map<uint32_t, std::string> want;
};

TEST(Differences, Reading)
{
    const std::string long_name = "/" + std::string(63, 'q') + "rest";
    const DiffCase cases[] = {
        {"codes and names", "32 /space /exclam 65 /A /B", {{32, " "}, {33, "!"}, {65, "A"}, {66, "B"}}},
        {"unknown names use up their code", "1 /foo /baz /space", {{3, " "}}},
        {"bar is a table name", "1 /foo /bar", {{2, "|"}}},
        {"counter starts at 0", "/A /B", {{0, "A"}, {1, "B"}}},
        {"three-byte text", "39 /quoteright", {{39, "\xE2\x80\x99"}}},
        {"Euro is not euro", "128 /Euro 129 /euro", {{129, "\xE2\x82\xAC"}}},
        {"ligature character", "2 /fi", {{2, "\xEF\xAC\x81"}}},
        {"no white space needed", "10/a/b", {{10, "a"}, {11, "b"}}},
        {"brackets and other delimiters end names", "5/a[/b]/c(/d)", {{5, "a"}, {6, "b"}, {7, "c"}, {8, "d"}}},
        {"no sign", "-5 /a", {{5, "a"}}},
        {"a later number resets the counter", "5 /a 3 /b /c", {{5, "a"}, {3, "b"}, {4, "c"}}},
        {"the first name of a code wins", "5 /a 5 /b", {{5, "a"}}},
        {"a name after a NUL byte", std::string("7/a\0/b", 6), {{7, "a"}, {8, "b"}}},
        {"stray letters are skipped", "x 9 y /z", {{9, "z"}}},
        {"empty name uses up a code", "1 / /a", {{2, "a"}}},
        {"suffixes and conventions", "1 /a.sc /uni0041.sc /u0041 /uni41",
         {{1, "a"}, {2, "A"}, {3, "A"}}},
        {"code point beyond Unicode adds nothing", "1 /u110000 /a", {{2, "a"}}},
        {"a name of 67 characters is cut to 63",
         "1 " + long_name + " /" + std::string(63, 'q') + ".x", {}},
        {"large codes are kept whole", "300 /a 70000 /b", {{300, "a"}, {70000, "b"}}},
        {"digits wrap modulo 2^32", "4294967297 /a", {{1, "a"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pdftest::OneFont font;
        pf_font *f = font.f;
        pf_parse_differences(f, c.text.data(), c.text.size());
        EXPECT_EQ(mapped(f), c.want);
        EXPECT_EQ(f->nchars, static_cast<int32_t>(c.want.size()));
        EXPECT_EQ(f->has_map, c.want.empty() ? 0 : 1);
    }
}

TEST(Differences, ExistingEntriesAreKept)
{
    pdftest::OneFont font;
    pf_font *f = font.f;
    const std::string cmap = "beginbfchar <41> <0058> endbfchar";
    pf_parse_tounicode(f, reinterpret_cast<const uint8_t *>(cmap.data()), cmap.size());
    const std::string diff = "65 /A /B";
    pf_parse_differences(f, diff.data(), diff.size());
    pf_parse_differences(f, "66 /C /D", 8);
    pf_finalize(f);
    EXPECT_EQ(mapped(f), (std::map<uint32_t, std::string>{{65, "X"}, {66, "B"}, {67, "D"}}));
    EXPECT_EQ(f->nchars, 3);
    char out[16];
    size_t n = pf_decode(f, reinterpret_cast<const uint8_t *>("ABC"), 3, out, sizeof out);
    EXPECT_EQ(std::string(out, n), "XBD");
}

TEST(Differences, NothingToRead)
{
    pdftest::OneFont font;
    pf_font *f = font.f;
    pf_parse_differences(f, "1 /a", 0);
    pf_parse_differences(f, nullptr, 4);
    pf_parse_differences(nullptr, "1 /a", 4);
    EXPECT_EQ(f->nchars, 0);
    EXPECT_EQ(f->has_map, 0);
}

// A long array that keeps naming the same few codes, and one that names
// more codes than the table takes: each name is checked against the codes
// already mapped without rescanning the table (the 60 s guard would catch
// a quadratic check), and the table stops at its limit.
TEST(Differences, LongArrays)
{
    pdftest::OneFont font;
    pf_font *f = font.f;
    std::string text;
    for (int i = 0; i < 140000; i++) text += "/a";
    for (int i = 0; i < 200000; i++) text += " 5 /b";
    pf_parse_differences(f, text.data(), text.size());
    EXPECT_EQ(f->nchars, 131072);
    EXPECT_STREQ(f->chars[5].text, "a");
}

// The shape TeX and Ghostscript write for a text font: one name per line,
// ligatures and quotes at their TeX positions, names outside the table.
TEST(Differences, TypicalTexArray)
{
    const std::string text = "\n    11\n    /ff\n    /fi\n    /fl\n    /ffi\n    34\n    /quotedblright\n"
                             "    39\n    /quoteright\n    92\n    /quotedblleft\n    96\n    /quoteleft\n"
                             "    123\n    /endash\n    /emdash\n    127\n    /dieresis\n  ";
    pdftest::OneFont font;
    pf_font *f = font.f;
    pf_parse_differences(f, text.data(), text.size());
    pf_finalize(f);
    EXPECT_EQ(mapped(f), (std::map<uint32_t, std::string>{{12, "\xEF\xAC\x81"},
                                                          {13, "\xEF\xAC\x82"},
                                                          {34, "\xE2\x80\x9D"},
                                                          {39, "\xE2\x80\x99"},
                                                          {92, "\xE2\x80\x9C"},
                                                          {96, "\xE2\x80\x98"},
                                                          {123, "\xE2\x80\x93"},
                                                          {124, "\xE2\x80\x94"}}));
    // "\x60Quoted\x27 \x0Cnd\x7B" as TeX shows it: quotes and the fi ligature.
    const std::string shown = "\x60Quoted\x27 \x0Cnd\x7B\x0B";
    char out[64];
    size_t n = pf_decode(f, reinterpret_cast<const uint8_t *>(shown.data()), shown.size(), out, sizeof out);
    EXPECT_EQ(std::string(out, n), "\xE2\x80\x98Quoted\xE2\x80\x99 \xEF\xAC\x81nd\xE2\x80\x93");
}

} // namespace

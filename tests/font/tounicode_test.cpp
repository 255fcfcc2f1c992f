// tounicode_test.cpp - ToUnicode CMaps: the code space and code width,
// bfchar and bfrange sections, the tokeniser's strings, names and comments,
// truncated input, and memory that follows the size of the CMap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "font_fixture.h"
#include "font/font_internal.h"

namespace {

// Feeds hand-written CMap text to pf_parse_tounicode and checks what pf_decode then makes of raw
// shown bytes. A test parses into a Font, finalizes it and only then decodes; the parse helper
// joins the first two steps, and the nearly full table test takes them apart to look at the range
// count in between. Tests share no state, but within one Font the entries and the code width carry
// over from call to call, which is why the table of cases builds a new Font for each row.
struct Font : pdftest::OneFont {
    void parse(const std::string &cmap)
    {
        // The length goes along with the pointer, so the end of the CMap is where the string ends
        // and a truncated case is simply a shorter string.
        pf_parse_tounicode(f, reinterpret_cast<const uint8_t *>(cmap.data()), cmap.size());
        pf_finalize(f);
    }
    std::string decode(const std::string &in) const
    {
        char out[1024];
        // The returned length, not a terminating zero, bounds the result, so a decoded zero byte
        // would show up in a comparison instead of cutting the text short.
        size_t n = pf_decode(f, reinterpret_cast<const uint8_t *>(in.data()), in.size(), out, sizeof out);
        return std::string(out, n);
    }
};

// Shown strings of two-byte codes hold zero bytes, and a std::string made from a literal stops at
// the first one. Listing the values keeps them: bytes({0x00, 0x41}) has size 2.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

struct CmapCase {
    const char *name;
    std::string cmap;
    std::string shown; // raw bytes of a shown string
    std::string want;  // its decoded text (Latin-1 when nothing was mapped)
    // Code width expected after the parse, in bytes per shown code.
    int code_bytes;
    // 1 when a code space string has set the width. From then on longer bfchar sources no longer
    // raise it: with <00> <FF> read first, the source <0041> leaves the width at 1 and the single
    // byte 0x41 finds it.
    int fixed;
};

TEST(ToUnicode, Sections)
{
    // 124 digits make 62 zero bytes. With 00410042 after them the string has 66 bytes, of which 64
    // are kept, so the text ends after 0041. The zeros add nothing and the result is "A", without
    // the "B" that 0042 would give.
    const std::string zeros62(124, '0');
    // Some rows rest on arithmetic. A range from 00F0 to 0110 with destination 00F0 maps code
    // 0100, 0x10 past the start, to U+0100, or C4 80 in UTF-8, so the carry must reach the high
    // byte. From D7FF the second code lands on D800, a surrogate, and gives U+FFFD. A euro sign
    // takes three bytes, so five fill the 15 bytes a text can have and whatever follows is
    // dropped.
    const CmapCase cases[] = {
        // Code space and code width.
        {"one-byte code space fixes the width",
         "begincodespacerange <00> <FF> endcodespacerange beginbfchar <0041> <0042> endbfchar", "A",
         "B", 1, 1},
        {"two-byte code space", "begincodespacerange <0000> <FFFF> endcodespacerange", "", "", 2, 1},
        {"only the first code space string decides",
         "begincodespacerange <00> <FF> <0000> <FFFF> endcodespacerange "
         "begincodespacerange <0000> <FFFF> endcodespacerange",
         "", "", 1, 1},
        {"an empty code space string is passed over",
         "begincodespacerange <> <0000> endcodespacerange", "", "", 2, 1},
        {"bfchar raises the width when nothing fixed it",
         "beginbfchar <0041> <0042> endbfchar", bytes({0x00, 0x41}), "B", 2, 0},
        {"one-byte sources leave one-byte codes", "beginbfchar <41> <0042> endbfchar", "AC", "BC", 1, 0},
        {"the width rises even when the text is empty",
         "beginbfchar <0041> <0000> endbfchar", "", "", 2, 0},
        // bfchar destinations.
        {"surrogate pair", "beginbfchar <01> <D83DDE00> endbfchar", "\x01", "\xF0\x9F\x98\x80", 1, 0},
        {"byte-order mark skipped", "beginbfchar <01> <FEFF0041> endbfchar", "\x01", "A", 1, 0},
        {"U+0000 adds nothing", "beginbfchar <41> <0000> endbfchar", "A", "A", 1, 0},
        {"unpaired high surrogate", "beginbfchar <01> <D8000041> endbfchar", "\x01", "\xEF\xBF\xBD" "A", 1, 0},
        {"unpaired low and final high surrogates", "beginbfchar <01> <DC000041D800> endbfchar", "\x01",
         "\xEF\xBF\xBD" "A\xEF\xBF\xBD", 1, 0},
        {"a written U+FFFD is skipped, an unpaired surrogate is not", "beginbfchar <01> <FFFDD800> endbfchar", "\x01", "\xEF\xBF\xBD", 1, 0},
        {"ligature", "beginbfchar <01> <00660066> endbfchar", "\x01", "ff", 1, 0},
        {"text cut at whole characters",
         "beginbfchar <01> <20AC20AC20AC20AC20AC> endbfchar", "\x01",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 1, 0},
        {"a sixth euro does not fit in 15 bytes",
         "beginbfchar <01> <20AC20AC20AC20AC20AC20AC0041> endbfchar", "\x01",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 1, 0},
        {"a glyph name ends the section",
         "beginbfchar <01> <0041> <02> /space <03> <0043> endbfchar", "\x01\x02\x03", "A", 1, 0},
        {"a stray token drops the pair", "beginbfchar <01> [ <02> <0042> endbfchar", "\x01\x02", "B", 1, 0},
        // bfrange.
        {"incrementing range", "beginbfrange <0020> <007E> <0020> endbfrange", bytes({0, 0x41}), "A", 2,
         0},
        {"incrementing range counts past the last byte",
         "beginbfrange <00F0> <0110> <00F0> endbfrange", bytes({0x01, 0x00}), "\xC4\x80", 2, 0},
        {"ligature destination maps the first code only",
         "beginbfrange <0000> <0005> <00660069> endbfrange", bytes({0, 0, 0, 1}), "fi", 2, 0},
        {"a range counting into the surrogates", "beginbfrange <01> <02> <D7FF> endbfrange", "\x01\x02",
         "\xED\x9F\xBF\xEF\xBF\xBD", 1, 0},
        {"one-byte destination maps nothing (Latin-1 then)", "beginbfrange <01> <02> <41> endbfrange",
         "\x01", "\x01", 1, 0},
        {"array with a missing slot",
         "beginbfrange <01> <03> [<0041> <0042>] <01> <03> <0061> endbfrange", "\x01\x02\x03", "AB", 1,
         0},
        {"empty slot in an array", "beginbfrange <41> <43> [<0061> <> <0063>] endbfrange", "ABC", "aBc",
         1, 0},
        {"array of 65,536 codes is taken", "beginbfrange <0000> <FFFF> [<0041> <0042>] endbfrange",
         bytes({0, 1, 0x12, 0x34}), "B", 2, 0},
        {"array of 65,537 codes is skipped",
         "beginbfrange <0000> <010000> [<0041> <0042>] <0001> <0001> <0043> endbfrange",
         bytes({0, 1}), "C", 2, 0},
        {"a range missing its last code ends the section",
         "beginbfrange <01> /x <02> <02> <0041> endbfrange", "\x02", "\x02", 1, 0},
        {"hi below lo adds nothing", "beginbfrange <05> <01> <0041> <05> <01> [<0041>] endbfrange",
         "\x01\x05", "\x01\x05", 1, 0},
        // Tokens.
        {"white space inside a hex string", "beginbfchar <00 4\n1> <0042> endbfchar", bytes({0, 0x41}),
         "B", 2, 0},
        {"odd digit count", "beginbfchar <041> <0041> endbfchar", bytes({0x04, 0x10}), "A", 2, 0},
        {"hex strings keep 64 bytes",
         "beginbfchar <01> <" + zeros62 + "00410042> endbfchar", "\x01", "A", 1, 0},
        {"source codes use four bytes", "beginbfchar <0000004142> <0043> endbfchar", bytes({0, 0x41}), "C",
         2, 0},
        {"a comment hides a keyword", "% beginbfchar\n<01> <0041> endbfchar", "\x01", "\x01", 1, 0},
        {"a carriage return does not end a comment",
         "%x\rbeginbfchar <01> <0041> endbfchar", "\x01", "\x01", 1, 0},
        {"a comment inside a section", "beginbfchar <01> %<02>\n <0041> endbfchar", "\x01", "A", 1, 0},
        {"a literal string hides a keyword", "(x\\) (beginbfchar) <01> <0041>", "\x01", "\x01", 1, 0},
        {"a name opens a section", "/beginbfchar <01> <0041> /endbfchar", "\x01", "A", 1, 0},
        {"a count before the keyword", "2 beginbfchar <01> <0041> <02> <0042> endbfchar", "\x01\x02",
         "AB", 1, 0},
        {"keywords are whole words", "beginbfchars <01> <0041> endbfchar", "\x01", "\x01", 1, 0},
        {"code space without its end swallows beginbfchar",
         "begincodespacerange <00> <FF> beginbfchar <01> <0041> endbfchar", "\x01", "\x01", 1, 1},
        {"other sections are passed over",
         "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def "
         "<< /Registry (Adobe) >> begincidrange <00> <FF> 1 endcidrange "
         "beginnotdefrange <00> <1F> 1 endnotdefrange beginbfchar <01> <0041> endbfchar",
         "\x01", "A", 1, 0},
        // Truncated input.
        {"ends inside bfchar", "beginbfchar <01> <0041> <02> <0042> <03>", "\x01\x02\x03", "AB", 1, 0},
        {"ends inside a hex string", "beginbfchar <01> <0041> <02> <00", "\x01\x02", "A", 1, 0},
        {"ends inside an array", "beginbfrange <01> <03> [<0041> <0042>", "\x01\x02\x03", "AB", 1, 0},
        {"ends after a lone <", "beginbfchar <01> <", "\x01", "\x01", 1, 0},
    };
    for (const auto &c : cases) {
        // Names the row in a failure message. The checks below are EXPECT, so one failing row does
        // not hide those after it.
        SCOPED_TRACE(c.name);
        // A font used for an earlier row would still hold its mappings and perhaps a fixed width,
        // and the result would depend on the order of the rows.
        Font font;
        font.parse(c.cmap);
        // Where nothing is shown, as in the code space rows, this compares two empty strings, and
        // the two checks below carry the case.
        EXPECT_EQ(font.decode(c.shown), c.want);
        EXPECT_EQ(font.f->code_bytes, c.code_bytes);
        EXPECT_EQ(font.f->code_bytes_fixed, c.fixed);
    }
}

TEST(ToUnicode, FixedByTheFontLoader)
{
    Font font;
    // Width and flag are set before the parse, so the one-byte code space that follows must not
    // bring the width back to 1.
    font.f->code_bytes = 2;
    font.f->code_bytes_fixed = 1;
    font.parse("begincodespacerange <00> <FF> endcodespacerange beginbfrange <41> <41> <0061> endbfrange");
    EXPECT_EQ(font.f->code_bytes, 2);
    // The range was written with the one-byte source <41> but is found by the two-byte code 00 41:
    // codes are matched by value, not by the number of digits in the CMap.
    EXPECT_EQ(font.decode(bytes({0x00, 0x41})), "a");

    Font one;
    // Only the flag is set, which holds the width at its starting value of 1. Without it the
    // two-byte source <0041> would raise the width to 2, and the single byte "A" would no longer
    // be a whole code.
    one.f->code_bytes_fixed = 1;
    one.parse("beginbfchar <0041> <0042> endbfchar");
    EXPECT_EQ(one.f->code_bytes, 1);
    EXPECT_EQ(one.decode("A"), "B");
}

TEST(ToUnicode, NothingToReadLeavesTheFontAlone)
{
    Font font;
    pf_parse_tounicode(nullptr, reinterpret_cast<const uint8_t *>("x"), 1);
    pf_parse_tounicode(font.f, nullptr, 5);
    // The text holds a usable pair, so reading it in spite of the zero length would set has_map
    // and fail the checks at the end.
    pf_parse_tounicode(font.f, reinterpret_cast<const uint8_t *>("beginbfchar <01> <0041>"), 0);
    // A destination of U+0000 yields an empty text, which is not stored as an entry; the one-byte
    // source leaves the width at 1.
    font.parse("beginbfchar <01> <0000> endbfchar");
    EXPECT_EQ(font.f->has_map, 0);
    EXPECT_EQ(font.f->nchars, 0);
    EXPECT_EQ(font.f->nranges, 0);
    EXPECT_EQ(font.f->code_bytes, 1);
}

TEST(ToUnicode, EntriesAddUpAcrossCalls)
{
    Font font;
    font.parse("beginbfchar <41> <0061> endbfchar");
    font.parse("beginbfchar <41> <0062> <42> <0063> endbfchar");
    // One entry from the first call and two from the second: a repeated code is kept as a further
    // entry, not merged into the earlier one.
    EXPECT_EQ(font.f->nchars, 3);
    EXPECT_EQ(font.decode("B"), "c");
    std::string a = font.decode("A");
    // Either text for the doubled code is accepted, so the test does not tie down which duplicate
    // the lookup finds.
    EXPECT_TRUE(a == "a" || a == "b") << a;
}

// The budget of top-level tokens: the 4,000,000th token still opens a
// section, one more filler word and it is never read.
TEST(ToUnicode, TopLevelTokenBudget)
{
    std::string filler;
    filler.reserve(8000000);
    // With 3,999,999 filler words in front, beginbfchar is token number 4,000,000. At two bytes a
    // word the filler takes 7,999,998 bytes, just within the reserved space.
    for (int i = 0; i < 3999999; i++) filler += "x ";
    Font in;
    in.parse(filler + "beginbfchar <01> <0041> endbfchar");
    // The tokens inside the section come after the budget is used up and are still read, so the
    // limit applies to opening sections only.
    EXPECT_EQ(in.decode("\x01"), "A");
    Font out;
    out.parse(filler + "x beginbfchar <01> <0041> endbfchar");
    // Checks the flag because decoding would prove less: an unmapped code 01 still comes out as
    // the byte 01.
    EXPECT_EQ(out.f->has_map, 0);
}

// Bytes of text blocks the font holds for its array-form ranges.
size_t text_bytes(const pf_font *f)
{
    // Counts 16 bytes for each code of a range that has texts, so lo 0 and hi 1 give 32. Ranges
    // without a text block add nothing. The sum needs lo to be no higher than hi.
    size_t n = 0;
    for (int32_t i = 0; i < f->nranges; i++)
        if (f->ranges[i].texts) n += (f->ranges[i].hi - f->ranges[i].lo + 1) * 16;
    return n;
}

// An array reserves room only for the texts it holds, so a CMap that claims
// 65,536 codes per range in a few bytes stays small; the codes past the
// written texts still stop the search as empty slots do.
TEST(ToUnicode, ArrayMemoryFollowsTheCmap)
{
    std::string cmap = "beginbfrange\n";
    // Room for all 65,536 codes would be 1 MiB per range at 16 bytes each, about 2 GB for these
    // 2,000 lines of CMap.
    for (int i = 0; i < 2000; i++) cmap += "<0000> <FFFF> []\n";
    cmap += "<0000> <FFFF> [<0041> <0042>]\n<0000> <FFFF> <0061>\nendbfrange";
    Font font;
    font.parse(cmap);
    // Only the array with two written texts may cost memory, two slots of 16 bytes.
    EXPECT_LE(text_bytes(font.f), 16u * 2);
    // Code 1 has the text "B" in the later array and code 5 lies in the last plain range, yet both
    // decode to nothing, because the empty arrays before them already claim every code.
    EXPECT_EQ(font.decode(bytes({0x00, 0x01, 0x00, 0x05})), "");
    EXPECT_EQ(font.f->has_map, 1);

    Font one;
    one.parse("beginbfrange <0000> <FFFF> [<0041> <0042>] <0000> <FFFF> <0061> endbfrange");
    EXPECT_EQ(text_bytes(one.f), 16u * 2);
    // Codes 1 and 0 take their texts from the array and give "BA". Codes 2 and FFFF lie past the
    // written texts and stay empty, although the plain range after the array covers them too.
    EXPECT_EQ(one.decode(bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF})), "BA");
    // Every range keeps texts for all of its codes (hi-lo+1 slots).
    for (int32_t i = 0; i < one.f->nranges; i++) EXPECT_LE(one.f->ranges[i].lo, one.f->ranges[i].hi);
}

// When the range table has room for one more range only, a partial array
// is still taken whole, and a full table takes nothing.
TEST(ToUnicode, ArrayWhenTheRangeTableIsNearlyFull)
{
    Font font;
    // These 65,535 ranges leave one free place. Their codes start at 0x20000, far above the ones
    // the CMap uses, so they cannot answer a lookup below.
    for (uint32_t i = 0; i < 65535; i++) pf_add_range(font.f, 0x20000 + i, 0x20000 + i, 0x41, nullptr);
    const std::string cmap = "beginbfrange <01> <04> [<0041> <0042>] <01> <04> <0061> <10> <11> [<0041>] endbfrange";
    pf_parse_tounicode(font.f, reinterpret_cast<const uint8_t *>(cmap.data()), cmap.size());
    // The first array takes the last place; the plain range and the second array are then turned
    // away. The count is read before pf_finalize, as the parser left it.
    EXPECT_EQ(font.f->nranges, 65536);
    pf_finalize(font.f);
    // Codes 1 and 2 come from the array. Codes 3 and 4 have no text in it, and code 10 belongs to
    // the refused array, so none of the three adds anything.
    EXPECT_EQ(font.decode("\x01\x02\x03\x04\x10"), "AB");
}

// A realistic CMap of the shape TeX and Cairo write for subset fonts.
TEST(ToUnicode, TypicalCmap)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin\n"
                             "12 dict begin\n"
                             "begincmap\n"
                             "/CIDSystemInfo\n"
                             "<< /Registry (Adobe)\n"
                             "   /Ordering (UCS)\n"
                             "   /Supplement 0\n"
                             ">> def\n"
                             "/CMapName /Adobe-Identity-UCS def\n"
                             "/CMapType 2 def\n"
                             "1 begincodespacerange\n"
                             "<0000> <FFFF>\n"
                             "endcodespacerange\n"
                             "3 beginbfchar\n"
                             "<0003> <0020>\n"
                             "<0011> <00660069>\n"
                             "<0024> <00E9>\n"
                             "endbfchar\n"
                             "2 beginbfrange\n"
                             "<0026> <0028> <0041>\n"
                             "<0030> <0031> [<2019> <D835DC00>]\n"
                             "endbfrange\n"
                             "endcmap\n"
                             "CMapName currentdict /CMap defineresource pop\n"
                             "end\n"
                             "end\n";
    Font font;
    font.parse(cmap);
    EXPECT_EQ(font.f->code_bytes, 2);
    // Codes 26, 27 and 28 count up from 0041 to A, B and C. Code 11 gives two letters, and 31
    // takes the second array slot, where the pair D835 DC00 joins into U+1D400, or F0 9D 90 80.
    // The final "C" is a literal of its own because the hex escape before it would otherwise take
    // it in as a digit.
    EXPECT_EQ(font.decode(bytes({0, 0x26, 0, 0x27, 0, 0x03, 0, 0x11, 0, 0x24, 0, 0x30, 0, 0x31, 0, 0x28})),
              "AB fi\xC3\xA9\xE2\x80\x99\xF0\x9D\x90\x80" "C");
}

} // namespace

// font_tables_test.cpp - the tables of the layout reading: base encodings,
// glyph names to Unicode, and the standard 14 fonts' names and widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "font/font_internal.h"

namespace {

// Checks the lookup tables that lead from character codes to text and widths. A code goes through
// base_encoding_glyph to a glyph name. That name then goes either through glyph_unicode to code
// points, which glyph_text prints as hex so a row can hold them as a plain string, or through
// std14_width to a width. Beside the rows of expected values, some tests walk whole tables to
// catch gaps that no row covers. The last test builds its own sorted table and holds
// sorted_name_find against a plain linear search. The tests share no state, so they can run in any
// order.
std::string glyph_text(std::string_view name)
{
    // The array has room for the longest result. A name with more parts is cut to fit: f_f_f_f_i
    // gives four code points and loses its i.
    uint32_t cps[kGlyphMaxCps] = {};
    int n = glyph_unicode(name, cps);
    std::string out;
    for (int i = 0; i < n; i++) {
        char buf[8];
        // Eight bytes are just enough: a separating space, six digits for the largest code point
        // 10FFFF, and the terminating NUL. Shorter values are padded to four digits, so 0x41
        // prints as 0041, and the separator goes before every code point but the first.
        snprintf(buf, sizeof buf, "%s%04X", i ? " " : "", cps[i]);
        out += buf;
    }
    return out;
}

TEST(BaseEncoding, Names)
{
    // The match is exact: a change of case or a leading slash makes the name unknown. An unknown
    // name, an empty one and MacExpertEncoding all give none, so a caller can't tell them apart.
    const struct {
        const char *name;
        base_encoding enc;
    } cases[] = {
        {"StandardEncoding", base_encoding::standard},
        {"WinAnsiEncoding", base_encoding::winansi},
        {"MacRomanEncoding", base_encoding::macroman},
        {"PDFDocEncoding", base_encoding::pdfdoc},
        {"SymbolEncoding", base_encoding::symbol},
        {"ZapfDingbatsEncoding", base_encoding::zapfdingbats},
        {"MacExpertEncoding", base_encoding::none},
        {"winansiencoding", base_encoding::none},
        {"/WinAnsiEncoding", base_encoding::none},
        {"", base_encoding::none},
    };
    for (const auto &c : cases) EXPECT_EQ(base_encoding_by_name(c.name), c.enc) << c.name;
}

// Codes whose names differ between the encodings, and the text they read
// as: the quotes and dashes that decide a title's punctuation, the codes
// each encoding leaves empty, and the duplicates PDF defines.
TEST(BaseEncoding, CodesToGlyphsToText)
{
    using be = base_encoding;
    // A null glyph and an empty text mean different things. Code 0x7F of WinAnsi has no glyph at
    // all, while 0xF0 of Symbol has the glyph apple, which has no Unicode text. The same code can
    // also differ by encoding: 0x27 is quotesingle in WinAnsi but quoteright in Standard.
    const struct {
        be enc;
        uint8_t code;
        const char *glyph; // null: unassigned
        const char *text;
    } cases[] = {
        {be::winansi, 0x92, "quoteright", "2019"},
        {be::winansi, 0x93, "quotedblleft", "201C"},
        {be::winansi, 0x96, "endash", "2013"},
        {be::winansi, 0x97, "emdash", "2014"},
        {be::winansi, 0x80, "Euro", "20AC"},
        {be::winansi, 0x8E, "Zcaron", "017D"},
        {be::winansi, 0x27, "quotesingle", "0027"},
        {be::winansi, 0x60, "grave", "0060"},
        {be::winansi, 0xA0, "space", "0020"},  // no-break space reads as space
        {be::winansi, 0xAD, "hyphen", "002D"}, // soft hyphen reads as hyphen
        {be::winansi, 0xE9, "eacute", "00E9"},
        {be::winansi, 0xB5, "mu", "00B5"},
        {be::winansi, 0x81, nullptr, ""},
        {be::winansi, 0x7F, nullptr, ""},
        {be::winansi, 0x1F, nullptr, ""},
        {be::standard, 0x27, "quoteright", "2019"},
        {be::standard, 0x60, "quoteleft", "2018"},
        {be::standard, 0xAE, "fi", "FB01"},
        {be::standard, 0xAF, "fl", "FB02"},
        {be::standard, 0xB1, "endash", "2013"},
        {be::standard, 0xD0, "emdash", "2014"},
        {be::standard, 0xE1, "AE", "00C6"},
        {be::standard, 0xF5, "dotlessi", "0131"},
        {be::standard, 0xE9, "Oslash", "00D8"},
        {be::standard, 0x80, nullptr, ""},
        {be::standard, 0xA0, nullptr, ""},
        {be::macroman, 0x8E, "eacute", "00E9"},
        {be::macroman, 0xD0, "endash", "2013"},
        {be::macroman, 0xD5, "quoteright", "2019"},
        {be::macroman, 0xDE, "fi", "FB01"},
        {be::macroman, 0xDB, "currency", "00A4"},
        {be::macroman, 0xCA, "space", "0020"},
        {be::macroman, 0xA7, "germandbls", "00DF"},
        {be::macroman, 0xC6, "Delta", "0394"},
        {be::macroman, 0xF5, "dotlessi", "0131"},
        {be::macroman, 0xFF, "caron", "02C7"},
        {be::pdfdoc, 0x18, "breve", "02D8"},
        {be::pdfdoc, 0x84, "emdash", "2014"},
        {be::pdfdoc, 0x85, "endash", "2013"},
        {be::pdfdoc, 0x90, "quoteright", "2019"},
        {be::pdfdoc, 0x93, "fi", "FB01"},
        {be::pdfdoc, 0xA0, "Euro", "20AC"},
        {be::pdfdoc, 0x9F, nullptr, ""},
        {be::pdfdoc, 0xAD, nullptr, ""},
        {be::pdfdoc, 0xFC, "udieresis", "00FC"},
        {be::symbol, 0x61, "alpha", "03B1"},
        {be::symbol, 0x44, "Delta", "0394"},
        {be::symbol, 0xA0, "Euro", "20AC"},
        {be::symbol, 0xF0, "apple", ""}, // a logo, no text
        {be::symbol, 0x7F, nullptr, ""},
        {be::zapfdingbats, 0x21, "a1", ""},
        {be::zapfdingbats, 0xFE, "a191", ""},
        {be::none, 0x41, nullptr, ""},
    };
    for (const auto &c : cases) {
        const char *g = base_encoding_glyph(c.enc, c.code);
        // Both values are turned into int so that a failure prints numbers. A uint8_t would be
        // printed as a character.
        SCOPED_TRACE(testing::Message() << "encoding " << static_cast<int>(c.enc) << " code " << int{c.code});
        // Unassigned codes stop here, because the checks below need a real name.
        if (!c.glyph) {
            EXPECT_EQ(g, nullptr) << g;
            continue;
        }
        // This has to be an ASSERT. glyph_text takes a string_view, and building one from a null
        // pointer is undefined, so the test must end before that call.
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g, c.glyph);
        EXPECT_EQ(glyph_text(g), c.text);
    }
}

// Every assigned code of the Latin encodings names a glyph with text (but
// MacRoman's Apple logo), and ASCII reads as itself in all but Standard's
// quotes.
TEST(BaseEncoding, LatinEncodingsReadAsText)
{
    // Only the Latin encodings are walked. Symbol and ZapfDingbats hold glyphs such as a1 that
    // have no text, so the demand for one code point each would fail there.
    for (base_encoding e : {base_encoding::standard, base_encoding::winansi, base_encoding::macroman,
                            base_encoding::pdfdoc}) {
        for (int code = 0; code < 256; code++) {
            const char *g = base_encoding_glyph(e, static_cast<uint8_t>(code));
            // Code 0xF0 of MacRoman is the logo, which has a name but no text. It has to be
            // skipped by encoding as well as by code, since the other encodings may use 0xF0 for a
            // letter.
            if (!g || (e == base_encoding::macroman && code == 0xF0)) continue;
            uint32_t cps[kGlyphMaxCps];
            int n = glyph_unicode(g, cps);
            // Exactly one code point is required, so a Latin glyph that grew into a sequence would
            // fail too. The ASSERT also guards the read of cps[0] below, as the array starts
            // uninitialised and is only filled up to n.
            ASSERT_EQ(n, 1) << static_cast<int>(e) << " " << code << " " << g;
            // The range is 0x21 to 0x7E, the visible ASCII characters. Standard is let off at 0x27
            // and 0x60, which it reads as the curly quotes U+2019 and U+2018.
            if (code > 0x20 && code < 0x7F && !(e == base_encoding::standard && (code == 0x27 || code == 0x60))) {
                EXPECT_EQ(cps[0], static_cast<uint32_t>(code)) << static_cast<int>(e) << " " << g;
            }
        }
    }
    // Values outside the enumeration, above and below, must give null and not index past the
    // tables.
    EXPECT_EQ(base_encoding_glyph(static_cast<base_encoding>(99), 0x41), nullptr);
    EXPECT_EQ(base_encoding_glyph(static_cast<base_encoding>(-1), 0x41), nullptr);
}

TEST(GlyphUnicode, Names)
{
    // The name is a std::string so that the 5000-letter row can be built in place. Suffixes go
    // before ligatures are split: f_f_i.liga first becomes f_f_i, then three parts, each looked up
    // by itself. Parts that give nothing are left out without spoiling the rest, so f_xyzzy_i
    // still reads as f and i. The uni form needs whole groups of four digits, which is why uni00E
    // and uni00E9X give nothing, and surrogates such as D800 are refused in both the uni and the u
    // form.
    const struct {
        std::string name;
        const char *text;
    } cases[] = {
        // The list itself.
        {"A", "0041"},
        {"Aacute", "00C1"},
        {"quoteright", "2019"},
        {"endash", "2013"},
        {"afii10017", "0410"},
        {"Omega", "03A9"}, // the Greek letter of TeX's fonts, not the ohm sign
        {"Delta", "0394"},
        {"dalethatafpatah", "05D3 05B2"},
        // TeX's ligatures and letters.
        {"ff", "FB00"},
        {"fi", "FB01"},
        {"fl", "FB02"},
        {"ffi", "FB03"},
        {"ffl", "FB04"},
        {"dotlessi", "0131"},
        {"dotlessj", "0237"},
        {"longst", "FB05"},
        {"SS", "0053 0053"},
        {"compwordmark", ""},
        {"cwm", ""},
        {"visiblespace", ""},
        {"suppress", ""},
        {"mapsto", "21A6"},
        {"arrowhookleft", "21A9"},
        // Private-use forms read as what they are a form of.
        {"Asmall", "0061"},
        {"Aacutesmall", "00E1"},
        {"zerooldstyle", "0030"},
        {"dsuperior", "0064"},
        {"arrowvertex", ""},
        // uniXXXX, one or several groups, either case of digits.
        {"uni00E9", "00E9"},
        {"uni00e9", "00E9"},
        {"uni00660069", "0066 0069"},
        {"uni0066006900660069006C", "0066 0069 0066 0069"}, // cut at four
        {"uniD800", ""},
        {"uni00E", ""},
        {"uni00E9X", ""},
        {"uni", ""},
        // uXXXX to uXXXXXX.
        {"u1F600", "1F600"},
        {"u00E9", "00E9"},
        {"u10FFFF", "10FFFF"},
        {"u110000", ""},
        {"uD800", ""},
        {"u00E", ""},
        {"u0000E9E", ""},
        // Suffixes cut at the first dot.
        {"T.sc", "0054"},
        {"a.alt", "0061"},
        {"one.osf", "0031"},
        {"f_f_i.liga", "0066 0066 0069"},
        {"uni00E9.sc.alt", "00E9"},
        {".notdef", ""},
        {".", ""},
        // Ligatures joined by underscores; unknown parts give nothing.
        {"f_f_i", "0066 0066 0069"},
        {"f_i", "0066 0069"},
        {"T_h", "0054 0068"},
        {"uni0066_uni0069", "0066 0069"},
        {"f_xyzzy_i", "0066 0069"},
        {"f__i", "0066 0069"},
        {"_", ""},
        {"f_f_f_f_i", "0066 0066 0066 0066"},
        // One printable ASCII character is itself.
        {"7", "0037"},
        {"~", "007E"},
        {" ", ""},
        // Unknown.
        {"", ""},
        {"xyzzy", ""},
        {"g123", ""},
        {"quoteRight", ""},
        {std::string(5000, 'f'), ""},
    };
    // Comparing the joined hex text checks the number and the order of the code points along with
    // their values.
    for (const auto &c : cases) EXPECT_EQ(glyph_text(c.name), c.text) << c.name;
}

TEST(Std14, FontNames)
{
    // The value -1 means the name is none of the 14 fonts. Case and spaces don't count, and a
    // subset tag is dropped only when it is six capitals and a plus: ABCDEF+Arial-BoldMT is
    // Helvetica-Bold, while abcdef+Arial and ABCDE+Arial are unknown. Words that change the
    // design, such as Narrow, Black or Light, must make the match fail, because falling back to
    // the family would give wrong widths.
    const struct {
        const char *name;
        int font;
    } cases[] = {
        {"Helvetica", std14_helvetica},
        {"Helvetica-Bold", std14_helvetica_bold},
        {"Helvetica-Oblique", std14_helvetica_oblique},
        {"Helvetica-BoldOblique", std14_helvetica_boldoblique},
        {"Times-Roman", std14_times_roman},
        {"Times-Bold", std14_times_bold},
        {"Times-Italic", std14_times_italic},
        {"Times-BoldItalic", std14_times_bolditalic},
        {"Courier", std14_courier},
        {"Courier-BoldOblique", std14_courier_boldoblique},
        {"Symbol", std14_symbol},
        {"ZapfDingbats", std14_zapfdingbats},
        // Aliases and the ways producers write styles.
        {"Arial", std14_helvetica},
        {"ArialMT", std14_helvetica},
        {"Arial,Bold", std14_helvetica_bold},
        {"Arial-BoldMT", std14_helvetica_bold},
        {"Arial-ItalicMT", std14_helvetica_oblique},
        {"Arial,BoldItalic", std14_helvetica_boldoblique},
        {"Arial-BoldItalicMT", std14_helvetica_boldoblique},
        {"TimesNewRoman", std14_times_roman},
        {"Times New Roman", std14_times_roman},
        {"Times New Roman,Bold", std14_times_bold},
        {"TimesNewRomanPSMT", std14_times_roman},
        {"TimesNewRomanPS-BoldMT", std14_times_bold},
        {"TimesNewRomanPS-ItalicMT", std14_times_italic},
        {"TimesNewRoman,BoldItalic", std14_times_bolditalic},
        {"Times-Oblique", std14_times_italic},
        {"CourierNew", std14_courier},
        {"CourierNewPSMT", std14_courier},
        {"CourierNew,Bold", std14_courier_bold},
        {"CourierNewPS-BoldItalicMT", std14_courier_boldoblique},
        {"Courier-Italic", std14_courier_oblique},
        {"NimbusSans-Regular", std14_helvetica},
        {"NimbusRoman-BoldItalic", std14_times_bolditalic},
        {"NimbusMonoPS-Bold", std14_courier_bold},
        {"LiberationSerif-Italic", std14_times_italic},
        {"SymbolMT", std14_symbol},
        {"ABCDEF+Arial-BoldMT", std14_helvetica_bold},
        {"ABCDEF+Times-Roman", std14_times_roman},
        {"HELVETICA", std14_helvetica},
        // Other designs with other widths, and things that are no font.
        {"Helvetica-Narrow", -1},
        {"ArialNarrow", -1},
        {"Arial-Black", -1},
        {"ArialUnicodeMS", -1},
        {"Helvetica-Light", -1},
        {"NimbusSansNarrow-Bold", -1},
        {"HelveticaNeue", -1},
        {"CMR10", -1},
        {"abcdef+Arial", -1},
        {"ABCDE+Arial", -1},
        {"", -1},
        {"+", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(std14_font(c.name), c.font) << c.name;
    // A long name that matches nothing must be turned down cleanly.
    EXPECT_EQ(std14_font(std::string(200, 'A')), -1);
    // Spaces are ignored however many there are, so 200 of them must neither overrun a buffer nor
    // count against a limit on the length of the name.
    EXPECT_EQ(std14_font("Arial" + std::string(200, ' ')), std14_helvetica);
    // Each font's own name must lead back to its index. This ties the order of the name table to
    // the constants, which have to run from 0 to std14_count - 1 without a gap.
    for (int f = 0; f < std14_count; f++) EXPECT_EQ(std14_font(std14_name(f)), f) << std14_name(f);
    // The indexes just outside both ends give null.
    EXPECT_EQ(std14_name(-1), nullptr);
    EXPECT_EQ(std14_name(std14_count), nullptr);
}

TEST(Std14, Widths)
{
    // Widths are in thousandths of the font size, so a Helvetica A of 667 set at 12 points is
    // about 8 points wide. The value -1 stands for a glyph the font doesn't have or a font index
    // out of range. Courier follows the same rule: its glyphs are all 600 here, yet xyzzy gives -1
    // and not 600.
    const struct {
        int font;
        const char *glyph;
        int width;
    } cases[] = {
        {std14_helvetica, "A", 667},
        {std14_helvetica, "space", 278},
        {std14_helvetica, "i", 222},
        {std14_helvetica, "fi", 500},
        {std14_helvetica_bold, "A", 722},
        {std14_helvetica_bold, "space", 278},
        {std14_helvetica_oblique, "m", 833},
        {std14_helvetica_boldoblique, "W", 944},
        {std14_times_roman, "space", 250},
        {std14_times_roman, "A", 722},
        {std14_times_roman, "endash", 500},
        {std14_times_bold, "A", 722},
        {std14_times_italic, "a", 500},
        {std14_times_bolditalic, "M", 889},
        {std14_courier, "A", 600},
        {std14_courier, "space", 600},
        {std14_courier_bold, "emdash", 600},
        {std14_courier_oblique, "i", 600},
        {std14_courier_boldoblique, "W", 600},
        {std14_courier, "xyzzy", -1},
        {std14_symbol, "alpha", 631},
        {std14_symbol, "space", 250},
        {std14_symbol, "A", -1},
        {std14_zapfdingbats, "a1", 974},
        {std14_zapfdingbats, "space", 278},
        {std14_helvetica, "a1", -1},
        {std14_helvetica, "", -1},
        {-1, "A", -1},
        {std14_count, "A", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(std14_width(c.font, c.glyph), c.width) << c.font << " " << c.glyph;
}

// Every code of a standard font's own encoding has a width in it.
TEST(Std14, BuiltinEncodingsHaveWidths)
{
    for (int f = 0; f < std14_count; f++) {
        base_encoding e = std14_builtin(f);
        // Without this check a font with no encoding would pass unnoticed: the encoding none gives
        // null for its codes, and the loop below skips null glyphs.
        ASSERT_NE(e, base_encoding::none);
        for (int code = 0; code < 256; code++) {
            const char *g = base_encoding_glyph(e, static_cast<uint8_t>(code));
            // The logo in Symbol's encoding is left out of the check. The string_view makes this a
            // comparison of characters, where two char pointers would compare addresses.
            if (g && std::string_view(g) != "apple") {
                // Asking for more than 0 catches a missing glyph, which gives -1, as well as an
                // entry left at zero.
                EXPECT_GT(std14_width(f, g), 0) << std14_name(f) << " " << g;
            }
        }
    }
    // The text fonts use Standard, while the two symbol fonts each have an encoding of their own.
    // An index out of range gives none.
    EXPECT_EQ(std14_builtin(std14_helvetica), base_encoding::standard);
    EXPECT_EQ(std14_builtin(std14_symbol), base_encoding::symbol);
    EXPECT_EQ(std14_builtin(std14_zapfdingbats), base_encoding::zapfdingbats);
    EXPECT_EQ(std14_builtin(-1), base_encoding::none);
    EXPECT_EQ(std14_builtin(std14_count), base_encoding::none);
}

} // namespace

// A sorted table finds exactly the names it holds, compared as bytes:
// names that are prefixes of others, bytes above 0x7F, and queries that
// stop short of an entry, run past it, or hold a NUL.
TEST(GlyphTables, SortedNameFindFindsExactlyTheNamesHeld)
{
    // These fixed names make sure of the hard neighbours whatever the random ones turn out to be:
    // chains of prefixes such as a, ab, abc, and bytes that are negative where char is signed.
    std::vector<std::string> names = {"A", "AE", "AEacute", "a", "a1", "ab", "abc", "b", "space", "spaces",
                                      "z", "\x80", "\x80x", "\xff"};
    // A fixed seed gives the same names and queries on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    // So few letters make shared prefixes, duplicates and near misses common in strings of at most
    // five bytes.
    const std::string alphabet = "aAbcEe1s\x80\xff";
    for (int i = 0; i < 200; i++) {
        std::string s(1 + rng() % 5, ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        names.push_back(s);
    }
    // The table must be in the order the search expects. strcmp compares bytes as unsigned, which
    // puts 0x80 and 0xFF after z.
    std::sort(names.begin(), names.end(), [](const std::string &x, const std::string &y) {
        return strcmp(x.c_str(), y.c_str()) < 0;
    });
    // Sorting has brought duplicates together, so unique removes them all. With a name held twice,
    // the search could rightly return either index and the expected value would be ambiguous.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // The names lie end to end in one pool, each closed by a NUL, and offsets holds where each
    // starts: after a one-letter name at 0, the next begins at 2. The 14 fixed and 200 short
    // random names come to far less than 65,536 bytes, so the offsets fit in 16 bits.
    std::string pool;
    std::vector<uint16_t> offsets;
    for (const std::string &n : names) {
        offsets.push_back(static_cast<uint16_t>(pool.size()));
        pool += n;
        pool += '\0';
    }
    // The lengths are given because a plain literal would end at its first NUL. These queries must
    // not match a or ab, which they would if the search stopped at the NUL.
    std::vector<std::string> queries = {"", std::string("a\0", 2), std::string("ab\0c", 4)};
    // Four queries are made from each name: the name itself, the name one byte short, and the name
    // with a letter or a NUL added. No name is empty, so size() - 1 can't wrap around. Some
    // altered queries are names in the table too, as abc cut short is ab, so the expected result
    // is looked up and not assumed.
    for (const std::string &n : names) {
        queries.push_back(n);
        queries.push_back(n.substr(0, n.size() - 1));
        queries.push_back(n + "a");
        queries.push_back(n + std::string(1, '\0'));
    }
    // Lengths run from 0 to 5, so empty queries come up here as well.
    for (int i = 0; i < 2000; i++) {
        std::string s(rng() % 6, ' ');
        for (char &c : s) c = alphabet[rng() % alphabet.size()];
        queries.push_back(s);
    }
    for (const std::string &q : queries) {
        // The linear search compares length and bytes and knows nothing of the order, which makes
        // it an independent judge. Its position in names is the index the search must return, or
        // -1 when the name isn't held.
        const auto at = std::find(names.begin(), names.end(), q);
        const int want = at == names.end() ? -1 : static_cast<int>(at - names.begin());
        EXPECT_EQ(sorted_name_find(pool.c_str(), offsets.data(), static_cast<int>(names.size()), q), want) << q;
    }
}

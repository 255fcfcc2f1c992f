// cff_encoding_test.cpp - the built-in encoding read from CFF font
// programs: encodings and charsets in each of their formats, the
// predefined encodings, CID-keyed programs and hostile ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/font_internal.h"

namespace {

using bytes = std::vector<uint8_t>;

// An INDEX of byte strings with one-byte offsets.
bytes index_of(const std::vector<std::string> &items)
{
    bytes out{static_cast<uint8_t>(items.size() >> 8), static_cast<uint8_t>(items.size())};
    if (items.empty()) return out;
    out.push_back(1);
    size_t off = 1;
    out.push_back(static_cast<uint8_t>(off));
    for (const std::string &s : items) {
        off += s.size();
        out.push_back(static_cast<uint8_t>(off));
    }
    for (const std::string &s : items) out.insert(out.end(), s.begin(), s.end());
    return out;
}

// A DICT integer in its five-byte form, so offsets can be known before
// the DICT is laid out.
std::string int5(uint32_t v)
{
    return {'\x1d', static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

struct cff_parts {
    std::vector<std::string> strings; // the font's own strings (ids from 391)
    int glyphs = 1;                   // charstrings, .notdef included
    bytes charset;                    // empty: the id below
    uint32_t charset_id = 0;
    bytes encoding;                   // empty: the id below
    uint32_t encoding_id = 0;
    std::string extra_top;            // more top DICT operators (ROS ...)
};

// Header, name, top DICT, strings, global subroutines, then the glyph
// programs, the charset and the encoding, with the top DICT pointing at
// them.
bytes build(const cff_parts &p)
{
    bytes head{1, 0, 4, 1};
    bytes names = index_of({"F"});
    std::string top_probe = p.extra_top + int5(0) + "\x0f" + int5(0) + "\x10" + int5(0) + "\x11";
    bytes top_ix = index_of({top_probe});
    bytes strings = index_of(p.strings);
    bytes gsubrs = index_of({});
    size_t at = head.size() + names.size() + top_ix.size() + strings.size() + gsubrs.size();
    bytes chars = index_of(std::vector<std::string>(static_cast<size_t>(p.glyphs), "\x0e"));
    size_t charstrings_at = at;
    size_t charset_at = at + chars.size();
    size_t encoding_at = charset_at + p.charset.size();
    std::string top = p.extra_top + int5(p.charset.empty() ? p.charset_id : static_cast<uint32_t>(charset_at)) +
                      "\x0f" + int5(p.encoding.empty() ? p.encoding_id : static_cast<uint32_t>(encoding_at)) + "\x10" +
                      int5(static_cast<uint32_t>(charstrings_at)) + "\x11";
    bytes out = head;
    for (const bytes &b : {names, index_of({top}), strings, gsubrs, chars, p.charset, p.encoding})
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

struct result {
    char names[256][kType1NameCap];
    int count;
};

result read(const bytes &program)
{
    result r;
    memset(r.names, 'x', sizeof r.names);
    r.count = cff_builtin_encoding(program, r.names);
    return r;
}

// String ids of the standard strings used below.
constexpr uint8_t kA = 34, kB = 35, kC = 36, kFi = 109, kEndash = 111, kQuoteright = 8;

// The charset and encoding formats, each with the codes they give.
TEST(CffEncoding, Formats)
{
    const struct {
        const char *label;
        cff_parts parts;
        int count;
        std::vector<std::pair<int, std::string>> names;
    } cases[] = {
        {"format 0 codes, format 0 charset",
         {{"Tcedilla.sc"}, 5, {0, 0, kA, 0, kFi, 0, kEndash, 0x01, 0x87}, 0, {0, 4, 0x41, 0x0C, 0x7B, 0x80}, 0, ""},
         4,
         {{0x41, "A"}, {0x0C, "fi"}, {0x7B, "endash"}, {0x80, "Tcedilla.sc"}, {0x42, ""}}},
        {"format 1 code ranges, format 1 charset ranges",
         {{}, 5, {1, 0, kA, 2, 0, kEndash, 0}, 0, {1, 2, 0x41, 2, 0x7B, 0}, 0, ""},
         4,
         {{0x41, "A"}, {0x42, "B"}, {0x43, "C"}, {0x7B, "endash"}, {0x44, ""}}},
        {"format 2 charset ranges",
         {{}, 4, {2, 0, kA, 0, 2}, 0, {0, 3, 0x61, 0x62, 0x63}, 0, ""},
         3,
         {{0x61, "A"}, {0x62, "B"}, {0x63, "C"}}},
        {"ISO Adobe charset",
         {{}, 40, {}, 0, {0, 3, 0x41, 0x42, 0x27}, 0, ""},
         3,
         // glyph i is string i: glyphs 1, 2, 3 are space, exclam, quotedbl
         {{0x41, "space"}, {0x42, "exclam"}, {0x27, "quotedbl"}}},
        {"supplements",
         {{}, 3, {0, 0, kA, 0, kB}, 0, {0x80, 2, 0x41, 0x42, 2, 0x27, 0, kQuoteright, 0x60, 0, kC}, 0, ""},
         4,
         {{0x41, "A"}, {0x42, "B"}, {0x27, "quoteright"}, {0x60, "C"}}},
        {"codes beyond the glyphs",
         {{}, 2, {0, 0, kA}, 0, {0, 3, 0x41, 0x42, 0x43}, 0, ""},
         1,
         {{0x41, "A"}, {0x42, ""}}},
        {"a code given twice",
         {{}, 3, {0, 0, kA, 0, kB}, 0, {0, 2, 0x41, 0x41}, 0, ""},
         1,
         {{0x41, "B"}}},
        {"strings beyond the font's own",
         {{"x"}, 3, {0, 0x01, 0x88, 0x01, 0x87}, 0, {0, 2, 0x41, 0x42}, 0, ""},
         1,
         {{0x41, ""}, {0x42, "x"}}},
        {"standard encoding",
         {{}, 1, {}, 0, {}, 0, ""},
         149,
         {{0x27, "quoteright"}, {0xAE, "fi"}, {0xB1, "endash"}}},
        {"expert encoding", {{}, 1, {}, 0, {}, 1, ""}, 0, {}},
        {"expert charset", {{}, 3, {}, 1, {0, 2, 0x41, 0x42}, 0, ""}, 0, {}},
        {"unknown encoding format", {{}, 3, {0, 0, kA, 0, kB}, 0, {2, 2, 0x41, 0x42}, 0, ""}, 0, {}},
        {"CID-keyed", {{}, 3, {0, 0, kA, 0, kB}, 0, {0, 2, 0x41, 0x42}, 0, "\x8b\x8b\x8b\x0c\x1e"}, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        result r = read(build(c.parts));
        EXPECT_EQ(r.count, c.count);
        for (const auto &[code, name] : c.names) EXPECT_STREQ(r.names[code], name.c_str()) << code;
        int assigned = 0;
        for (const auto &n : r.names) assigned += n[0] != 0;
        EXPECT_EQ(assigned, c.count);
    }
}

// Programs cut anywhere, bytes changed anywhere: no read beyond the
// program (the sanitizer build checks), and never more codes than whole.
TEST(CffEncoding, CutAndDamaged)
{
    cff_parts p{{"Tcedilla.sc"}, 5, {0, 0, kA, 0, kFi, 0, kEndash, 0x01, 0x87}, 0,
                {0x80, 4, 0x41, 0x0C, 0x7B, 0x80, 1, 0x27, 0, kQuoteright}, 0, ""};
    bytes whole = build(p);
    ASSERT_EQ(read(whole).count, 5);
    for (size_t len = 0; len < whole.size(); len++) {
        bytes cut(whole.begin(), whole.begin() + static_cast<long>(len));
        EXPECT_LE(read(cut).count, 5) << len;
    }
    for (size_t i = 0; i < whole.size(); i++) {
        for (uint8_t v : {uint8_t{0}, uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x1D}}) {
            bytes bad = whole;
            bad[i] = v;
            read(bad);
        }
    }
    EXPECT_EQ(read({}).count, 0);
    EXPECT_EQ(read({1, 0, 4}).count, 0);
    EXPECT_EQ(read({2, 0, 4, 1}).count, 0);
}

// Ranges that claim the most glyphs and codes a program can name stay
// within the glyphs it has.
TEST(CffEncoding, HugeRanges)
{
    cff_parts p{{}, 3, {2, 0, kA, 0xFF, 0xFF}, 0, {1, 1, 0x00, 0xFF}, 0, ""};
    result r = read(build(p));
    EXPECT_EQ(r.count, 2);
    EXPECT_STREQ(r.names[0], "A");
    EXPECT_STREQ(r.names[1], "B");
    p.glyphs = 300;
    r = read(build(p));
    EXPECT_EQ(r.count, 256);
    EXPECT_STREQ(r.names[0xFF], "Psmall"); // glyph 256: string 34 + 255, an expert one
}

} // namespace

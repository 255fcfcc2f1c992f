// font_map_test.cpp - decoding shown strings through a font's tables (the
// Latin-1 path, one- and two-byte codes, range forms, output limits) and
// the font map's lookup, clearing and limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "font/font_internal.h"
#include "font_fixture.h"

namespace {

// A font table built by hand and freed with its map.
using Font = pdftest::OneFont;

// A code table, freed with its holder.
struct FreeBytes {
    void operator()(pf_byte_table *t) const { free(t); }
};
using Bytes = std::unique_ptr<pf_byte_table, FreeBytes>;

std::string decode(const pf_font *f, const std::string &in, size_t cap = 1024)
{
    std::string out(cap + 8, '\x7f');
    size_t n = pf_decode(f, reinterpret_cast<const uint8_t *>(in.data()), in.size(), out.data(), cap);
    EXPECT_LE(n + (cap ? 1 : 0), cap);
    // Nothing past out_cap is touched.
    for (size_t i = cap; i < out.size(); i++) EXPECT_EQ(out[i], '\x7f') << "byte " << i;
    if (cap == 0) return "<untouched>";
    EXPECT_EQ(out[n], 0);
    return out.substr(0, n);
}

// Array-form texts for a range; empty strings leave slots empty.
char (*texts(std::initializer_list<const char *> list))[16]
{
    auto *t = static_cast<char (*)[16]>(calloc(list.size(), 16));
    size_t i = 0;
    for (const char *s : list) strcpy(t[i++], s);
    return t;
}

struct DecodeCase {
    const char *name;
    std::function<void(pf_font *)> setup; // null: decode with a null font
    std::string in;
    size_t cap;
    std::string want;
};

TEST(FontDecode, Table)
{
    const std::string big(1020, 'a');
    const DecodeCase cases[] = {
        // Latin-1 path.
        {"latin1 accent", nullptr, "Caf\xE9", 16, "Caf\xC3\xA9"},
        {"latin1 drops byte 0", nullptr, std::string("a\0b", 3), 16, "ab"},
        {"latin1 cap 4 gives nothing", nullptr, "abc", 4, ""},
        {"latin1 cap 1", nullptr, "abc", 1, ""},
        {"latin1 cap 0 writes nothing", nullptr, "abc", 0, "<untouched>"},
        {"latin1 keeps room for 4 bytes", nullptr, "abcdefgh", 8, "abcd"},
        {"latin1 first byte always tried", nullptr, "\xE9\xE9", 5, "\xC3\xA9"},
        {"latin1 empty input", nullptr, "", 16, ""},
        {"no map but two-byte width is still latin1", [](pf_font *f) { f->code_bytes = 2; },
         "AB", 16, "AB"},
        // One-byte table path.
        {"one-byte map, printable passes, 0x85 dropped",
         [](pf_font *f) { pf_set_char(f, 0x41, "X"); }, "AB\x85\x01", 16, "XB"},
        {"mapped text longer than one byte", [](pf_font *f) { pf_set_char(f, 0x66, "\xEF\xAC\x81"); },
         "ff", 16, "\xEF\xAC\x81\xEF\xAC\x81"},
        // Two-byte table path.
        {"two-byte codes and a lone last byte",
         [](pf_font *f) {
             f->code_bytes = 2;
             pf_set_char(f, 0x0041, "A");
             pf_set_char(f, 0x0000, "Z");
         },
         std::string("\x00\x41\x00", 3), 16, "AZ"},
        {"two-byte unmapped codes dropped, even printable ones",
         [](pf_font *f) {
             f->code_bytes = 3;
             pf_set_char(f, 0x0102, "q");
         },
         std::string("\x41\x42\x01\x02\x43", 5), 16, "q"},
        {"codes sorted by unsigned value",
         [](pf_font *f) {
             f->code_bytes = 2;
             pf_set_char(f, 0xFFFF, "c");
             pf_set_char(f, 0x8000, "b");
             pf_set_char(f, 0x0001, "a");
             pf_set_char(f, 0x7FFF, "m");
         },
         std::string("\x80\x00\x00\x01\xFF\xFF\x7F\xFF", 8), 16, "bacm"},
        // Ranges.
        {"incrementing range", [](pf_font *f) { pf_add_range(f, 0x20, 0x7E, 0x41, nullptr); }, "!",
         16, "B"},
        {"incrementing range counts the whole 16-bit value",
         [](pf_font *f) {
             f->code_bytes = 2;
             pf_add_range(f, 0x0100, 0x01FF, 0x00FF, nullptr);
         },
         "\x01\x01", 16, "\xC4\x80"},
        {"range base 0 gives no text for lo",
         [](pf_font *f) { pf_add_range(f, 0x41, 0x42, 0, nullptr); }, "AB", 16, "A\x01"},
        {"single entries win over ranges",
         [](pf_font *f) {
             pf_add_range(f, 0x41, 0x5A, 0x61, nullptr);
             pf_set_char(f, 0x42, "!");
         },
         "ABC", 16, "a!c"},
        {"first covering range wins",
         [](pf_font *f) {
             pf_add_range(f, 0x41, 0x42, 0x31, nullptr);
             pf_add_range(f, 0x41, 0x5A, 0x61, nullptr);
         },
         "ABC", 16, "12c"},
        {"empty array slot stops the search: B passes through, not 'b'",
         [](pf_font *f) {
             pf_add_range(f, 0x41, 0x43, 0, texts({"x", "", "z"}));
             pf_add_range(f, 0x41, 0x43, 0x61, nullptr);
         },
         "ABC", 16, "xBz"},
        {"empty-base range finds codes without text",
         [](pf_font *f) {
             f->code_bytes = 2;
             pf_add_range(f, 0x0000, 0xFFFF, kPfEmptyBase, nullptr);
             pf_add_range(f, 0x0000, 0xFFFF, 0x41, nullptr);
         },
         std::string("\x00\x00\xFF\xFF", 4), 16, ""},
        {"range with hi below lo is not added",
         [](pf_font *f) {
             pf_add_range(f, 0x42, 0x41, 0x61, texts({"q"}));
             pf_set_char(f, 0x7A, "z");
         },
         "AB", 16, "AB"},
        // Output limits.
        {"text that does not fit is skipped, a later one fits",
         [](pf_font *f) {
             pf_set_char(f, 0x01, "\xE2\x80\x99");
             pf_set_char(f, 0x02, "y");
         },
         big + "\x01\x02", 1024, big + "y"},
        {"pass-through byte needs room for the NUL", [](pf_font *f) { pf_set_char(f, 0x01, "q"); },
         "abcdef", 4, "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup) {
            EXPECT_EQ(decode(nullptr, c.in, c.cap), c.want);
            continue;
        }
        Font font;
        c.setup(font.f);
        pf_finalize(font.f);
        EXPECT_EQ(decode(font.f, c.in, c.cap), c.want);
    }
}

TEST(FontDecode, TextsAreCutTo15Bytes)
{
    Font font;
    pf_set_char(font.f, 'a', "0123456789abcdefghij");
    EXPECT_STREQ(font.f->chars[0].text, "0123456789abcde");
}

TEST(Utf8, LengthsAndRoom)
{
    struct {
        uint32_t cp;
        size_t cap;
        std::string want;
    } cases[] = {
        {0, 16, ""},
        {0x41, 16, "A"},
        {0x7FF, 16, "\xDF\xBF"},
        {0xD800, 16, "\xEF\xBF\xBD"}, // a surrogate value is no character
        {0xDFFF, 16, "\xEF\xBF\xBD"},
        {0x1F600, 16, "\xF0\x9F\x98\x80"},
        {0x10FFFF, 16, "\xF4\x8F\xBF\xBF"},
        {0x110000, 16, ""},
        {0x20AC, 4, "\xE2\x82\xAC"},
        {0x20AC, 3, ""},
        {0x41, 1, ""},
    };
    for (const auto &c : cases) {
        char buf[16] = {};
        size_t n = cm_utf8(buf, 0, c.cap, c.cp);
        EXPECT_EQ(std::string(buf, n), c.want) << std::hex << c.cp << " cap " << c.cap;
    }
}

TEST(FontMap, FindAddClear)
{
    fm_map map;
    fm_init(&map);
    EXPECT_EQ(fm_find(&map, "F1"), nullptr);
    pf_font *f1 = fm_add(&map, "F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->code_bytes, 1);
    EXPECT_EQ(f1->has_map, 0);
    pf_set_char(f1, 'A', "B");
    pf_add_range(f1, 1, 2, 0, texts({"a", "b"}));
    // The same name again: the same font, not reset.
    EXPECT_EQ(fm_add(&map, "F1"), f1);
    EXPECT_EQ(f1->nchars, 1);
    EXPECT_EQ(fm_find(&map, "F1"), f1);
    EXPECT_EQ(fm_find(&map, "f1"), nullptr);

    fm_clear(&map);
    EXPECT_EQ(map.count, 0);
    EXPECT_NE(map.items, nullptr);
    EXPECT_EQ(fm_find(&map, "F1"), nullptr);
    pf_font *again = fm_add(&map, "F1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->nchars, 0);
    EXPECT_EQ(again->nranges, 0);
    EXPECT_EQ(again->chars, nullptr);
    EXPECT_EQ(again->has_map, 0);
    fm_free(&map);
    EXPECT_EQ(map.items, nullptr);
    EXPECT_EQ(map.capacity, 0);
    fm_free(&map); // a second free is harmless
}

TEST(FontMap, LongNamesAndTheFontLimit)
{
    fm_map map;
    fm_init(&map);
    const std::string longname(70, 'N');
    pf_font *a = fm_add(&map, longname.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->name), longname.substr(0, 63));
    EXPECT_EQ(fm_find(&map, longname.c_str()), nullptr);
    EXPECT_NE(fm_add(&map, longname.c_str()), nullptr);
    EXPECT_EQ(map.count, 2);
    fm_clear(&map);

    for (int i = 0; i < 512; i++) {
        std::string n = "F" + std::to_string(i);
        pf_font *f = fm_add(&map, n.c_str());
        ASSERT_NE(f, nullptr) << i;
        pf_set_char(f, 1, "x"); // tables on every font exercise the frees
    }
    EXPECT_EQ(map.capacity, 512);
    EXPECT_EQ(fm_add(&map, "F512"), nullptr);
    // A name already present is still found when the map is full.
    EXPECT_EQ(fm_add(&map, "F7"), &map.items[7]);
    fm_free(&map);
}

TEST(FontMap, TableGrowthLimits)
{
    Font font;
    for (uint32_t i = 0; i < 140000; i++) pf_set_char(font.f, i, "x");
    EXPECT_EQ(font.f->nchars, 131072);
    EXPECT_EQ(font.f->cap_chars, 131072);
    for (uint32_t i = 0; i < 70000; i++) pf_add_range(font.f, i, i, 0x41, nullptr);
    EXPECT_EQ(font.f->nranges, 65536);
    EXPECT_EQ(font.f->cap_ranges, 65536);
    // A refused range frees the texts it was given (the leak checker sees it).
    pf_add_range(font.f, 1, 1, 0, texts({"z"}));
    EXPECT_EQ(font.f->nranges, 65536);
    EXPECT_EQ(pf_reserve_ranges(font.f, 1), 0);
}

TEST(FontMap, FinalizeToleratesNullAndSmallTables)
{
    pf_finalize(nullptr);
    Font font;
    pf_finalize(font.f);
    pf_set_char(font.f, 5, "a");
    pf_finalize(font.f);
    EXPECT_EQ(decode(font.f, "\x05"), "a");
}

// A font with many ranges has them folded into single codes when it is
// finalised; every code must decode exactly as the first-range search
// gives it: single entries first, overlapping ranges in insertion order,
// empty array slots and the empty base stopping the search, codes beyond
// two bytes never asked for.
TEST(FontMap, ManyRangesDecodeAsTheFirstRangeGives)
{
    Font font;
    font.f->code_bytes = 2;
    struct Model {
        uint32_t lo, hi;
        int32_t base;
        std::vector<std::string> slots; // empty: incrementing form
    };
    std::vector<Model> model;
    auto add = [&](uint32_t lo, uint32_t hi, int32_t base, std::vector<std::string> slots) {
        char (*t)[16] = nullptr;
        if (!slots.empty()) {
            t = static_cast<char (*)[16]>(calloc(slots.size(), 16));
            for (size_t i = 0; i < slots.size(); i++) strcpy(t[i], slots[i].c_str());
        }
        pf_add_range(font.f, lo, hi, base, t);
        model.push_back({lo, hi, base, slots});
    };
    add(0x0100, 0x01FF, 0x4E00, {});                 // CJK block
    add(0x0180, 0x0280, 0x0041, {});                 // overlaps: only 0x200.. counts
    add(0x0300, 0x0303, 0, {"a", "", "cc", "ddd"});  // an empty slot stops the search
    add(0x0300, 0x0310, 0x0061, {});
    add(0x0400, 0x04FF, INT32_MIN, {});              // found, never any text
    add(0x0400, 0x0410, 0x0041, {});
    add(0xFFF0, 0x1FFFF, 0x0030, {});                // runs past the two-byte codes
    for (uint32_t i = 0; i < 100; i++) add(0x1000 + 2 * i, 0x1000 + 2 * i, 0x61 + (i % 26), {});
    add(0x0000, 0xFFFF, 0x0021, {});                 // catches the rest (cp 0 gives nothing)
    pf_set_char(font.f, 0x0101, "single");
    pf_set_char(font.f, 0x0777, "other");
    pf_finalize(font.f);

    auto expect = [&](uint32_t code) -> std::string {
        if (code == 0x0101) return "single";
        if (code == 0x0777) return "other";
        for (const Model &m : model) {
            if (code < m.lo || code > m.hi) continue;
            if (!m.slots.empty()) return code - m.lo < m.slots.size() ? m.slots[code - m.lo] : "";
            char buf[16];
            size_t n = cm_utf8(buf, 0, sizeof buf, static_cast<uint32_t>(m.base) + (code - m.lo));
            return std::string(buf, n);
        }
        return "";
    };
    for (uint32_t code = 0; code <= 0xFFFF; code++) {
        const char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        ASSERT_EQ(decode(font.f, std::string(in, 2)), expect(code)) << std::hex << code;
    }
}

// A CMap of 65,536 ranges must not make each decoded code a search
// through all of them (the CTest timeout guards this).
TEST(FontMap, ManyRangesDecodeQuickly)
{
    Font font;
    font.f->code_bytes = 2;
    for (uint32_t i = 0; i < 65536; i++) pf_add_range(font.f, 65535 - i, 65535 - i, 0x41, nullptr);
    pf_finalize(font.f);
    const std::string codes(1000, '\x01');
    std::string out;
    for (int i = 0; i < 20000; i++) out = decode(font.f, codes);
    EXPECT_EQ(out, std::string(500, 'A'));
}

// A random table: single mappings, in runs (odd rounds) or scattered,
// with repeated codes and codes past 255, and overlapping ranges of all
// three forms reaching across 255, enough of them now and then (every
// fifth round) to be folded into the single mappings.
void random_table(std::mt19937 &rng, int round, pf_font *f)
{
    const int nchars = static_cast<int>(rng() % 300), nranges = static_cast<int>(rng() % (round % 5 ? 12 : 90));
    // Every other table is a run of codes from a random start, with a
    // code repeated or left out now and then.
    uint32_t next = rng() % 200;
    for (int i = 0; i < nchars; i++) {
        uint32_t code = rng() % 4 ? rng() % 300 : rng() % 70000;
        if (round % 2) {
            code = next;
            next += rng() % 8 ? 1 : rng() % 3;
        }
        const std::string text(1 + rng() % 15, static_cast<char>('a' + rng() % 26));
        pf_set_char(f, code, text.c_str());
    }
    for (int i = 0; i < nranges; i++) {
        const uint32_t lo = rng() % 4 ? rng() % 280 : rng() % 70000, hi = lo + rng() % (rng() % 3 ? 20 : 400);
        const int form = static_cast<int>(rng() % 3);
        if (form == 0) {
            const uint32_t n = hi - lo + 1;
            auto *t = static_cast<char (*)[16]>(calloc(n, 16));
            for (uint32_t k = 0; k < n; k++)
                if (rng() % 5) t[k][0] = static_cast<char>('A' + rng() % 26);
            pf_add_range(f, lo, hi, 0, t);
        } else {
            pf_add_range(f, lo, hi, form == 1 ? static_cast<int32_t>(0x41 + rng() % 0x3000) : kPfEmptyBase, nullptr);
        }
    }
}

} // namespace

// The code table gives what the lookup gives, on random tables: single
// mappings, in runs or scattered, with repeated codes (which only the
// binary search may settle) and codes past 255, overlapping ranges of all
// three forms reaching across 255, and enough ranges now and then to be
// folded into the single mappings.  A parsed CMap mixes bfchar and
// bfrange.  A code decoded alone is what pf_decode gives for its bytes, in
// tables of one- and two-byte codes.
TEST(FontMap, CodeTableAnswersAsTheLookup)
{
    std::mt19937 rng(29);
    auto check = [](pf_font *f, const std::string &what) {
        const Bytes table(pf_byte_table_of(f));
        const pf_byte_table *bytes = table.get();
        if (f->has_map) {
            ASSERT_NE(bytes, nullptr) << what;
        } else {
            EXPECT_EQ(bytes, nullptr) << what;
        }
        for (uint32_t c = 0; c < 256 && bytes; c++) {
            char s1[16];
            const char *want = pf_lookup(f, c, s1);
            EXPECT_STREQ(bytes->texts[c], want ? want : "") << what << " code " << c;
            EXPECT_EQ(15u - static_cast<uint8_t>(bytes->texts[c][15]), strlen(bytes->texts[c])) << what << " code " << c;
        }
        // One code decoded as pf_decode decodes the string of it.
        if (!f->has_map) return;
        for (uint32_t c = 0; c < 70000; c += c < 320 ? 1 : 97) {
            const bool two = f->code_bytes > 1 && c > 0xFF;
            if (c > 0xFF && !two) break;
            if (c > 0xFFFF) break;
            const uint8_t in[2] = {static_cast<uint8_t>(two ? c >> 8 : c), static_cast<uint8_t>(c)};
            char want[16], got[16];
            const size_t nw = pf_decode(f, in, two ? 2 : 1, want, sizeof want);
            for (const pf_byte_table *with : {bytes, static_cast<const pf_byte_table *>(nullptr)}) {
                ASSERT_EQ(pf_decode_code(f, with, c, got), nw) << what << " code " << c;
                EXPECT_STREQ(got, want) << what << " code " << c;
            }
        }
    };
    for (int round = 0; round < 400; round++) {
        Font font;
        font.f->code_bytes = round % 3 ? 1 : 2;
        random_table(rng, round, font.f);
        pf_finalize(font.f);
        check(font.f, "round " + std::to_string(round));
    }
    Font parsed;
    const std::string cmap = "begincodespacerange <00> <FF> endcodespacerange\n"
                             "3 beginbfchar <20> <0020> <41> <0042> <41> <0043> endbfchar\n"
                             "3 beginbfrange <30> <39> <0030> <40> <4F> [<0061> <0062>] <F0> <FF> <0041>\n"
                             "endbfrange\n";
    pf_parse_tounicode(parsed.f, reinterpret_cast<const uint8_t *>(cmap.data()), cmap.size());
    pf_finalize(parsed.f);
    check(parsed.f, "parsed CMap");
}

// The text table of the codes below 256 decodes as the search it stands
// for (the same table without it), for strings of one- and two-byte
// codes and for outputs too small for some texts.
TEST(FontMap, CodeTableDecodesAsTheSearch)
{
    std::mt19937 rng(31);
    for (int round = 0; round < 300; round++) {
        Font font;
        font.f->code_bytes = round % 3 ? 1 : 2;
        random_table(rng, round, font.f);
        pf_finalize(font.f);
        const Bytes table(pf_byte_table_of(font.f));
        ASSERT_TRUE(font.f->has_map == 0 || table);
        for (int k = 0; k < 20; k++) {
            std::string in(rng() % 40, '\0');
            for (char &c : in) c = static_cast<char>(rng() % 4 ? rng() % 256 : (rng() % 2 ? 0 : rng() % 3));
            const size_t cap = rng() % 2 ? 1024 : 1 + rng() % 24;
            std::vector<char> want(cap), got(cap);
            const auto *bytes = reinterpret_cast<const uint8_t *>(in.data());
            const size_t nw = pf_decode(font.f, bytes, in.size(), want.data(), cap);
            ASSERT_EQ(pf_decode_fast(font.f, table.get(), bytes, in.size(), got.data(), cap), nw) << "round " << round;
            EXPECT_EQ(std::string(got.data(), nw), std::string(want.data(), nw)) << "round " << round;
        }
    }
}

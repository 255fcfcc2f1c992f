// content_test.cpp - the content stream text scanner: operators, strings,
// line endings and sizes, line cleaning, limits, and linear time on
// unterminated strings and arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pdf/pdf_internal.h"

namespace {

using Lines = std::vector<std::pair<std::string, double>>;

// Copies each text and size out of the fixed result struct, so whole results compare with == and
// stay valid after r is freed.
Lines lines_of(const ppdf_result &r)
{
    Lines out;
    for (int i = 0; i < r.line_count; i++) out.emplace_back(r.lines[i].text, r.lines[i].font_size);
    return out;
}

// Each call starts from a fresh result and a zeroed text state, so no font, size or baseline
// carries over from one case to the next. A null fonts leaves text undecoded by any font map.
Lines scan(const std::string &s, fm_map *fonts = nullptr)
{
    auto res = std::make_unique<ppdf_result>();
    text_state st{};
    st.fonts = fonts;
    content_scan(reinterpret_cast<const uint8_t *>(s.data()), s.size(), res.get(), &st);
    return lines_of(*res);
}

std::vector<std::string> texts(const Lines &l)
{
    std::vector<std::string> out;
    for (const auto &p : l) out.push_back(p.first);
    return out;
}

// want holds the lines in stream order. A size of 0 means that no Tf had set a size by the time
// the line ended.
struct ScanCase {
    const char *name;
    std::string stream;
    Lines want;
};

TEST(ContentScan, OperatorsLinesAndSizes)
{
    // Together with 1000 bytes, a 30-byte piece would make 1030 and is left out whole, yet the
    // later "c" still fits. A 22-byte piece fills the line to exactly 1022, so there "c" is the
    // one left out.
    const std::string a1000(1000, 'a');
    const ScanCase cases[] = {
        {"two text objects", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT 72 680 Td (World) Tj ET",
         {{"Hello", 12}, {"World", 12}}},
        {"Td with zero rise is a word space", "(Hello) Tj 20 0 Td (World) Tj", {{"Hello World", 0}}},
        {"Td with a rise ends the line", "(Hello) Tj 0 -14 Td (World) Tj", {{"Hello", 0}, {"World", 0}}},
        {"TD like Td", "(A) Tj 5 0 TD (B) Tj", {{"A B", 0}}},
        {"Td with an unreadable operand", "(A) Tj /x Td (B) Tj", {{"A", 0}, {"B", 0}}},
        {"kerning -20 and -250", "[(Hel) -20 (lo) -250 (World)] TJ", {{"Hello World", 0}}},
        {"kerning of exactly -100", "[(A) -100 (B)] TJ", {{"A B", 0}}},
        {"kerning -99.9", "[(A) -99.9 (B)] TJ", {{"AB", 0}}},
        {"kerning never doubles or leads a space", "[-300 (A) -300 -300 (B) 500] TJ", {{"A B", 0}}},
        {"shows join without a space", "(A) Tj (B) Tj", {{"AB", 0}}},
        {"Tm on the same baseline", "1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 200 700 Tm (B) Tj", {{"A B", 0}}},
        {"Tm on a new baseline", "1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 72 686 Tm (B) Tj", {{"A", 0}, {"B", 0}}},
        {"the first Tm ends the line", "(A) Tj 1 0 0 1 72 700 Tm (B) Tj", {{"A", 0}, {"B", 0}}},
        {"Tm with four operands", "(A) Tj 1 0 0 1 Tm (B) Tj", {{"A", 0}, {"B", 0}}},
        {"T*", "(A) Tj T* (B) Tj", {{"A", 0}, {"B", 0}}},
        {"largest Tf size of the line", "/F1 10 Tf (a) Tj /F1 14 Tf (b) Tj", {{"ab", 14}}},
        {"size 0 before any Tf", "(x) Tj T* /F1 9 Tf (y) Tj", {{"x", 0}, {"y", 9}}},
        {"a line without a sized show takes the current Tf size", "(x) Tj /F1 9 Tf T*", {{"x", 9}}},
        {"an empty show carries its size", "/F1 9 Tf () Tj T* /F1 5 Tf (A) Tj", {{"A", 9}}},
        {"quote", "(x) Tj (y) '", {{"x", 0}, {"y", 0}}},
        {"double quote", "(x) Tj 1 2 (y) \"", {{"x", 0}, {"y", 0}}},
        {"array without TJ", "[(no)] (yes) Tj", {{"yes", 0}}},
        {"lone string before TJ", "(solo) TJ", {{"solo", 0}}},
        {"string before another operator", "(no) Tz (yes) Tj", {{"yes", 0}}},
        {"ETX is not ET", "/F1 5 Tf (A) Tj ETX /F1 9 Tf (B) Tj", {{"AB", 9}}},
        {"ET", "/F1 5 Tf (A) Tj ET /F1 9 Tf (B) Tj", {{"A", 5}, {"B", 9}}},
        {"ET before a delimiter is not ET", "(A) Tj ET(B) Tj", {{"AB", 0}}},
        {"an operator needs a delimiter after it", "(A) Tj 0 -5 Tdx (B) Tj", {{"AB", 0}}},
        {"a delimiter right after an operator", "(A) Tj 0 -5 Td(B) Tj", {{"A", 0}, {"B", 0}}},
        {"escaped parenthesis and octal", "(a\\)b\\101) Tj", {{"a)bA", 0}}},
        {"nested parentheses", "(a(b)c) Tj", {{"a(b)c", 0}}},
        {"backslash before a line end", "(line1\\\nline2) Tj (x\\\r\ny) Tj", {{"line1line2xy", 0}}},
        {"hex string", "<48 65 6c 6c 6f> Tj", {{"Hello", 0}}},
        {"odd hex digit", "<4> Tj", {{"@", 0}}},
        {"non-hex letters ignored", "<4g1> Tj", {{"A", 0}}},
        {"hex strings in an array", "[<41> -200 <42>] TJ", {{"A B", 0}}},
        {"25% control bytes dropped", "(ab\\001c) Tj", {}},
        {"20% control bytes kept", "(ab\\001cd) Tj", {{"ab\x01" "cd", 0}}},
        {"whitespace only dropped", "(   ) Tj", {}},
        {"trimmed", "(  x  ) Tj", {{"x", 0}}},
        {"a piece past 1,022 bytes is left out", std::string("(") + a1000 + ") Tj (" + std::string(30, 'b') + ") Tj (c) Tj",
         {{a1000 + "c", 0}}},
        {"exactly 1,022 bytes", std::string("(") + a1000 + ") Tj (" + std::string(22, 'b') + ") Tj (c) Tj",
         {{a1000 + std::string(22, 'b'), 0}}},
        {"the main scan retries after an unterminated string", "((a) Tj", {{"a", 0}}},
        {"escaped opener inside an unterminated string", "(\\((b) Tj", {{"b", 0}}},
        {"unterminated hex string", "<41 (x) Tj", {{"x", 0}}},
        {"unterminated array rescanned", "[(a) (b) Tj", {{"b", 0}}},
        {"a nested opener closes the array", "[ [(a)] TJ", {{"a", 0}}},
        {"closed array then unterminated one", "[(x)] TJ [ (y) Tj", {{"xy", 0}}},
        {"T as the last byte", "(A) Tj T", {{"A", 0}}},
    };
    for (const auto &c : cases) EXPECT_EQ(scan(c.stream), c.want) << c.name;
}

// Shapes that TeX, Ghostscript and Cairo write.  The size is the Tf operand
// even when the text matrix scales it; kerning before any text of an array
// adds no space; the raised and lowered letters of the TeX logo are lines
// of their own.
TEST(ContentScan, ShapesOfRealWriters)
{
    const ScanCase cases[] = {
        {"pdfTeX",
         "/F20 9.9626 Tf 211.506 582.194 Td [(This)-333(\\014le)-334(is)]TJ/F19 6.9738 Tf 134.2 0 Td [(b)27(y)]TJ",
         {{"This \x0C" "le is by", 9.9626}}},
        {"TeX logo",
         "/F29 17.2154 Tf [(with)-302(L)]TJ/F31 11.9552 Tf 91.22 3.592 Td [(A)]TJ/F29 17.2154 Tf 6.407 -3.592 Td "
         "[(T)]TJ 8.861 -3.706 Td [(E)]TJ 8.841 3.706 Td [(X)-138(2)]TJ",
         {{"with L", 17.2154}, {"A", 11.9552}, {"T", 17.2154}, {"E", 17.2154}, {"X 2", 17.2154}}},
        {"Ghostscript",
         "/R16 17.2154 Tf 1 0 0 1 166.353 664.286 Tm [(T)-0.599878(h)-0.899109(e)-302.392(fi)-0.300648(le)]TJ "
         "/R18 17.2154 Tf 57.566 0 Td [(cm)-0.6(fonts)]TJ",
         {{"The file cmfonts", 17.2154}}},
        {"Cairo",
         "17.194487 0 0 -17.194487 166.15 177.84 Tm /f-0-0 1 Tf [(The)]TJ /f-0-1 1 Tf [()-304(fi)]TJ "
         "/f-0-0 1 Tf (le)Tj /f-1-0 1 Tf [()-303(cmfon)-3(ts)]TJ 11.94 0 0 -11.94 417.27 174.25 Tm (A)Tj",
         {{"Thefilecmfonts", 1}, {"A", 1}}},
    };
    for (const auto &c : cases) EXPECT_EQ(scan(c.stream), c.want) << c.name;
}

TEST(ContentScan, EmptyStreamAndLineLimit)
{
    EXPECT_TRUE(scan("").empty());
    std::string s;
    // Every T* ends one line, so 250 lines are offered and the first 200 are kept. The last one
    // kept is therefore number 199, counting from 0.
    for (int i = 0; i < 250; i++) s += "(line " + std::to_string(i) + ") Tj T* ";
    Lines l = scan(s);
    // Must stop the test on a mismatch, because the next check indexes l[199].
    ASSERT_EQ(l.size(), 200u);
    EXPECT_EQ(l[199].first, "line 199");
}

TEST(ContentScan, EmitLineCleaning)
{
    // The literals are split after a hex escape because such an escape takes in every hex digit
    // that follows: "\xA0b" would be read as one number. The two line-end cases differ by share: 2
    // of 3 bytes is too many control bytes, 2 of 12 is few enough to keep the line.
    const struct {
        const char *in;
        const char *want; // null: dropped
    } cases[] = {
        {"a\xC2\xA0" "b", "a b"},
        {"a\xE2\x80\x83" "b\xE2\x80\xAF" "c", "a b c"},
        {"a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c", "abc"},
        {"a\xE2\x80\x8C" "b", "a\xE2\x80\x8C" "b"},
        {"\xEF\xBB\xBF  \xEF\xBB\xBF", nullptr},
        {"\xC2\xA0\t", nullptr},
        {"x\r\n", nullptr},        // trailing line ends count as control bytes
        {"abcdefghij\r\n", "abcdefghij"},
        {"a\tb", "a\tb"},          // TAB is no control byte here
    };
    for (const auto &c : cases) {
        auto res = std::make_unique<ppdf_result>();
        emit_line(res.get(), c.in, 7.5);
        if (!c.want) {
            EXPECT_EQ(res->line_count, 0) << c.in;
            continue;
        }
        ASSERT_EQ(res->line_count, 1) << c.in;
        EXPECT_STREQ(res->lines[0].text, c.want);
        EXPECT_EQ(res->lines[0].font_size, 7.5);
    }
}

TEST(ContentScan, NumsBeforeReadsOnlyTheOperandsRightBeforeTheOperator)
{
    const std::string s = "/F1 9 Tf 12 0 0 12 72 700 Tm";
    double out[6] = {};
    const auto *t = reinterpret_cast<const uint8_t *>(s.data());
    // The end offset is that of the operator's T, and the operands are read backwards from there.
    // They still come out in stream order, as the next check shows.
    ASSERT_EQ(nums_before(t, s.size() - 2, out, 6), 6);
    EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{12, 0, 0, 12, 72, 700}));
    // A name stops the reading, but the digit that ends /F1 is a number run.
    EXPECT_EQ(nums_before(t, 6, out, 2), 2);
    // Offset 6 is the T of the first Tf. Going back from it gives 9 and then the 1 of /F1, where
    // the F ends the run. From offset 3 that 1 is the only number left, and from offset 0 there is
    // nothing to read.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(nums_before(t, 3, out, 2), 1);
    EXPECT_EQ(nums_before(t, 0, out, 1), 0);
}

TEST(ContentScan, RawStringsCutAt1024Bytes)
{
    uint8_t out[1024];
    std::string lit = std::string("(") + std::string(1500, 'x') + ")rest";
    size_t pos = 0;
    // The result is capped at the buffer size, but the position still moves past the whole string:
    // 1 + 1500 + 1 = 1502, just before "rest". A position stopped at the cut would leave the
    // remaining x bytes to be scanned as operators.
    EXPECT_EQ(rd_raw_literal(reinterpret_cast<const uint8_t *>(lit.data()), lit.size(), &pos, out), 1024);
    EXPECT_EQ(pos, 1502u);
    std::string hex = std::string("<") + std::string(3000, 'a') + "b>";
    pos = 0;
    // 3001 hex digits make 1501 bytes, again more than the buffer holds, and the position still
    // ends after the '>'.
    EXPECT_EQ(rd_raw_hex(reinterpret_cast<const uint8_t *>(hex.data()), hex.size(), &pos, out), 1024);
    EXPECT_EQ(pos, hex.size());
    pos = 0;
    // An unterminated string gives -1 and leaves the position alone, so the caller can go on from
    // the byte after the opener. "<<" is refused too, since it opens a dictionary and not a hex
    // string.
    EXPECT_EQ(rd_raw_literal(reinterpret_cast<const uint8_t *>("(abc"), 4, &pos, out), -1);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(rd_raw_hex(reinterpret_cast<const uint8_t *>("<"), 1, &pos, out), -1);
    EXPECT_EQ(rd_raw_hex(reinterpret_cast<const uint8_t *>("<<>>"), 4, &pos, out), -1);
}

// A font F1 that shows code 'A' as 'X', set up without the CMap reader.
struct OneFont {
    fm_map map;
    OneFont()
    {
        fm_init(&map);
        pf_font *f = fm_add(&map, "F1");
        f->chars = static_cast<pf_char *>(calloc(1, sizeof(pf_char)));
        f->chars[0].code = 'A';
        strcpy(f->chars[0].text, "X");
        // Both counts must match the single entry allocated above. The array is not freed
        // separately here; the map's release in the destructor is the only cleanup.
        f->nchars = f->cap_chars = 1;
        f->has_map = 1;
    }
    ~OneFont() { fm_free(&map); }
};

TEST(ContentScan, TfSelectsTheFontByName)
{
    // F2 is not in the map, so an A shown in it stays A, while an A shown in F1 becomes X. The
    // letters of the result thus tell which font was in force at each show.
    OneFont f;
    const ScanCase cases[] = {
        {"mapped and unknown font", "/F1 12 Tf (A) Tj /F2 12 Tf (A) Tj", {{"XA", 12}}},
        {"the font persists over ET", "/F1 12 Tf BT (A) Tj ET BT (A) Tj ET", {{"X", 12}, {"X", 12}}},
        {"an unreadable name keeps the font", "/F1 12 Tf (A) Tj F2 12 Tf (A) Tj", {{"XX", 12}}},
        {"the nearest separator starts the name", "/F2 12 Tf (A) Tj /X /Y/Z/F1 12 Tf (A) Tj", {{"AX", 12}}},
        {"name walked back over a long token", std::string("/F1 1 Tf /") + std::string(3000, 'Z') + ")Tf)Tf (A) Tj",
         {{"A", 1}}},
    };
    for (const auto &c : cases) EXPECT_EQ(scan(c.stream, &f.map), c.want) << c.name;
}

// --- the plain scan, retrying every unterminated construct, as reference

struct Ref {
    Ref(const std::string &text, ppdf_result *r) : s(text), res(r) {}
    // A reference, not a copy: the stream must outlive this object.
    const std::string &s;
    ppdf_result *res;
    // Font, size and last baseline live here and not with the line, so they outlast T*, ET and
    // every other line end. The caller sets st.fonts before run().
    text_state st{};
    std::string line;
    // Largest Tf size among the shows since the last emitted line; 0 until a show happens with a
    // size set.
    double size = 0;
    // Holds the bytes of the latest string read. decode() must run before the next read overwrites
    // them.
    uint8_t raw[1024];
    char dec[1024];

    const uint8_t *t() const { return reinterpret_cast<const uint8_t *>(s.data()); }
    // The test for a zero byte is needed because strchr also finds the terminator of its list,
    // which would make NUL count as white space. num() needs it for the same reason.
    static bool ws(char c) { return c && strchr(" \t\n\v\f\r", c); }
    static bool num(char c) { return c && strchr("0123456789+-.", c); }
    std::string decode(int n)
    {
        pf_decode(st.font, raw, n, dec, 1024);
        return dec;
    }
    // Adds a piece whole or not at all, so a long piece is skipped while a shorter one after it
    // can still fit.
    static void add(std::string &b, const std::string &x)
    {
        if (!x.empty() && b.size() + x.size() <= 1022) b += x;
    }
    void grow()
    {
        if (st.has_tf_size && st.tf_size > size) size = st.tf_size;
    }
    void end()
    {
        // Returning here keeps size as it is. In "/F1 9 Tf () Tj T* /F1 5 Tf (A) Tj" the empty
        // show sets 9, T* finds no text and leaves it, and the line "A" comes out with 9, not 5.
        if (line.empty()) return;
        // Without a sized show the Tf size in force at the line's end is used: "(x) Tj /F1 9 Tf
        // T*" gives 9.
        emit_line(res, line.c_str(), size > 0 ? size : st.tf_size);
        line.clear();
        size = 0;
    }
    void space()
    {
        if (!line.empty() && line.back() != ' ' && line.size() != 1022) line += ' ';
    }
    // Takes the offset of a '[' and returns where the main loop goes on. Text gathers in a buffer
    // of its own and joins the line only if TJ follows the closing bracket; otherwise it is
    // dropped.
    size_t array(size_t p)
    {
        std::string a;
        for (size_t i = p + 1; i < s.size();) {
            char c = s[i];
            if (c == ']') {
                size_t j = i + 1;
                while (j < s.size() && ws(s[j])) j++;
                // j may equal the size here. compare() accepts that offset and sees an empty
                // piece, which differs from "TJ".
                if (s.compare(j, 2, "TJ") == 0) {
                    add(line, a);
                    grow();
                    return j + 2;
                }
                return i + 1;
            }
            // For a '<' in the last byte, s[i + 1] is the terminating NUL that a const std::string
            // guarantees. An inner '[' matches no branch with a meaning and is stepped over, so
            // the first ']' closes the array.
            if (c == '(' || (c == '<' && s[i + 1] != '<')) {
                size_t q = i;
                int n = c == '(' ? rd_raw_literal(t(), s.size(), &q, raw) : rd_raw_hex(t(), s.size(), &q, raw);
                if (n < 0) {
                    i++;
                    continue;
                }
                add(a, decode(n));
                i = q;
            } else if (num(c)) {
                size_t b = i;
                while (i < s.size() && num(s[i])) i++;
                // A number of -100 or less stands for a word space: -250 adds one, -20 and -99.9
                // do not. The test looks at this array's text, not at the line's, so in
                // "[()-304(fi)]TJ" no space is added even if the line already has text.
                if (strtod(s.substr(b, std::min<size_t>(i - b, 39)).c_str(), nullptr) <= -100 && !a.empty() &&
                    a.back() != ' ' && a.size() < 1022)
                    a += ' ';
            } else {
                i++;
            }
        }
        // No ']' up to the end: the gathered text is dropped and the contents are scanned again as
        // ordinary stream. "[(a) (b) Tj" therefore gives "b", as no show operator follows (a).
        return p + 1;
    }
    void run()
    {
        size_t p = 0, n = s.size();
        while (p < n) {
            char c = s[p];
            if (c == '(' || (c == '<' && !(p + 1 < n && s[p + 1] == '<'))) {
                size_t q = p;
                int k = c == '(' ? rd_raw_literal(t(), n, &q, raw) : rd_raw_hex(t(), n, &q, raw);
                // Only the opener is skipped, so a complete string further in is still found:
                // "((a) Tj" fails at offset 0 and reads (a) at offset 1. This retry is what makes
                // the plain scan slow on many openers.
                if (k < 0) {
                    p++;
                    continue;
                }
                size_t r = q;
                while (r < n && ws(s[r])) r++;
                // Set before the operator is checked: a string that no show operator follows is
                // dropped, and the scan goes on right behind it.
                p = q;
                if (r + 1 < n && s[r] == 'T' && (s[r + 1] == 'J' || s[r + 1] == 'j')) {
                    add(line, decode(k));
                    grow();
                    p = r + 2;
                } else if (r < n && (s[r] == '\'' || s[r] == '"')) {
                    // The quote operators move to a new line before they show, so the old line
                    // must be ended before the string is added.
                    end();
                    add(line, decode(k));
                    grow();
                    p = r + 1;
                }
            } else if (c == '[') {
                p = array(p);
            } else if (c == 'T') {
                if (p + 1 >= n) break;
                // Rejects longer words such as Tdx: the operator must be followed by white space,
                // a NUL, one of the listed delimiters or the end of the stream.
                if (p + 2 < n && !ws(s[p + 2]) && s[p + 2] && !strchr("/[]<>()", s[p + 2])) {
                    p++;
                    continue;
                }
                double v[6];
                char op = s[p + 1];
                if (op == 'f') {
                    // An unreadable size leaves the earlier one in force.
                    if (nums_before(t(), p, v, 1) == 1) st.tf_size = v[0], st.has_tf_size = 1;
                    // Walks back over spaces, the size and spaces again to the end of the name,
                    // then k goes back to its start. For "/F1 12 Tf" with T at 7, j goes to 6, 4
                    // and 3, and k stops at 1, right after the slash.
                    size_t j = p;
                    while (j > 0 && ws(s[j - 1])) j--;
                    while (j > 0 && num(s[j - 1])) j--;
                    while (j > 0 && ws(s[j - 1])) j--;
                    size_t k = j;
                    while (k > 0 && s[k - 1] != '/' && !ws(s[k - 1])) k--;
                    // Without a slash right before the name, or with an empty name, the current
                    // font stays. A readable name that the map lacks replaces it, so later text is
                    // no longer mapped by the old font.
                    if (st.fonts && k > 0 && s[k - 1] == '/' && k < j)
                        st.font = fm_find(st.fonts, s.substr(k, std::min<size_t>(j - k, 63)).c_str());
                } else if (op == 'd' || op == 'D') {
                    // Missing or unreadable operands are treated like a vertical move and end the
                    // line.
                    if (nums_before(t(), p, v, 2) == 2 && v[1] == 0)
                        space();
                    else
                        end();
                } else if (op == 'm') {
                    // Baselines are compared exactly, and the first Tm has none to compare with,
                    // so it ends the line. A Tm with unreadable operands ends the line too but
                    // keeps the old baseline for the next comparison.
                    if (nums_before(t(), p, v, 6) == 6 && st.has_last_tm && v[5] == st.last_tm_y) {
                        space();
                    } else {
                        end();
                        if (nums_before(t(), p, v, 6) == 6) st.has_last_tm = 1, st.last_tm_y = v[5];
                    }
                } else if (op == '*') {
                    end();
                } else {
                    p++;
                    continue;
                }
                p += 2;
            } else if (c == 'E' && p + 1 < n && s[p + 1] == 'T' && (p + 2 == n || ws(s[p + 2]))) {
                // Stricter than the T operators: a delimiter does not do, so "ET(B)" is not an ET
                // and the text around it stays on one line.
                end();
                p += 2;
            } else {
                p++;
            }
        }
        // Emits the text still pending when the stream ends without a line-ending operator.
        end();
    }
};

// Random streams rich in unterminated strings, escapes and arrays give the
// lines of the plain scan that retries every construct.
TEST(ContentScan, SameLinesAsThePlainScanOnMalformedStreams)
{
    OneFont f;
    const char *pieces[] = {"(", ")", "\\", "\\(", "\\)", "\\\\", "<", ">", "<<", "[", "]", " ", "A", "b",
                            " Tj", " TJ", "'", " -200 ", " 0 -9 Td ", "T*", " ET ", "/F1 9 Tf ", "/F2 3 Tf ",
                            "1 0 0 1 0 5 Tm ", "\\101", "4", "\n"};
    // The fixed seed gives the same streams on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Short streams in number, and a few long ones that span several
    // blocks of the index the scanner keeps for unterminated strings.
    for (int round = 0; round < 3040; round++) {
        std::string s;
        // Rounds 0 to 2999 use 1 to 60 pieces, the last 40 use 2000 to 3999.
        int n = round < 3000 ? 1 + static_cast<int>(rng() % 60) : 2000 + static_cast<int>(rng() % 2000);
        for (int i = 0; i < n; i++) s += pieces[rng() % std::size(pieces)];
        auto want = std::make_unique<ppdf_result>();
        Ref ref(s, want.get());
        // Both scans must use the same font map, or mapped letters would differ without any fault
        // in the scanning.
        ref.st.fonts = &f.map;
        ref.run();
        EXPECT_EQ(scan(s, &f.map), lines_of(*want)) << s;
        // Stops at the first difference, so the log shows a single failing stream.
        if (HasFailure()) break;
    }
}

// Megabytes of openers finish promptly (the CTest timeout guards this).
TEST(ContentScan, LinearOnMegabytesOfOpeners)
{
    // Four mebibytes, 4,194,304 bytes. Reading to the end again from each '(' would take about 8.8
    // million million byte steps.
    const size_t mb = 4 << 20;
    for (char c : {'(', '<', '['}) EXPECT_TRUE(scan(std::string(mb, c)).empty()) << c;
    std::string hex;
    while (hex.size() < mb) hex += "<a";
    EXPECT_TRUE(scan(hex).empty());
    std::string mixed;
    while (mixed.size() < mb) mixed += "[(<(\\(";
    EXPECT_TRUE(scan(mixed).empty());
    // An unterminated string early on does not hide the text after it.
    std::string tail = std::string("(") + std::string(mb, '(') + std::string(mb / 2, ')') + "(end) Tj";
    // The closers match only the inner half of the openers. That balanced string has no show
    // operator behind it and is dropped, which leaves "end" as the only line.
    EXPECT_EQ(texts(scan(tail)), std::vector<std::string>{"end"});
    std::string toks = std::string("/F1 1 Tf /") + std::string(mb / 4, 'Z');
    while (toks.size() < mb) toks += ")Tf";
    // About a million Tf operators follow one name that starts over a million bytes back, so
    // walking back to its slash for each of them would be quadratic.
    EXPECT_TRUE(scan(toks).empty());
}

} // namespace

// naming_test.cpp - stems from hand-filled parse results: the strategies,
// the title heuristic, the date reader and the sanitiser.
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <folionym/folionym.h>
#include "front/front_internal.h"

namespace {

using Lines = std::vector<std::pair<double, std::string>>;

// The parse result is about 200 KB: on the heap, zero-filled like a parse.
std::unique_ptr<ppdf_result> make_result(const Lines &lines, const std::string &title = "",
                                         const std::string &created = "",
                                         const std::string &modified = "")
{
    // make_unique value-initialises the result, so line_count starts at 0 and whatever is not set
    // below stays zero.
    auto r = std::make_unique<ppdf_result>();
    snprintf(r->title, sizeof r->title, "%s", title.c_str());
    snprintf(r->creation_date, sizeof r->creation_date, "%s", created.c_str());
    snprintf(r->mod_date, sizeof r->mod_date, "%s", modified.c_str());
    // line_count serves as the write index and is not checked against the array, so a caller must
    // pass no more lines than the result can hold. Texts longer than their field are cut by
    // snprintf.
    for (const auto &[size, text] : lines) {
        ppdf_line &l = r->lines[r->line_count++];
        l.font_size = size;
        snprintf(l.text, sizeof l.text, "%s", text.c_str());
    }
    return r;
}

// n lines "L0".."Ln-1" of one size.
Lines numbered(int n, double size, int first = 0)
{
    // first shifts the numbers: numbered(10, 9, 10) gives "L10" to "L19" in size 9, so that body
    // lines can be told from title lines in a merged result.
    Lines l;
    for (int i = first; i < first + n; i++) {
        std::string text = std::to_string(i);
        text.insert(text.begin(), 'L'); // not "L" + ...: g++ 12 warns falsely (-Wrestrict)
        l.push_back({size, text});
    }
    return l;
}

// n copies of one line.
Lines repeat(int n, double size, const std::string &text)
{
    // The parentheses select the vector constructor that takes a count and a value.
    return Lines(static_cast<size_t>(n), {size, text});
}

// The first list is taken by value and extended, so the caller's list stays as it was and calls
// can be nested.
Lines concat(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TitleCase {
    const char *what;
    Lines lines;
    std::string want;
};

TEST(PickTitleLine, LargestFontAndMerging)
{
    const double nan = std::nan("");
    const std::string s60(60, 'x');
    // Lengths chosen around the merge limits: 150 + 1 + 400 = 551 bytes would pass 510, so s150
    // stays alone, while s600 is over the limit by itself and still comes back whole.
    const std::string s150(150, 'a'), s400(400, 'b'), s600(600, 'c');
    // The small lines of size 9 are ballast. They keep the lines of the largest size at no more
    // than half of the page, for example 2 of 4 or 10 of 20. Without them the "too common" rule
    // would return the first line alone, and the limits on merging would not be reached.
    const TitleCase cases[] = {
        {"largest size wins, its run is merged",
         {{10, "Letterhead"}, {24, "Big Title"}, {24, "Second Part"}, {10, "Body text"}},
         "Big Title Second Part"},
        {"4 lines, 3 share the maximum: too common, first alone",
         {{12, "A"}, {12, "B"}, {12, "C"}, {10, "D"}}, "A"},
        {"4 lines, 2 share the maximum: merged", {{12, "A"}, {12, "B"}, {10, "C"}, {10, "D"}},
         "A B"},
        {"5 lines, 3 share the maximum: too common",
         {{12, "A"}, {12, "B"}, {12, "C"}, {10, "D"}, {10, "E"}}, "A"},
        {"6 lines, 3 share the maximum: exactly half, merged",
         {{12, "A"}, {12, "B"}, {12, "C"}, {10, "D"}, {10, "E"}, {10, "F"}}, "A B C"},
        {"3 lines: no half-count test", {{12, "A"}, {12, "B"}, {12, "C"}}, "A B C"},
        {"at most 8 lines are merged", concat(numbered(10, 20), numbered(10, 9, 10)),
         "L0 L1 L2 L3 L4 L5 L6 L7"},
        {"an empty line is passed over but counts towards the 8",
         concat(concat({{20, "L0"}, {20, ""}}, numbered(8, 20, 2)), numbered(10, 9, 10)),
         "L0 L2 L3 L4 L5 L6 L7"},
        {"merging stops once past 180 bytes (60, 121, then 182)",
         concat(repeat(5, 20, s60), numbered(5, 9, 5)), s60 + " " + s60 + " " + s60},
        {"a line that would pass 510 bytes is not appended",
         {{20, s150}, {20, s400}, {9, "a"}, {9, "b"}}, s150},
        {"a 600-byte line is returned alone, unmerged",
         {{20, s600}, {20, "Next"}, {9, "a"}, {9, "b"}}, s600},
        {"a smaller line ends the run; ties go to the earliest",
         {{20, "A"}, {10, "x"}, {20, "B"}}, "A"},
        {"empty chosen line: the first non-empty line",
         {{10, "small"}, {20, ""}, {10, "other"}}, "small"},
        {"NaN never becomes the maximum", {{nan, "nan"}, {5, "five"}}, "five"},
        {"no usable size at all: the first non-empty line", {{nan, ""}, {-3, "neg"}}, "neg"},
        {"no lines", {}, ""},
    };
    for (const TitleCase &c : cases) {
        auto r = make_result(c.lines);
        EXPECT_EQ(pick_title_line(r.get()), c.want) << c.what;
    }
}

TEST(ParsePdfDate, Forms)
{
    // Without dashes the digits are split by position: "D:2023051" is year 2023, month 05, day 1.
    // With dashes the fields may be shorter and are padded, so "2023-5-7" becomes "2023-05-07".
    // Years from 1900 to 2100 pass, and the time and zone after the day do not shift the date.
    const struct {
        const char *text;
        const char *want; // nullptr: refused
    } cases[] = {
        {"D:20230501120000Z", "2023-05-01"},
        {"D:20230501120000+02'00'", "2023-05-01"},
        {"20230501", "2023-05-01"},
        {"2023-5-7", "2023-05-07"},
        {"D:2023-05-01", "2023-05-01"},
        {"D:2023051", "2023-05-01"},   // one day digit
        {"D:202305", nullptr},         // too short, and no dash
        {"D:202305x1", nullptr},       // day 0
        {"D:19000101", "1900-01-01"},
        {"D:18991231", nullptr},
        {"D:21001231", "2100-12-31"},
        {"D:21011231", nullptr},
        {"D:20231301", nullptr},
        {"D:20230001", nullptr},
        {"D:20230132", nullptr},
        {"2023-02-31", "2023-02-31"}, // month lengths are not checked
        {"99999999999-1-1", nullptr},  // overflow is refused, not wrapped
        {"2023-05", nullptr},
        {"no digits", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        char out[32] = "unchanged";
        int ok = parse_pdf_date(c.text, out);
        if (c.want) {
            EXPECT_EQ(ok, 1) << c.text;
            EXPECT_STREQ(out, c.want) << c.text;
        } else {
            // After a refusal only the return value counts; what out then holds is not tested.
            EXPECT_EQ(ok, 0) << c.text;
        }
    }
}

TEST(SanitizeName, Bytes)
{
    // A forbidden character is dropped without a space in its place, so "Q1/Q2" becomes "Q1Q2",
    // while a run of white space shrinks to one space and disappears at either end. The literal
    // "\x9F" "b" is split because a hex escape would otherwise take the b as another digit.
    const struct {
        const char *in;
        const char *want;
    } cases[] = {
        {"  Report: Q1/Q2  *final*  ", "Report Q1Q2 final"},
        {"50% off", "50 off"},
        {"Line one\r\nLine two", "Line one Line two"},
        {"tab\tsep", "tab sep"},
        {"a \x01 \x02 b", "a b"},          // dropped bytes inside a run of white space
        {"v\x0bw\x0cx\x7fy\x1fz", "vwxyz"}, // VT and FF are dropped, not white space
        {"R\xC3\xA9sum\xC3\xA9", "R\xC3\xA9sum\xC3\xA9"},
        {"\xC3\xA0 la carte", "\xC3\xA0 la carte"},
        {"\"*/:<>?\\|\t \x01", ""},
        // C1 controls (C2 80 - C2 9F) go as C0 controls do; characters
        // from U+00A0 on stay.
        {"Budget \xC2\x84 Draft\xC2\x92", "Budget Draft"},
        {"a\xC2\x80\xC2\x9F" "b", "ab"},
        {"\xC2\xA9 2020 \xC2\xA0x", "\xC2\xA9 2020 \xC2\xA0x"},
    };
    for (const auto &c : cases) EXPECT_STREQ(sanitize_name(c.in), c.want) << c.in;
}

// Bytes 0x80 and above are parts of UTF-8 characters and are copied under
// every locale the system offers, so no character is torn apart.
TEST(SanitizeName, HighBytesAreNeverWhiteSpace)
{
    // Copied at once, because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    std::string saved = setlocale(LC_CTYPE, nullptr);
    for (const char *loc : {"C", "POSIX", "C.UTF-8", "en_US.ISO-8859-1", "de_DE.ISO-8859-1"}) {
        // Locales that are not installed are skipped. "C" exists everywhere, so the bytes are
        // checked at least once.
        if (!setlocale(LC_CTYPE, loc)) continue;
        // b is an int because an unsigned char would wrap from 0xFF to 0 and the loop would never
        // end.
        for (int b = 0x80; b <= 0xFF; b++) {
            std::string in = std::string("a") + static_cast<char>(b) + "z";
            // Lone bytes from 0x80 to 0x9F have to survive as well: only after the lead byte C2 do
            // they form a C1 control that is dropped.
            EXPECT_EQ(sanitize_name(in.c_str()), in) << loc << " byte " << b;
        }
    }
    // The locale belongs to the whole process, so later tests would otherwise run under the last
    // one tried.
    setlocale(LC_CTYPE, saved.c_str());
}

TEST(SuggestStem, Strategies)
{
    const Lines page = {{10, "Letterhead"}, {24, "Big Title"}, {10, "Body"}};
    // The value 7 acts as the title strategy only at this level; the exported calls refuse an
    // invalid number before a stem is asked for. The first-line row has the Info title "T" to show
    // that this strategy passes over it, and also passes over the larger line "Big".
    const struct {
        const char *what;
        int strategy;
        std::string title, created, modified;
        Lines lines;
        std::string want;
    } cases[] = {
        {"title: Info title wins", 0, "Quarterly Report", "", "", page, "Quarterly Report"},
        {"title: heuristic without Info title", 0, "", "", "", page, "Big Title"},
        {"other values act as title", 7, "Quarterly Report", "", "", page, "Quarterly Report"},
        {"first-line: first non-empty line, even small print", 1, "T", "", "",
         {{0, ""}, {6, "small print"}, {30, "Big"}}, "small print"},
        {"date+title", 2, "Minutes", "D:20230501120000Z", "", page, "2023-05-01 Minutes"},
        {"date+title: heuristic title", 2, "", "D:20230501120000Z", "", page,
         "2023-05-01 Big Title"},
        {"date+title: date only", 2, "", "D:20230501120000Z", "", {}, "2023-05-01"},
        {"date+title: modification date when creation date unreadable", 2, "Minutes", "garbage",
         "D:20221231", page, "2022-12-31 Minutes"},
        {"date+title: no date", 2, "Minutes", "", "", page, "Minutes"},
    };
    for (const auto &c : cases) {
        auto r = make_result(c.lines, c.title, c.created, c.modified);
        EXPECT_EQ(suggest_stem(r.get(), c.strategy), c.want) << c.what;
    }
}

TEST(SuggestStem, FailureMessages)
{
    const struct {
        int strategy;
        const char *message;
    } cases[] = {
        {0, "PDF has no title metadata and no extractable text"},
        {1, "no extractable text in PDF"},
        {2, "PDF has neither date nor title"},
    };
    for (const auto &c : cases) {
        // Nothing here is usable under any of the three strategies: the only line is empty, there
        // is no Info title, and the creation date is present but unreadable, which counts as no
        // date.
        auto r = make_result({{12, ""}}, "", "not a date", "");
        // Resets the message, so that the text checked below must come from this case and not from
        // the one before.
        folionym_init();
        EXPECT_STREQ(suggest_stem(r.get(), c.strategy), "") << c.strategy;
        EXPECT_STREQ(folionym_last_error(), c.message) << c.strategy;
    }
}

// The stem is cut to 200 bytes, back to the last whole UTF-8 character.
TEST(SuggestStem, CutAtWholeCharacters)
{
    // These characters take 2, 3 and 4 bytes, so each length of multi-byte sequence is tried
    // across the cut.
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", emoji = "\xF0\x9F\x93\x84";
    // 199 a's and a two-byte character make 201 bytes. A cut at 200 would keep half of that
    // character, so the stem goes back to 199. 196 a's and the four-byte character make exactly
    // 200 and stay whole. The date counts too: "2023-05-01 " takes 11 bytes, and 11 + 188 + 2 =
    // 201, so the last character goes.
    const struct {
        int strategy;
        std::string title, created, want;
    } cases[] = {
        {0, std::string(250, 'a'), "", std::string(200, 'a')},
        {0, std::string(200, 'a') + e_acute, "", std::string(200, 'a')},
        {0, std::string(199, 'a') + e_acute, "", std::string(199, 'a')},
        {0, std::string(198, 'a') + e_acute + "b", "", std::string(198, 'a') + e_acute},
        {0, std::string(198, 'a') + euro, "", std::string(198, 'a')},
        {0, std::string(197, 'a') + emoji, "", std::string(197, 'a')},
        {0, std::string(196, 'a') + emoji, "", std::string(196, 'a') + emoji},
        {2, std::string(188, 'a') + e_acute, "D:20230501", "2023-05-01 " + std::string(188, 'a')},
    };
    for (const auto &c : cases) {
        auto r = make_result({}, c.title, c.created);
        std::string got = suggest_stem(r.get(), c.strategy);
        EXPECT_EQ(got, c.want) << c.title.size() << " bytes";
    }
}

// A line far longer than the stem (the reader keeps up to 1,023 bytes).
TEST(SuggestStem, LongLineIsBounded)
{
    // 1,002 bytes, within what the reader keeps for a line. The cut at 200 falls among the x's, so
    // no step back is needed, and the character at the end plays no part in it.
    std::string line = std::string(1000, 'x') + "\xC3\xA9";
    auto r = make_result({{12, line}});
    // Strategy 1 takes the line directly, without the title heuristic and its merge limits, so the
    // bound seen here is that of the stem itself.
    EXPECT_EQ(suggest_stem(r.get(), 1), std::string(200, 'x'));
}

} // namespace

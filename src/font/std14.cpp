// std14.cpp - the standard 14 fonts: which one a /BaseFont name means
// (with the aliases producers write for them), their advance widths, and
// the encoding each uses when the font dictionary names none.
#include <cctype>

#include "font/font_internal.h"

namespace {

#include "font/gen/std14_metrics.inc"

constexpr const char *kStd14Names[std14_count] = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
    "Symbol", "ZapfDingbats",
};

enum family { helvetica, times, courier, symbol, dingbats };

struct alias {
    std::string_view name; // lower case, no spaces
    family fam;
};

// Family names (lower case, spaces removed) whose fonts share the
// standard metrics: Arial and its metric clones for Helvetica, Times New
// Roman and its clones for Times, Courier New and its clones for Courier,
// and the URW names of the base-35 set.  Longer names first where one is
// a prefix of another, so that the longest match wins.
constexpr alias kAliases[] = {
    {"helvetica", helvetica},     {"arial", helvetica},         {"liberationsans", helvetica},
    {"arimo", helvetica},         {"nimbussansl", helvetica},   {"nimbussans", helvetica},
    {"timesnewroman", times},     {"times", times},             {"liberationserif", times},
    {"tinos", times},             {"nimbusromno9l", times},     {"nimbusroman", times},
    {"couriernew", courier},      {"courier", courier},         {"liberationmono", courier},
    {"cousine", courier},         {"nimbusmonl", courier},      {"nimbusmonops", courier},
    {"symbol", symbol},           {"standardsymbolsps", symbol}, {"standardsyml", symbol},
    {"zapfdingbats", dingbats},   {"dingbats", dingbats},       {"d050000l", dingbats},
};

// Words a style part may hold.  Only bold and italic (or oblique) change
// the metrics; the rest name the plain face or the vendor's build (MT,
// PS).  Anything else (Narrow, Light, Black, Condensed) is another design
// with other widths, so the name is not a standard font.
enum style_word { w_plain, w_bold, w_italic };
struct style_entry {
    std::string_view word;
    style_word kind;
};
constexpr style_entry kStyleWords[] = {
    {"bold", w_bold},       {"italic", w_italic}, {"oblique", w_italic}, {"roman", w_plain},
    {"regular", w_plain},   {"normal", w_plain},  {"book", w_plain},     {"mt", w_plain},
    {"ps", w_plain},
};

constexpr size_t kMaxBaseFont = 127;

// An ABCDEF+ subset tag: six upper-case letters and a plus sign.
bool has_subset_tag(std::string_view s)
{
    if (s.size() < 7 || s[6] != '+') return false;
    for (size_t i = 0; i < 6; i++)
        if (s[i] < 'A' || s[i] > 'Z') return false;
    return true;
}

// Reads the style part after a family name: separators and style words
// only.  Sets bold and italic; false when something else is there.
bool read_style(std::string_view rest, bool *bold, bool *italic)
{
    while (!rest.empty()) {
        if (rest[0] == ',' || rest[0] == '-' || rest[0] == '_') {
            rest.remove_prefix(1);
            continue;
        }
        bool matched = false;
        for (const style_entry &w : kStyleWords) {
            if (rest.substr(0, w.word.size()) == w.word) {
                if (w.kind == w_bold) *bold = true;
                if (w.kind == w_italic) *italic = true;
                rest.remove_prefix(w.word.size());
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

// Whether some family name starts with the first two letters of name
// (folded as std14_font folds them): most fonts are none of these (TeX's
// CMR10, LMRoman10-Regular), and are told so without folding the rest.
bool may_be_family(std::string_view name)
{
    char two[2];
    size_t n = 0;
    for (size_t i = 0; i < name.size() && n < 2; i++)
        if (name[i] != ' ') two[n++] = static_cast<char>(tolower(static_cast<unsigned char>(name[i])));
    if (n < 2) return false;
    for (const alias &a : kAliases)
        if (a.name[0] == two[0] && a.name[1] == two[1]) return true;
    return false;
}

} // namespace

// The name is folded to lower case without spaces ("Times New Roman,Bold"
// -> "timesnewroman,bold"), the longest known family name is taken from
// its start, and what follows must be style words.
int std14_font(std::string_view base_font)
{
    if (has_subset_tag(base_font)) base_font.remove_prefix(7);
    if (!may_be_family(base_font)) return -1;
    char buf[kMaxBaseFont + 1];
    size_t n = 0;
    for (char c : base_font) {
        if (c == ' ') continue;
        if (n == kMaxBaseFont) return -1;
        buf[n++] = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    std::string_view folded(buf, n);
    const alias *best = nullptr;
    for (const alias &a : kAliases)
        if (folded.substr(0, a.name.size()) == a.name && (!best || a.name.size() > best->name.size()))
            best = &a;
    if (!best) return -1;
    bool bold = false, italic = false;
    if (!read_style(folded.substr(best->name.size()), &bold, &italic)) return -1;
    int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    switch (best->fam) {
    case helvetica: return std14_helvetica + style;
    case times: return std14_times_roman + style;
    case courier: return std14_courier + style;
    case symbol: return std14_symbol;
    case dingbats: return std14_zapfdingbats;
    }
    return -1;
}

const char *std14_name(int font)
{
    return font >= 0 && font < std14_count ? kStd14Names[font] : nullptr;
}

// The twelve Latin fonts share one sorted glyph list; Courier's glyphs
// are all 600 wide, the eight others have a row of widths each.
int std14_width(int font, std::string_view glyph_name)
{
    if (font == std14_symbol) {
        int i = sorted_name_find(kSymbolPool, kSymbolName, kSymbolCount, glyph_name);
        return i < 0 ? -1 : kSymbolWidth[i];
    }
    if (font == std14_zapfdingbats) {
        int i = sorted_name_find(kDingbatsPool, kDingbatsName, kDingbatsCount, glyph_name);
        return i < 0 ? -1 : kDingbatsWidth[i];
    }
    if (font < 0 || font >= std14_symbol) return -1;
    int i = sorted_name_find(kLatinPool, kLatinName, kLatinCount, glyph_name);
    if (i < 0) return -1;
    if (font >= std14_courier) return 600;
    return kLatinWidth[font][i];
}

base_encoding std14_builtin(int font)
{
    if (font == std14_symbol) return base_encoding::symbol;
    if (font == std14_zapfdingbats) return base_encoding::zapfdingbats;
    if (font >= 0 && font < std14_symbol) return base_encoding::standard;
    return base_encoding::none;
}

// differences.cpp - /Differences arrays of simple fonts: codes and glyph
// names turned into single code mappings through a small glyph list and
// the uniXXXX / uXXXX[XX] naming conventions.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/chars.h"
#include "font/font_internal.h"

namespace {

struct agl_entry {
    std::string_view name; // its length known here: no count per comparison
    uint32_t cp;
};

// Glyph names that are not a single character: punctuation, digits, the
// common accented letters of Western European text, typographic quotes and
// dashes, and the fi/fl ligatures.  Searched in this order.
constexpr agl_entry g_agl[] = {
    {"space", 0x0020},        {"exclam", 0x0021},        {"quotedbl", 0x0022},
    {"numbersign", 0x0023},   {"dollar", 0x0024},        {"percent", 0x0025},
    {"ampersand", 0x0026},    {"quotesingle", 0x0027},   {"quoteright", 0x2019},
    {"quoteleft", 0x2018},    {"parenleft", 0x0028},     {"parenright", 0x0029},
    {"asterisk", 0x002A},     {"plus", 0x002B},          {"comma", 0x002C},
    {"hyphen", 0x002D},       {"period", 0x002E},        {"slash", 0x002F},
    {"zero", 0x0030},         {"one", 0x0031},           {"two", 0x0032},
    {"three", 0x0033},        {"four", 0x0034},          {"five", 0x0035},
    {"six", 0x0036},          {"seven", 0x0037},         {"eight", 0x0038},
    {"nine", 0x0039},         {"colon", 0x003A},         {"semicolon", 0x003B},
    {"less", 0x003C},         {"equal", 0x003D},         {"greater", 0x003E},
    {"question", 0x003F},     {"at", 0x0040},            {"bracketleft", 0x005B},
    {"backslash", 0x005C},    {"bracketright", 0x005D},  {"asciicircum", 0x005E},
    {"underscore", 0x005F},   {"grave", 0x0060},         {"braceleft", 0x007B},
    {"bar", 0x007C},          {"braceright", 0x007D},    {"asciitilde", 0x007E},
    {"quotedblleft", 0x201C}, {"quotedblright", 0x201D}, {"endash", 0x2013},
    {"emdash", 0x2014},       {"bullet", 0x2022},        {"ellipsis", 0x2026},
    {"dagger", 0x2020},       {"trademark", 0x2122},     {"copyright", 0x00A9},
    {"registered", 0x00AE},   {"degree", 0x00B0},        {"sterling", 0x00A3},
    {"yen", 0x00A5},          {"euro", 0x20AC},          {"cent", 0x00A2},
    {"section", 0x00A7},      {"paragraph", 0x00B6},     {"germandbls", 0x00DF},
    {"adieresis", 0x00E4},    {"odieresis", 0x00F6},     {"udieresis", 0x00FC},
    {"Adieresis", 0x00C4},    {"Odieresis", 0x00D6},     {"Udieresis", 0x00DC},
    {"aacute", 0x00E1},       {"eacute", 0x00E9},        {"iacute", 0x00ED},
    {"oacute", 0x00F3},       {"uacute", 0x00FA},        {"ntilde", 0x00F1},
    {"ccedilla", 0x00E7},     {"agrave", 0x00E0},        {"egrave", 0x00E8},
    {"ugrave", 0x00F9},       {"acircumflex", 0x00E2},   {"ecircumflex", 0x00EA},
    {"ocircumflex", 0x00F4},  {"fi", 0xFB01},            {"fl", 0xFB02},
};
static_assert(sizeof g_agl / sizeof g_agl[0] == 84);

constexpr size_t kMaxName = 63;

// The value of n hexadecimal digits, or -1 if one is not a digit.
long hex_value(std::string_view s)
{
    long v = 0;
    for (char c : s) {
        const int d = ch_hex_val(static_cast<uint8_t>(c));
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

int name_to_cp(std::string_view name)
{
    if (name.empty()) return 0;
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        if (c >= 0x20 && c <= 0x7E) return c;
    }
    for (const agl_entry &e : g_agl)
        if (name == e.name) return static_cast<int>(e.cp);
    // uniXXXX names one character by four digits; a suffix after them
    // (a second character, a variant) is not looked at.
    if (name.size() >= 7 && name.substr(0, 3) == "uni") {
        long v = hex_value(name.substr(3, 4));
        return v < 0 ? 0 : static_cast<int>(v);
    }
    // uXXXX to uXXXXXX: all of it digits, or not this convention at all.
    if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
        long v = hex_value(name.substr(1));
        return v < 0 ? 0 : static_cast<int>(v);
    }
    // A dotted suffix names a variant of the glyph before it (a.sc, one.oldstyle).
    size_t dot = name.find('.', 1);
    if (dot != std::string_view::npos) {
        if (dot > kMaxName) return 0;
        return name_to_cp(name.substr(0, dot));
    }
    return 0;
}

// Which codes the font already maps.  The rule is "no entry yet for this
// code, whatever added it"; a hash set of the codes keeps that check from
// scanning the whole table for every name of a long array.  Without memory
// for the set the table itself is scanned.
struct code_set {
    uint64_t *slots = nullptr; // code + 1; 0 marks a free slot
    size_t cap = 0;
    size_t count = 0;
    bool failed = false;
};

size_t slot_of(uint32_t code, size_t cap)
{
    return (static_cast<size_t>(code) * 0x9E3779B1u) & (cap - 1);
}

void set_put(code_set *s, uint32_t code)
{
    size_t i = slot_of(code, s->cap);
    while (s->slots[i] && s->slots[i] != uint64_t{code} + 1) i = (i + 1) & (s->cap - 1);
    if (!s->slots[i]) {
        s->slots[i] = uint64_t{code} + 1;
        s->count++;
    }
}

// Makes room for one more code (keeping the load at half), filling the set
// from the font's table the first time.
bool set_ready(code_set *s, const pf_font *f)
{
    if (s->failed) return false;
    size_t want = s->cap ? s->cap : 256;
    size_t have = s->cap ? s->count : static_cast<size_t>(f->nchars);
    while ((have + 1) * 2 > want) want *= 2;
    if (want == s->cap) return true;
    auto *slots = static_cast<uint64_t *>(calloc(want, sizeof(uint64_t)));
    if (!slots) {
        s->failed = true;
        return false;
    }
    code_set n{slots, want, 0, false};
    if (s->cap) {
        for (size_t i = 0; i < s->cap; i++)
            if (s->slots[i]) set_put(&n, static_cast<uint32_t>(s->slots[i] - 1));
    } else {
        for (int32_t i = 0; i < f->nchars; i++) set_put(&n, f->chars[i].code);
    }
    free(s->slots);
    *s = n;
    return true;
}

bool has_code(code_set *s, const pf_font *f, uint32_t code)
{
    if (set_ready(s, f)) {
        size_t i = slot_of(code, s->cap);
        for (; s->slots[i]; i = (i + 1) & (s->cap - 1))
            if (s->slots[i] == uint64_t{code} + 1) return true;
        return false;
    }
    for (int32_t i = 0; i < f->nchars; i++)
        if (f->chars[i].code == code) return true;
    return false;
}

// One glyph name for one code: kept only when the name is known and the
// code has no mapping yet.
void assign(pf_font *f, code_set *set, uint32_t code, const char *name)
{
    int cp = glyph_to_cp(name);
    if (cp == 0 || has_code(set, f, code)) return;
    char text[16];
    size_t n = cm_utf8(text, 0, sizeof text, static_cast<uint32_t>(cp));
    if (n == 0) return;
    text[n] = 0;
    int32_t before = f->nchars;
    pf_set_char(f, code, text);
    if (f->nchars > before && !set->failed) set_put(set, code);
}

} // namespace

int glyph_to_cp(const char *name)
{
    return name ? name_to_cp(name) : 0;
}

// The array's content: numbers set the code of the next name, each name
// uses up one code whether or not it is known.  Numbers carry no sign (a
// '-' is a stray byte) and wrap modulo 2^32 when written too long.  Names
// need no white space between them: 10/a/b names codes 10 and 11.
void pf_parse_differences(pf_font *f, const char *text, size_t len)
{
    if (!f || !text || len == 0) return;
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    uint32_t code = 0;
    code_set set;
    for (size_t i = 0; i < len;) {
        unsigned char c = s[i];
        if (c >= '0' && c <= '9') {
            code = 0;
            for (; i < len && s[i] >= '0' && s[i] <= '9'; i++) code = code * 10 + (s[i] - '0');
        } else if (c == '/') {
            char name[kMaxName + 1];
            size_t n = 0;
            for (i++; i < len && !ch_ps_delim(static_cast<uint8_t>(s[i])); i++)
                if (n < kMaxName) name[n++] = static_cast<char>(s[i]);
            name[n] = 0;
            assign(f, &set, code, name);
            code++;
        } else {
            i++;
        }
    }
    free(set.slots);
}

// smart_clean.cpp - the best-name mode's cleaning of a candidate for a file
// system, and the test whether a cleaned candidate means anything.
#include <cstring>

#include "common/utf8.h"
#include "front/smart_internal.h"

namespace {

// What a separator between words becomes: spaced when it stood beside a
// space ("Title: Subtitle" -> "Title - Subtitle"), tight otherwise
// ("Import/Export" -> "Import-Export").
constexpr const char *kSepSpaced = " - ";
constexpr const char *kSepTight = "-";

// A cut for the length limit goes back to a space when one lies within
// this many bytes of the limit; otherwise it falls at a whole character.
constexpr size_t kWordCutReach = 40;

// Characters that file systems or shells refuse in names and that carry no
// meaning worth keeping; the plain sanitiser drops them too.
bool is_refused_ascii(uint32_t cp)
{
    return cp == '"' || cp == '%' || cp == '*' || cp == '<' || cp == '>' || cp == '?';
}

// Characters that stand between words as separators: path and drive
// separators, the colon of "Title: Subtitle", the bar of browser titles.
bool is_separator(uint32_t cp)
{
    return cp == ':' || cp == '/' || cp == '\\' || cp == '|' || cp == 0x2044 /* fraction slash */ ||
           cp == 0x2215 /* division slash */ || cp == 0x2236 /* ratio */;
}

bool is_space_like(uint32_t cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C ||
           cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Compatibility forms that fonts and word processors leave in text: the
// Latin ligatures, fullwidth ASCII, dot leaders, and the minus sign that
// groff and troff set for a hyphen typed in a manual page ("ls \- list").  Returns the ASCII text
// the character folds to, or nullptr to keep the character.
const char *fold(uint32_t cp, char one[2])
{
    switch (cp) {
    case 0xFB00: return "ff";
    case 0xFB01: return "fi";
    case 0xFB02: return "fl";
    case 0xFB03: return "ffi";
    case 0xFB04: return "ffl";
    case 0xFB05: return "st";
    case 0xFB06: return "st";
    case 0x0132: return "IJ";
    case 0x0133: return "ij";
    case 0x2010: return "-";
    case 0x2011: return "-";
    case 0x2212: return "-";
    case 0x2024: return ".";
    case 0x2025: return "..";
    case 0x2026: return "...";
    default: break;
    }
    if (cp >= 0xFF01 && cp <= 0xFF5E) { // fullwidth ASCII
        one[0] = static_cast<char>(cp - 0xFEE0);
        one[1] = '\0';
        return one;
    }
    return nullptr;
}

// The growing result of one cleaning: the text, and what is pending
// between the last visible character and the next one.
struct cleaner {
    char *out;
    size_t len;
    bool space;     // white space seen since the last visible character
    bool sep;       // a separator seen since the last visible character
    bool sep_space; // ... with white space beside it
};

void append(cleaner *c, const char *s)
{
    for (; *s; s++) {
        if (c->len + 1 >= kNameBufSize) return;
        c->out[c->len++] = *s;
    }
}

// One visible character.  Nothing is emitted before the first character
// that may start a name (not a dot, dash or space), so a name is never
// hidden or option-like; pending white space and separators become one
// space or one separator.
void emit(cleaner *c, uint32_t cp)
{
    if (c->len == 0) {
        c->space = c->sep = c->sep_space = false;
        if (cp == '.' || cp == '-') return;
    } else if (c->sep) {
        bool dash_before = c->out[c->len - 1] == '-';
        if (!dash_before && cp != '-') append(c, c->sep_space ? kSepSpaced : kSepTight);
        else if (c->sep_space) append(c, " ");
    } else if (c->space) {
        append(c, " ");
    }
    c->space = c->sep = c->sep_space = false;
    size_t before = c->len;
    if (!utf8_put(cp, c->out, kNameBufSize, &c->len)) c->len = before;
}

// Footnote marks that titles carry ("The url package\u2217"): asterisk
// operator, daggers, stars.
constexpr const char *kFootnoteMarks[] = {"\u2217", "\u2020", "\u2021", "\u22C6", "\u2605"};

bool strip_suffix(char *out, size_t *len, const char *suffix)
{
    size_t n = strlen(suffix);
    if (*len < n || memcmp(out + *len - n, suffix, n) != 0) return false;
    *len -= n;
    return true;
}

// Trailing spaces and dots go (a name "Report." or "Report " before the
// ".pdf" is hard to type and some systems refuse it), and so do footnote
// marks and a separator left dangling by a cut.
void trim_end(char *out, size_t *len)
{
    for (;;) {
        while (*len > 0 && (out[*len - 1] == ' ' || out[*len - 1] == '.')) (*len)--;
        bool mark = false;
        for (const char *m : kFootnoteMarks) mark = mark || strip_suffix(out, len, m);
        if (mark) continue;
        if (*len >= 2 && out[*len - 1] == '-' && out[*len - 2] == ' ') {
            *len -= 2;
            continue;
        }
        if (*len > 0 && (out[*len - 1] == ',' || out[*len - 1] == ';')) {
            (*len)--;
            continue;
        }
        break;
    }
    out[*len] = '\0';
}

} // namespace

uint32_t utf8_next(const char *s, size_t *i)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s) + *i;
    unsigned char b = p[0];
    if (b < 0x80) {
        (*i)++;
        return b;
    }
    int n = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    if (n == 0 || b > 0xF4) {
        (*i)++;
        return 0xFFFD;
    }
    uint32_t cp = b & (0x3F >> n);
    for (int k = 1; k <= n; k++) {
        if ((p[k] & 0xC0) != 0x80) {
            (*i)++;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        (*i)++;
        return 0xFFFD;
    }
    *i += static_cast<size_t>(n) + 1;
    return cp;
}

int utf8_put(uint32_t cp, char *out, size_t cap, size_t *len)
{
    const size_t end = utf8_append(out, *len, cap, cp);
    if (end == *len) return 0;
    *len = end;
    out[end] = '\0';
    return 1;
}

// Letters by block: enough to count letters of the scripts documents are
// written in; marks, symbols and punctuation inside those blocks are left
// out where they are common in titles.
bool cp_is_letter(uint32_t cp)
{
    if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
    if (cp < 0xC0) return cp == 0xAA || cp == 0xB5 || cp == 0xBA;
    if (cp < 0x250) return cp != 0xD7 && cp != 0xF7;
    if (cp < 0x2B0) return true; // IPA
    if (cp < 0x370) return false; // modifier letters, combining marks
    if (cp < 0x400) return cp != 0x375 && cp != 0x37E && cp != 0x384 && cp != 0x385 && cp != 0x387;
    if (cp < 0x530) return cp < 0x482 || cp > 0x489;
    if (cp < 0x590) return cp >= 0x531 && cp <= 0x587;
    if (cp < 0x600) return cp >= 0x5D0 && cp <= 0x5F2;
    if (cp < 0x700) return (cp >= 0x620 && cp <= 0x64A) || (cp >= 0x66E && cp <= 0x6D3) ||
                           cp == 0x6D5 || cp >= 0x6FA;
    if (cp < 0x1000) return cp >= 0x900; // Indic scripts, Thai, Lao, Tibetan
    if (cp < 0x1AB0) return true;        // Myanmar .. Tai Tham
    if (cp < 0x1B00) return false;       // combining marks
    if (cp < 0x1DC0) return true;
    if (cp < 0x1E00) return false; // combining marks
    if (cp < 0x2000) return true;  // Latin and Greek extended
    if (cp < 0x2C00) return false; // punctuation, symbols, arrows, boxes
    if (cp < 0x2E00) return true;  // Glagolitic, Latin C, Coptic, Georgian, Ethiopic
    if (cp < 0x3040) return false; // supplemental punctuation, CJK symbols
    if (cp < 0x3100) return !(cp >= 0x3099 && cp <= 0x309C) && cp != 0x30A0 && cp != 0x30FB;
    if (cp < 0xA4D0) return !(cp >= 0x3200 && cp <= 0x33FF); // enclosed CJK, squared forms
    if (cp < 0xA640) return true;
    if (cp < 0xA800) return true;
    if (cp < 0xAC00) return true;
    if (cp < 0xD7A4) return true; // Hangul syllables
    if (cp < 0xF900) return false; // surrogates, private use
    if (cp < 0xFE00) return true;  // CJK compatibility, presentation forms
    if (cp < 0xFE70) return false; // variation selectors, small and vertical forms
    if (cp < 0xFF00) return cp <= 0xFEFC;
    if (cp < 0xFFF0) return (cp >= 0xFF21 && cp <= 0xFF3A) || (cp >= 0xFF41 && cp <= 0xFF5A) ||
                            (cp >= 0xFF66 && cp <= 0xFFDC);
    if (cp < 0x10000) return false;
    if (cp < 0x1D000) return true; // historic and minor scripts
    if (cp < 0x1D400) return false; // musical symbols
    if (cp < 0x1D800) return true;  // mathematical letters
    if (cp < 0x1E000) return false;
    if (cp < 0x1F000) return true;
    if (cp < 0x20000) return false; // emoji, symbols
    return cp < 0x30000;            // CJK extensions
}

bool cp_is_digit(uint32_t cp)
{
    return (cp >= '0' && cp <= '9') || (cp >= 0xFF10 && cp <= 0xFF19) ||
           (cp >= 0x660 && cp <= 0x669) || (cp >= 0x6F0 && cp <= 0x6F9) ||
           (cp >= 0x966 && cp <= 0x96F);
}

bool cp_is_invisible(uint32_t cp)
{
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    switch (cp) {
    case 0xAD: case 0x34F: case 0x61C: case 0x115F: case 0x1160: case 0x17B4: case 0x17B5:
    case 0x3164: case 0xFEFF: case 0xFFA0:
        return true;
    default: break;
    }
    return (cp >= 0x180B && cp <= 0x180F) || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFFF0 && cp <= 0xFFFB) ||
           (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE0FFF) ||
           (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xF0000);
}

namespace {

// One character of the text: white space and separators are held back
// until the next visible character decides how they show.  Private-use
// characters (symbol-font glyphs with no meaning) go with the invisible
// ones.  A compatibility form is taken as the characters it folds to, so
// a fullwidth "％" is dropped as "%" is.
void take(cleaner *c, uint32_t cp)
{
    char one[2];
    if (is_space_like(cp)) {
        if (c->sep) c->sep_space = true;
        else c->space = true;
        return;
    }
    if (cp_is_invisible(cp) || is_refused_ascii(cp)) return;
    if (is_separator(cp)) {
        if (c->space) c->sep_space = true;
        c->space = false;
        c->sep = true;
        return;
    }
    if (const char *f = fold(cp, one)) {
        for (; *f; f++) take(c, static_cast<unsigned char>(*f));
        return;
    }
    emit(c, cp);
}

} // namespace

// The length limit is applied to the finished text.
size_t smart_clean(const char *text, char out[kNameBufSize])
{
    cleaner c{out, 0, false, false, false};
    out[0] = '\0';
    size_t i = 0;
    while (text && text[i]) take(&c, utf8_next(text, &i));
    size_t len = c.len;
    if (len > kStemMax) {
        size_t cut = utf8_fit(out, len, kStemMax);
        size_t word = cut;
        while (word > 0 && cut - word < kWordCutReach && out[word] != ' ') word--;
        if (word > 0 && out[word] == ' ') cut = word;
        len = cut;
    }
    trim_end(out, &len);
    return len;
}

namespace {

// Ideographs, kana and Hangul syllables: one of them says as much as a
// few letters of an alphabet, so two make a name ("日本").
bool is_syllabic(uint32_t cp)
{
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

} // namespace

// Counted over the characters that are not white space: letters, digits
// and everything else.  Digits are neutral ("ISO 9001:2015" is a name),
// other characters must not outnumber the letters, and one word at least
// has two letters in a row (labels of a drawing, "R R R", name nothing);
// numbers may not outnumber the words by far.
// An ideograph counts as two letters.
const char *smart_refusal(const char *cleaned)
{
    if (!cleaned || !*cleaned) return "empty";
    int letters = 0, digits = 0, other = 0, run = 0, longest = 0;
    int words = 0, numbers = 0;
    bool token_letter = false, token_digit = false;
    size_t i = 0;
    for (;;) {
        uint32_t cp = cleaned[i] ? utf8_next(cleaned, &i) : 0;
        if (cp == ' ' || cp == 0) {
            words += token_letter;
            numbers += token_digit && !token_letter;
            token_letter = token_digit = false;
            if (cp == 0) break;
        }
        if (cp == 0xFFFD) return "undecodable characters";
        bool letter = cp_is_letter(cp);
        run = letter ? run + 1 : 0;
        if (run > longest) longest = run;
        token_letter = token_letter || letter;
        token_digit = token_digit || cp_is_digit(cp);
        if (cp == ' ') continue;
        if (letter) letters += is_syllabic(cp) ? 2 : 1;
        else if (cp_is_digit(cp)) digits++;
        else other++;
    }
    if (letters < 3) return "fewer than 3 letters";
    if (longest < 2) return "no word of two letters";
    if (other > letters) return "mostly not letters";
    // "012 pandora 34567 348 972": codes of a font without text, read as
    // digits around the one word that decoded.
    if (numbers > 2 * words + 1) return "mostly numbers";
    return smart_garbled(cleaned);
}

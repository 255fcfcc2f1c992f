// smart_words.cpp - tells text that reads as words in its script from the
// codes a font without a usable encoding leaves: subset fonts that number
// their glyphs in order of use ("KILM)NPORQTSUVMPWXOL"), glyph names that
// decode to symbols ("Exf(8-ovPEas,}we#W}7EM"), math fonts whose letters
// come out one by one ("γ δπ"), and placeholder text.
#include <cstring>
#include <strings.h>

#include "front/smart_internal.h"

namespace {

// The scripts the tests tell apart.  Letters of other scripts each count
// as the script of their 256-character block.
enum script : uint32_t { s_none = 0, s_latin = 1, s_greek = 2, s_cyrillic = 3 };
// Han, kana and Hangul.
constexpr uint32_t kIdeographic = 0x100;

uint32_t script_of(uint32_t cp)
{
    if (!cp_is_letter(cp)) return s_none;
    if (cp < 0x250 || (cp >= 0x1E00 && cp < 0x1F00)) return cp == 0xB5 ? s_none : s_latin;
    if (cp < 0x2B0) return s_latin;
    if ((cp >= 0x370 && cp < 0x400) || (cp >= 0x1F00 && cp < 0x2000)) return s_greek;
    if (cp >= 0x400 && cp < 0x530) return s_cyrillic;
    // Han, kana and Hangul are written together (Japanese, Korean).
    if ((cp >= 0x3040 && cp < 0xA000) || (cp >= 0xAC00 && cp < 0xD7A4) || (cp >= 0xF900 && cp < 0xFB00) ||
        (cp >= 0x20000 && cp < 0x30000))
        return kIdeographic;
    // Arabic and its presentation forms.
    if ((cp >= 0x600 && cp < 0x700) || (cp >= 0xFB50 && cp < 0xFF00)) return 0x101;
    return 0x200 + (cp >> 8);
}

// The letter in lower case, for the alphabets whose cases are a fixed
// distance apart (ASCII, basic Greek and Cyrillic).
uint32_t lower_of(uint32_t cp)
{
    if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
    if (cp >= 0x391 && cp <= 0x3A9) return cp + 0x20;
    if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
    return cp;
}

bool is_upper(uint32_t cp) { return lower_of(cp) != cp; }

// Vowels, with the r and l that Czech, Slovak and Croatian words have as
// syllables of their own ("prst", "vlk").
bool ascii_vowel(uint32_t cp)
{
    cp = lower_of(cp);
    return cp == 'a' || cp == 'e' || cp == 'i' || cp == 'o' || cp == 'u' || cp == 'y' || cp == 'r' || cp == 'l';
}

// Characters that titles hardly ever hold, but code points of a font
// without an encoding often land on: braces, markup and program symbols.
bool odd_symbol(uint32_t cp)
{
    return cp == '{' || cp == '}' || cp == '#' || cp == '$' || cp == '^' || cp == '~' || cp == '`' ||
           cp == '@' || cp == '=' || cp == '\\' || cp == '|' || cp == '[' || cp == ']' || cp == '<' ||
           cp == '>' || cp == '_' || cp == 0xFFFD || (cp >= 0x2500 && cp < 0x2600);
}

// What one pass over the text counts.
struct tally {
    int letters = 0, odd = 0;
    int main_letters = 0;       // letters of the text's main script
    uint32_t main = s_none;     // the script of most letters
    int mixed = 0;              // runs of letters that change script twice or more
    int accented = 0;           // words whose letters mostly carry accents
    int markup = 0;             // "{" right after a letter: a command of TeX source
    int near = 0, pairs = 0;    // neighbouring letters close in the alphabet, of all pairs
    int vowels = 0, ascii = 0;  // in words of ASCII letters
    int switches = 0;           // a small letter followed by a capital in a word
    int long_main = 0;          // words of three or more letters of the main script
    int distinct = 0;           // letters that differ (up to 3, in lower case)
    int words = 0;              // words with letters
    int lone_accented = 0;      // words of one accented letter ("ü", "î")
    int math = 0;               // mathematical letters (italic x, bold A ...)
    bool equals = false;        // an equals sign
    uint32_t seen[2] = {};
};

// The main script: the one most letters are written in.
uint32_t main_script(const char *s)
{
    uint32_t seen[8] = {};
    int count[8] = {};
    int kinds = 0;
    for (size_t i = 0; s[i];) {
        uint32_t sc = script_of(utf8_next(s, &i));
        if (sc == s_none) continue;
        int k = 0;
        while (k < kinds && seen[k] != sc) k++;
        if (k == kinds) {
            if (kinds == 8) continue;
            seen[kinds++] = sc;
        }
        count[k]++;
    }
    int best = 0;
    for (int k = 1; k < kinds; k++)
        if (count[k] > count[best]) best = k;
    return kinds ? seen[best] : s_none;
}

// A letter with an accent: Latin letters beyond ASCII, Greek letters with
// a tonos or the polytonic marks.
bool accented_letter(uint32_t cp)
{
    return (cp >= 0xC0 && cp < 0x250) || (cp >= 0x1E00 && cp < 0x2000) || cp == 0x386 ||
           (cp >= 0x388 && cp <= 0x390) || (cp >= 0x3AA && cp <= 0x3B0) || (cp >= 0x3CA && cp <= 0x3CE);
}

// One word (no spaces): its scripts, accents, case changes and letter
// pairs.  Latin words written into Chinese or Japanese text without a
// space ("LaTeX模板") change script and are words all the same; so are
// names that mix a script with a Latin logo once ("ԱրմTEX").
void count_word(tally *t, const char *w, size_t n)
{
    int changes = 0, run = 0, ascii_letters = 0, non_ascii = 0, vowels = 0, letters = 0, accents = 0;
    uint32_t prev = 0, prev_script = s_none;
    bool prev_letter = false;
    for (size_t i = 0; i < n;) {
        uint32_t cp = utf8_next(w, &i);
        if (odd_symbol(cp)) t->odd++;
        t->math += cp >= 0x1D400 && cp < 0x1D800;
        t->equals = t->equals || cp == '=';
        if (cp == '{' && prev_letter) t->markup++;
        uint32_t sc = script_of(cp);
        if (sc == s_none) {
            prev_letter = false;
            run = 0;
            continue;
        }
        t->letters++;
        letters++;
        uint32_t folded = lower_of(cp);
        if (t->distinct < 3 && (t->distinct < 1 || t->seen[0] != folded) && (t->distinct < 2 || t->seen[1] != folded)) {
            if (t->distinct < 2) t->seen[t->distinct] = folded;
            t->distinct++;
        }
        accents += accented_letter(cp);
        if (prev_letter && sc != prev_script && sc != kIdeographic && prev_script != kIdeographic) changes++;
        prev_script = sc;
        if (sc == t->main) {
            t->main_letters++;
            run++;
            if (run == 3) t->long_main++;
        } else {
            run = 0;
        }
        if (cp < 0x80) {
            ascii_letters++;
            vowels += ascii_vowel(cp);
        } else {
            non_ascii++;
        }
        if (prev_letter && script_of(prev) == sc && sc <= s_cyrillic) {
            if (!is_upper(prev) && is_upper(cp)) t->switches++;
            uint32_t a = lower_of(prev), b = lower_of(cp);
            uint32_t d = a > b ? a - b : b - a;
            if (d != 0) {
                t->pairs++;
                t->near += d <= 2;
            }
        }
        prev = cp;
        prev_letter = true;
    }
    if (letters > 0) t->words++;
    if (letters == 1 && accents == 1) t->lone_accented++;
    if (changes >= 2) t->mixed++;
    if (accents >= 3 && accents * 2 > letters) t->accented++;
    if (non_ascii == 0 && ascii_letters > 0) {
        t->ascii += ascii_letters;
        t->vowels += vowels;
    }
}

// Filler text that templates and samples set: the words of Lorem ipsum
// (and of the paragraphs of LaTeX's lipsum), and blindtext's opening.
constexpr const char *kFillerWords[] = {
    "lorem", "ipsum", "dolor", "amet", "consectetuer", "consectetur", "adipiscing", "elit",
    "pellentesque", "vestibulum", "aliquam", "mauris", "morbi", "fusce", "donec", "praesent",
    "curabitur", "quisque", "etiam", "vivamus", "phasellus", "nulla", "nunc", "ligula", "libero",
    "pretium", "lobortis", "ultricies", "auctor", "justo", "lacus", "tellus", "tortor", "metus",
    "felis", "sapien", "mollis", "sodales", "euismod", "fringilla", "malesuada", "porttitor",
    "ullamcorper", "placerat", "tristique", "vitae", "risus", "purus", "eget", "neque", "nam",
    "dui", "sed", "quis", "nec", "vel", "arcu", "erat", "enim", "odio", "magna", "massa", "nibh",
    "orci", "wisi", "augue", "diam", "eros", "leo", "suspendisse", "cras", "ante", "cum", "sociis",
    "natoque", "penatibus", "magnis", "parturient", "montes", "nascetur", "ridiculus", "integer",
    "maecenas", "aenean", "nullam", "proin", "duis", "aliquet", "congue", "volutpat", "tincidunt", "ut",
    "cursus", "luctus", "semper", "dictum", "lectus", "turpis", "velit", "urna", "posuere",
};
constexpr int kFillerMin = 3;

// Half the words or more, and three at least, are Lorem ipsum's.
bool is_filler(const char *s)
{
    if (starts_folded(s, "hello, here is some text without a meaning")) return true;
    int words = 0, filler = 0;
    for (const char *p = s; *p;) {
        while (*p && !ascii_alpha(static_cast<uint8_t>(*p))) p++;
        size_t n = 0;
        while (ascii_alpha(static_cast<uint8_t>(p[n]))) n++;
        if (n == 0) break;
        words++;
        for (const char *w : kFillerWords)
            if (strlen(w) == n && strncasecmp(p, w, n) == 0) {
                filler++;
                break;
            }
        p += n;
    }
    return filler >= kFillerMin && 2 * filler >= words;
}

} // namespace

bool in_other_scripts(const char *a, const char *b)
{
    const uint32_t sa = main_script(a), sb = main_script(b);
    return sa != s_none && sb != s_none && sa != sb && sa != kIdeographic && sb != kIdeographic;
}

const char *smart_garbled(const char *cleaned)
{
    if (is_filler(cleaned)) return "placeholder text";
    tally t;
    t.main = main_script(cleaned);
    for (const char *p = cleaned; *p;) {
        size_t n = strcspn(p, " ");
        count_word(&t, p, n);
        p += n;
        while (*p == ' ') p++;
    }
    if (t.letters == 0) return nullptr;
    if (t.mixed > 0) return "letters of several scripts in one word";
    if (t.markup > 0) return "markup";
    if (t.accented > 0) return "accents on most letters of a word";
    if (t.odd >= 3 && t.odd * 6 >= t.letters) return "symbols among the letters";
    // Subset fonts number their glyphs in the order the text uses them, so
    // their codes read as letters that follow each other in the alphabet.
    if (t.pairs >= 8 && t.near * 2 > t.pairs) return "letters in the order of a font's codes";
    // Words of an alphabet have vowels: a long stretch of ASCII letters
    // with hardly any is a font's codes.
    if (t.ascii >= 10 && t.vowels * 6 < t.ascii) return "letters without vowels";
    if (t.switches >= 3 && t.switches * 4 >= t.main_letters) return "capitals in the middle of words";
    // Greek or Cyrillic letters one or two at a time: symbols of a math font.
    if ((t.main == s_greek || t.main == s_cyrillic) && t.long_main == 0) return "letters standing alone";
    // A formula: mathematical letters with an equals sign, or two of them
    // ("the 𝑛-body problem" may name a paper, "⟨𝑥0,0,0⟩ par. to ⟨𝑎⟩" not).
    if ((t.math > 0 && t.equals) || t.math >= 2) return "a formula";
    // Accented letters one at a time: a font specimen's sample glyphs.
    if (t.lone_accented >= 2 && 2 * t.lone_accented > t.words) return "accented letters standing alone";
    // One or two letters over and over: the few glyphs of a text that kept
    // their codes, or the strokes of a drawing ("iiii i", "ll l").
    if (t.main >= s_latin && t.main <= s_cyrillic && t.distinct <= 2) return "one or two letters repeated";
    return nullptr;
}

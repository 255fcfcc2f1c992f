// smart_page_text.cpp - page text as the best-name mode uses it: the
// marks of typesetting that a reader does not see as text taken back
// (TeX's logos, footnote marks, section numbers, letters whose Unicode
// value a converter wrote a byte off, version-control stamps).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "front/smart_internal.h"

namespace {

// TeX's logos as the page sets them, with a lowered E and a raised A:
// "LATEX", "BIBTEX", "pdfTEX" for LaTeX, BibTeX, pdfTeX.  Only in text
// that is not all capitals, where "TEX" is no ordinary word.
bool tex_logo(const char *word, size_t n, char *out, size_t *len, size_t cap)
{
    const char *t = nullptr;
    for (size_t i = 0; i + 3 <= n && !t; i++)
        if (strncmp(word + i, "TEX", 3) == 0) t = word + i;
    if (!t) return false;
    size_t pre = static_cast<size_t>(t - word);
    size_t post = n - pre - 3; // "BIBTEXing": a lower-case ending
    for (size_t i = 0; i < post; i++)
        if (!ascii_lower(static_cast<uint8_t>(t[3 + i]))) return false;
    const char *prefix = word; // "pdfTEX", "LuaTEX": the prefix as it stands
    if (pre == 2 && (strncmp(word, "LA", 2) == 0 || strncmp(word, "La", 2) == 0)) prefix = "La";
    else if (pre == 3 && strncmp(word, "BIB", 3) == 0) prefix = "Bib";
    else if (pre == 2 && strncmp(word, "XE", 2) == 0) prefix = "Xe";
    else if (pre > 0 && !ascii_lower(static_cast<uint8_t>(word[pre - 1]))) return false;
    if (*len + n >= cap) return false;
    memcpy(out + *len, prefix, pre);
    memcpy(out + *len + pre, "TeX", 3);
    memcpy(out + *len + pre + 3, t + 3, post);
    *len += n;
    return true;
}

// A letter whose ToUnicode entry was written a byte too far to the left,
// U+XX00 for the ASCII letter XX ("O\u6600\u6600ice" for "Office", as
// some converters write the ff ligature): in a word of Latin letters it is
// that letter again.
bool shifted_letter(uint32_t cp)
{
    return (cp & 0xFF) == 0 && ascii_alpha(static_cast<uint8_t>(cp >> 8)) && cp > 0xFF;
}

void undo_shifted_letters(const char *in, char out[kNameBufSize])
{
    size_t len = 0, i = 0;
    uint32_t prev = 0;
    while (in[i]) {
        uint32_t cp = utf8_next(in, &i);
        if (shifted_letter(cp)) {
            size_t j = i;
            uint32_t next = in[j] ? utf8_next(in, &j) : 0;
            bool latin_prev = prev < 0x80 && ascii_alpha(static_cast<uint8_t>(prev));
            bool latin_next = (next < 0x80 && ascii_alpha(static_cast<uint8_t>(next))) || shifted_letter(next);
            if (latin_prev || latin_next) cp >>= 8;
        }
        if (!utf8_put(cp, out, kNameBufSize, &len)) break;
        prev = cp;
    }
    out[len] = '\0';
}

// A release note in parentheses after a title: "(beta 4, 2003-04-13)",
// "(version 2.1)", "(v1.3, 2020/05/01)": it dates the file, not the
// work.  A year alone ("(2022)") or words ("(hyperref bundle)") stay.
bool release_note(const char *s, size_t n)
{
    static constexpr std::string_view kWords[] = {"beta", "alpha", "version", "release", "rev", "draft"};
    for (size_t i = 0; i < n; i++) {
        auto d = [&](size_t k) { return k < n && ch_digit(static_cast<uint8_t>(s[k])); };
        // A full date: 2003-04-13 or 2020/05/01.
        if (d(i) && d(i + 1) && d(i + 2) && d(i + 3) && i + 4 < n && (s[i + 4] == '-' || s[i + 4] == '/') &&
            d(i + 5) && d(i + 6))
            return true;
        bool start = i == 0 || !ascii_alpha(static_cast<uint8_t>(s[i - 1]));
        if (!start) continue;
        if ((s[i] == 'v' || s[i] == 'V') && d(i + 1)) return true;
        for (std::string_view w : kWords)
            if (i + w.size() < n && starts_folded(s + i, w) && !ascii_alpha(static_cast<uint8_t>(s[i + w.size()])))
                return true;
    }
    return false;
}

void cut_release_note(char *out, size_t *len)
{
    size_t n = *len;
    if (n < 4 || out[n - 1] != ')') return;
    size_t open = n - 1;
    while (open > 0 && out[open] != '(') open--;
    if (out[open] != '(' || open < 3 || !release_note(out + open + 1, n - open - 2)) return;
    while (open > 0 && (out[open - 1] == ' ' || out[open - 1] == ',')) open--;
    out[open] = '\0';
    *len = open;
}

} // namespace

// Mostly capitals: slide titles set word by word in several sizes.  Small
// letters of Latin-1, Greek and Cyrillic count too, so that a Russian title
// with "LATEX" in it is no title in capitals.
bool mostly_upper(const char *s)
{
    int upper = 0, lower = 0;
    for (size_t i = 0; s[i];) {
        uint32_t cp = utf8_next(s, &i);
        upper += (cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) ||
                 (cp >= 0x391 && cp <= 0x3A9) || (cp >= 0x410 && cp <= 0x42F);
        lower += (cp >= 'a' && cp <= 'z') || (cp >= 0xDF && cp <= 0xFF && cp != 0xF7) ||
                 (cp >= 0x3B1 && cp <= 0x3C9) || (cp >= 0x430 && cp <= 0x44F);
    }
    return upper >= 2 && lower * 4 <= upper;
}

// Page text as a name: letters written a byte off read back, TeX logos
// spelt as words, footnote marks after words dropped, and for titles a
// leading section number ("1 Introduction", "2.3 Results") left out.
void tidy_page_text(const char *raw, bool strip_number, char out[kNameBufSize])
{
    thread_local char in[kNameBufSize];
    undo_shifted_letters(raw, in);
    const char *p = in;
    // A version-control stamp names its file: "% $Id: modes.mf,v 1.29 ..."
    // stands for "modes.mf".
    if (const char *id = strstr(in, "$Id: ")) {
        id += 5;
        size_t n = strcspn(id, " ,$");
        if (n > 0 && n < kNameBufSize) {
            memcpy(out, id, n);
            out[n] = '\0';
            return;
        }
    }
    const char *q = p;
    while (ch_digit(static_cast<uint8_t>(*q)) || *q == '.') q++;
    if (strip_number && q > p && q - p <= 6 && *q == ' ' && ascii_alpha(static_cast<uint8_t>(q[1])))
        p = q + 1;
    bool caps = mostly_upper(p);
    size_t len = 0;
    while (*p && len + 1 < kNameBufSize) {
        if (ascii_alpha(static_cast<uint8_t>(*p))) {
            size_t n = 0;
            while (ascii_alpha(static_cast<uint8_t>(p[n]))) n++;
            if (caps || !tex_logo(p, n, out, &len, kNameBufSize)) {
                size_t k = std::min(n, kNameBufSize - 1 - len);
                memcpy(out + len, p, k);
                len += k;
            }
            p += n;
            continue;
        }
        // U+2217 asterisk operator, U+2020 and U+2021 daggers.
        bool mark = strncmp(p, "\u2217", 3) == 0 || strncmp(p, "\u2020", 3) == 0 ||
                    strncmp(p, "\u2021", 3) == 0;
        if (mark) {
            p += 3;
            continue;
        }
        out[len++] = *p++;
    }
    out[len] = '\0';
    cut_release_note(out, &len);
}


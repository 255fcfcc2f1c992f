// smart_page_text.cpp - page text as the best-name mode uses it: the
// marks of typesetting that a reader does not see as text taken back
// (TeX's logos, footnote marks, section numbers, letters whose Unicode
// value a converter wrote a byte off, version-control stamps).
#include <algorithm>
#include <cstring>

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
}


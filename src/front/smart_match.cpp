// smart_match.cpp - whether the Info title appears on the first page: a
// title left from another document, a template's title or an English
// label for a page written in another language does not, and the page's
// own title is then the better name.
#include <cstring>

#include "front/smart_internal.h"
#include "front/thread_heap.h"
#include "layout/layout.h"

namespace {

// Page text kept for the comparison (bytes); a title stands in the first
// lines of the page, long before this.
constexpr size_t kPageKeep = 16384;
// Words shorter than this (in characters) say little ("of", "la").
constexpr int kWordChars = 3;

bool is_ideographic(uint32_t cp)
{
    return (cp >= 0x2E80 && cp < 0xA000) || (cp >= 0xF900 && cp < 0xFB00) || (cp >= 0x20000 && cp < 0x30000);
}

int char_count(const char *s, size_t n)
{
    int chars = 0;
    for (size_t i = 0; i < n; i++) chars += (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80;
    return chars;
}

} // namespace

size_t fold_letters(const char *s, size_t n, char *out, size_t len, size_t cap)
{
    for (size_t i = 0; i < n && s[i] && len + 1 < cap; i++) {
        auto c = static_cast<uint8_t>(s[i]);
        if (c >= 0x80 || ch_alnum(c)) out[len++] = static_cast<char>(ascii_fold(c));
    }
    out[len] = '\0';
    return len;
}

bool title_on_page(const char *title, const lay_text *lay)
{
    if (!lay || lay->line_count <= 0) return true;
    struct page_text {
        char text[kPageKeep];
    };
    page_text *kept = thread_heap<page_text>();
    if (!kept) return true;
    char *page = kept->text;
    size_t len = 0;
    int count = lay->line_count < LAY_MAX_LINES ? lay->line_count : LAY_MAX_LINES;
    int32_t first = lay->lines[0].page;
    for (int i = 0; i < count && lay->lines[i].page == first && len + 1 < kPageKeep; i++)
        len = fold_letters(lay->lines[i].text, sizeof lay->lines[i].text, page, len, kPageKeep);
    if (len == 0) return true;
    int words = 0, found = 0;
    auto look = [&](const char *w, size_t n) {
        char word[kNameBufSize];
        fold_letters(w, n, word, 0, sizeof word);
        words++;
        found += strstr(page, word) != nullptr;
    };
    for (const char *p = title; *p;) {
        // A word: a stretch of letters and digits of alphabets; Chinese and
        // Japanese, written without spaces, by pairs of characters.
        size_t i = 0;
        uint32_t cp = utf8_next(p, &i);
        if (is_ideographic(cp)) {
            size_t j = i;
            if (p[i] && is_ideographic(utf8_next(p, &j))) look(p, j);
            p += i;
            continue;
        }
        size_t n = 0;
        for (size_t k = 0; p[n]; n = k) {
            k = n;
            uint32_t c = utf8_next(p, &k);
            if (is_ideographic(c) || (c < 0x80 && !ch_alnum(static_cast<uint8_t>(c)))) break;
        }
        if (n == 0) {
            p++;
            continue;
        }
        if (char_count(p, n) >= kWordChars) look(p, n);
        p += n;
    }
    return found * 2 >= words;
}

// smart_stamps.cpp - lines that stamp a page rather than title it: the
// words of watermarks, page stamps and printed timestamps; and the issue
// line of a series ("Issue 32, June 2020"), whose number belongs with the
// series' title.
#include <cstring>
#include <string_view>

#include "front/smart_internal.h"

namespace {

// Words that a watermark or a stamp shows across a page, alone on their
// line ("DRAFT"), or a placeholder figure ("Image"); compared without
// ASCII case.
constexpr std::string_view kStampWords[] = {
    "draft", "draft copy", "draft version", "confidential", "preliminary", "preprint",
    "do not distribute", "not for distribution", "for review only", "entwurf", "vertraulich",
    "brouillon", "confidentiel", "borrador", "bozza", "concept", "utkast",
    // the placeholder figures that templates and their samples include
    "image", "image a", "image b", "image c",
};

// The labels of an issue of a series: "Issue 32, June 2020", "No 123 —
// Novembre 2020", "Nr. 4/2009", "Heft 2".
constexpr std::string_view kIssueLabels[] = {
    "issue", "no.", "no", "nr.", "nr", "number", "numéro", "numero", "número", "heft", "ausgabe",
    "číslo", "nummer", "n°", "nº",
};

} // namespace

bool is_stamp_word(const char *s)
{
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '.' || s[n - 1] == '!')) n--;
    for (std::string_view w : kStampWords)
        if (w.size() == n && starts_folded(s, w)) return true;
    return false;
}

// A page stamp: "Page 8 of 11", "Seite 2 von 5", "page 3 / 10", "8 of 11".
bool is_page_stamp(const char *s)
{
    while (ascii_alpha(static_cast<uint8_t>(*s))) s++;
    while (*s == ' ') s++;
    if (!ch_digit(static_cast<uint8_t>(*s))) return false;
    while (ch_digit(static_cast<uint8_t>(*s))) s++;
    while (*s == ' ') s++;
    if (*s == '/') s++;
    else {
        const char *w = s;
        while (ascii_alpha(static_cast<uint8_t>(*s))) s++;
        if (s == w || s - w > 3) return false;
    }
    while (*s == ' ') s++;
    if (!ch_digit(static_cast<uint8_t>(*s))) return false;
    while (ch_digit(static_cast<uint8_t>(*s))) s++;
    return *s == '\0';
}

// A year, 1900 to 2099, as a number of its own.
bool has_year(const char *s)
{
    for (const char *p = s; *p; p++) {
        bool start = p == s || !ch_digit(static_cast<uint8_t>(p[-1]));
        if (start && (strncmp(p, "19", 2) == 0 || strncmp(p, "20", 2) == 0) && ch_digit(static_cast<uint8_t>(p[2])) &&
            ch_digit(static_cast<uint8_t>(p[3])) && !ch_digit(static_cast<uint8_t>(p[4])))
            return true;
    }
    return false;
}

// A printed timestamp: a clock time ("10:22") and a year in a short line
// ("Printed Dec 19, 2014 10:22 AM", "2014/12/19 10:22:33"); titles seldom
// name the minute they were printed.
bool is_timestamp(const char *s)
{
    bool clock = false;
    int words = 1;
    for (const char *p = s; *p; p++) {
        words += *p == ' ';
        auto d = [](char c) { return ch_digit(static_cast<uint8_t>(c)); };
        if (d(p[0]) && p[1] == ':' && d(p[2]) && d(p[3]) && (p == s || d(p[-1]) || p[-1] == ' ' || p[-1] == 'T'))
            clock = true;
    }
    return clock && words <= 8 && has_year(s);
}

// The issue number of a line that starts with an issue label and names
// the year (a running head's "No 1" names a chapter), into num.
bool issue_number(const char *s, char *num, size_t cap)
{
    if (!has_year(s)) return false;
    for (std::string_view label : kIssueLabels) {
        if (!starts_folded(s, label) || ascii_alpha(static_cast<uint8_t>(s[label.size()]))) continue;
        const char *p = s + label.size();
        while (*p == ' ' || *p == '.' || *p == ':') p++;
        size_t n = 0;
        while (ch_digit(static_cast<uint8_t>(p[n])) || (n > 0 && (p[n] == '/' || p[n] == '-') &&
                                                        ch_digit(static_cast<uint8_t>(p[n + 1]))))
            n++;
        if (n == 0 || n >= cap) return false;
        memcpy(num, p, n);
        num[n] = '\0';
        return true;
    }
    return false;
}

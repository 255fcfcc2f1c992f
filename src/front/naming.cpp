// naming.cpp - turns a parse result into a file-name stem: the three
// naming strategies, the title heuristic, the date reader, the sanitiser.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front/front_internal.h"

namespace {

// Work buffers, one set per thread (see folionym.h on threads).
thread_local char stem[kNameBufSize];
thread_local char merged[kNameBufSize];
thread_local char buf[kNameBufSize];

// Longest merged title, and the length after which merging stops: a title
// is a line or two, not a paragraph that happens to share the font.
constexpr size_t kMergeMax = 510;
constexpr size_t kMergeEnough = 180;
constexpr int kMergeLines = 8;
// The title part of date+title: 10 bytes of date and a space leave 478 of
// the 511-byte stem buffer (the stem is cut to 200 bytes afterwards anyway).
constexpr size_t kDatedTitleMax = 478;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one decimal integer the way scanf's %d does (leading white space,
// an optional sign), but with strtol's defined behaviour on overflow; the
// value is clamped to int, which no date range accepts.  Returns 0 when
// no digits stand at *p.
int read_int(const char **p, int *out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(*p, &end, 10);
    if (end == *p) return 0;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = static_cast<int>(v);
    *p = end;
    return 1;
}

// The dashed form "%d-%d-%d": year, month, day.
int read_dashed(const char *p, int *y, int *m, int *d)
{
    if (!strchr(p, '-')) return 0;
    if (!read_int(&p, y) || *p++ != '-') return 0;
    if (!read_int(&p, m) || *p++ != '-') return 0;
    return read_int(&p, d);
}

// Dropped without trace: control bytes other than tab, LF and CR, DEL, and
// the characters that file systems or shells refuse in names.
bool is_dropped(unsigned char c)
{
    if ((c >= 0x01 && c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) ||
        c == 0x7F)
        return true;
    return c != '\0' && strchr("\"%*/:<>?\\|", c) != nullptr;
}

// White space for the sanitiser: the space, and what the current locale
// calls white space among the ASCII bytes.  Bytes 0x80 and above are parts
// of UTF-8 characters; a single-byte locale that calls 0xA0 a space would
// otherwise tear "à" (C3 A0) apart.
bool is_white(unsigned char c)
{
    return c == ' ' || (c < 0x80 && isspace(c));
}

} // namespace

// The largest font marks the title, unless so many lines share it that it
// cannot be a heading (more than half of four or more lines).  Consecutive
// lines in that size are merged, as titles are often set over two or three
// lines, up to 8 lines or until the title passes 180 bytes.
const char *pick_title_line(const ppdf_result *r)
{
    int count = r->line_count;
    if (count <= 0) return "";
    if (count > PPDF_MAX_LINES) count = PPDF_MAX_LINES;
    double max = -1.0;
    int chosen = -1;
    for (int i = 0; i < count; i++) {
        if (r->lines[i].font_size > max) { // NaN never compares greater
            max = r->lines[i].font_size;
            chosen = i;
        }
    }
    if (chosen < 0 || !r->lines[chosen].text[0]) {
        for (int i = 0; i < count; i++)
            if (r->lines[i].text[0]) return r->lines[i].text;
        return "";
    }
    int n = 0;
    for (int i = 0; i < count; i++)
        if (r->lines[i].font_size == max) n++;
    if (count > 3 && n > count / 2) return r->lines[chosen].text;

    merged[0] = '\0';
    size_t len = 0;
    for (int i = chosen; i < count && i <= chosen + kMergeLines - 1 && r->lines[i].font_size == max;
         i++) {
        const char *t = r->lines[i].text;
        if (!*t) continue;
        size_t tl = strlen(t);
        size_t sep = len ? 1 : 0;
        if (len + sep + tl > kMergeMax) break;
        if (sep) merged[len++] = ' ';
        memcpy(merged + len, t, tl);
        len += tl;
        merged[len] = '\0';
        if (len > kMergeEnough) break;
    }
    return merged[0] ? merged : r->lines[chosen].text;
}

// PDF dates are "D:YYYYMMDDHHmmSSOHH'mm'"; producers also write ISO dates
// or leave out the day.  The compact form needs six digits and one more
// byte; a missing or single-digit day reads as that digit, a non-digit as
// day 0, which the validation refuses.
int parse_pdf_date(const char *text, char out[kDateSize])
{
    if (!text) return 0;
    const char *p = text;
    while (*p && !is_digit(*p)) p++;
    int y = 0, m = 0, d = 0;
    size_t rest = strlen(p);
    bool compact = rest >= 7;
    for (int i = 0; compact && i < 6; i++) compact = is_digit(p[i]);
    if (compact) {
        y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
        m = (p[4] - '0') * 10 + (p[5] - '0');
        if (is_digit(p[6])) {
            d = p[6] - '0';
            if (is_digit(p[7])) d = d * 10 + (p[7] - '0');
        }
    } else if (!read_dashed(p, &y, &m, &d)) {
        return 0;
    }
    if (y < 1900 || y > 2100 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    snprintf(out, kDateSize, "%04d-%02d-%02d", y, m, d);
    return 1;
}

// One pass with a flag that forbids a space: it starts set, so leading
// white space goes, and runs of white space (also with dropped bytes
// between them) become one space.  Trailing spaces are removed at the end.
const char *sanitize_name(const char *text)
{
    size_t len = 0;
    bool no_space = true;
    bool full = false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (; *p; p++) {
        if (len >= kNameBufSize - 1) {
            full = true;
            break;
        }
        unsigned char c = *p;
        if (is_dropped(c)) continue;
        // C1 controls (U+0080-U+009F, C2 80-C2 9F in UTF-8) are as
        // invisible in a name as C0 controls; both bytes go.
        if (c == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) {
            p++;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        if (is_white(c)) {
            if (!no_space) {
                buf[len++] = ' ';
                no_space = true;
            }
            continue;
        }
        buf[len++] = static_cast<char>(c);
        no_space = false;
    }
    if (full && (*p & 0xC0) == 0x80) {
        // The cut falls inside a UTF-8 character: drop its leading bytes too.
        int back = 0;
        while (len > 0 && back < 3 && (static_cast<unsigned char>(buf[len - 1]) & 0xC0) == 0x80) {
            len--;
            back++;
        }
        if (len > 0 && static_cast<unsigned char>(buf[len - 1]) >= 0xC0) len--;
    }
    while (len > 0 && buf[len - 1] == ' ') len--;
    buf[len] = '\0';
    return buf;
}

// The stem for one strategy: 0 title (Info title, else the title heuristic),
// 1 first-line, 2 date+title.  The stem is cut to 200 bytes at a whole UTF-8
// character, so a file name never ends in a broken character.
const char *suggest_stem(const ppdf_result *r, int strategy)
{
    stem[0] = '\0';
    const char *chosen = "";
    char date[kDateSize] = "";
    int count = r->line_count > PPDF_MAX_LINES ? PPDF_MAX_LINES : r->line_count;
    if (strategy == 1) {
        for (int i = 0; i < count; i++) {
            if (r->lines[i].text[0]) {
                chosen = r->lines[i].text;
                break;
            }
        }
        if (!*chosen) {
            set_error("no extractable text in PDF");
            return stem;
        }
        snprintf(stem, sizeof stem, "%s", chosen);
    } else if (strategy == 2) {
        const char *title = r->title[0] ? r->title : pick_title_line(r);
        bool has_date = parse_pdf_date(r->creation_date, date) || parse_pdf_date(r->mod_date, date);
        if (has_date && *title) {
            int tl = static_cast<int>(utf8_fit(title, strlen(title), kDatedTitleMax));
            snprintf(stem, sizeof stem, "%s %.*s", date, tl, title);
        } else if (has_date) {
            snprintf(stem, sizeof stem, "%s", date);
        } else if (*title) {
            snprintf(stem, sizeof stem, "%s", title);
        } else {
            set_error("PDF has neither date nor title");
            return stem;
        }
    } else {
        chosen = r->title[0] ? r->title : pick_title_line(r);
        if (!*chosen) {
            set_error("PDF has no title metadata and no extractable text");
            return stem;
        }
        snprintf(stem, sizeof stem, "%s", chosen);
    }
    size_t len = strlen(stem);
    stem[utf8_fit(stem, len, kStemMax)] = '\0';
    return stem;
}

// Follows suggest_stem's choices: the Info title when there is one, else
// the page's lines; the date part when a date could be read.
const char *plain_source(const ppdf_result *r, int strategy)
{
    if (strategy == 1) return "page";
    const char *title = r->title[0] ? "info" : "page";
    if (strategy != 2) return title;
    char date[kDateSize];
    bool has_date = parse_pdf_date(r->creation_date, date) || parse_pdf_date(r->mod_date, date);
    if (!has_date) return title;
    if (!r->title[0] && !*pick_title_line(r)) return "date";
    return r->title[0] ? "date+info" : "date+page";
}

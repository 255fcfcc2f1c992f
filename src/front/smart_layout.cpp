// smart_layout.cpp - finds the title of a document on its first page in
// the layout reading: the largest text in the upper part, wrapped lines
// merged, running headers, page numbers and journal banners set aside.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "front/smart_internal.h"
#include "layout/layout.h"

namespace {

// A text block: lines of one size that follow each other closely, as a
// title wrapped over two or three lines does.
struct block {
    int first;      // index of its first line in the layout record
    int lines;      // lines merged
    double size;    // rendered size of its lines
    double y;       // baseline of its first line, from the top
    bool junk;      // running header or footer, page number, banner
    bool generic;   // a heading such as "Contents" or "1 Introduction"
    char text[kNameBufSize];
};

constexpr int kMaxBlocks = 64;
constexpr int kMaxBlockLines = 4;
// The upper part of the page, where titles stand (as a fraction of the
// height); margins where running headers and footers stand.
constexpr double kUpperPart = 0.6;
constexpr double kMarginPart = 0.07;
// Text counts as larger than the body text beyond this factor.
constexpr double kLarger = 1.08;
constexpr double kDefaultHeight = 792.0; // US Letter, when the page gave none

// Words of journal banners and running heads: "TUGboat, Volume 30 (2009),
// No. 1", "Proc. of ...", "pp. 1-12", "ISSN ...".  They count only in a
// line with a digit, as titles seldom have both.
constexpr const char *kBannerWords[] = {
    "volume", "vol.", "no.", "issue", "pp.", "issn", "doi:", "arxiv", "proceedings", "proc.",
    "copyright", "preprint", "submitted", "accepted", "page ",
};

// Headings that many documents share: they name a part of the document,
// not the document.  Compared without case, trailing digits or dots.
constexpr const char *kGenericHeadings[] = {
    "contents", "table of contents", "introduction", "abstract", "preface", "foreword", "index",
    "summary", "overview", "acknowledgements", "acknowledgments", "references", "bibliography",
    "chapter", "part", "section", "appendix", "inhalt", "inhaltsverzeichnis", "einleitung",
    "table des matières", "sommaire",
    // the section headings of manual pages
    "name", "synopsis", "description", "options",
};

bool has_digit(const char *s)
{
    for (; *s; s++)
        if (*s >= '0' && *s <= '9') return true;
    return false;
}

bool contains_ci(const char *s, const char *word)
{
    size_t n = strlen(word);
    for (; *s; s++)
        if (strncasecmp(s, word, n) == 0) return true;
    return false;
}

bool is_banner(const char *s)
{
    if (!has_digit(s)) return false;
    for (const char *w : kBannerWords)
        if (contains_ci(s, w)) return true;
    return false;
}

// A key of the line without digits, white space and ASCII case, so that
// "Page 3" and "Page 4", or a running head with its page number, compare
// equal (FNV-1a over the kept bytes); 0 when fewer than 3 bytes are kept.
uint64_t line_key(const char *s)
{
    uint64_t h = 14695981039346656037ull;
    int kept = 0;
    for (; *s; s++) {
        unsigned char c = static_cast<unsigned char>(*s);
        if (isdigit(c) || isspace(c)) continue;
        h = (h ^ static_cast<unsigned char>(tolower(c))) * 1099511628211ull;
        kept++;
    }
    return kept < 3 ? 0 : h | 1;
}

// Fewer than 3 letters: a page number, a roman numeral, a bullet.
bool few_letters(const char *s)
{
    int letters = 0;
    size_t i = 0;
    while (s[i] && letters < 3)
        if (cp_is_letter(utf8_next(s, &i))) letters++;
    return letters < 3;
}

double page_height(const lay_text *lay)
{
    double h = lay->page_count > 0 ? lay->pages[0].height : 0.0;
    return h > 1.0 && std::isfinite(h) ? h : kDefaultHeight;
}

// Marks the lines of page 1 that the following pages repeat in the same
// place: running headers and footers.  A title that later pages repeat as
// their running head stands elsewhere on page 1, and stays a title.  Keys
// are computed once per line, so hostile pages of 400 long lines cost
// 400 x 400 comparisons of numbers.
void mark_running(const lay_text *lay, bool *running)
{
    static uint64_t keys[LAY_MAX_LINES];
    int count = std::min(lay->line_count, LAY_MAX_LINES);
    for (int i = 0; i < count; i++) keys[i] = line_key(lay->lines[i].text);
    double near = 0.04 * page_height(lay);
    for (int i = 0; i < count; i++) {
        running[i] = false;
        if (lay->lines[i].page != 0 || !keys[i]) continue;
        for (int j = 0; j < count && !running[i]; j++)
            running[i] = lay->lines[j].page != 0 && keys[j] == keys[i] &&
                         std::fabs(lay->lines[j].y - lay->lines[i].y) <= near;
    }
}

bool is_generic_heading(const char *s)
{
    // Leading section numbers ("1 Introduction", "2.") and trailing dots.
    while (*s && (isdigit(static_cast<unsigned char>(*s)) || *s == '.' || *s == ' ')) s++;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '.' || s[n - 1] == ':' ||
                     isdigit(static_cast<unsigned char>(s[n - 1]))))
        n--;
    for (const char *h : kGenericHeadings)
        if (strlen(h) == n && strncasecmp(s, h, n) == 0) return true;
    return false;
}

// Lines that never start a title block (a short line like "C++" may
// still continue one).  Margins are judged
// per block (a title may begin high on the page).
bool junk_line(const lay_text *lay, const bool *running, int idx)
{
    const lay_line &l = lay->lines[idx];
    return running[idx] || few_letters(l.text) || is_banner(l.text);
}

bool same_size(double a, double b)
{
    return std::fabs(a - b) <= std::max(0.5, 0.06 * std::max(a, b));
}

// The next line continues a block when it has the block's size, stands
// on the next baseline (no more than about two line heights below) and
// overlaps the block horizontally.
bool continues(const lay_line &prev, const lay_line &next, double size)
{
    if (next.page != prev.page || !same_size(next.size, size)) return false;
    double dy = next.y - prev.y;
    if (!(dy > 0.3 * size && dy <= 2.0 * size)) return false;
    double l1 = prev.x, r1 = prev.x + std::max(prev.width, 1.0);
    double l2 = next.x, r2 = next.x + std::max(next.width, 1.0);
    return l1 < r2 && l2 < r1;
}

// Appends a line to a block's text: one space between lines, or none when
// the first ends in a hyphen that broke a word ("Intro-" "duction").
void append_line(char *text, const char *line)
{
    size_t len = strlen(text);
    size_t add = strlen(line);
    bool joined = len >= 2 && text[len - 1] == '-' && isalpha(static_cast<unsigned char>(text[len - 2])) &&
                  islower(static_cast<unsigned char>(line[0]));
    if (joined) len--;
    else if (len > 0 && len + 1 < kNameBufSize) text[len++] = ' ';
    add = utf8_fit(line, add, kNameBufSize - 1 - len);
    memcpy(text + len, line, add);
    text[len + add] = '\0';
}

// Lines of page 1 set in about the given size.
int lines_at(const lay_text *lay, double size)
{
    int n = 0;
    for (int j = 0; j < lay->line_count; j++)
        if (lay->lines[j].page == 0 && same_size(lay->lines[j].size, size)) n++;
    return n;
}

// Body size: the size that most lines of page 1 are set in, the smaller
// one of a tie (a cover page's two title lines do not outvote two lines
// of small print).
double body_size(const lay_text *lay)
{
    double best = 0.0;
    int best_lines = 0;
    for (int i = 0; i < lay->line_count; i++) {
        const lay_line &l = lay->lines[i];
        if (l.page != 0) continue;
        int n = lines_at(lay, l.size);
        if (n > best_lines || (n == best_lines && l.size < best)) {
            best_lines = n;
            best = l.size;
        }
    }
    return best;
}

double max_size(const lay_text *lay)
{
    double m = 0.0;
    for (int i = 0; i < lay->line_count; i++)
        if (lay->lines[i].page == 0 && lay->lines[i].size > m) m = lay->lines[i].size;
    return m;
}

// Only text set larger than the body, or the page's largest text when a
// few lines at most share it, is merged: body lines that follow each
// other are a paragraph, and its first line is the candidate.
int build_blocks(const lay_text *lay, block *blocks, double height, double body)
{
    static bool running[LAY_MAX_LINES];
    mark_running(lay, running);
    double largest = max_size(lay);
    int n = 0;
    int count = std::min(lay->line_count, LAY_MAX_LINES);
    for (int i = 0; i < count && n < kMaxBlocks;) {
        const lay_line &l = lay->lines[i];
        if (l.page != 0 || !l.text[0]) {
            i++;
            continue;
        }
        block &b = blocks[n++];
        b.first = i;
        b.lines = 1;
        b.size = l.size;
        b.y = l.y;
        b.text[0] = '\0';
        append_line(b.text, l.text);
        bool junk = junk_line(lay, running, i);
        int last = i++;
        bool merge = !junk && (l.size > body * kLarger ||
                               (same_size(l.size, largest) && lines_at(lay, l.size) <= 3));
        while (merge && i < count && b.lines < kMaxBlockLines && lay->lines[i].text[0] &&
               continues(lay->lines[last], lay->lines[i], b.size) && !is_banner(lay->lines[i].text) &&
               !running[i]) {
            append_line(b.text, lay->lines[i].text);
            b.lines++;
            last = i++;
        }
        // A lone small line in the top or bottom margin is a running head
        // or foot even when no later page repeats it.
        bool margin = b.y < kMarginPart * height || b.y > (1.0 - kMarginPart) * height;
        b.junk = junk || (margin && b.lines == 1);
        b.generic = is_generic_heading(b.text);
    }
    return n;
}

// Rank of a block: 0 larger than the body and in the upper part, 1 larger
// elsewhere on the page, 2 body-size text in the upper part, 3 the rest,
// 4 generic headings, 5 junk.  Within a rank, larger first, then higher
// on the page.
int rank(const block &b, double body, double height)
{
    if (b.junk) return 5;
    if (b.generic) return 4;
    bool larger = b.size > body * kLarger;
    bool upper = b.y <= kUpperPart * height;
    if (larger) return upper ? 0 : 1;
    return upper ? 2 : 3;
}

} // namespace

int layout_title_candidates(const lay_text *lay, char (*out)[kNameBufSize], int max,
                            int *distinct)
{
    *distinct = 0;
    if (!lay || lay->line_count <= 0 || max <= 0) return 0;
    static block blocks[kMaxBlocks];
    double height = page_height(lay);
    double body = body_size(lay);
    int n = build_blocks(lay, blocks, height, body);
    int order[kMaxBlocks];
    for (int i = 0; i < n; i++) order[i] = i;
    std::stable_sort(order, order + n, [&](int a, int b) {
        int ra = rank(blocks[a], body, height), rb = rank(blocks[b], body, height);
        if (ra != rb) return ra < rb;
        if (ra == 2 || ra == 3) return false; // body text: reading order
        if (!same_size(blocks[a].size, blocks[b].size)) return blocks[a].size > blocks[b].size;
        return blocks[a].y < blocks[b].y;
    });
    int k = 0;
    for (int i = 0; i < n && k < max; i++) {
        memcpy(out[k], blocks[order[i]].text, kNameBufSize);
        if (rank(blocks[order[i]], body, height) <= 1) *distinct = k + 1;
        k++;
    }
    return k;
}

int layout_first_lines(const lay_text *lay, char (*out)[kNameBufSize], int max)
{
    if (!lay || max <= 0) return 0;
    int k = 0;
    int count = std::min(lay->line_count, LAY_MAX_LINES);
    for (int i = 0; i < count && k < max; i++) {
        const lay_line &l = lay->lines[i];
        if (l.page != 0 || !l.text[0]) continue;
        size_t n = utf8_fit(l.text, strlen(l.text), kNameBufSize - 1);
        memcpy(out[k], l.text, n);
        out[k][n] = '\0';
        k++;
    }
    return k;
}

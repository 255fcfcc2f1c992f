// smart_layout.cpp - finds the title of a document on its first page in
// the layout reading: the largest text in the upper part, wrapped lines
// merged, running headers, page numbers and journal banners set aside.
// The text of the chosen lines is tidied by smart_page_text.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "front/smart_internal.h"
#include "front/thread_heap.h"
#include "layout/layout.h"

namespace {

// A text block: lines of one size that follow each other closely, as a
// title wrapped over two or three lines does.
struct block {
    int first;      // index of its first line in the layout record
    int lines;      // lines merged
    double size;    // rendered size of its lines
    double y;       // baseline of its first line, from the top
    double last_y;  // baseline of its last line
    bool junk;      // running header or footer, page number, banner
    bool stamp;     // watermark, stamp, hidden text: no candidate
    bool generic;   // a heading such as "Contents" or "1 Introduction"
    bool centred;   // a body-size line centred alone between white space
    bool subject;   // the subject line of a letter or memo, or the line
                    // under a manual page's NAME heading
    char text[kNameBufSize];
};

constexpr int kMaxBlocks = 64;
constexpr int kMaxBlockLines = 6;
// Titles are seldom longer (in bytes).
constexpr size_t kTitleLength = 160;
// The upper part of the page, where titles stand (as a fraction of the
// height); margins where running headers and footers stand.
constexpr double kUpperPart = 0.6;
constexpr double kMarginPart = 0.07;
// Text counts as larger than the body text beyond this factor.
constexpr double kLarger = 1.08;
// Banners and running heads are not set much larger than the body.
constexpr double kBannerLarger = 1.2;
// A title set this much larger than the body stands out clearly.
constexpr double kClearLarger = 1.25;
// Text this much larger than all of the upper part is a cover's title.
constexpr double kCoverLarger = 1.3;
constexpr double kDefaultHeight = 792.0; // US Letter, when the page gave none
// A letter's subject stands at most this many lines above its salutation.
constexpr double kSubjectLines = 5.0;

// Words of journal banners and running heads: "TUGboat, Volume 30 (2009),
// No. 1", "Proc. of ...", "pp. 1-12", "ISSN ...", "Computing Surveys, Vol
// 17 n. 4, pp 471-522".  They count only in a line with a digit, as
// titles seldom have both, and the short ones written without a point
// only as words of their own.
constexpr const char *kBannerWords[] = {
    "volume", "vol.", "no.", "issue", "pp.", "issn", "doi:", "arxiv", "proceedings", "proc.",
    "copyright", "preprint", "submitted", "accepted", "page ", "isbn", " vol ", " pp ",
};

// The first letters of the banner words, one bit per letter: most
// positions of a line start none of them and are passed at once (the
// words that start with a space are looked for at every space).
constexpr uint32_t banner_first_letters()
{
    uint32_t m = 0;
    for (const char *w : kBannerWords)
        if (w[0] != ' ') m |= 1u << (w[0] - 'a');
    return m;
}
constexpr uint32_t kBannerFirst = banner_first_letters();

// Headings that many documents share: they name a part of the document,
// not the document.  Compared without case, trailing digits, dots or
// exclamation marks.
constexpr std::string_view kGenericHeadings[] = {
    "contents", "table of contents", "introduction", "abstract", "preface", "foreword", "index",
    "summary", "overview", "acknowledgements", "acknowledgments", "references", "bibliography",
    "chapter", "part", "section", "appendix", "inhalt", "inhaltsverzeichnis", "einleitung",
    "table des matières", "sommaire",
    // Chinese and Russian (as headings capitalise them): abstract, contents,
    // preface, introduction
    "摘要", "摘 要", "目录", "目 录", "前言", "Содержание", "Оглавление", "Аннотация", "Введение",
    "Предисловие",
    // the section headings of manual pages
    "name", "synopsis", "description", "options",
    // the wish that closes an exam sheet, set large under its last task
    "good luck", "viel erfolg", "viel glück", "bonne chance", "buena suerte", "buona fortuna",
    "boa sorte", "veel succes", "powodzenia", "Удачи",
};

bool has_digit(const char *s)
{
    for (; *s; s++)
        if (*s >= '0' && *s <= '9') return true;
    return false;
}

// A banner word anywhere in a line with a digit.  One pass over the line:
// only at a banner word's first letter are the words compared.
bool is_banner(const char *s)
{
    if (!has_digit(s)) return false;
    for (; *s; s++) {
        uint8_t c = ascii_fold(static_cast<uint8_t>(*s));
        if (c != ' ' && (!ascii_lower(c) || !(kBannerFirst >> (c - 'a') & 1u))) continue;
        for (const char *w : kBannerWords)
            if (static_cast<uint8_t>(w[0]) == c && starts_folded(s, w)) return true;
    }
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
        if (ch_digit(c) || ch_space(c)) continue;
        h = (h ^ ascii_fold(c)) * 1099511628211ull;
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

// A line that can be placed: text, and finite, positive measures (a
// damaged file may give any numbers).
bool placed(const lay_line &l)
{
    return l.text[0] && std::isfinite(l.size) && l.size > 0 && std::isfinite(l.x) &&
           std::isfinite(l.y) && std::isfinite(l.width);
}

bool on_page(const lay_line &l, int page)
{
    return l.page == page && placed(l);
}

// The first page that shows words, else the first that shows text: the
// layout reading goes on to the next pages when the first holds none (a
// blank or scanned cover, a page with only its number).
int first_page(const lay_text *lay)
{
    int first = INT32_MAX, words = INT32_MAX;
    int count = std::min(lay->line_count, LAY_MAX_LINES);
    for (int i = 0; i < count; i++) {
        if (!placed(lay->lines[i])) continue;
        first = std::min(first, static_cast<int>(lay->lines[i].page));
        if (!few_letters(lay->lines[i].text)) words = std::min(words, static_cast<int>(lay->lines[i].page));
    }
    return words != INT32_MAX ? words : first == INT32_MAX ? 0 : first;
}

// The height of page p, or of a US Letter page when it gave none.
double page_height(const lay_text *lay, int p)
{
    double h = p >= 0 && p < lay->page_count && p < LAY_MAX_PAGES ? lay->pages[p].height : 0.0;
    return h > 1.0 && std::isfinite(h) ? h : kDefaultHeight;
}

// The heading of a manual page's first section, under which its one-line
// description stands ("ls - list directory contents").
bool is_name_heading(const char *s)
{
    return strcmp(s, "NAME") == 0 || strcmp(s, "NOMBRE") == 0 || strcmp(s, "NOM") == 0 ||
           strcmp(s, "NAAM") == 0 || strcmp(s, "NOME") == 0;
}

bool is_generic_heading(const char *s)
{
    // Leading section numbers ("1 Introduction", "2.") and trailing dots.
    while (*s && (ch_digit(static_cast<uint8_t>(*s)) || *s == '.' || *s == ' ')) s++;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '.' || s[n - 1] == ':' || s[n - 1] == '!' ||
                     ch_digit(static_cast<uint8_t>(s[n - 1]))))
        n--;
    for (std::string_view h : kGenericHeadings)
        if (h.size() == n && starts_folded(s, h)) return true;
    return false;
}

// A generic heading glued to the end of a line's text, where a producer
// drew two lines without moving between them ("Reference
// DocumentationTable of Contents..."): the text is cut before it.  Only
// headings of some length count, after a small letter and in capitals.
constexpr size_t kGluedHeading = 8;

void cut_glued_heading(char *text)
{
    for (size_t i = 1; text[i]; i++) {
        if (!ascii_lower(static_cast<uint8_t>(text[i - 1])) || text[i] < 'A' || text[i] > 'Z') continue;
        for (std::string_view h : kGenericHeadings) {
            if (h.size() < kGluedHeading || !starts_folded(text + i, h)) continue;
            const uint8_t after = static_cast<uint8_t>(text[i + h.size()]);
            if (after != 0 && ascii_lower(after)) continue;
            while (i > 0 && text[i - 1] == ' ') i--;
            text[i] = '\0';
            return;
        }
    }
}

bool same_size(double a, double b)
{
    return std::fabs(a - b) <= std::max(0.5, 0.06 * std::max(a, b));
}

// What page 1 looks like as a whole: its height, the body text's size and
// font, its largest size; and what each line is, worked out once per call
// rather than for each pair of lines that the tests below compare.
struct page_view {
    const lay_text *lay;
    int count;
    int first; // the page read as page 1 (the first with text)
    double height;
    double body;
    double largest;
    double left, right; // the column of the body-size lines
    const char *body_font;
    bool placed[LAY_MAX_LINES];  // text with finite, positive measures
    bool on[LAY_MAX_LINES];      // placed, and on page 1
    bool running[LAY_MAX_LINES]; // a running head or foot
    bool unseen[LAY_MAX_LINES];  // drawn as no title is: a watermark, a stamp
                                 // turned into the margin, hidden or pale text
    // The distinct sizes and fonts of page 1 with their line counts, the
    // lines set in about each distinct size, and the distinct size of each
    // line of page 1.
    double sizes[LAY_MAX_LINES];
    int size_lines[LAY_MAX_LINES];
    int near_lines[LAY_MAX_LINES];
    int size_of[LAY_MAX_LINES];
    const char *fonts[LAY_MAX_LINES];
    int font_lines[LAY_MAX_LINES];
};

// Which lines can be placed and which stand on page 1, the page height.
void place_lines(page_view *v)
{
    const lay_text *lay = v->lay;
    for (int i = 0; i < v->count; i++) v->placed[i] = placed(lay->lines[i]);
    v->first = first_page(lay);
    for (int i = 0; i < v->count; i++) v->on[i] = v->placed[i] && lay->lines[i].page == v->first;
    v->height = page_height(lay, v->first);
}

// Marks the lines of page 1 that the following pages repeat in the same
// place: running headers and footers.  A title that later pages repeat as
// their running head stands elsewhere on page 1, and stays a title.  Keys
// are computed once per line, so hostile pages of 400 long lines cost
// 400 x 400 comparisons of numbers; and not at all when no other page
// has text, as the layout reading stops at the first page with text.
void mark_running(page_view *v)
{
    const lay_text *lay = v->lay;
    bool others = false;
    for (int i = 0; i < v->count; i++) {
        v->running[i] = false;
        others = others || (v->placed[i] && !v->on[i]);
    }
    if (!others) return;
    thread_local uint64_t keys[LAY_MAX_LINES];
    for (int i = 0; i < v->count; i++) keys[i] = v->placed[i] ? line_key(lay->lines[i].text) : 0;
    double near = 0.04 * v->height;
    for (int i = 0; i < v->count; i++) {
        if (!v->on[i] || !keys[i]) continue;
        for (int j = 0; j < v->count && !v->running[i]; j++)
            v->running[i] = v->placed[j] && !v->on[j] && keys[j] == keys[i] &&
                            std::fabs(lay->lines[j].y - lay->lines[i].y) <= near;
    }
}

// Marks the lines of page 1 that a reader does not take for the page's
// text: watermarks turned off the page's axes; lines turned a quarter
// (the arXiv stamp in the margin) on a page mostly upright; text in
// render mode 3 unless most of the page is (a scan's OCR layer, which is
// what the reader sees); and pale text when the page also sets text in
// a dark colour larger than the body (a white title on a dark cover
// stays).  Runs after measure(): it needs the body size.
void mark_unseen(page_view *v)
{
    const lay_text *lay = v->lay;
    int lines = 0, upright = 0, hidden = 0;
    bool dark_large = false;
    for (int i = 0; i < v->count; i++) {
        if (!v->on[i]) continue;
        const lay_line &l = lay->lines[i];
        lines++;
        upright += l.angle == 0;
        hidden += (l.look & LAY_INVISIBLE) != 0;
        dark_large = dark_large || (!(l.look & (LAY_LIGHT | LAY_INVISIBLE | LAY_SKEWED)) && l.size > v->body * kLarger);
    }
    for (int i = 0; i < v->count; i++) {
        const lay_line &l = lay->lines[i];
        v->unseen[i] = v->on[i] && ((l.look & LAY_SKEWED) || (l.angle != 0 && 2 * upright > lines) ||
                                    ((l.look & LAY_INVISIBLE) && 2 * hidden <= lines) ||
                                    ((l.look & LAY_LIGHT) && dark_large));
    }
}

// Body size: the size that most lines of page 1 are set in, the smaller
// one of a tie (a cover page's two title lines do not outvote two lines
// of small print).  Body font: the font of most lines, the first seen of
// a tie.  A page sets its lines in few distinct sizes and fonts: lines
// are counted under each distinct one, and the lines in about a size are
// summed over the distinct sizes, so a page of 400 lines costs 400 x the
// number of distinct sizes, not 400 x 400.
void measure(page_view *v)
{
    const lay_text *lay = v->lay;
    int nsizes = 0, nfonts = 0;
    v->largest = 0.0;
    for (int i = 0; i < v->count; i++) {
        if (!v->on[i]) continue;
        const lay_line &l = lay->lines[i];
        if (l.size > v->largest) v->largest = l.size;
        int s = 0;
        while (s < nsizes && v->sizes[s] != l.size) s++;
        if (s == nsizes) {
            v->sizes[nsizes] = l.size;
            v->size_lines[nsizes++] = 0;
        }
        v->size_lines[s]++;
        v->size_of[i] = s;
        int f = 0;
        while (f < nfonts && strcmp(v->fonts[f], l.font) != 0) f++;
        if (f == nfonts) {
            v->fonts[nfonts] = l.font;
            v->font_lines[nfonts++] = 0;
        }
        v->font_lines[f]++;
    }
    v->body = 0.0;
    int best_lines = 0;
    for (int s = 0; s < nsizes; s++) {
        int n = 0;
        for (int t = 0; t < nsizes; t++)
            if (same_size(v->sizes[t], v->sizes[s])) n += v->size_lines[t];
        v->near_lines[s] = n;
        if (n > best_lines || (n == best_lines && v->sizes[s] < v->body)) {
            best_lines = n;
            v->body = v->sizes[s];
        }
    }
    v->left = 0.0;
    v->right = 0.0;
    for (int i = 0; i < v->count; i++) {
        const lay_line &l = lay->lines[i];
        if (!v->on[i] || !same_size(l.size, v->body)) continue;
        bool first = v->right <= v->left;
        v->left = first ? l.x : std::min(v->left, l.x);
        v->right = first ? l.x + l.width : std::max(v->right, l.x + l.width);
    }
    v->body_font = "";
    int best_font = 0;
    for (int f = 0; f < nfonts; f++)
        if (v->font_lines[f] > best_font) {
            best_font = v->font_lines[f];
            v->body_font = v->fonts[f];
        }
}

// Watermarks, stamps and hidden text: a reader sees no text of the
// document in them, so they are no candidates at all.
bool stamp_line(const page_view &v, int idx)
{
    const lay_line &l = v.lay->lines[idx];
    return v.unseen[idx] || is_stamp_word(l.text) || is_page_stamp(l.text) || is_timestamp(l.text) ||
           starts_folded(l.text, "arxiv:");
}

// A line that starts no title block: a running head, too few letters, or
// a journal banner (stamps are told by stamp_line).  Journal banners are
// small: a large line with "Issue 3" in it is the title of that issue.
bool junk_line(const page_view &v, int idx)
{
    const lay_line &l = v.lay->lines[idx];
    if (v.running[idx] || few_letters(l.text)) return true;
    return l.size <= v.body * kBannerLarger && is_banner(l.text);
}

// A line whose last word is a file name ("File name: testmath.tex") is
// a note under the title, not part of it.
bool ends_in_file_name(const char *s)
{
    const char *word = strrchr(s, ' ');
    char rest[kNameBufSize];
    return info_title_junk(word ? word + 1 : s, rest) != nullptr &&
           strchr(word ? word + 1 : s, '.') != nullptr;
}

// The next line continues a block when it stands on the next baseline
// (no more than about two line heights below), overlaps the block
// horizontally, and is set like it: in the block's size, or in the same
// font in another size when both are large capitals (a slide title).
// The label of a form's field, one word and a colon ("Name:", "Klasse:"):
// it follows a sheet's heading without continuing it.
bool is_field_label(const char *s)
{
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ') n--;
    return n >= 2 && s[n - 1] == ':' && memchr(s, ' ', n) == nullptr;
}

// A title and its translation in another script under it ("Примеры
// начертаний шрифта ..." over "The examples of font ..."): two lines of
// some words each, mostly in different scripts, are two titles.
constexpr int kTranslationWords = 3;

int word_count(const char *s)
{
    int words = 0;
    for (const char *p = s; *p; p++) words += *p != ' ' && (p == s || p[-1] == ' ');
    return words;
}

bool translated(const char *a, const char *b)
{
    return word_count(a) >= kTranslationWords && word_count(b) >= kTranslationWords && in_other_scripts(a, b);
}

bool continues(const page_view &v, const lay_line &prev, const lay_line &next, double size)
{
    if (next.page != prev.page) return false;
    bool same = same_size(next.size, size);
    bool larger = std::min(next.size, prev.size) > v.body * kLarger;
    if (!same && !(larger && strcmp(next.font, prev.font) == 0 && mostly_upper(prev.text) &&
                   mostly_upper(next.text)))
        return false;
    // Text of body size continues only in its own (heading) font.
    if (!larger && strcmp(next.font, prev.font) != 0) return false;
    double step = std::max(next.size, prev.size);
    double dy = next.y - prev.y;
    if (!(dy > 0.3 * std::min(next.size, prev.size) && dy <= 2.0 * step)) return false;
    double l1 = prev.x, r1 = prev.x + std::max(prev.width, 1.0);
    double l2 = next.x, r2 = next.x + std::max(next.width, 1.0);
    return l1 < r2 && l2 < r1 && !ends_in_file_name(next.text) && !is_field_label(next.text) &&
           !translated(prev.text, next.text);
}

// Appends a line to a block's text: one space between lines, or none when
// the first ends in a hyphen that broke a word ("Intro-" "duction").
void append_line(char *text, const char *line)
{
    size_t len = strlen(text);
    size_t add = strlen(line);
    bool joined = len >= 2 && text[len - 1] == '-' && ascii_alpha(static_cast<uint8_t>(text[len - 2])) &&
                  ascii_lower(static_cast<uint8_t>(line[0]));
    if (joined) len--;
    else if (len > 0 && len + 1 < kNameBufSize) text[len++] = ' ';
    add = utf8_fit(line, add, kNameBufSize - 1 - len);
    memcpy(text + len, line, add);
    text[len + add] = '\0';
}

// Whether a line of body size stands centred on the body's column, and
// whether white space sets it apart above and below.
bool centred(const page_view &v, const lay_line &l)
{
    const double column = v.right - v.left;
    return column > 0 && same_size(l.size, v.body) &&
           std::fabs(l.x + l.width / 2 - (v.left + v.right) / 2) <= 0.04 * column;
}

bool set_apart(const page_view &v, int idx)
{
    const lay_line &l = v.lay->lines[idx];
    auto apart = [&](int j) {
        return j < 0 || j >= v.count || !v.on[j] || std::fabs(v.lay->lines[j].y - l.y) >= 1.8 * l.size;
    };
    return apart(idx - 1) && apart(idx + 1);
}

// Whether another line of page 1 stands a line's spacing above or below
// line idx, as the lines of text do (a running head stands apart).
bool in_text(const page_view &v, int idx)
{
    const lay_line &l = v.lay->lines[idx];
    for (int j = 0; j < v.count; j++) {
        if (j == idx || !v.on[j]) continue;
        const double dy = std::fabs(v.lay->lines[j].y - l.y);
        if (dy > 0.5 * l.size && dy < 1.4 * l.size) return true;
    }
    return false;
}

// Lines that may start a merged block: text set larger than the body, the
// page's largest text when a few lines at most share it, or a heading font
// of body size (a bold title in a journal's two columns).  Body lines that
// follow each other are a paragraph, and its first line is the candidate.
bool may_merge(const page_view &v, int idx)
{
    const lay_line &l = v.lay->lines[idx];
    if (l.size > v.body * kLarger) return true;
    if (same_size(l.size, v.largest) && v.near_lines[v.size_of[idx]] <= 3) return true;
    return l.font[0] && strcmp(l.font, v.body_font) != 0;
}

int build_blocks(page_view *v, block *blocks)
{
    const lay_text *lay = v->lay;
    int n = 0;
    bool centred_seen = false;
    for (int i = 0; i < v->count && n < kMaxBlocks;) {
        const lay_line &l = lay->lines[i];
        if (!v->on[i]) {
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
        b.stamp = stamp_line(*v, i);
        bool junk = b.stamp || junk_line(*v, i);
        int last = i++;
        bool merge = !junk && may_merge(*v, b.first);
        // A line of another page, or one that cannot be placed, ends the block.
        while (merge && i < v->count && b.lines < kMaxBlockLines && v->on[i] &&
               continues(*v, lay->lines[last], lay->lines[i], b.size) && !v->running[i] && !v->unseen[i] &&
               !is_banner(lay->lines[i].text)) {
            append_line(b.text, lay->lines[i].text);
            b.size = std::max(b.size, lay->lines[i].size);
            b.lines++;
            last = i++;
        }
        b.last_y = lay->lines[last].y;
        // Three lines and more than a title's length: a paragraph, whose
        // first line stands for it.
        if (b.lines >= 3 && strlen(b.text) > kTitleLength) {
            b.text[0] = '\0';
            append_line(b.text, l.text);
            b.lines = 1;
            b.size = l.size;
            b.last_y = b.y;
        }
        // A lone small line in the top or bottom margin is a running head
        // or foot even when no later page repeats it; not when a line
        // follows it at the spacing of text (a sheet printed to its edges).
        bool margin = (b.y < kMarginPart * v->height || b.y > (1.0 - kMarginPart) * v->height) &&
                      !in_text(*v, b.first);
        b.junk = junk || (margin && b.lines == 1 && b.size <= v->body * kBannerLarger);
        cut_glued_heading(b.text);
        b.generic = is_generic_heading(b.text);
        const char *subject = b.lines == 1 ? subject_of(b.text) : nullptr;
        b.subject = subject != nullptr || (n >= 2 && is_name_heading(blocks[n - 2].text));
        if (subject) memmove(b.text, subject, strlen(subject) + 1);
        // A letter's subject without a label: the line right above the
        // salutation, on the date's baseline or under it.
        if (n >= 2 && is_salutation(b.text) && b.lines == 1) {
            block &above = blocks[n - 2];
            if (above.lines == 1 && !above.junk && b.y - above.y <= kSubjectLines * b.size &&
                is_unlabelled_subject(above.text))
                above.subject = true;
        }
        // A page that sets everything in one size: the first line centred
        // on the column, well short of it and set apart from the lines
        // around it is its title ("ПРАВИЛА ПЕРЕНОСУ" over its paragraphs).
        // A title page that centres all its lines starts with its title,
        // short (a title over two lines) or set apart (the widest line).
        b.centred = false;
        if (!centred_seen && b.lines == 1 && !b.junk && centred(*v, l)) {
            const bool apart = set_apart(*v, b.first);
            const bool short_line = l.width <= 0.75 * (v->right - v->left);
            centred_seen = apart || short_line;
            b.centred = apart && short_line;
        }
    }
    return n;
}

// Rank of a block: 0 larger than the body and in the upper part (and the
// subject line of a letter, first of all), 1 larger elsewhere on the
// page, 2 body-size text in the upper part, 3 the rest, 4 generic
// headings, 5 junk.  Within a rank, larger first, then higher on the
// page.  A cover whose title stands low is read by promote().
int rank(const block &b, const page_view &v)
{
    if (b.junk) return 5;
    if (b.subject) return 0;
    if (b.generic) return 4;
    bool larger = b.size > v.body * kLarger;
    bool upper = b.y <= kUpperPart * v.height;
    if (larger) return upper ? 0 : 1;
    return upper ? 2 : 3;
}

// Text far larger than anything in the upper part outranks it, wherever
// it stands: covers set their title low on the page.
void promote(const block *blocks, int n, int *ranks)
{
    double upper_best = 0.0;
    for (int i = 0; i < n; i++)
        if (ranks[i] == 0) upper_best = std::max(upper_best, blocks[i].size);
    for (int i = 0; i < n; i++)
        if (ranks[i] == 1 && blocks[i].size >= kCoverLarger * upper_best) ranks[i] = 0;
}

// A subtitle: the block right under the title, in a smaller size that is
// still set well apart from the body, short, and neither an author's
// byline nor a version, a date or a heading.  Authors' names are set a
// little larger than the body at most, a subtitle more; names are
// capitalised words, while a subtitle has a word in small letters ("for
// linguists", "Un guide pour vous lancer"); versions, dates and section
// numbers have digits.
constexpr double kSubtitleLarger = 1.3;
constexpr int kSubtitleWords = 5;

bool is_subtitle(const block &title, const block &next, const page_view &v)
{
    if (next.junk || next.generic || next.subject || next.lines > 2) return false;
    if (same_size(next.size, title.size) || next.size > title.size || next.size < kSubtitleLarger * v.body)
        return false;
    if (next.y <= title.last_y || next.y - title.last_y > 2.5 * title.size) return false;
    int words = 1;
    bool small = false;
    for (const char *p = next.text; *p; p++) {
        words += *p == ' ';
        if (*p == '@' || ch_digit(static_cast<uint8_t>(*p))) return false;
        small = small || ((p == next.text || p[-1] == ' ') && ascii_lower(static_cast<uint8_t>(*p)));
    }
    // "by John Smith" is a byline, "by example" a subtitle.
    bool byline = starts_folded(next.text, "by ") && !ascii_lower(static_cast<uint8_t>(next.text[3]));
    if (!small || words > kSubtitleWords || byline) return false;
    return strlen(title.text) + strlen(next.text) + 3 < kTitleLength && strcmp(title.text, next.text) != 0;
}

// The title with its subtitle: "Title - Subtitle", once, into text.
void join_subtitle(const block &title, const block &next, char *text)
{
    size_t len = strlen(title.text);
    memcpy(text, title.text, len + 1);
    // A title that ends in a colon or a dash has its separator already.
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == ':' || text[len - 1] == '-')) len--;
    snprintf(text + len, kNameBufSize - len, " - %s", next.text);
}

// A series' title is short: "LaTeX News", "MATAPLI", "Zpravodaj".
constexpr int kSeriesWords = 3;

// A series' issue: a short title and, near it, a line that names the
// issue; the title with the issue's number goes into text ("LaTeX News
// 32").  The number may stand above the title (a banner) or below it.
bool series_issue(const block *blocks, int n, int title, const page_view &v, char *text)
{
    const block &t = blocks[title];
    int words = 1;
    for (const char *p = t.text; *p; p++) words += *p == ' ';
    if (words > kSeriesWords || has_digit(t.text)) return false;
    char num[32];
    for (int i = 0; i < n; i++) {
        const block &b = blocks[i];
        if (i == title || std::fabs(b.y - t.y) > 4.0 * t.size + 2.0 * v.body) continue;
        if (!issue_number(b.text, num, sizeof num)) continue;
        size_t len = strlen(t.text), add = strlen(num);
        if (len + 1 + add >= kNameBufSize) return false;
        memcpy(text, t.text, len);
        text[len] = ' ';
        memcpy(text + len + 1, num, add + 1);
        return true;
    }
    return false;
}

// A title line spread across the page ("AMC ... SAMPLE TEST"): another
// short block on the same baseline in the title's font and size.  Both
// parts go into text in their order on the line.
constexpr int kSpreadWords = 6;

bool spread_title(const block *blocks, int n, int title, const page_view &v, char *text)
{
    const block &t = blocks[title];
    const lay_line &tl = v.lay->lines[t.first];
    if (t.lines != 1 || t.junk || t.generic) return false;
    for (int i = 0; i < n; i++) {
        const block &b = blocks[i];
        const lay_line &bl = v.lay->lines[b.first];
        if (i == title || b.lines != 1 || b.junk || b.generic || !same_size(b.size, t.size) ||
            std::fabs(bl.y - tl.y) > 0.2 * t.size || strcmp(bl.font, tl.font) != 0)
            continue;
        int words = 2;
        for (const char *p = t.text; *p; p++) words += *p == ' ';
        for (const char *p = b.text; *p; p++) words += *p == ' ';
        if (words > kSpreadWords) return false;
        const block &left = bl.x < tl.x ? b : t, &right = bl.x < tl.x ? t : b;
        size_t a = strlen(left.text), c = strlen(right.text);
        if (a + 1 + c >= kNameBufSize) return false;
        memcpy(text, left.text, a);
        text[a] = ' ';
        memcpy(text + a + 1, right.text, c + 1);
        return true;
    }
    return false;
}

// A title is set at least this large against its logo or short form.
constexpr double kPartSize = 0.6;

// A logo or a short form of the title set larger than the title itself
// ("symptote" over "Asymptote: the Vector Graphics Language", "Prawn"
// over "Prawn by example"): the larger text is one word, part of the
// other.  Where offsets are given, the word must stand that many letters
// into the other (a logo whose first letters are drawn as a picture).
bool part_of(const block &big, const block &other, size_t from = 0, size_t within = kNameBufSize)
{
    if (strchr(big.text, ' ')) return false;
    thread_local char a[kNameBufSize], b[kNameBufSize];
    fold_letters(big.text, sizeof big.text, a, 0, sizeof a);
    fold_letters(other.text, sizeof other.text, b, 0, sizeof b);
    size_t na = strlen(a), nb = strlen(b);
    if (na < 3 || nb <= na || strlen(other.text) > kTitleLength) return false;
    const char *at = strstr(b, a);
    return at != nullptr && static_cast<size_t>(at - b) >= from && static_cast<size_t>(at - b) <= within;
}

// A logo's title set in the size of most of a sparse page's lines ranks
// as body text: it counts when the logo's word stands one or two letters
// into it (the letters a picture drew) and it is no sentence.
constexpr size_t kLogoDrawn = 2;

bool body_title_of(const block &big, const block &other)
{
    size_t len = strlen(other.text);
    return other.lines <= 3 && len > 0 && other.text[len - 1] != '.' && part_of(big, other, 1, kLogoDrawn);
}

// A specimen's title: a line that names its own font's family
// ("Playfair Display" set in PlayfairDisplay-Regular), however large the
// samples under it are set.
constexpr size_t kFamilyLetters = 4;

bool names_own_font(const block &b, const page_view &v)
{
    const char *font = v.lay->lines[b.first].font;
    size_t n = strcspn(font, "-,");
    thread_local char a[kNameBufSize], f[kNameBufSize];
    size_t na = fold_letters(b.text, sizeof b.text, a, 0, sizeof a);
    size_t nf = fold_letters(font, n, f, 0, sizeof f);
    return b.lines == 1 && na >= kFamilyLetters && na == nf && strcmp(a, f) == 0;
}

} // namespace

int layout_title_candidates(const lay_text *lay, char (*out)[kNameBufSize], int max,
                            int *distinct, int *clear)
{
    *distinct = 0;
    *clear = 0;
    if (!lay || lay->line_count <= 0 || max <= 0) return 0;
    struct work {
        block blocks[kMaxBlocks];
        page_view v;
    };
    work *w = thread_heap<work>();
    if (!w) return 0;
    block *blocks = w->blocks;
    page_view &v = w->v;
    v.lay = lay;
    v.count = std::min(lay->line_count, LAY_MAX_LINES);
    place_lines(&v);
    mark_running(&v);
    measure(&v);
    mark_unseen(&v);
    int n = build_blocks(&v, blocks);
    int ranks[kMaxBlocks];
    for (int i = 0; i < n; i++) ranks[i] = rank(blocks[i], v);
    promote(blocks, n, ranks);
    int order[kMaxBlocks];
    for (int i = 0; i < n; i++) order[i] = i;
    std::stable_sort(order, order + n, [&](int a, int b) {
        if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
        // Body text: reading order, a line centred alone in the upper part first.
        if (ranks[a] == 2) return blocks[a].centred && !blocks[b].centred;
        if (ranks[a] == 3) return false;
        if (blocks[a].subject != blocks[b].subject) return blocks[a].subject;
        if (!same_size(blocks[a].size, blocks[b].size)) return blocks[a].size > blocks[b].size;
        return blocks[a].y < blocks[b].y;
    });
    // The title that a larger logo or short form is part of goes first.
    for (int i = 1; i < n && ranks[order[i]] <= 2; i++) {
        const block &b = blocks[order[i]];
        if (ranks[order[i]] == 1 || b.junk || b.size < kPartSize * blocks[order[0]].size) continue;
        if (ranks[order[i]] == 0 ? part_of(blocks[order[0]], b) : body_title_of(blocks[order[0]], b)) {
            std::rotate(order, order + i, order + i + 1);
            break;
        }
    }
    for (int i = 1; i < n && ranks[order[i]] <= 1; i++)
        if (names_own_font(blocks[order[i]], v)) {
            std::rotate(order, order + i, order + i + 1);
            break;
        }
    int k = 0;
    // The title block first with its subtitle or its issue's number, then
    // the candidates alone.
    if (n > 0 && k < max) {
        thread_local char joined[kNameBufSize];
        int t = order[0];
        bool whole = false;
        if (spread_title(blocks, n, t, v, joined)) {
            whole = true;
        } else if (ranks[t] != 0) {
            whole = false;
        } else if (t + 1 < n && is_subtitle(blocks[t], blocks[t + 1], v)) {
            join_subtitle(blocks[t], blocks[t + 1], joined);
            whole = true;
        } else {
            whole = series_issue(blocks, n, t, v, joined);
        }
        if (whole) {
            tidy_page_text(joined, true, out[k++]);
            if (ranks[t] <= 1) *distinct = 1;
            if (ranks[t] == 0) *clear = 1;
        }
    }
    for (int i = 0; i < n && k < max; i++) {
        if (blocks[order[i]].stamp) continue;
        tidy_page_text(blocks[order[i]].text, true, out[k]);
        if (ranks[order[i]] <= 1) *distinct = k + 1;
        if (ranks[order[i]] == 0 && *clear == k && blocks[order[i]].size >= kClearLarger * v.body) *clear = k + 1;
        k++;
    }
    return k;
}

int layout_first_lines(const lay_text *lay, char (*out)[kNameBufSize], int max)
{
    if (!lay || max <= 0) return 0;
    int k = 0;
    int count = std::min(lay->line_count, LAY_MAX_LINES);
    int first = first_page(lay);
    for (int i = 0; i < count && k < max; i++) {
        const lay_line &l = lay->lines[i];
        if (!on_page(l, first)) continue;
        tidy_page_text(l.text, false, out[k]);
        k++;
    }
    return k;
}

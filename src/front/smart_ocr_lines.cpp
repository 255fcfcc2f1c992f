// smart_ocr_lines.cpp - which recognised lines of a scanned page may name
// it: lines that read as words, on a page that is not a screenshot or a
// table.  The recognizer reads the edges of a window's panes and a
// table's cells as bars and brackets, its icons as short clusters of
// letters, and program text as words among symbols; none of that is text
// a person would name the document by.
#include <cmath>
#include <cstring>

#include "front/smart_internal.h"
#include "front/smart_scan.h"
#include "layout/layout.h"

namespace {

// A line is words when the letters of its word-shaped tokens (two or
// more letters) make this share of its characters, white space aside.
constexpr double kWordShare = 0.7;
// A page is boxes (a screenshot, a table) when this share of its lines,
// and two at least, show the edges of boxes.
constexpr double kBoxShare = 0.25;
// A table's cells: lines side by side on one row with two others at
// least.  A page is a table when so many lines, and half of its lines,
// are cells: more than the columns of a title page's authors make.
constexpr int kTableCells = 18;

// The marks a recognizer makes of the rules between panes and cells.
bool edge_mark(uint32_t cp)
{
    return cp == '|' || cp == 0xA6 || (cp >= 0x2500 && cp < 0x2580);
}

// The marks of program text and markup, and the edges: a title shows
// none of them (a manual's text may: "the \Uchar command").
bool box_mark(uint32_t cp)
{
    return edge_mark(cp) || cp == '[' || cp == ']' || cp == '{' || cp == '}' || cp == '\\' || cp == '<' ||
           cp == '>' || cp == '=' || cp == '_' || cp == '~' || cp == '^';
}

// Punctuation that stands before a word, and after it (with the marks of
// a footnote: "package*", "Heldoorn†").
bool opening(uint32_t cp)
{
    return cp == '(' || cp == '"' || cp == '\'' || cp == 0x2018 || cp == 0x201C || cp == 0xAB || cp == 0xBF ||
           cp == 0xA1;
}

bool closing(uint32_t cp)
{
    return cp == ')' || cp == '"' || cp == '\'' || cp == 0x2019 || cp == 0x201D || cp == 0xBB || cp == '.' ||
           cp == ',' || cp == ':' || cp == ';' || cp == '!' || cp == '?' || cp == '*' || cp == 0x2020 ||
           cp == 0x2021 || cp == 0xB9 || cp == 0xB2 || cp == 0xB3;
}

// Inside a word: "spell-checking", "don't", "U.S.", "l'été".
bool joiner(uint32_t cp)
{
    return cp == '-' || cp == '\'' || cp == 0x2019 || cp == '.' || cp == 0x2010;
}

// Punctuation inside a token that is no sign of a misreading: scripts
// written without spaces hold a line's punctuation within one token
// ("毕业设计（论文）报告"), as the CJK and fullwidth forms do.
bool inner_punct(uint32_t cp)
{
    return opening(cp) || closing(cp) || (cp >= 0x3000 && cp < 0x3040) || (cp >= 0xFF01 && cp <= 0xFF0F) ||
           (cp >= 0xFF1A && cp <= 0xFF1F);
}

struct token_shape {
    int letters = 0;    // letters of a word, letters and digits of a code
    bool word = false;  // letters (and joiners) between opening and closing punctuation
    bool code = false;  // letters and digits: "abntex2", "W-2", "1099-MISC"
    bool box = false;   // a box edge or program symbol in it
    bool edge = false;  // a box edge in it
};

// The shape of one token (no spaces).
token_shape shape_of(const char *t, size_t n)
{
    token_shape s;
    uint32_t cps[128];
    size_t k = 0;
    // The token ends at a space or the line's end, so that the decoder
    // never reads past it.
    for (size_t i = 0; i < n && k < 128;) cps[k++] = utf8_next(t, &i);
    size_t a = 0, b = k;
    while (a < b && opening(cps[a])) a++;
    while (b > a && closing(cps[b - 1])) b--;
    int letters = 0, digits = 0, others = 0;
    for (size_t i = 0; i < k; i++) {
        s.box = s.box || box_mark(cps[i]);
        s.edge = s.edge || edge_mark(cps[i]);
    }
    for (size_t i = a; i < b; i++) {
        if (cp_is_letter(cps[i])) letters++;
        else if (cp_is_digit(cps[i])) digits++;
        else if (!joiner(cps[i]) && !inner_punct(cps[i]) && cps[i] != '/') others++;
    }
    // Marks between letters only: "-x" or "x--y" is no word.
    bool joined = a < b && cp_is_letter(cps[a]) && cp_is_letter(cps[b - 1]);
    for (size_t i = a + 1; joined && i < b; i++)
        if (!cp_is_letter(cps[i]) && !cp_is_letter(cps[i - 1]) && !cp_is_digit(cps[i]) && !cp_is_digit(cps[i - 1]))
            joined = false;
    s.word = letters >= 1 && digits == 0 && others == 0 && joined;
    s.code = letters >= 1 && digits > 0 && others == 0;
    s.letters = s.word || s.code ? letters + digits : 0;
    return s;
}

struct line_shape {
    bool box = false;       // a box edge or program symbol in the line
    bool edge = false;      // a box edge in the line
    bool words = false;     // the line reads as words
};

line_shape shape_line(const char *text)
{
    line_shape ls;
    int chars = 0, word_letters = 0, singles = 0, tokens = 0, long_words = 0;
    for (const char *p = text; *p;) {
        while (*p == ' ') p++;
        const size_t n = strcspn(p, " ");
        if (!n) break;
        const token_shape s = shape_of(p, n);
        for (size_t i = 0; i < n; i++) chars += (static_cast<uint8_t>(p[i]) & 0xC0) != 0x80;
        tokens++;
        ls.box = ls.box || s.box;
        ls.edge = ls.edge || s.edge;
        if ((s.word || s.code) && s.letters >= 2) word_letters += s.letters;
        if (s.word && s.letters >= 3) long_words++;
        // A letter alone: the recognizer's reading of an icon or a speck,
        // or a short word ("a", "I", "à").
        if (s.word && s.letters == 1) singles++;
        p += n;
    }
    ls.words = !ls.box && long_words > 0 && word_letters >= kWordShare * chars &&
               !(singles >= 2 && 3 * singles >= tokens);
    return ls;
}

// Shaped as words, and words in their script.
bool line_reads(const line_shape &ls, const char *text)
{
    if (!ls.words) return false;
    char cleaned[kNameBufSize];
    smart_clean(text, cleaned);
    return !smart_garbled(cleaned);
}

// Lines that stand beside two others or more on their row, apart from
// them: the recognizer reads a table's cells, split by its rules, as
// lines of their own.
int table_cells(const lay_text *lines)
{
    int cells = 0;
    for (int i = 0; i < lines->line_count; i++) {
        const lay_line &a = lines->lines[i];
        int beside = 0;
        for (int j = 0; j < lines->line_count && beside < 2; j++) {
            const lay_line &b = lines->lines[j];
            const bool row = std::fabs(a.y - b.y) <= 0.4 * std::fmin(a.size, b.size);
            beside += j != i && row && (b.x >= a.x + a.width || a.x >= b.x + b.width);
        }
        cells += beside >= 2;
    }
    return cells;
}

// A quote mark that opens a line and closes nowhere in it is a speck the
// recognizer read as one ("‘The ucharcat Package"): it goes.
void drop_stray_quote(char *text)
{
    static constexpr const char *kPairs[][2] = {
        {"\xE2\x80\x98", "\xE2\x80\x99"}, {"\xE2\x80\x9C", "\xE2\x80\x9D"}, {"\"", "\""}, {"'", "'"}};
    for (const auto &p : kPairs) {
        const size_t n = strlen(p[0]);
        if (strncmp(text, p[0], n) != 0 || strstr(text + n, p[1])) continue;
        memmove(text, text + n, strlen(text + n) + 1);
        return;
    }
}

// Whether a token is what the recognizer makes of specks, a box's edge or
// a mark beside the text: a box mark, or letters among other signs.  A
// dash between words, a number, an address ("max@example.org") is text.
bool junk_token(const char *t, size_t n)
{
    const token_shape s = shape_of(t, n);
    if (s.box) return true;
    if (s.word || s.code) return false;
    bool letter = false;
    for (size_t i = 0; i < n;) {
        const uint32_t cp = utf8_next(t, &i);
        if (cp_is_digit(cp) || cp == '@' || cp == '/') return false;
        letter = letter || cp_is_letter(cp);
    }
    return letter;
}

// The ends of a line pick up specks, the edge of a box or a mark of the
// form beside it ("rom WW=2 Wage and Tax Statement"): junk among the first
// two tokens goes with what stands before it, and among the last two
// with what follows, when two tokens at least are left.
void trim_junk_ends(char *text)
{
    // A line of 1024 bytes holds at most 512 tokens.
    const char *starts[512];
    size_t lens[512];
    int n = 0;
    for (const char *p = text; *p && n < 512;) {
        while (*p == ' ') p++;
        const size_t len = strcspn(p, " ");
        if (!len) break;
        starts[n] = p;
        lens[n++] = len;
        p += len;
    }
    int from = 0, to = n;  // the tokens kept: [from, to)
    for (int i = 0; i < 2 && i < n; i++)
        if (junk_token(starts[i], lens[i])) from = i + 1;
    for (int i = n - 1; i >= n - 2 && i >= from; i--)
        if (junk_token(starts[i], lens[i])) to = i;
    if (to - from < 2 || (from == 0 && to == n)) return;
    const size_t len = static_cast<size_t>(starts[to - 1] + lens[to - 1] - starts[from]);
    memmove(text, starts[from], len);
    text[len] = '\0';
}

// The TeX and LaTeX logos set their lowered E and raised small A apart
// from the line, and the recognizer reads them as other capitals: "TFX",
// "TRxX", "IATEX", "MATpX2e".  Such a token, whole or before a version
// or punctuation ("IATFX2e:"), reads as the logo again.  A plain "TEX"
// stays in a line of capitals, where it may be a word of its own.
void mend_tex_logos(char *text)
{
    bool lower = false;
    for (const char *p = text; *p; p++) lower = lower || (*p >= 'a' && *p <= 'z');
    for (char *t = text; *t;) {
        while (*t == ' ') t++;
        char *end = t + strcspn(t, " ");
        char *p = t;
        const bool la = p + 1 < end && strchr("ILl|1M", p[0]) && p[1] == 'A';
        if (la) p += 2;
        size_t core = 0;  // the bytes of the TeX part
        if (end - p >= 3 && p[0] == 'T' && strchr("EFRp", p[1])) {
            if (end - p >= 4 && (p[2] == 'x' || p[2] == 'X') && p[3] == 'X') core = 4;
            else if (p[2] == 'X') core = 3;
        }
        const bool plain_e = core == 3 && p[1] == 'E' && !la;
        if (core && !(plain_e && !lower) && !(p + core < end && ((p[core] | 0x20) >= 'a' && (p[core] | 0x20) <= 'z'))) {
            if (la) memcpy(t, "La", 2);
            memcpy(p, "TeX", 3);
            memmove(p + 3, p + core, strlen(p + core) + 1);
            end -= core - 3;
        }
        t = end;
    }
}

// Whether [t, t + n) is made of box marks alone, and how many.
size_t marks_only(const char *t, size_t n)
{
    size_t k = 0;
    for (size_t i = 0; i < n; k++)
        if (!box_mark(utf8_next(t, &i))) return 0;
    return k;
}

// A form's or a quiz's tick box before its words ("| | Apollo 14 lands",
// "[| Death of Louis Armstrong"): two marks, as one token or two, and
// no mark after them.  Such a line shows no edge of a screenshot's pane.
bool tick_box_line(const char *text)
{
    const char *p = text + strspn(text, " ");
    size_t n = strcspn(p, " ");
    size_t marks = marks_only(p, n);
    if (marks == 1) {
        const char *q = p + n + strspn(p + n, " ");
        const size_t m = strcspn(q, " ");
        if (marks_only(q, m) != 1) return false;
        p = q;
        n = m;
        marks = 2;
    }
    if (marks != 2) return false;
    const char *rest = p + n;
    for (size_t i = 0, len = strlen(rest); i < len;)
        if (box_mark(utf8_next(rest, &i))) return false;
    return strspn(rest, " ") < strlen(rest);
}

// A code chart's column heads read as a line of letters and digits in
// their order, spaced or not ("A BC DEF", "0 1 2 3 ... F"): no title.
bool chart_heads(const char *text)
{
    int run = 0;
    char prev = 0;
    for (const char *p = text; *p; p++) {
        const char c = *p;
        if (c == ' ') continue;
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        if (!alnum || (run && c != prev + 1 && !(prev == '9' && c == 'A'))) return false;
        prev = c;
        run++;
    }
    return run >= 3;
}

// A recognised line far narrower than its size shows is text set sideways
// (a form's turned "Form"), read as a column of letters: no title.
bool turned_column(const lay_line &l)
{
    size_t chars = 0;
    for (const char *p = l.text; *p; p++) chars += (static_cast<uint8_t>(*p) & 0xC0) != 0x80 && *p != ' ';
    return chars > 1 && l.width < 0.25 * l.size * static_cast<double>(chars);
}

} // namespace

bool ocr_line_reads(const char *text)
{
    return line_reads(shape_line(text), text);
}

int keep_readable_lines(lay_text *lines)
{
    int boxes = 0, kept = 0;
    const int count = lines->line_count;
    const int cells = table_cells(lines);
    for (int i = 0; i < count; i++) {
        boxes += shape_line(lines->lines[i].text).edge && !tick_box_line(lines->lines[i].text);
        if (turned_column(lines->lines[i]) || chart_heads(lines->lines[i].text)) continue;
        mend_tex_logos(lines->lines[i].text);
        trim_junk_ends(lines->lines[i].text);
        if (!line_reads(shape_line(lines->lines[i].text), lines->lines[i].text)) continue;
        drop_stray_quote(lines->lines[i].text);
        if (kept != i) lines->lines[kept] = lines->lines[i];
        kept++;
    }
    // A screenshot or a table: what text it shows is a label in a box.
    const bool boxed = (boxes >= 2 && boxes >= kBoxShare * count) || (cells >= kTableCells && 2 * cells >= count);
    lines->line_count = boxed ? 0 : kept;
    return boxed ? -1 : kept;
}

// doc_facts.cpp - the facts beside a document's name: the date printed at
// the top of page 1, the number beside the title (an issue, invoice or
// version), the kind of paper and the author.  The naming rules decide:
// a business paper is what business_name reads, a letter has a
// salutation or a subject line, an issue line names a newsletter.
#include "front/doc_facts.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "front/smart_internal.h"
#include "layout/layout.h"
#include "pdf/pdf_internal.h"

namespace {

// The words that introduce an issue, number or version on a title page.
constexpr const char *kNumberWords[] = {"issue", "no.", "no", "nr.", "number", "vol.", "volume",
                                        "version", "release", "rev.", "revision", "edition"};

// The lines of page text that are read for a number: a title page shows
// it near the title, at the top.
constexpr int kNumberLines = 12;

bool word_start(const char *s, size_t i)
{
    return i == 0 || !isalnum(static_cast<unsigned char>(s[i - 1]));
}

bool digit_at(const char *s, size_t i) { return isdigit(static_cast<unsigned char>(s[i])) != 0; }

// "Issue 7", "No. 12", "Version 2.1" into out (cap bytes), or false.
bool number_in(const char *line, char *out, size_t cap)
{
    const size_t len = strlen(line);
    for (size_t i = 0; i < len; i++) {
        if (!word_start(line, i)) continue;
        for (const char *w : kNumberWords) {
            size_t n = strlen(w);
            if (strncasecmp(line + i, w, n)) continue;
            size_t j = i + n;
            if (j < len && isalpha(static_cast<unsigned char>(line[j]))) continue;
            size_t k = j;
            while (k < len && line[k] == ' ') k++;
            if (k == j && w[n - 1] != '.') continue; // "Issue7" is no mark, "No.7" is
            size_t d = k;
            while (d < len && (digit_at(line, d) || (line[d] == '.' && d + 1 < len && digit_at(line, d + 1) && d > k)))
                d++;
            if (d == k) continue;
            if ((j - i) + 1 + (d - k) >= cap) return false;
            // The word in one spelling ("ISSUE 7" is "Issue 7"), so that
            // only the numbers decide.
            size_t o = 0;
            for (size_t c = i; c < j; c++) {
                unsigned char ch = static_cast<unsigned char>(line[c]);
                out[o++] = static_cast<char>(c > i ? tolower(ch) : toupper(ch));
            }
            out[o++] = ' ';
            memcpy(out + o, line + k, d - k);
            out[o + d - k] = '\0';
            return true;
        }
    }
    return false;
}

// A run of letters or of digits, or one other byte, of a line.
using token = fact_token;

int tokens_of(const char *line, token *out, int max)
{
    int n = 0;
    const size_t len = strlen(line);
    for (size_t i = 0; i < len && n < max;) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ') {
            i++;
            continue;
        }
        token t{i, i + 1, isdigit(c) != 0, isalpha(c) != 0};
        while ((t.digits || t.letters) && t.end < len &&
               (t.digits ? digit_at(line, t.end) : isalpha(static_cast<unsigned char>(line[t.end])) != 0))
            t.end++;
        out[n++] = t;
        i = t.end;
    }
    return n;
}

constexpr const char *kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};

// One line's tokens, for the date rules.
struct tokline {
    const char *s;
    const token *t;
    size_t n;
    size_t size(size_t i) const { return t[i].end - t[i].start; }
    bool is(size_t i, const char *text) const
    {
        return i < n && size(i) == strlen(text) && !memcmp(s + t[i].start, text, size(i));
    }
};

// 1 to 12 for a month's name or its first three letters ("Sept" too), else 0.
int month_of(const tokline &l, size_t i)
{
    const token &t = l.t[i];
    const size_t n = l.size(i);
    if (!t.letters || n < 3 || n > 9) return 0;
    char w[10];
    for (size_t k = 0; k < n; k++) w[k] = static_cast<char>(tolower(static_cast<unsigned char>(l.s[t.start + k])));
    w[n] = '\0';
    for (int m = 0; m < 12; m++)
        if (!strcmp(w, kMonths[m]) || (n == 3 && !strncmp(kMonths[m], w, 3)) || (m == 8 && !strcmp(w, "sept")))
            return m + 1;
    return 0;
}

// A number of the given digits from lo to hi, else -1.
int value_of(const tokline &l, size_t i, size_t min_digits, size_t max_digits, int lo, int hi)
{
    const size_t n = l.size(i);
    if (!l.t[i].digits || n < min_digits || n > max_digits) return -1;
    int v = 0;
    for (size_t k = 0; k < n; k++) v = v * 10 + (l.s[l.t[i].start + k] - '0');
    return v >= lo && v <= hi ? v : -1;
}

int year_of(const tokline &l, size_t i)
{
    return value_of(l, i, 4, 4, 1900, 2099);
}

// The date a line prints, as sortable text: "1997-03-05" for 1997-03-05,
// "5 March 1997" or "March 5, 1997"; "1997-03" for "March 1997"; "1997"
// for a year alone.  "" when it prints none.
void printed_date_in(const char *line, token *work, int max, char out[kDateSize])
{
    const tokline l{line, work, static_cast<size_t>(tokens_of(line, work, max))};
    const size_t n = l.n;
    out[0] = '\0';
    // Past an optional mark ("." after an abbreviation, "," before a year).
    auto past = [&](size_t i, const char *text) { return l.is(i, text) ? i + 1 : i; };
    auto year_at = [&](size_t i) { return i < n ? year_of(l, i) : -1; };
    auto touching = [&](size_t a, size_t b) { return work[a].end == work[b].start; };
    // The values were checked (1900-2099, 1-12, 1-31); the unsigned
    // remainders tell the compiler how short they print.
    auto put = [&](size_t year, int month, int day) {
        const unsigned y = static_cast<unsigned>(year_of(l, year)) % 10000, m = static_cast<unsigned>(month) % 100,
                       d = static_cast<unsigned>(day) % 100;
        if (d > 0) snprintf(out, kDateSize, "%04u-%02u-%02u", y, m, d);
        else if (m > 0) snprintf(out, kDateSize, "%04u-%02u", y, m);
        else snprintf(out, kDateSize, "%04u", y);
    };
    for (size_t i = 0; i + 4 < n; i++) {
        int y = year_of(l, i), m = value_of(l, i + 2, 2, 2, 1, 12), d = value_of(l, i + 4, 2, 2, 1, 31);
        if (y > 0 && m > 0 && d > 0 && l.is(i + 1, "-") && l.is(i + 3, "-") && touching(i, i + 1) &&
            touching(i + 1, i + 2) && touching(i + 2, i + 3) && touching(i + 3, i + 4))
            return put(i, m, d);
    }
    for (size_t i = 0; i < n; i++) {
        int d = value_of(l, i, 1, 2, 1, 31);
        size_t j = past(i + 1, ".");
        int m = j < n ? month_of(l, j) : 0;
        size_t k = past(past(j + 1, "."), ",");
        if (d > 0 && m > 0 && year_at(k) > 0) return put(k, m, d);
    }
    for (size_t i = 0; i < n; i++) {
        int m = month_of(l, i);
        size_t j = past(i + 1, ".");
        int d = j < n ? value_of(l, j, 1, 2, 1, 31) : -1;
        size_t k = j + 1;
        if (k < n && (l.is(k, "st") || l.is(k, "nd") || l.is(k, "rd") || l.is(k, "th"))) k++;
        k = past(k, ",");
        if (m > 0 && d > 0 && year_at(k) > 0) return put(k, m, d);
    }
    for (size_t i = 0; i < n; i++) {
        int m = month_of(l, i);
        size_t k = past(past(i + 1, "."), ",");
        if (m > 0 && year_at(k) > 0) return put(k, m, 0);
    }
    // A year alone, not part of a word ("A1997").
    for (size_t i = 0; i < n; i++) {
        bool joined = (i > 0 && touching(i - 1, i) && (work[i - 1].letters || work[i - 1].digits)) ||
                      (i + 1 < n && touching(i, i + 1) && (work[i + 1].letters || work[i + 1].digits));
        if (year_of(l, i) > 0 && !joined) return put(i, 0, 0);
    }
}

// The lines of page 1 that the layout facts look at: the top of the page.
constexpr int kFactLines = 40;

void copy_text(char *out, size_t cap, const char *s, size_t n)
{
    n = utf8_fit(s, n, cap - 1);
    memcpy(out, s, n);
    out[n] = '\0';
}

// "by Jane Doe", "von Hans Meier", "par Jean Dupont": the words after the
// label, when they are a few and hold no digits.
const char *byline(const char *s)
{
    static constexpr const char *kLabels[] = {"by ", "von ", "par ", "door ", "di ", "por "};
    for (const char *l : kLabels) {
        if (!starts_folded(s, l)) continue;
        const char *p = s + strlen(l);
        while (*p == ' ') p++;
        int words = 1;
        for (const char *q = p; *q; q++) {
            if (ch_digit(static_cast<uint8_t>(*q))) return nullptr;
            words += *q == ' ';
        }
        return *p && ascii_alpha(static_cast<uint8_t>(*p)) && words <= 12 ? p : nullptr;
    }
    return nullptr;
}

bool is_abstract(const char *s)
{
    return starts_folded(s, "abstract") && !ascii_alpha(static_cast<uint8_t>(s[8]));
}

// A form shows places to fill in: a signature label, or lines of blanks.
bool is_form_line(const char *s)
{
    return strstr(s, "____") != nullptr || starts_folded(s, "signature") || starts_folded(s, "unterschrift");
}

} // namespace

void facts_from_lines(const ppdf_result *r, doc_facts *f)
{
    memset(f, 0, sizeof *f);
    f->number_source = f->author_source = "";
    for (int i = 0; i < r->line_count && i < kNumberLines && i < PPDF_MAX_LINES; i++) {
        if (!f->number_mark[0] && number_in(r->lines[i].text, f->number_mark, sizeof f->number_mark)) {
            const char *digits = strrchr(f->number_mark, ' ') + 1;
            snprintf(f->number, sizeof f->number, "%s", digits);
            f->number_source = "page";
        }
        if (!f->printed_date[0]) printed_date_in(r->lines[i].text, f->tokens, kFactTokens, f->printed_date);
    }
    if (!parse_pdf_date(r->creation_date, f->date) && !parse_pdf_date(r->mod_date, f->date)) f->date[0] = '\0';
}

void facts_from_layout(const lay_text *lay, doc_facts *f)
{
    if (!lay || lay->line_count <= 0) return;
    const int count = lay->line_count < LAY_MAX_LINES ? lay->line_count : LAY_MAX_LINES;
    const int32_t page = lay->lines[0].page;
    // A business paper: business_name writes its kind word and number
    // first ("Credit note 4711"; the number holds no space).
    char business[kNameBufSize];
    if (business_name(lay, nullptr, 0, business)) {
        const char *sp = strrchr(business, ' ');
        if (sp) {
            copy_text(f->kind, sizeof f->kind, business, static_cast<size_t>(sp - business));
            copy_text(f->number, sizeof f->number, sp + 1, strlen(sp + 1));
            f->number_source = "page";
        }
    }
    bool letter = false, paper = false, issue = false;
    int form = 0;
    char num[64] = "";
    for (int i = 0; i < count && i < kFactLines && lay->lines[i].page == page; i++) {
        const char *t = lay->lines[i].text;
        letter = letter || is_salutation(t) || subject_of(t);
        paper = paper || is_abstract(t);
        form += is_form_line(t);
        if (!issue && issue_number(t, num, sizeof num)) issue = true;
        const char *by = f->author[0] ? nullptr : byline(t);
        if (by) {
            copy_text(f->author, sizeof f->author, by, strlen(by));
            f->author_source = "page";
        }
    }
    if (issue && !f->kind[0]) {
        snprintf(f->number, sizeof f->number, "%s", num);
        f->number_source = "page";
    }
    if (f->kind[0]) return;
    const char *kind = letter ? "letter" : form >= 2 ? "form" : paper ? "paper" : issue ? "newsletter" : "";
    snprintf(f->kind, sizeof f->kind, "%s", kind);
}

void read_info_author(ppdf_ctx *ctx, char out[kNameBufSize])
{
    out[0] = '\0';
    size_t pos, value;
    if (ctx->info < 0 || !ctx_obj_dict(ctx, ctx->info, &pos) || !dict_find(ctx, pos, "Author", &value)) return;
    char text[kNameBufSize];
    if (crypt_rd_string(ctx, pos, &value, text, sizeof text) < 0) return;
    smart_clean(text, out);
}

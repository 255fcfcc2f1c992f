// smart_suggest.cpp - the best-name mode's pipeline: reads a file with the
// reader's smart options and its layout, and chooses among the candidate
// names the first that means something after cleaning.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <folionym/folionym.h>
#include "front/smart_internal.h"
#include "front/thread_heap.h"
#include "front/smart_scan.h"
#include "layout/layout.h"
#include "pdf/pages.h"

namespace {

// Candidates per source: the layout blocks of page 1, the plain lines.
constexpr int kMaxCandidates = 12;

// The candidates of one call, best first: per thread, like the front's
// other work buffers, on the heap (see thread_heap.h).
struct cand_texts {
    char text[3 * kMaxCandidates + 2][kNameBufSize];
};
thread_local char (*g_cands)[kNameBufSize] = nullptr;

struct candidates {
    int count;
    char (*text)[kNameBufSize];
};

void add(candidates *c, const char *text)
{
    if (!text || !*text || c->count >= 3 * kMaxCandidates + 2) return;
    size_t n = utf8_fit(text, strlen(text), kNameBufSize - 1);
    memcpy(c->text[c->count], text, n);
    c->text[c->count][n] = '\0';
    c->count++;
}

// The first lines of the plain reading, where the layout reading found
// none (a page it could not place).
void add_plain_lines(candidates *c, const ppdf_result *r, int max)
{
    int count = r->line_count > PPDF_MAX_LINES ? PPDF_MAX_LINES : r->line_count;
    for (int i = 0, k = 0; i < count && k < max; i++) {
        if (!r->lines[i].text[0]) continue;
        add(c, r->lines[i].text);
        k++;
    }
}

// The first of the candidates [from, to) that is a meaningful name once
// cleaned.  A title candidate of the page is held to the Info title's
// rules too: a page whose largest text is a file name or "Untitled" names
// nothing.  (The file's own name is no reason to refuse a page's text:
// the page showing it makes it the title.)
int first_meaningful(const candidates *c, int from, int to, bool title_rules,
                     char out[kNameBufSize])
{
    char rest[kNameBufSize];
    for (int i = from; i < to && i < c->count; i++) {
        // A template's name that the page sets as its title is the title
        // of the template's documentation.
        const char *junk = title_rules ? info_title_junk(c->text[i], rest) : nullptr;
        if (junk && junk != kJunkTemplate) continue;
        smart_clean(c->text[i], out);
        if (!smart_refusal(out)) return 1;
    }
    out[0] = '\0';
    return 0;
}

// The same letters and digits in the same order, ignoring ASCII case,
// white space and punctuation.
bool same_words(const char *a, const char *b)
{
    auto skip = [](const char *p) {
        while (*p && !ch_alnum(static_cast<uint8_t>(*p)) && static_cast<unsigned char>(*p) < 0x80) p++;
        return p;
    };
    for (a = skip(a), b = skip(b); *a && *b; a = skip(a + 1), b = skip(b + 1))
        if (ascii_fold(static_cast<uint8_t>(*a)) != ascii_fold(static_cast<uint8_t>(*b))) return false;
    return !*a && !*b;
}

// The title: a usable Info title; else the page's title: the layout blocks
// set larger than the body text, then the file name that a producer put
// after its own name in /Title, then the other blocks, the plain title
// heuristic and the first lines.  An Info title that the first page does
// not show gives way to a title that the page sets apart: it was left
// from another document or a template, or is an English label for a page
// in another language.  A template's title gives way to any title the page
// sets larger than the body, unless the page shows it.
int smart_title(const ppdf_result *r, const lay_text *lay,
                char out[kNameBufSize], const char **why_info)
{
    char rest[kNameBufSize];
    char title[kNameBufSize];
    // A form is named by its number, title and year, whatever its Info
    // title says (often the number alone, or a file name).
    if (form_name(lay, title)) {
        g_name_source = "page";
        *why_info = nullptr;
        smart_clean(title, out);
        if (!smart_refusal(out)) return 1;
    }
    tidy_info_title(r->title, title);
    const char *junk = info_title_junk(title, rest);
    // One word ("luatex", "hyph-utf8") is as often the name of the file the
    // document was made from as its title: it comes after a title that the
    // page sets apart.  The choice never depends on what the file is called
    // now, so a renamed file keeps its name on the next run.
    if (!junk && !strchr(title, ' ')) {
        junk = kJunkOneWord;
        snprintf(rest, kNameBufSize, "%s", title);
    }
    // The page's title candidates are found when the choice needs them: a
    // usable Info title that page 1 shows settles it without them.
    candidates c{0, g_cands};
    int distinct = 0, clear = 0;
    bool listed = false;
    auto list = [&] {
        if (!listed) c.count = lay ? layout_title_candidates(lay, g_cands, kMaxCandidates, &distinct, &clear) : 0;
        listed = true;
    };
    bool templ = junk == kJunkTemplate;
    if (!junk || templ) {
        bool shown = title_on_page(title, lay);
        junk = nullptr;
        if (!shown) list();
        if (!shown && first_meaningful(&c, 0, templ ? distinct : clear, true, out)) {
            junk = templ ? kJunkTemplate : "not on the first page";
            snprintf(rest, kNameBufSize, "%s", title);
        }
    }
    *why_info = title[0] ? junk : nullptr;
    // An invoice or a quote whose Info title the page does not bear out.
    char business[kNameBufSize];
    if (junk) list();
    if (junk && business_name(lay, g_cands, c.count, business)) {
        g_name_source = "page";
        smart_clean(business, out);
        if (!smart_refusal(out)) return 1;
    }
    g_name_source = "info";
    if (!junk) {
        smart_clean(title, out);
        if (!smart_refusal(out)) return 1;
        *why_info = "not a meaningful name";
    }
    list();
    // A path or a word that the page shows as its title is the title the
    // author gave ("CTAN:macros/latex/contrib/oberdiek/", "Babel").
    if ((junk == kJunkFileName || junk == kJunkOneWord) && distinct > 0 && same_words(c.text[0], title)) {
        smart_clean(title, out);
        if (!smart_refusal(out)) return 1;
    }
    g_name_source = "page";
    if (first_meaningful(&c, 0, distinct, true, out)) return 1;
    if (rest[0]) {
        char words[kNameBufSize];
        split_camel_case(rest, words);
        smart_clean(words, out);
        g_name_source = "info";
        if (!smart_refusal(out)) return 1;
        g_name_source = "page";
    }
    add(&c, pick_title_line(r));
    add_plain_lines(&c, r, kMaxCandidates);
    return first_meaningful(&c, distinct, c.count, true, out);
}

void title_failure(const char *why_info)
{
    if (why_info)
        set_error("no meaningful name: the Info title is %s and the first page shows no usable title",
                  why_info);
    else
        set_error("no meaningful name: no Info title and the first page shows no usable title");
}

} // namespace

int smart_stem(const ppdf_result *r, const lay_text *lay, int strategy,
               char out[kNameBufSize])
{
    out[0] = '\0';
    const char *why_info = nullptr;
    cand_texts *texts = thread_heap<cand_texts>();
    if (!texts) {
        set_error("out of memory");
        return 0;
    }
    g_cands = texts->text;
    if (strategy == 1) {
        g_name_source = "page";
        candidates c{0, g_cands};
        c.count = lay ? layout_first_lines(lay, g_cands, kMaxCandidates) : 0;
        add_plain_lines(&c, r, kMaxCandidates);
        if (first_meaningful(&c, 0, c.count, false, out)) return 1;
        set_error("no meaningful name: the first page has no line with at least 3 letters");
        return 0;
    }
    if (strategy == 2) {
        char date[kDateSize] = "";
        bool has_date = parse_pdf_date(r->creation_date, date) || parse_pdf_date(r->mod_date, date);
        char title[kNameBufSize];
        bool has_title = smart_title(r, lay, title, &why_info);
        if (!has_date && !has_title) {
            set_error("no meaningful name: the PDF has no date and no usable title");
            return 0;
        }
        char joined[kDateSize + kNameBufSize];
        snprintf(joined, sizeof joined, "%s%s%s", date, has_date && has_title ? " " : "",
                 has_title ? title : "");
        smart_clean(joined, out);
        if (!has_title) g_name_source = "date";
        else if (has_date) g_name_source = strcmp(g_name_source, "info") ? "date+page" : "date+info";
        return 1;
    }
    if (smart_title(r, lay, out, &why_info)) return 1;
    title_failure(why_info);
    return 0;
}

int ppdf_parse_smart(const char *path, ppdf_result *result)
{
    pdf_read_opts opts{};
    opts.smart = 1;
    return pdf_read(path, &opts, result);
}

// doc.cpp - document handles: one reading of a file (the parse result and
// the layout lines, on the heap) and what the naming rules make of it,
// each name chosen once per strategy.  folionym_suggest names its files
// through a handle too, so the command's names and a host's are one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <folionym/doc.h>
#include "front/doc_facts.h"
#include "front/front_internal.h"
#include "front/smart_internal.h"
#include "front/smart_scan.h"
#include "layout/layout.h"
#include "pdf/pages.h"
#include "pdf/pdf_internal.h"

namespace {

// One strategy's name, its source, or why there is none.
struct doc_name {
    bool done = false;
    folionym_status status = FOLIONYM_OK;
    const char *source = "";
    char name[kNameBufSize + 4] = "";
    char error[kErrorSize] = "";
};

// The handle's own state beside the reading; value-initialised.
struct doc_state {
    char *path = nullptr;
    bool smart = false;
    int strategy = 0;             // the strategy the reading was made for
    int32_t contents_cut = 0;     // of the reader's statistics
    scan_job job{};
    doc_name names[3];
    bool facts_done = false;
    doc_facts facts{};
    char info_author[kNameBufSize] = "";
};

constexpr unsigned kOpenFlags = 0xFF | FOLIONYM_SMART | FOLIONYM_OPEN_LAYOUT;

} // namespace

// Not cleared as a whole: pdf_read zeroes the result and the layout
// reading writes every line it reports (some 650 KB a file otherwise).
struct folionym_doc {
    ppdf_result result;
    lay_text *layout;
    doc_state s;
};

namespace {

// After the layout reading, with the document still open: the best-name
// mode's choice for the strategy read for (and OCR of a scanned page),
// and the Info author, which the parse result does not keep.
void after_layout(ppdf_ctx *ctx, lay_text *layout, folionym_doc *doc)
{
    if (doc->s.smart) scan_after_layout(ctx, layout, &doc->s.job);
    const int32_t locked = ctx->result->encrypted;
    if (doc->s.smart ? locked != 1 : locked == 0) read_info_author(ctx, doc->s.info_author);
}

// Reads the file once: with layout lines, the one walk fills the plain
// result and the layout reading, and the choice is made (with OCR of page
// 1 when it is a scan) while the document is open for its images.
bool read_doc(folionym_doc *doc, const char *path, const pdf_read_opts *opts)
{
    if (!doc->layout) return pdf_read(path, opts, &doc->result) != 0;
    pdf_doc *pd = pdf_open(path, opts, &doc->result);
    if (!pd) return false;
    layout_read_doc(pd, doc->layout);
    after_layout(&pd->ctx, doc->layout, doc);
    pdf_close(pd);
    return true;
}

void doc_free(folionym_doc *doc)
{
    free(doc->s.path);
    free(doc->layout);
    doc->s.~doc_state();
    free(doc);
}

// Keeps the outcome of the name just chosen, the message of a failure
// with it.
void keep(doc_name &n, folionym_status status)
{
    n.done = true;
    n.status = status;
    n.source = status == FOLIONYM_OK ? g_name_source : "";
    if (status != FOLIONYM_OK) snprintf(n.error, sizeof n.error, "%s", g_last_error);
}

// The best-name mode's stem: for the strategy read for, the choice made
// while the document was open; for another, chosen now from the same
// reading.
void choose_smart(folionym_doc *doc, int strategy, doc_name &n)
{
    char stem[kNameBufSize];
    bool ok;
    if (strategy == doc->s.strategy) {
        ok = scan_stem(&doc->s.job, &doc->result, doc->layout, stem);
    } else {
        g_name_source = "";
        ok = smart_stem(&doc->result, doc->layout, strategy, stem);
    }
    if (!ok) {
        note_contents_cut(doc->s.contents_cut);
        keep(n, strcmp(g_last_error, "out of memory") == 0 ? FOLIONYM_OUT_OF_MEMORY : FOLIONYM_NO_NAME);
        return;
    }
    snprintf(n.name, sizeof n.name, ends_in_pdf(stem) ? "%s" : "%s.pdf", stem);
    keep(n, FOLIONYM_OK);
}

// The plain strategies' stem, sanitised.
void choose_plain(folionym_doc *doc, int strategy, doc_name &n)
{
    const char *stem = suggest_stem(&doc->result, strategy);
    if (!*stem) {
        note_contents_cut(doc->s.contents_cut);
        keep(n, FOLIONYM_NO_NAME);
        return;
    }
    g_name_source = plain_source(&doc->result, strategy);
    const char *name = sanitize_name(stem);
    if (!*name) {
        set_error("suggested name is empty after sanitization");
        keep(n, FOLIONYM_NO_NAME);
        return;
    }
    snprintf(n.name, sizeof n.name, ends_in_pdf(name) ? "%s" : "%s.pdf", name);
    keep(n, FOLIONYM_OK);
}

// The name of strategy (0 to 2), chosen at its first asking.
const doc_name &name_of(folionym_doc *doc, int strategy)
{
    doc_name &n = doc->s.names[strategy];
    if (n.done) return n;
    const int32_t encrypted = doc->result.encrypted;
    if (doc->s.smart ? encrypted == 1 : encrypted != 0) {
        if (doc->s.smart) fail(FOLIONYM_NEEDS_PASSWORD, "PDF is encrypted and needs a password: %s", doc->s.path);
        else fail(FOLIONYM_NEEDS_PASSWORD, "PDF is encrypted; cannot read content: %s", doc->s.path);
        keep(n, FOLIONYM_NEEDS_PASSWORD);
        return n;
    }
    if (doc->s.smart) choose_smart(doc, strategy, n);
    else choose_plain(doc, strategy, n);
    return n;
}

// The name of a strategy as a host asks for it; null with the status
// set for a strategy of the other mode or none.
const doc_name *asked_name(folionym_doc *doc, int strategy)
{
    if (!doc) {
        fail(FOLIONYM_BAD_ARGUMENT, "doc is NULL");
        return nullptr;
    }
    if (!strategy_valid(strategy) || strategy_smart(strategy) != doc->s.smart) {
        fail(FOLIONYM_BAD_ARGUMENT, "invalid strategy %d for a document opened %s", strategy,
             doc->s.smart ? "with FOLIONYM_SMART" : "without FOLIONYM_SMART");
        return nullptr;
    }
    // The choice leaves the thread's last source as it was.
    const char *source = g_name_source;
    const doc_name &n = name_of(doc, strategy & kStrategyMask);
    g_name_source = source;
    if (n.status != FOLIONYM_OK) {
        snprintf(g_last_error, sizeof g_last_error, "%s", n.error);
        g_last_status = n.status;
    }
    return &n;
}

const doc_facts *facts_of(folionym_doc *doc)
{
    if (!doc) return nullptr;
    if (doc->s.facts_done) return &doc->s.facts;
    facts_from_lines(&doc->result, &doc->s.facts);
    if (doc->layout) facts_from_layout(doc->layout, &doc->s.facts);
    doc_facts &f = doc->s.facts;
    if (!f.author[0] && doc->s.info_author[0]) {
        memcpy(f.author, doc->s.info_author, sizeof f.author);
        f.author_source = "info";
    }
    doc->s.facts_done = true;
    return &f;
}

} // namespace

folionym_doc *folionym_open(const char *path, unsigned flags, folionym_status *status)
{
    reset_error();
    folionym_doc *doc = nullptr;
    if (!path || !*path) {
        fail(FOLIONYM_BAD_ARGUMENT, "input_path is NULL or empty");
    } else if ((flags & ~kOpenFlags) || (flags & 0xFF) > 2) {
        fail(FOLIONYM_BAD_ARGUMENT, "invalid flags 0x%x", flags);
    } else if (!(doc = static_cast<folionym_doc *>(malloc(sizeof(folionym_doc))))) {
        fail(FOLIONYM_OUT_OF_MEMORY, "out of memory");
    } else {
        new (&doc->s) doc_state{};
        doc->s.smart = (flags & FOLIONYM_SMART) != 0;
        doc->s.strategy = static_cast<int>(flags & 0xFF);
        doc->s.job.strategy = doc->s.strategy;
        const bool layout = doc->s.smart || (flags & FOLIONYM_OPEN_LAYOUT);
        doc->layout = layout ? static_cast<lay_text *>(malloc(sizeof(lay_text))) : nullptr;
        doc->s.path = strdup(path);
        uint64_t too_large = 0;
        pdf_read_stats stats{};
        pdf_read_opts opts{};
        opts.smart = doc->s.smart;
        opts.stats = &stats;
        opts.too_large = &too_large;
        const char *source = g_name_source;
        g_name_source = "";
        if (!doc->s.path || (layout && !doc->layout)) {
            fail(FOLIONYM_OUT_OF_MEMORY, "out of memory");
        } else if (!is_regular_file(path) || !read_doc(doc, path, &opts)) {
            set_read_error(path, too_large);
        } else {
            doc->s.contents_cut = stats.contents_cut;
            // The strategy read for keeps the message and source of its
            // choice, made during the reading.
            if (doc->s.smart) name_of(doc, doc->s.strategy);
            g_name_source = source;
            reset_error();
            if (status) *status = FOLIONYM_OK;
            return doc;
        }
        g_name_source = source;
        const int err = errno;
        doc_free(doc);
        errno = err;
        doc = nullptr;
    }
    if (status) *status = g_last_status;
    return nullptr;
}

void folionym_close(folionym_doc *doc)
{
    if (doc) doc_free(doc);
}

const char *folionym_doc_title(const folionym_doc *doc) { return doc ? doc->result.title : ""; }
const char *folionym_doc_creation_date(const folionym_doc *doc) { return doc ? doc->result.creation_date : ""; }
const char *folionym_doc_mod_date(const folionym_doc *doc) { return doc ? doc->result.mod_date : ""; }
const char *folionym_doc_version(const folionym_doc *doc) { return doc ? doc->result.version : ""; }
int folionym_doc_page_count(const folionym_doc *doc) { return doc ? doc->result.page_count : 0; }
int folionym_doc_encrypted(const folionym_doc *doc) { return doc ? doc->result.encrypted : 0; }

int folionym_doc_line_count(const folionym_doc *doc)
{
    if (!doc) return 0;
    const int n = doc->result.line_count;
    return n < 0 ? 0 : n > PPDF_MAX_LINES ? PPDF_MAX_LINES : n;
}

const char *folionym_doc_line_text(const folionym_doc *doc, int i)
{
    return i >= 0 && i < folionym_doc_line_count(doc) ? doc->result.lines[i].text : "";
}

double folionym_doc_line_size(const folionym_doc *doc, int i)
{
    return i >= 0 && i < folionym_doc_line_count(doc) ? doc->result.lines[i].font_size : 0.0;
}

int folionym_doc_layout_count(const folionym_doc *doc)
{
    if (!doc || !doc->layout) return 0;
    const int n = doc->layout->line_count;
    return n < 0 ? 0 : n > LAY_MAX_LINES ? LAY_MAX_LINES : n;
}

const char *folionym_doc_layout_text(const folionym_doc *doc, int i)
{
    return i >= 0 && i < folionym_doc_layout_count(doc) ? doc->layout->lines[i].text : "";
}

const char *folionym_doc_layout_font(const folionym_doc *doc, int i)
{
    return i >= 0 && i < folionym_doc_layout_count(doc) ? doc->layout->lines[i].font : "";
}

double folionym_doc_layout_value(const folionym_doc *doc, int i, folionym_layout_field field)
{
    if (i < 0 || i >= folionym_doc_layout_count(doc)) return 0.0;
    const lay_line &l = doc->layout->lines[i];
    switch (field) {
    case FOLIONYM_LAYOUT_SIZE: return l.size;
    case FOLIONYM_LAYOUT_X: return l.x;
    case FOLIONYM_LAYOUT_Y: return l.y;
    case FOLIONYM_LAYOUT_WIDTH: return l.width;
    case FOLIONYM_LAYOUT_PAGE: return l.page;
    case FOLIONYM_LAYOUT_ANGLE: return l.angle;
    }
    return 0.0;
}

const char *folionym_doc_name(folionym_doc *doc, int strategy)
{
    const doc_name *n = asked_name(doc, strategy);
    return n ? n->name : "";
}

const char *folionym_doc_source(folionym_doc *doc, int strategy)
{
    const doc_name *n = asked_name(doc, strategy);
    return n ? n->source : "";
}

const char *folionym_doc_fact(folionym_doc *doc, folionym_fact fact)
{
    const doc_facts *f = facts_of(doc);
    if (!f) return "";
    switch (fact) {
    case FOLIONYM_FACT_PRINTED_DATE: return f->printed_date;
    case FOLIONYM_FACT_DATE: return f->date;
    case FOLIONYM_FACT_AUTHOR: return f->author;
    case FOLIONYM_FACT_KIND: return f->kind;
    case FOLIONYM_FACT_NUMBER: return f->number;
    case FOLIONYM_FACT_NUMBER_MARK: return f->number_mark;
    }
    return "";
}

const char *folionym_doc_fact_source(folionym_doc *doc, folionym_fact fact)
{
    const doc_facts *f = facts_of(doc);
    if (!f || !*folionym_doc_fact(doc, fact)) return "";
    if (fact == FOLIONYM_FACT_AUTHOR) return f->author_source;
    if (fact == FOLIONYM_FACT_DATE) return "info";
    if (fact == FOLIONYM_FACT_NUMBER) return f->number_source;
    return "page";
}

folionym_status folionym_last_status(void)
{
    return g_last_status;
}

const char *folionym_status_text(folionym_status status)
{
    static constexpr const char *kTexts[] = {
        "ok", "not found", "unreadable", "not a regular file", "not a PDF", "too large",
        "damaged beyond reading", "needs a password", "no meaningful name", "name taken",
        "write failed", "bad argument", "out of memory", "not listed",
    };
    const unsigned i = static_cast<unsigned>(status);
    return i < sizeof kTexts / sizeof kTexts[0] ? kTexts[i] : "unknown status";
}

// loader.cpp - ppdf_parse: reads a PDF file whole, builds the object table
// from its cross-reference data, reads the Info dictionary and the
// encrypted flag, and hands the catalog's page tree to the page walk.
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "layout/layout.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int max_sections = 10;
constexpr int64_t max_subsection_entries = 5000000;
// pdf_read allocates the file's size again, up to this, for appended objects.
constexpr size_t append_room_max = 64u << 20;

// The user record of catalog_cb.
struct catalog_rec {
    ppdf_ctx *ctx;
    int64_t pages;
    char version[8]; // /Version as "M.m"; empty when none
    size_t first_pages; // value position of the first /Pages key, 0 none
};

// A version name such as /1.7: one digit, a point, one digit.
bool version_name(const ppdf_ctx *ctx, size_t pos, char (&out)[8])
{
    char name[16];
    if (rd_name(ctx, pos, name, sizeof name) != 3 || !ch_digit(name[0]) || name[1] != '.' || !ch_digit(name[2]))
        return false;
    memcpy(out, name, 4);
    return true;
}

// Takes the /Pages reference of the catalog (a later key replaces an
// earlier one) and its /Version; the first /Pages value is kept too, as
// dict_find finds it, for the layout reading.
void catalog_cb(const char *key, size_t value_pos, void *user)
{
    catalog_rec *rec = static_cast<catalog_rec *>(user);
    if (strcasecmp(key, "Version") == 0) {
        version_name(rec->ctx, value_pos, rec->version);
        return;
    }
    if (strcasecmp(key, "Pages") != 0) return;
    if (!rec->first_pages) rec->first_pages = value_pos;
    int64_t num;
    if (rd_ref(rec->ctx, &value_pos, &num)) rec->pages = num;
}

// An incremental update may raise the version in the catalog: a /Version
// later than the header's is the file's version (smart mode only; the
// plain reader reports the header).
void take_catalog_version(ppdf_result *r, const char (&v)[8])
{
    if (!v[0] || strcmp(v, r->version) <= 0) return;
    memcpy(r->version, v, 4);
}

// Smart mode accepts a header after up to 1,024 bytes of other data (mail
// or HTTP headers saved with the file): the bytes before it are dropped, so
// that offsets count from the header as its writer meant.  Returns the
// number of bytes dropped, or -1 when no header starts within the limit.
int64_t skip_junk(uint8_t *data, size_t *n)
{
    constexpr size_t max_junk = 1024;
    for (size_t k = 1; k <= max_junk && k + 5 <= *n; k++) {
        if (data[k] != '%' || memcmp(data + k, "%PDF-", 5) != 0) continue;
        memmove(data, data + k, *n - k);
        *n -= k;
        data[*n] = 0;
        return static_cast<int64_t>(k);
    }
    return -1;
}

// The offset named by the last "startxref" in data[from, size - 10], or
// -1.  Only CR, LF and SP may stand between the keyword and its digits.
int64_t scan_startxref(const ppdf_ctx *ctx, size_t from)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    int64_t found = -1;
    for (size_t p = from; p + 10 <= n; p++) {
        if (d[p] != 's' || memcmp(d + p, "startxref", 9) != 0) continue;
        size_t q = p + 9;
        while (q < n && (d[q] == '\r' || d[q] == '\n' || d[q] == ' ')) q++;
        if (q >= n || !ch_digit(d[q])) continue;
        int64_t v = 0;
        for (; q < n && ch_digit(d[q]); q++)
            v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (d[q] - '0');
        found = v;
    }
    return found;
}

// Finds startxref in the last 2048 bytes, else anywhere in the file.
int64_t find_startxref(const ppdf_ctx *ctx)
{
    const size_t tail = ctx->size > 2048 ? ctx->size - 2048 : 0;
    int64_t off = scan_startxref(ctx, tail);
    if (off < 0 && tail > 0) off = scan_startxref(ctx, 0);
    return off;
}

// A hybrid file (as Microsoft Office and others write them for readers
// old and new) keeps the objects stored in object streams out of its
// classic table and names a cross-reference stream for them with the
// trailer's /XRefStm.  The stream belongs to the same section: read right
// after the table, its entries fill only what the table left free, and
// its /Prev is not followed (the trailer's /Prev names the next section).
void read_hybrid_stream(ppdf_ctx *ctx)
{
    const int64_t at = ctx->xrefstm;
    ctx->xrefstm = -1;
    if (at < 0) return;
    const int64_t prev = ctx->prev;
    ctx->prev = -1;
    parse_xref_stream(ctx, at);
    ctx->prev = prev;
}

// Reads one classic "xref" section whose subsections start at cur: a
// first object number and a count, then count entries of exactly 20
// bytes ("oooooooooo ggggg n\r\n"), then more subsections or "trailer"
// with its dictionary.  Any damage ends the section where it is; the
// trailer (and its /Prev) is then not read.
void read_classic_section(ppdf_ctx *ctx, size_t cur)
{
    const uint8_t *d = ctx->data;
    for (;;) {
        rd_skip_ws(ctx, &cur);
        if (cur >= ctx->size) return;
        if (ctx->size - cur >= 7 && memcmp(d + cur, "trailer", 7) == 0) {
            cur += 7;
            rd_skip_ws(ctx, &cur);
            if (dict_start(ctx, cur)) {
                ppdf_ctx *rec = ctx;
                ctx->xrefstm = -1;
                rd_dict(ctx, &cur, trailer_cb, &rec);
            }
            read_hybrid_stream(ctx);
            return;
        }
        if (!ch_digit(d[cur])) return;
        double first_d, count_d;
        if (!rd_number(ctx, &cur, &first_d)) return;
        rd_skip_ws(ctx, &cur);
        if (!rd_number(ctx, &cur, &count_d)) return;
        const int64_t first = to_i64(first_d), count = to_i64(count_d);
        if (count < 0 || count > max_subsection_entries) return;
        rd_skip_ws(ctx, &cur);
        for (int64_t k = 0; k < count; k++) {
            const size_t e = cur + static_cast<size_t>(k) * 20;
            if (e + 20 > ctx->size) return;
            const uint8_t kind = d[e + 17];
            if (kind != 'n' && kind != 'f') return;
            if (kind == 'f') continue;
            char text[11];
            memcpy(text, d + e, 10);
            text[10] = '\0';
            const long long offset = strtoll(text, nullptr, 10);
            int64_t gen = 0;
            for (size_t g = e + 11; g < e + 16 && ch_digit(d[g]); g++) gen = gen * 10 + (d[g] - '0');
            const int64_t j = (first < 0 || first > INT64_MAX - k) ? -1 : first + k;
            if (offset <= 0) continue;
            // The chain runs from the newest section to the oldest, so an
            // object already listed belongs to a newer revision of the file
            // (an incremental update) and keeps that listing.
            xref_entry *slot = ctx_obj_slot(ctx, j);
            if (!slot || slot->offset >= 0 || slot->in_objstm) continue;
            ctx->obj_known++;
            slot->offset = offset;
            slot->gen = gen;
        }
        cur += static_cast<size_t>(count) * 20;
    }
}

// Reads the chain of cross-reference sections from the startxref offset
// along /Prev, at most max_sections of them (a /Prev pointing back into
// the chain is read again until the limit stops it).
void read_xref_chain(ppdf_ctx *ctx, int64_t offset)
{
    for (int sections = 0; sections < max_sections; sections++) {
        if (offset < 0 || static_cast<uint64_t>(offset) + 8 > ctx->size) return;
        const uint8_t *d = ctx->data;
        const size_t at = static_cast<size_t>(offset);
        const uint8_t sep = d[at + 4];
        if (memcmp(d + at, "xref", 4) == 0 && (sep == '\t' || sep == '\n' || sep == '\r' || sep == ' '))
            read_classic_section(ctx, at + 4);
        else
            parse_xref_stream(ctx, offset);
        offset = ctx->prev;
        ctx->prev = -1;
    }
}

// A string value given as an indirect reference "N G R" at *cur (smart
// mode only: plain reading leaves such a field empty).  The object may
// live in an object stream; looking it up can move the buffer.
bool indirect_string(ppdf_ctx *ctx, size_t *cur, char *out, size_t cap)
{
    size_t q = *cur, at = 0;
    int64_t num;
    if (!ctx->smart || !rd_ref(ctx, &q, &num) || !ctx_obj_value(ctx, num, &at)) return false;
    if (crypt_rd_string(ctx, at, &at, out, cap) < 0) return false;
    *cur = q;
    return true;
}

// Reads /Title, /CreationDate and /ModDate of the Info dictionary at pos.
// A value that is not a string (a reference is followed in smart mode
// only) is skipped and leaves its field as it was; a later good value of a
// repeated key replaces an earlier one.
void read_info(ppdf_ctx *ctx, size_t pos)
{
    ppdf_result *r = ctx->result;
    const size_t n = ctx->size;
    size_t cur = pos + static_cast<size_t>(dict_start(ctx, pos));
    for (;;) {
        rd_skip_ws(ctx, &cur);
        if (cur >= n) return;
        const uint8_t *d = ctx->data;
        if (d[cur] == '}') return;
        if (cur + 1 < n && d[cur] == '>' && d[cur + 1] == '>') return;
        char key[256];
        size_t end;
        if (rd_name(ctx, cur, key, sizeof key, &end) < 0) return;
        cur = end;
        rd_skip_ws(ctx, &cur);
        char *field = nullptr;
        size_t cap = 0;
        if (strcasecmp(key, "Title") == 0) {
            field = r->title;
            cap = sizeof r->title;
        } else if (strcasecmp(key, "CreationDate") == 0) {
            field = r->creation_date;
            cap = sizeof r->creation_date;
        } else if (strcasecmp(key, "ModDate") == 0) {
            field = r->mod_date;
            cap = sizeof r->mod_date;
        }
        char text[512];
        if (field && (crypt_rd_string(ctx, pos, &cur, text, cap) >= 0 || indirect_string(ctx, &cur, text, cap)))
            memcpy(field, text, strlen(text) + 1);
        else
            rd_skip_value(ctx, &cur);
    }
}

// Everything after the file has been read: data (cap bytes allocated, n
// of them the file) passes to this function, which frees it.
int parse_loaded(uint8_t *data, size_t n, size_t cap, const pdf_read_opts *opts, ppdf_result *result,
                 lay_text *layout)
{
    const bool smart = opts && opts->smart;
    if (smart && n >= 10 && memcmp(data, "%PDF-", 5) != 0) skip_junk(data, &n);
    if (n < 10 || memcmp(data, "%PDF-", 5) != 0) {
        free(data);
        return 0;
    }
    ppdf_ctx ctx;
    if (!ctx_init(&ctx, data, n, cap, result)) {
        free(data);
        return 0;
    }
    ctx.smart = smart;
    if ((data[5] == '1' || data[5] == '2') && data[6] == '.' && ch_digit(data[7]))
        snprintf(result->version, sizeof result->version, "%c.%c", data[5], data[7]);
    else
        memcpy(result->version, "1.4", 4);

    const int64_t startxref = find_startxref(&ctx);
    if (startxref >= 0) read_xref_chain(&ctx, startxref);
    // Object streams are encrypted like any stream, so the key must be
    // known before the first lookup expands one: until then they are not
    // expanded (nor taken for broken), and a rebuild reads them later.
    ctx.objstm_hold = smart && ctx.encrypted;
    if (smart) crypt_setup(&ctx);
    // Cross-reference data that places fewer than 3 objects is missing or
    // unreadable, and a chain that yields no catalog is no use either:
    // the table is then rebuilt from the file's objects.  (Offsets that
    // do not hold their objects rebuild it when they are looked up.)
    size_t pos;
    if (ctx.obj_known + ctx.obj_compressed < 3) ctx_rebuild(&ctx);
    if (!ctx_obj_exists(&ctx, ctx.root)) ctx_rebuild(&ctx);
    if (smart) crypt_setup(&ctx); // a rebuild may have found the /Encrypt only now
    ctx.objstm_hold = 0;
    if (ctx.rebuild_pending) ctx_rebuild_finish(&ctx);
    if (!ctx_obj_exists(&ctx, ctx.root)) ctx_rebuild(&ctx);

    if (ctx.info >= 0 && ctx_obj_dict(&ctx, ctx.info, &pos)) read_info(&ctx, pos);
    result->encrypted = ctx.crypt.state == 1 ? 2 : ctx.encrypted;
    if (ctx.root >= 0 && ctx_obj_dict(&ctx, ctx.root, &pos)) {
        catalog_rec rec{&ctx, -1, {}, 0};
        ctx.catalog_pos = pos;
        rd_dict(&ctx, &pos, catalog_cb, &rec);
        ctx.catalog_pages = rec.first_pages;
        if (smart) take_catalog_version(result, rec.version);
        size_t pages_pos;
        if (ctx_obj_dict(&ctx, rec.pages, &pages_pos) && rec.pages < ctx.obj_cap) {
            ctx.objs[rec.pages].walked = 1;
            // The layout reading reads the first pages again: the streams
            // the walk decodes are kept for it.
            if (layout) ctx.memo = memo_new();
            ctx_do_pages_node(&ctx, pages_pos, 0);
        }
    }
    if (ctx.rebuilt) ctx_orphan_pages(&ctx);
    result->page_count = ctx.page_count;
    if (layout) layout_read(&ctx, layout);
    if (layout && opts && opts->after_layout) opts->after_layout(&ctx, layout, opts->after_user);
    if (opts && opts->stats) {
        ctx.stats.decodes = ctx.budget.decodes;
        ctx.stats.decodes_refused = ctx.budget.refused;
        ctx.stats.decode_work = ctx.budget.work_total;
        ctx.stats.contents_read = ctx.content.read;
        ctx.stats.contents_passed = ctx.content.passed;
        ctx.stats.content_work = ctx.content.spent;
        ctx.stats.contents_cut = ctx.content.cut;
        *opts->stats = ctx.stats;
    }
    ctx_release(&ctx);
    return 1;
}

// Marks entries [from, to) of an object table unknown: no offset, every
// other field zero.  One pass that writes each entry whole: zeroing the
// table (calloc, memset) and then setting each offset took two, and the
// zeroing of the 10,000-entry start table was a tenth of reading a small
// file.
void entries_unknown(xref_entry *objs, int64_t from, int64_t to)
{
    xref_entry unknown{};
    unknown.offset = -1;
    for (int64_t i = from; i < to; i++) objs[i] = unknown;
}

} // namespace

// The context starts with an object table of PPDF_OBJ_START entries, all
// unknown.  The table may grow to one entry per byte of the file (so a
// tiny file cannot make it huge), and stream decoding has the budget of
// a file of that size.
int ctx_init(ppdf_ctx *ctx, uint8_t *data, size_t size, size_t cap, ppdf_result *result)
{
    memset(ctx, 0, sizeof *ctx);
    xref_entry *objs = static_cast<xref_entry *>(malloc(PPDF_OBJ_START * sizeof(xref_entry)));
    if (!objs) return 0;
    entries_unknown(objs, 0, PPDF_OBJ_START);
    ctx->data = data;
    ctx->size = size;
    ctx->data_cap = cap;
    ctx->result = result;
    ctx->objs = objs;
    ctx->obj_cap = PPDF_OBJ_START;
    const int64_t by_size = size > static_cast<size_t>(PPDF_OBJ_START) ? static_cast<int64_t>(size) : PPDF_OBJ_START;
    ctx->obj_limit = by_size < PPDF_OBJ_MAX ? by_size : PPDF_OBJ_MAX;
    ctx->root = ctx->info = ctx->prev = ctx->xrefstm = -1;
    ctx->file_size = size;
    fm_init(&ctx->fonts);
    budget_init(&ctx->budget, size);
    content_budget_init(&ctx->content, size);
    ctx->lit = runout_new();
    return 1;
}

int ctx_init_copy(ppdf_ctx *ctx, const uint8_t *bytes, size_t n, ppdf_result *result)
{
    auto *data = static_cast<uint8_t *>(malloc(n + 1));
    if (!data) return 0;
    if (n) memcpy(data, bytes, n);
    data[n] = 0;
    if (ctx_init(ctx, data, n, n + 1, result)) return 1;
    free(data);
    return 0;
}

void ctx_release(ppdf_ctx *ctx)
{
    free(ctx->es_pos);
    ctx->es_pos = nullptr;
    ctx->es_count = ctx->es_cap = ctx->es_scanned = 0;
    ctx_fonts_clear(ctx);
    fm_free(&ctx->fonts);
    memo_free(ctx->memo);
    ctx->memo = nullptr;
    runout_free(ctx->lit);
    ctx->lit = nullptr;
    font_cache_free(ctx);
    budget_release(&ctx->budget);
    content_budget_release(&ctx->content);
    free(ctx->objs);
    ctx->objs = nullptr;
    ctx->obj_cap = 0;
    free(ctx->data);
    ctx->data = nullptr;
    ctx->size = ctx->data_cap = 0;
}

// The table entry of object num, doubling the table (up to obj_limit)
// when num lies beyond it.  New entries are unknown.  Null when num is out
// of range or memory runs out; the table is then as it was.
xref_entry *ctx_obj_slot(ppdf_ctx *ctx, int64_t num)
{
    if (num < 0 || num >= ctx->obj_limit) return nullptr;
    if (num < ctx->obj_cap) return &ctx->objs[num];
    int64_t cap = ctx->obj_cap > 0 ? ctx->obj_cap : PPDF_OBJ_START;
    while (cap <= num) cap *= 2;
    if (cap > ctx->obj_limit) cap = ctx->obj_limit;
    xref_entry *grown = static_cast<xref_entry *>(realloc(ctx->objs, static_cast<size_t>(cap) * sizeof(xref_entry)));
    if (!grown) return nullptr;
    entries_unknown(grown, ctx->obj_cap, cap);
    ctx->objs = grown;
    ctx->obj_cap = cap;
    return &grown[num];
}

// Trailer keys: /Root and /Info keep the first value found (the chain runs
// from the newest section to the oldest), /Prev names the next section,
// /XRefStm the cross-reference stream of a hybrid section, and any
// /Encrypt marks the file encrypted.
void trailer_cb(const char *key, size_t value_pos, void *user)
{
    ppdf_ctx *ctx = *static_cast<ppdf_ctx **>(user);
    crypt_note_trailer_key(ctx, key, value_pos);
    int64_t num;
    if (strcasecmp(key, "Root") == 0) {
        if (ctx->root < 0 && rd_ref(ctx, &value_pos, &num)) ctx->root = num;
    } else if (strcasecmp(key, "Info") == 0) {
        if (ctx->info < 0 && rd_ref(ctx, &value_pos, &num)) ctx->info = num;
    } else if (strcasecmp(key, "Prev") == 0) {
        double v;
        if (rd_number(ctx, &value_pos, &v)) ctx->prev = to_i64(v);
    } else if (strcasecmp(key, "Encrypt") == 0) {
        ctx->encrypted = 1;
    } else if (strcasecmp(key, "XRefStm") == 0) {
        double v;
        if (rd_number(ctx, &value_pos, &v)) ctx->xrefstm = to_i64(v);
    }
}

// Parses a PDF held in memory.  The bytes are copied into a buffer of our
// own, one byte larger than the data.
int pdf_read_mem(const uint8_t *bytes, size_t n, const pdf_read_opts *opts, ppdf_result *result,
                 lay_text *layout)
{
    memset(result, 0, sizeof *result);
    if (!bytes || n == 0 || n > PPDF_MAX_FILE) return 0;
    uint8_t *data = static_cast<uint8_t *>(malloc(n + 1));
    if (!data) return 0;
    memcpy(data, bytes, n);
    data[n] = 0;
    return parse_loaded(data, n, n + 1, opts, result, layout);
}

// Reads the file at path whole and parses it.  Only regular files are
// read: the open does not block, so a FIFO or device named like a PDF
// cannot hang the caller, and fstat of the opened descriptor refuses it.
int pdf_read(const char *path, const pdf_read_opts *opts, ppdf_result *result, lay_text *layout)
{
    memset(result, 0, sizeof *result);
    if (opts && opts->too_large) *opts->too_large = 0;
    if (!path) return 0;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return 0;
    }
    if (static_cast<uint64_t>(st.st_size) > PPDF_MAX_FILE) {
        // Perhaps a good PDF, only too large for this reading: the caller
        // can say so instead of calling it no PDF.
        if (opts && opts->too_large) *opts->too_large = static_cast<uint64_t>(st.st_size);
        close(fd);
        return 0;
    }
    const size_t want = static_cast<size_t>(st.st_size);
    // Room beyond the file for the objects that object streams append:
    // allocated memory costs only address space until it is written, while
    // a buffer that has to grow later is copied whole into fresh pages (the
    // copy and its page faults took a tenth of the time of reading real
    // files).  Without the room when that much cannot be had.
    size_t cap = want + 1 + (want < append_room_max ? want : append_room_max);
    uint8_t *data = static_cast<uint8_t *>(malloc(cap));
    if (!data) {
        cap = want + 1;
        data = static_cast<uint8_t *>(malloc(cap));
    }
    if (!data) {
        close(fd);
        return 0;
    }
    size_t got = 0;
    while (got < want) {
        const ssize_t r = read(fd, data + got, want - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    close(fd);
    data[got] = 0;
    return parse_loaded(data, got, cap, opts, result, layout);
}

int ppdf_parse_mem(const uint8_t *bytes, size_t n, ppdf_result *result)
{
    return pdf_read_mem(bytes, n, nullptr, result, nullptr);
}

int ppdf_parse(const char *path, ppdf_result *result)
{
    return pdf_read(path, nullptr, result, nullptr);
}

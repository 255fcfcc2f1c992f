// stream.cpp - stream_decode: reads a stream's dictionary, finds its raw
// bytes, undoes its filters and PNG predictors, and hands back the decoded
// bytes in a fresh heap buffer.
//
// Real files get the details wrong in every possible way (lengths that
// are indirect, stale or too long, missing end-of-line markers, zlib data
// without /Filter), so the dictionary is read flat and leniently and the
// stated length is trusted only when "endstream" follows it.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t key_cap = 64;     // keys and filter names are at most 63 bytes
constexpr char endstream[] = "endstream";
constexpr size_t endstream_len = 9;

// What the stream dictionary says about the data.  The parameters are
// read twice: flat (every key anywhere in the /DecodeParms value, the
// last one winning), which is what a single filter uses, and per element
// of a /DecodeParms array, which is what each filter of a chain uses.
struct stream_params {
    int64_t length;                         // -1 unknown
    int filter_count;                       // names read from /Filter
    char filters[PPDF_MAX_FILTERS][key_cap];
    filter_parms flat;
    int parms_array;                        // /DecodeParms is an array
    int parms_count;                        // its elements seen (at most PPDF_MAX_FILTERS)
    filter_parms each[PPDF_MAX_FILTERS];
};

constexpr filter_parms default_parms = {{1, 1, 8, 1}, 1};

// Reads the filter parameters anywhere inside [from, to) of a
// /DecodeParms value: every name followed by a number counts, at any
// depth, and a later one overwrites an earlier one - so in an array of
// parameter dictionaries (one per filter) the last value of each key wins.
void read_decode_parms(const ppdf_ctx *ctx, size_t from, size_t to, filter_parms *fp)
{
    png_params *pp = &fp->png;
    size_t p = from;
    while (p < to) {
        if (ctx->data[p] != '/') {
            p++;
            continue;
        }
        char name[key_cap];
        size_t after;
        if (rd_name(ctx, p, name, sizeof name, &after) <= 0) {
            p++;
            continue;
        }
        p = after;
        size_t q = after;
        rd_skip_ws(ctx, &q);
        double v;
        if (q >= to || !rd_number(ctx, &q, &v)) continue;
        p = q;
        if (strcasecmp(name, "Predictor") == 0) pp->predictor = to_i32(v);
        else if (strcasecmp(name, "Colors") == 0) pp->colors = to_i32(v);
        else if (strcasecmp(name, "BitsPerComponent") == 0) pp->bits_per_component = to_i32(v);
        else if (strcasecmp(name, "Columns") == 0) pp->columns = to_i32(v);
        else if (strcasecmp(name, "EarlyChange") == 0) fp->early_change = to_i32(v);
    }
}

// The elements of a /DecodeParms array [from, to), one per filter of the
// chain: a dictionary gives its parameters, anything else (null, an
// indirect reference) the defaults.
void read_parms_array(const ppdf_ctx *ctx, size_t from, size_t to, stream_params *sp)
{
    const uint8_t *d = ctx->data;
    size_t p = from + 1;
    sp->parms_array = 1;
    sp->parms_count = 0;
    while (sp->parms_count < PPDF_MAX_FILTERS) {
        rd_skip_ws(ctx, &p);
        if (p >= to || d[p] == ']') break;
        filter_parms *fp = &sp->each[sp->parms_count++];
        *fp = default_parms;
        const size_t at = p;
        int64_t num;
        if (rd_ref(ctx, &p, &num)) continue;
        p = at;
        rd_skip_value(ctx, &p);
        if (p <= at) break;
        if (p > to) p = to;
        if (dict_start(ctx, at) == 2) read_decode_parms(ctx, at, p, fp);
    }
}

// The length held by object num, when the table already places it in the
// file (it is read where it stands, nothing is expanded or rebuilt for
// it): 0 otherwise.  Taking the reference's number instead would be
// wrong, and is confirmed more often than it seems: ASCII85 text holds
// "%", which makes the rest of its line look like a comment before
// "endstream".
int referenced_length(const ppdf_ctx *ctx, int64_t num, int64_t *out)
{
    if (num < 0 || num >= ctx->obj_cap || ctx->objs[num].offset < 0 || ctx->objs[num].in_objstm) return 0;
    size_t p;
    if (!obj_header_at(ctx, ctx->objs[num].offset, num, &p)) return 0;
    rd_skip_ws(ctx, &p);
    double v;
    if (!rd_number(ctx, &p, &v) || v < 0) return 0;
    *out = to_i64(v);
    return 1;
}

// A /Filter given as a dictionary (seen in damaged or odd files): the end
// is found by counting "<<" and ">>", and the text is searched for one of
// the three filter names we decode, as a whole name.
void read_filter_dict(const ppdf_ctx *ctx, size_t pos, size_t dict_limit, stream_params *sp)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    const size_t stop = dict_limit < n ? dict_limit : n;
    const size_t close = dict_close(ctx, pos, stop, false);
    const size_t p = close == SIZE_MAX ? stop : close;
    const size_t extent = p - pos;
    if (extent <= 10) return;
    constexpr const char *names[] = {"FlateDecode", "ASCIIHexDecode", "ASCII85Decode"};
    char *filter = sp->filters[0];
    for (size_t i = pos; i + 9 < p; i++) {
        if (d[i] != '/') continue;
        for (const char *name : names) {
            const size_t len = strlen(name);
            if (len + 2 > n - i) continue; // the name and one byte after it
            if (memcmp(d + i + 1, name, len) != 0 || ch_alnum(d[i + 1 + len])) continue;
            memcpy(filter, name, len + 1);
            sp->filter_count = 1;
            return;
        }
    }
}

// The flat scan of the stream dictionary [pos, end): each "/" that is not
// the dictionary's last byte may start a key.  Nested dictionaries are not
// entered as such, so a key inside an unrelated nested value is seen like
// any other (harmless for the keys read here, and it copes with damaged
// nesting).
void read_stream_dict(const ppdf_ctx *ctx, size_t pos, size_t end, stream_params *sp)
{
    const uint8_t *d = ctx->data;
    size_t p = pos;
    while (p < end) {
        if (d[p] != '/' || p + 1 >= end) {
            p++;
            continue;
        }
        char key[key_cap];
        size_t after;
        if (rd_name(ctx, p, key, sizeof key, &after) <= 0) {
            p++;
            continue;
        }
        p = after;
        size_t q = after;
        rd_skip_ws(ctx, &q);
        if (strcasecmp(key, "Length") == 0) {
            // A reference "12 0 R" gives the number its object holds when
            // that object is already in the table, else 12; either way the
            // length must then be confirmed by "endstream".
            double v;
            const size_t at = q;
            if (rd_number(ctx, &q, &v)) {
                sp->length = to_i64(v);
                size_t r = at;
                int64_t num, held;
                if (rd_ref(ctx, &r, &num) && referenced_length(ctx, num, &held)) sp->length = held;
                p = q;
            }
        } else if (strcasecmp(key, "DecodeParms") == 0 || strcasecmp(key, "DP") == 0) {
            if (q < ctx->size && (d[q] == '<' || d[q] == '[')) {
                size_t vend = q;
                rd_skip_value(ctx, &vend);
                if (vend > end) vend = end;
                if (vend > q + 2) read_decode_parms(ctx, q, vend, &sp->flat);
                if (d[q] == '[') read_parms_array(ctx, q, vend, sp);
                if (vend > p) p = vend;
            }
        } else if (strcasecmp(key, "Filter") == 0) {
            // A name, an array of names (the chain, in the order the
            // filters are undone; it ends at the first element that is
            // not a name), or a dictionary of a damaged file.
            sp->filter_count = 0;
            size_t v = q;
            if (v < ctx->size && d[v] == '[') {
                v++;
                while (sp->filter_count < PPDF_MAX_FILTERS) {
                    rd_skip_ws(ctx, &v);
                    if (v >= end || d[v] != '/') break;
                    size_t after_name;
                    if (rd_name(ctx, v, sp->filters[sp->filter_count], key_cap, &after_name) <= 0) break;
                    sp->filter_count++;
                    v = after_name;
                }
            } else if (v < ctx->size && d[v] == '/') {
                if (rd_name(ctx, v, sp->filters[0], key_cap) > 0) sp->filter_count = 1;
            } else if (dict_start(ctx, q) == 2) {
                read_filter_dict(ctx, q, end, sp);
            }
            p = q;
        }
    }
}

// ---------------------------------------------------------- endstream index

// Extends the ascending index of "endstream" positions to cover the whole
// buffer.  The buffer only grows (object streams are appended), so the
// index extends from where it stopped; the last 8 bytes before the old end
// are looked at again, since a keyword may have been cut by it.  Returns
// 0 when memory runs out (the index is then as before).
int extend_endstream_index(ppdf_ctx *ctx)
{
    if (ctx->es_scanned >= ctx->size && ctx->es_pos) return 1;
    const size_t old_count = ctx->es_count;
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    size_t p = ctx->es_scanned > endstream_len - 1 ? ctx->es_scanned - (endstream_len - 1) : 0;
    if (!ctx->es_pos) {
        ctx->es_pos = static_cast<size_t *>(malloc(16 * sizeof(size_t)));
        if (!ctx->es_pos) return 0;
        ctx->es_cap = 16;
        ctx->es_count = 0;
    }
    while (p + endstream_len <= n) {
        const void *hit = memchr(d + p, 'e', n - endstream_len + 1 - p);
        if (!hit) break;
        p = static_cast<size_t>(static_cast<const uint8_t *>(hit) - d);
        if (memcmp(d + p, endstream, endstream_len) != 0) {
            p++;
            continue;
        }
        if (ctx->es_count == ctx->es_cap) {
            const size_t cap = ctx->es_cap * 2;
            size_t *grown = static_cast<size_t *>(realloc(ctx->es_pos, cap * sizeof(size_t)));
            if (!grown) {
                ctx->es_count = old_count;
                return 0;
            }
            ctx->es_pos = grown;
            ctx->es_cap = cap;
        }
        ctx->es_pos[ctx->es_count++] = p;
        p += endstream_len;
    }
    ctx->es_scanned = n;
    return 1;
}

// The first "endstream" at or after from that fits in the buffer, as a
// forward search would find it, but in logarithmic time once the index is
// built: without it, a file of many streams that all lack the keyword (or
// whose lengths are all wrong) would search to the end once per stream.
// SIZE_MAX when there is none.
size_t find_endstream(ppdf_ctx *ctx, size_t from)
{
    if (extend_endstream_index(ctx)) {
        size_t lo = 0, hi = ctx->es_count;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (ctx->es_pos[mid] < from) lo = mid + 1;
            else hi = mid;
        }
        return lo < ctx->es_count ? ctx->es_pos[lo] : SIZE_MAX;
    }
    const uint8_t *d = ctx->data;
    for (size_t p = from; p + endstream_len <= ctx->size; p++)
        if (d[p] == 'e' && memcmp(d + p, endstream, endstream_len) == 0) return p;
    return SIZE_MAX;
}

// Finds the data after the dictionary ending at end: "stream", one
// end-of-line (CR, LF or CR LF; a space or anything else is data), then
// either the stated length when "endstream" follows it, or everything up
// to the next "endstream" less one end-of-line before it.
int locate_data(ppdf_ctx *ctx, size_t end, int64_t length, size_t *start, size_t *len)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    size_t p = end;
    rd_skip_ws(ctx, &p);
    if (p > n || n - p < 6 || memcmp(d + p, "stream", 6) != 0) return 0;
    size_t ds = p + 6;
    if (ds < n && d[ds] == '\r') {
        ds++;
        if (ds < n && d[ds] == '\n') ds++;
    } else if (ds < n && d[ds] == '\n') {
        ds++;
    }
    if (length >= 0 && static_cast<uint64_t>(length) <= n - ds) {
        size_t q = ds + static_cast<size_t>(length);
        rd_skip_ws(ctx, &q);
        if (n - q >= endstream_len && memcmp(d + q, endstream, endstream_len) == 0) {
            *start = ds;
            *len = static_cast<size_t>(length);
            return 1;
        }
    }
    const size_t es = find_endstream(ctx, ds);
    if (es == SIZE_MAX) return 0;
    size_t e = es;
    if (e > ds && d[e - 1] == '\n') {
        e--;
        if (e > ds && d[e - 1] == '\r') e--;
    } else if (e > ds && d[e - 1] == '\r') {
        e--;
    }
    *start = ds;
    *len = e - ds;
    return 1;
}

// The steps the dictionary asks for.  No filter at all: zlib data (many
// writers forget /Filter) is inflated, anything else taken as it is.  A
// single filter uses the flat parameters, and its predictor is undone
// whatever the filter (also after hex, ASCII85 and copied data).  In a
// chain each filter takes the /DecodeParms array element of its place (a
// lone dictionary serves them all), and predictors follow only the
// filters that define them, FlateDecode and LZWDecode.
void build_chain(const stream_params *sp, const uint8_t *raw, size_t len, filter_chain *chain)
{
    if (sp->filter_count <= 1) {
        filter_step &st = chain->steps[0];
        chain->count = 1;
        st.predict = 1;
        st.parms = sp->flat;
        if (sp->filter_count == 1) st.kind = filter_kind_of(sp->filters[0]);
        else st.kind = has_zlib_header(raw, len) ? filter_kind::flate : filter_kind::other;
        return;
    }
    chain->count = sp->filter_count;
    for (int i = 0; i < sp->filter_count; i++) {
        filter_step &st = chain->steps[i];
        st.kind = filter_kind_of(sp->filters[i]);
        st.predict = st.kind == filter_kind::flate || st.kind == filter_kind::lzw;
        if (!sp->parms_array) st.parms = sp->flat;
        else st.parms = i < sp->parms_count ? sp->each[i] : default_parms;
    }
}

} // namespace

// Decodes the stream whose dictionary opens at dict_pos, within the
// document's budget (decode_budget.cpp): a document that names one stream
// many times (a page repeated in Kids, thousands of objects sharing one
// object stream, fonts sharing one ToUnicode stream) must not turn a
// small file into an unbounded amount of inflating.  A stream that failed
// is refused at once when asked for again: the same bytes through the
// same filters, with less budget left, fail the same way.
uint8_t *stream_decode(ppdf_ctx *ctx, size_t dict_pos, size_t *out_len)
{
    return stream_decode_head(ctx, dict_pos, SIZE_MAX, out_len);
}

uint8_t *stream_decode_head(ppdf_ctx *ctx, size_t dict_pos, size_t head, size_t *out_len)
{
    if (!ctx || !ctx->data || dict_pos >= ctx->size) return nullptr;
    stream_params sp;
    sp.length = -1;
    sp.filter_count = 0;
    sp.flat = default_parms;
    sp.parms_array = 0;
    sp.parms_count = 0;
    const size_t end = dict_end(ctx, dict_pos);
    read_stream_dict(ctx, dict_pos, end, &sp);

    size_t start, len;
    if (!locate_data(ctx, end, sp.length, &start, &len)) return nullptr;
    const stream_key key = {dict_pos, start, len, ctx->crypt.state};
    if (budget_failed_before(&ctx->budget, key, head)) return nullptr;
    const uint8_t *raw = ctx->data + start;
    // In an encrypted file (smart mode) the filters work on the decrypted
    // bytes, freed on every way out.
    struct owned {
        uint8_t *p = nullptr;
        ~owned() { free(p); }
    } clear;
    if (ctx->crypt.state) {
        const int c = crypt_stream(ctx, dict_pos, raw, len, &clear.p, &len);
        if (c < 0) return nullptr;
        if (c > 0) raw = clear.p;
    }
    filter_chain chain;
    build_chain(&sp, raw, len, &chain);

    size_t got = 0;
    uint8_t *out = decode_filters(raw, len, &chain, &ctx->budget, head, &got);
    if (!out) {
        budget_note_failure(&ctx->budget, key, head);
        return nullptr;
    }
    *out_len = got;
    return out;
}

// objstm.cpp - makes objects stored inside object streams reachable by
// appending them to the file buffer as ordinary "N 0 obj ... endobj" text.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

// An object stream may announce at most this many objects.
constexpr int64_t max_objstm_objects = 10000;

// Reads a number with rd_number after dict_find located the key;
// -1 when the key is missing or holds no number.
int64_t dict_int(const ppdf_ctx *ctx, size_t dict_pos, const char *key)
{
    size_t vp = 0;
    double v = 0;
    if (!dict_find(ctx, dict_pos, key, &vp) || !rd_number(ctx, &vp, &v)) return -1;
    if (!(v == v) || v >= 9.2e18 || v <= -9.2e18) return -1;
    return static_cast<int64_t>(v);
}

// The header of an object stream: pairs of decimal integers (object
// number, offset relative to /First) before position First, separated by
// the C white-space class (VT included, NUL not).
struct header_reader {
    std::span<const uint8_t> bytes;
    size_t first; // never beyond bytes.size()

    // Reads one pair starting at *pos.  The header ends when First is
    // reached while skipping spaces or inside the object number, or when
    // a digit run is missing; an offset may end exactly at First.
    bool pair(size_t *pos, int64_t *num, int64_t *rel) const
    {
        size_t p = *pos;
        while (p < first && ch_space(bytes[p])) p++;
        if (p >= first || !ch_digit(bytes[p])) return false;
        int64_t n = 0;
        while (p < first && ch_digit(bytes[p])) n = accumulate(n, bytes[p++]);
        if (p >= first) return false;
        while (p < first && ch_space(bytes[p])) p++;
        if (p >= first || !ch_digit(bytes[p])) return false;
        int64_t r = 0;
        while (p < first && ch_digit(bytes[p])) r = accumulate(r, bytes[p++]);
        *pos = p;
        *num = n;
        *rel = r;
        return true;
    }

    // Decimal digits saturate instead of overflowing.
    static int64_t accumulate(int64_t v, uint8_t digit)
    {
        if (v > (INT64_MAX - 9) / 10) return INT64_MAX;
        return v * 10 + (digit - '0');
    }

    // Absolute start of a relative offset, or SIZE_MAX when it lies
    // beyond the decoded bytes.
    size_t absolute(int64_t rel) const
    {
        if (rel < 0 || static_cast<uint64_t>(rel) >= bytes.size() - first + 1) return SIZE_MAX;
        return first + static_cast<size_t>(rel);
    }
};

// Makes room for need more bytes plus the terminating 0 byte.  The
// buffer grows by half its capacity (or to exactly what is needed when
// that is more) so many small appends cost amortised linear time.
bool reserve(ppdf_ctx *ctx, size_t need)
{
    if (need > SIZE_MAX - ctx->size - 1) return false;
    const size_t want = ctx->size + need + 1;
    if (want <= ctx->data_cap) return true;
    size_t grown = ctx->data_cap + ctx->data_cap / 2;
    if (grown < want) grown = want;
    auto *p = static_cast<uint8_t *>(realloc(ctx->data, grown));
    if (!p) return false;
    ctx->data = p;
    ctx->data_cap = grown;
    return true;
}

// Writes "\nN 0 obj\n" for object number n (never negative) into head,
// which holds at least 32 bytes, and returns its length.  Written by hand:
// snprintf cost a tenth of a plain parse in files of many small objects.
size_t object_header(char *head, int64_t n)
{
    char digits[20];
    size_t k = 0;
    uint64_t v = static_cast<uint64_t>(n);
    do {
        digits[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    size_t len = 0;
    head[len++] = '\n';
    while (k > 0) head[len++] = digits[--k];
    static constexpr char rest[] = " 0 obj\n";
    memcpy(head + len, rest, sizeof rest - 1);
    return len + sizeof rest - 1;
}

// Appends "\nN 0 obj\n", the object's bytes, "\nendobj\n" and a 0 byte
// (not counted in size), and points object n at the digits of the new
// header.  Fails, leaving the buffer as it was, when it cannot grow.
bool append_object(ppdf_ctx *ctx, int64_t n, std::span<const uint8_t> body)
{
    if (n < 0) return false;
    char head[32];
    const size_t hlen = object_header(head, n);
    static constexpr char tail[] = "\nendobj\n";
    const size_t tl = sizeof tail - 1;
    if (body.size() > SIZE_MAX - hlen - tl - 1) return false;
    if (!reserve(ctx, hlen + body.size() + tl)) return false;
    xref_entry *e = ctx_obj_slot(ctx, n);
    if (!e) return false;
    uint8_t *w = ctx->data + ctx->size;
    memcpy(w, head, hlen);
    if (!body.empty()) memcpy(w + hlen, body.data(), body.size());
    memcpy(w + hlen + body.size(), tail, tl);
    w[hlen + body.size() + tl] = 0;
    if (e->offset < 0) ctx->obj_known++;
    e->offset = static_cast<int64_t>(ctx->size + 1);
    e->gen = 0;
    ctx->size += hlen + body.size() + tl;
    return true;
}

// Whether object n is to be placed from object stream s: the table puts
// it there and it has no place yet, or the table knows nothing of it (an
// object a stream lists but the cross-reference data leaves out).  An
// object the table puts in another stream waits for that one, so the
// order in which streams are expanded does not matter.
bool wanted(const ppdf_ctx *ctx, int64_t n, int64_t s)
{
    if (n < 0) return false;
    if (n >= ctx->obj_cap) return n < ctx->obj_limit;
    const xref_entry &e = ctx->objs[n];
    if (e.offset >= 0) return false;
    return !e.in_objstm || e.objstm == s;
}

// Reads the header of object stream s (dictionary at dict_pos) and calls
// each(n, start, end) for every pair in order, with the object's bytes
// [start, end) in the decoded data.  Returns the decoded bytes (caller
// frees) or null when the stream is unusable.
template <typename F>
uint8_t *each_object(ppdf_ctx *ctx, size_t dict_pos, F each)
{
    const int64_t first = dict_int(ctx, dict_pos, "First");
    const int64_t count = dict_int(ctx, dict_pos, "N");
    if (count < 1 || count > max_objstm_objects || first < 0) return nullptr;

    size_t len = 0;
    uint8_t *bytes = stream_decode(ctx, dict_pos, &len);
    if (!bytes) return nullptr;
    if (static_cast<uint64_t>(first) > len) {
        free(bytes);
        return nullptr;
    }
    const header_reader hdr{std::span<const uint8_t>(bytes, len), static_cast<size_t>(first)};
    // Each pair is read once: the one after the current pair gives the
    // current object's end and is then the next pair.
    size_t pos = 0;
    int64_t n = 0, rel = 0;
    bool have = hdr.pair(&pos, &n, &rel);
    for (int64_t i = 0; i < count && have; i++) {
        int64_t n2 = 0, rel2 = 0;
        const bool more = i + 1 < count && hdr.pair(&pos, &n2, &rel2);
        const size_t start = hdr.absolute(rel);
        if (start < len) {
            // The object runs to the next pair's start when that lies
            // after this one; otherwise (last pair, damaged or backward
            // offset) to the end of the decoded bytes.
            size_t end = len;
            const size_t next = more ? hdr.absolute(rel2) : SIZE_MAX;
            if (next != SIZE_MAX && next > start) end = next;
            if (!each(n, std::span<const uint8_t>(bytes + start, end - start))) break;
        }
        n = n2;
        rel = rel2;
        have = more;
    }
    return bytes;
}

// Appends every wanted object of object stream s (whose dictionary opens
// at dict_pos).
void expand_one(ppdf_ctx *ctx, int64_t s, size_t dict_pos)
{
    uint8_t *bytes = each_object(ctx, dict_pos, [&](int64_t n, std::span<const uint8_t> body) {
        if (!wanted(ctx, n, s)) return true;
        // A failed reallocation abandons the rest of this object stream.
        return append_object(ctx, n, body);
    });
    if (bytes) ctx->stats.objstm_expanded++;
    free(bytes);
}

} // namespace

// Each stream is decoded at most once (its entry's expanded flag) unless
// the recovery scan assigns it objects later: a stream whose header lacks
// the object that named it would otherwise be decoded again for every
// further compressed entry naming it.
void objstm_expand(ppdf_ctx *ctx, int64_t s)
{
    if (ctx->objstm_hold || s < 0 || s >= ctx->obj_cap || ctx->objs[s].expanded) return;
    ctx->objs[s].expanded = 1;
    size_t dict_pos = 0;
    if (!ctx_obj_dict(ctx, s, &dict_pos)) return;
    expand_one(ctx, s, dict_pos);
}

// In table order, as every object stream used to be expanded before the
// first page; the loop covers the whole table, which appended objects
// beyond its end may grow while it runs.
void objstm_expand_all(ppdf_ctx *ctx)
{
    if (ctx->objstm_hold) return;
    ctx->objstm_left = 0;
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        // Copies, not references: expanding may reallocate the table.
        if (!ctx->objs[j].in_objstm || ctx->objs[j].offset >= 0) continue;
        objstm_expand(ctx, ctx->objs[j].objstm);
    }
}

// A listed object is taken unless the cross-reference data placed it
// (entries the scan did not make) or the scan saw a copy of it after this
// stream: in an incrementally updated file the last copy is the current
// one.
void objstm_register(ppdf_ctx *ctx, int64_t s, int64_t at)
{
    size_t dict_pos = 0;
    if (s < 0 || s >= ctx->obj_cap || !ctx_obj_dict(ctx, s, &dict_pos)) return;
    bool added = false;
    uint8_t *bytes = each_object(ctx, dict_pos, [&](int64_t n, std::span<const uint8_t>) {
        if (n == s) return true;
        xref_entry *e = ctx_obj_slot(ctx, n);
        if (!e) return true;
        const bool known = e->offset >= 0 || e->in_objstm;
        if (known && (!e->from_scan || e->found_at > at)) return true;
        if (e->offset >= 0) ctx->obj_known--;
        if (!e->in_objstm) ctx->obj_compressed++;
        e->offset = -1;
        e->in_objstm = 1;
        e->objstm = s;
        e->from_scan = 1;
        e->found_at = at;
        added = true;
        return true;
    });
    free(bytes);
    if (added) {
        ctx->objs[s].expanded = 0;
        ctx->objstm_left = 1;
    }
}

// recover.cpp - rebuilds the object table of a file whose cross-reference
// data is missing or broken by scanning the buffer for "N G obj" headers,
// then finds the catalog and Info that only a trailer would have named.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// rd_skip_ws with a memory of the last region it skipped.  Text such as
// "1%1%1%..." would otherwise make the scan skip the same long comment
// once per digit.  Any '%' inside the remembered region [from, to) lies
// in a comment that ends at the same line feed as the skip that made the
// region, so skipping from inside it reaches `to` as well; the result is
// exactly what rd_skip_ws gives.
struct ws_memo {
    size_t from = 1;
    size_t to = 0;

    size_t skip(const ppdf_ctx *ctx, size_t pos)
    {
        if (pos >= from && pos < to) {
            for (size_t p = pos; p < to; p++) {
                if (ctx->data[p] == '%') return to;
                if (!ch_pdf_ws(ctx->data[p])) return p;
            }
            return to;
        }
        size_t p = pos;
        rd_skip_ws(ctx, &p);
        from = pos;
        to = p;
        return p;
    }
};

// The part of a header after its object number: generation at c, then
// the keyword obj, not glued to a letter or digit before it.  Several
// object numbers can lead to the same generation token (through one
// stretch of white space), so the last answer is kept.
struct gen_memo {
    size_t at = SIZE_MAX;
    bool ok = false;
    int64_t gen = 0;
};

bool read_gen_obj(const ppdf_ctx *ctx, ws_memo *ws_after_gen, gen_memo *memo, size_t c, int64_t *gen)
{
    if (c == memo->at) {
        *gen = memo->gen;
        return memo->ok;
    }
    memo->at = c;
    memo->ok = false;
    if (c >= ctx->size || !(ch_digit(ctx->data[c]) || ctx->data[c] == '-')) return false;
    size_t cur = c;
    double g = 0;
    if (!rd_number(ctx, &cur, &g)) return false;
    const size_t o = ws_after_gen->skip(ctx, cur);
    if (o + 3 > ctx->size || memcmp(ctx->data + o, "obj", 3) != 0) return false;
    if (o > 0 && ch_alnum(ctx->data[o - 1])) return false;
    if (!(g == g) || g >= 9.2e18 || g <= -9.2e18) g = 0;
    memo->gen = static_cast<int64_t>(g);
    memo->ok = true;
    *gen = memo->gen;
    return true;
}

// One forward pass over the buffer.  A digit run is an object number
// when it lies in the table's range (which may grow to its limit) and a
// generation and obj follow; the whole run is stepped over otherwise, so
// the tail of '12345678901 0 obj' is not taken for a number of its own.
// A later header for the same number replaces an earlier one: in an
// incrementally updated file the last copy is the current one.
void scan_headers(ppdf_ctx *ctx)
{
    // One memory per kind of skip, so that each sees its positions rise.
    ws_memo ws_after_num, ws_after_gen;
    gen_memo gm;
    size_t q = 0;
    while (q + 9 <= ctx->size) {
        if (!ch_digit(ctx->data[q])) {
            q++;
            continue;
        }
        size_t r = q;
        int64_t num = 0;
        while (r < ctx->size && ch_digit(ctx->data[r])) {
            if (num <= ctx->obj_limit) num = num * 10 + (ctx->data[r] - '0');
            r++;
        }
        if (num == 0 || num >= ctx->obj_limit) {
            q = r + 1;
            continue;
        }
        const size_t c = ws_after_num.skip(ctx, r);
        int64_t gen = 0;
        if (!read_gen_obj(ctx, &ws_after_gen, &gm, c, &gen)) {
            q = r + 1;
            continue;
        }
        xref_entry *e = ctx_obj_slot(ctx, num);
        if (!e) {
            q = r + 1;
            continue;
        }
        if (e->offset < 0) ctx->obj_known++;
        e->offset = static_cast<int64_t>(q);
        e->gen = gen;
        q = c + 1;
    }
}

struct trailer_user {
    ppdf_ctx *ctx;
};

// Reads the last "trailer" dictionary of the buffer for /Root and /Info
// (and /Encrypt).  Its /Prev is not followed: the chain of sections has
// already run, so ctx->prev is put back as it was.
void read_last_trailer(ppdf_ctx *ctx)
{
    static constexpr char kw[] = "trailer";
    constexpr size_t kl = sizeof kw - 1;
    if (ctx->size < kl) return;
    for (size_t p = ctx->size - kl + 1; p-- > 0;) {
        if (memcmp(ctx->data + p, kw, kl) != 0 || (p > 0 && ch_alnum(ctx->data[p - 1]))) continue;
        size_t cur = p + kl;
        rd_skip_ws(ctx, &cur);
        if (!dict_start(ctx, cur)) continue;
        const int64_t saved_prev = ctx->prev;
        trailer_user user{ctx};
        rd_dict(ctx, &cur, trailer_cb, &user);
        ctx->prev = saved_prev;
        return;
    }
}

// Takes as catalog the object placed last in the buffer whose dictionary
// says /Type /Catalog.
void find_catalog(ppdf_ctx *ctx)
{
    int64_t best = -1;
    int64_t best_offset = -1;
    for (int64_t j = 0; j < ctx->obj_cap; j++) {
        const int64_t off = ctx->objs[j].offset;
        if (off <= best_offset) continue;
        size_t dict_pos = 0, value_pos = 0;
        if (!ctx_obj_dict(ctx, j, &dict_pos) || !dict_find(ctx, dict_pos, "Type", &value_pos)) continue;
        char name[64];
        if (rd_name(ctx, value_pos, name, sizeof name) > 0 && strcasecmp(name, "Catalog") == 0) {
            best = j;
            best_offset = off;
        }
    }
    if (best >= 0) ctx->root = best;
}

} // namespace

// Enters every "N G obj" header of the buffer into the table.  The
// catalog and Info numbers normally come from a trailer that the chain
// of sections reached; when that chain was broken they are taken from
// the last trailer in the file, or failing that from the last catalog.
void ctx_recovery_scan(ppdf_ctx *ctx)
{
    scan_headers(ctx);
    if (ctx->root < 0) read_last_trailer(ctx);
    if (ctx->root < 0) find_catalog(ctx);
}

// dict.cpp - dictionary access: where a dictionary starts and ends, walking
// it key by key with a callback, finding one key, and going from an object
// number (or a value that may be a reference) to the object's dictionary.
// Dictionaries are reread from the file bytes every time; nothing is cached.
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "common/literal.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// One callback record of dict_find.
struct find_rec {
    const char *key;
    size_t value_pos;
    int found;
};

// One callback record of dict_find_keys.
struct keys_rec {
    const dict_keys *keys;
    size_t *values;
    uint32_t found;
};

void keys_cb(const char *key, size_t value_pos, void *user)
{
    keys_rec *rec = static_cast<keys_rec *>(user);
    const dict_keys &keys = *rec->keys;
    const size_t len = strlen(key);
    for (uint32_t m = keys.by_len[len % 32] & ~rec->found; m; m &= m - 1) {
        const int k = std::countr_zero(m);
        // Keys are nearly always written as named; case is ignored, as by
        // dict_find.
        if (keys.len[k] != len || (memcmp(key, keys.names[k], len) != 0 && strcasecmp(key, keys.names[k]) != 0))
            continue;
        rec->values[k] = value_pos;
        rec->found |= uint32_t{1} << k;
        return;
    }
}

} // namespace

// 2 for "<<", 1 for "{" (brace blocks are accepted as dictionaries), else 0.
int dict_start(const ppdf_ctx *ctx, size_t pos)
{
    if (pos + 1 < ctx->size && ctx->data[pos] == '<' && ctx->data[pos + 1] == '<') return 2;
    if (pos < ctx->size && ctx->data[pos] == '{') return 1;
    return 0;
}

// The position just after the ">>" that closes the "<<" at pos, counting
// "<<" and ">>" pairs (a single "<" or ">" is an ordinary byte) and never
// looking at bytes from limit on; SIZE_MAX when none closes it.  With
// skip_strings, literal strings are stepped over, so brackets inside them
// do not count; without it every byte counts, which is how dictionaries
// whose strings are damaged still end somewhere.
size_t dict_close(const ppdf_ctx *ctx, size_t pos, size_t limit, bool skip_strings)
{
    const uint8_t *d = ctx->data;
    const size_t n = limit < ctx->size ? limit : ctx->size;
    int depth = 0;
    size_t p = pos;
    while (p < n) {
        if (p + 1 < n && d[p] == '<' && d[p + 1] == '<') {
            depth++;
            p += 2;
        } else if (p + 1 < n && d[p] == '>' && d[p + 1] == '>') {
            p += 2;
            if (--depth == 0) return p;
        } else if (skip_strings && d[p] == '(') {
            p = n == ctx->size ? rd_skip_string(ctx, p) : lit_skip(d, n, p);
        } else {
            p++;
        }
    }
    return SIZE_MAX;
}

// The position just after the close matching the opener at pos, counting
// openers and closers only (strings are not looked into).  An unclosed
// "<<" gives the position of the last byte, an unclosed "{" the end.
size_t dict_end(const ppdf_ctx *ctx, size_t pos)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    int kind = dict_start(ctx, pos);
    if (kind == 0) return pos + 1;
    if (kind == 2) {
        const size_t close = dict_close(ctx, pos, n, false);
        return close == SIZE_MAX ? n - 1 : close;
    }
    int depth = 0;
    for (size_t p = pos; p < n; p++) {
        if (d[p] == '{') depth++;
        if (d[p] == '}' && --depth == 0) return p + 1;
    }
    return n;
}

// Walks the dictionary at the cursor: for every key the callback gets the
// decoded key and the position of its value; the value is then skipped.
// Stops after "}" or ">>", at the end of the data, or at the first key that
// is not a name (whose value is skipped).
void rd_dict(const ppdf_ctx *ctx, size_t *cur, dict_cb cb, void *user)
{
    int kind = dict_start(ctx, *cur);
    if (kind == 0) return;
    size_t p = *cur + static_cast<size_t>(kind);
    // The callback may look objects up, which can move the buffer (objects
    // appended from object streams): ctx->data is read afresh each time.
    const size_t n = ctx->size;
    for (;;) {
        rd_skip_ws(ctx, &p);
        if (p >= n) break;
        const uint8_t *d = ctx->data;
        if (d[p] == '}') {
            p++;
            break;
        }
        if (p + 1 < n && d[p] == '>' && d[p + 1] == '>') {
            p += 2;
            break;
        }
        char key[256];
        size_t end;
        if (rd_name(ctx, p, key, sizeof key, &end) < 0) {
            rd_skip_value(ctx, &p);
            break;
        }
        p = end;
        rd_skip_ws(ctx, &p);
        cb(key, p, user);
        rd_skip_value(ctx, &p);
    }
    *cur = p;
}

// dict_find's callback: remembers the value of the first matching key.
void find_cb(const char *key, size_t value_pos, void *user)
{
    find_rec *rec = static_cast<find_rec *>(user);
    if (rec->found || strcasecmp(key, rec->key) != 0) return;
    rec->value_pos = value_pos;
    rec->found = 1;
}

// Finds key (ignoring case) in the dictionary opening at pos; the first
// occurrence wins.
int dict_find(const ppdf_ctx *ctx, size_t pos, const char *key, size_t *value_pos)
{
    if (!dict_start(ctx, pos)) return 0;
    find_rec rec{key, 0, 0};
    rd_dict(ctx, &pos, find_cb, &rec);
    if (!rec.found) return 0;
    *value_pos = rec.value_pos;
    return 1;
}

// Dictionaries that hold long arrays in place (/Widths, /Differences,
// /Kids) cost a walk over all of them for each key looked up alone; this
// finds every key of a set in one walk, each as dict_find would.
uint32_t dict_find_keys(const ppdf_ctx *ctx, size_t pos, const dict_keys &keys, size_t *values)
{
    if (!dict_start(ctx, pos)) return 0;
    keys_rec rec{&keys, values, 0};
    rd_dict(ctx, &pos, keys_cb, &rec);
    return rec.found;
}

// Looks for the keyword "obj" among the 1000 positions from offset on.
// Cross-reference offsets are often off by a few bytes, so the object
// number and generation before the keyword are not checked; the byte
// before it must not be a letter or digit (which rules out "endobj" and
// "0obj"), and four bytes must follow it.
int find_obj_keyword(const ppdf_ctx *ctx, int64_t offset, size_t *after)
{
    if (offset < 0 || static_cast<uint64_t>(offset) >= ctx->size) return 0;
    const uint8_t *d = ctx->data;
    const size_t start = static_cast<size_t>(offset);
    for (size_t p = start; p < start + 1000 && p + 7 <= ctx->size; p++) {
        if (d[p] == 'o' && d[p + 1] == 'b' && d[p + 2] == 'j' && (p == 0 || !ch_alnum(d[p - 1]))) {
            *after = p + 3;
            return 1;
        }
    }
    return 0;
}

// Whether the header "num G obj" starts at off (white space before it is
// allowed: some writers count the line break that precedes it).  The
// generation is not compared; the number must be num, and "obj" must not
// be glued to the generation ("12 0obj").  *after receives the position
// just past the keyword.
int obj_header_at(const ppdf_ctx *ctx, int64_t off, int64_t num, size_t *after)
{
    if (off < 0 || static_cast<uint64_t>(off) >= ctx->size) return 0;
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    size_t p = static_cast<size_t>(off);
    while (p < n && ch_pdf_ws(d[p])) p++;
    if (p >= n || !ch_digit(d[p])) return 0;
    int64_t v = 0;
    for (; p < n && ch_digit(d[p]); p++)
        if ((v = v * 10 + (d[p] - '0')) > num) return 0;
    if (v != num) return 0;
    rd_skip_ws(ctx, &p);
    const size_t gen_end = p < n && (ch_digit(d[p]) || d[p] == '-') ? rd_number_end(ctx, p) : p;
    if (gen_end == p) return 0; // the generation is not compared, so its value is not read
    p = gen_end;
    rd_skip_ws(ctx, &p);
    if (p + 3 > n || memcmp(d + p, "obj", 3) != 0 || ch_alnum(d[p - 1])) return 0;
    *after = p + 3;
    return 1;
}

// The position of the value of object num (after "N G obj" and white
// space).  This is the one place objects are located, and it completes
// the table as it goes:
// - an object stored in an object stream has its stream expanded when
//   one of its objects is first needed;
// - an object the table does not know at all is looked for in the object
//   streams not yet expanded (they may list objects the cross-reference
//   data leaves out);
// - an offset that does not hold "num G obj", an object stream that is
//   not where the table says (or not in it at all) or that does not list
//   the object, or an unknown object in a file whose cross-reference
//   stream ended before its entries, means the cross-reference data is
//   damaged: the table is rebuilt by the recovery scan (once per parse)
//   and the object looked up again.
// Callers may pass a const context; every context is a parse's own
// object, so completing its table here is sound.  The buffer may move (it
// grows by appended objects): callers hold positions, never pointers.
int ctx_obj_value(const ppdf_ctx *cctx, int64_t num, size_t *pos)
{
    ppdf_ctx *ctx = const_cast<ppdf_ctx *>(cctx);
    if (num < 0) return 0;
    for (int round = 0; round < 2; round++) {
        if (num < ctx->obj_cap && ctx->objs[num].offset < 0 && ctx->objs[num].in_objstm) {
            // A stream that is not where the table says (or not in it)
            // rebuilds the table before it is expanded, not in the middle
            // of expanding it: the rebuild may itself need its objects.
            const int64_t s = ctx->objs[num].objstm;
            size_t at;
            if (!ctx->rebuilt && (s < 0 || s >= ctx->obj_cap ||
                                  (!ctx->objs[s].in_objstm && !obj_header_at(ctx, ctx->objs[s].offset, s, &at))))
                ctx_rebuild(ctx);
            if (num < ctx->obj_cap && ctx->objs[num].in_objstm) objstm_expand(ctx, ctx->objs[num].objstm);
        }
        const bool unknown = num >= ctx->obj_cap || (ctx->objs[num].offset < 0 && !ctx->objs[num].in_objstm);
        if (unknown && ctx->objstm_left) objstm_expand_all(ctx);
        if (num >= ctx->obj_cap || ctx->objs[num].offset < 0) {
            if (ctx->rebuilt || (unknown && !ctx->xref_short)) return 0;
            ctx_rebuild(ctx);
            continue;
        }
        size_t p;
        if (obj_header_at(ctx, ctx->objs[num].offset, num, &p)) {
            rd_skip_ws(ctx, &p);
            *pos = p;
            return 1;
        }
        if (ctx->rebuilt) return 0;
        ctx_rebuild(ctx);
    }
    return 0;
}

// The position of the dictionary of object num, through the object table.
// Objects that are not dictionaries fail.
int ctx_obj_dict(const ppdf_ctx *ctx, int64_t num, size_t *pos)
{
    size_t p;
    if (!ctx_obj_value(ctx, num, &p) || !dict_start(ctx, p)) return 0;
    *pos = p;
    return 1;
}

bool ctx_obj_exists(const ppdf_ctx *ctx, int64_t num)
{
    size_t pos;
    if (num < 0) return false;
    if (ctx->objstm_hold && num < ctx->obj_cap && ctx->objs[num].offset < 0 && ctx->objs[num].in_objstm) return true;
    return ctx_obj_dict(ctx, num, &pos) != 0;
}

// The dictionary a value stands for: a direct dictionary, or the one an
// indirect reference points at.
int resolve_dict(const ppdf_ctx *ctx, size_t value_pos, size_t *pos)
{
    size_t p = value_pos;
    rd_skip_ws(ctx, &p);
    size_t q = p;
    int64_t num;
    if (rd_ref(ctx, &q, &num)) return ctx_obj_dict(ctx, num, pos);
    if (!dict_start(ctx, p)) return 0;
    *pos = p;
    return 1;
}

bool obj_array(const ppdf_ctx *ctx, size_t value_pos, size_t *open)
{
    size_t cur = value_pos;
    rd_skip_ws(ctx, &cur);
    if (cur < ctx->size && ctx->data[cur] == '[') {
        *open = cur;
        return true;
    }
    int64_t num;
    size_t obj;
    if (!rd_ref(ctx, &cur, &num) || !ctx_obj_value(ctx, num, &obj) || obj >= ctx->size || ctx->data[obj] != '[')
        return false;
    *open = obj;
    return true;
}

bool obj_numbers(const ppdf_ctx *ctx, size_t value_pos, double *out, int k)
{
    size_t cur;
    if (!obj_array(ctx, value_pos, &cur)) return false;
    cur++;
    for (int i = 0; i < k; i++) {
        rd_skip_ws(ctx, &cur);
        if (!rd_number(ctx, &cur, &out[i])) return false;
    }
    return true;
}

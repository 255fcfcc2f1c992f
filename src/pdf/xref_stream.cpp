// xref_stream.cpp - reads cross-reference streams (PDF 1.5 compressed
// object tables) into the object table.
#include "pdf/pdf_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <strings.h>

namespace {

// The stream dictionary's entries that shape the table.  A dictionary
// without /W is read with the widths most writers use for small files.
struct xref_stream_info {
    ppdf_ctx *ctx;
    int32_t w[3];
    int64_t size;
    int64_t prev;
    int64_t index[256];
    int32_t index_count;
    int32_t index_seen;
};

constexpr int32_t max_index_numbers = 256;
constexpr int32_t max_index_pairs = 128;

// Field values are unsigned and up to 64 bits wide; the table stores
// signed numbers, so values past INT64_MAX are kept as INT64_MAX (an
// offset no lookup will accept).
int64_t clamp_u64(uint64_t v)
{
    return v > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(v);
}

// Fills xref_stream_info.  /W and /Index are arrays of plain numbers;
// /Root, /Info and /Encrypt do the trailer's job for files that have no
// trailer dictionary.  Keys compare case-insensitively like everywhere in
// the reader.
void xref_dict_cb(const char *key, size_t value_pos, void *user)
{
    auto *xi = static_cast<xref_stream_info *>(user);
    ppdf_ctx *ctx = xi->ctx;
    crypt_note_trailer_key(ctx, key, value_pos);
    size_t cur = value_pos;
    double v = 0;
    if (strcasecmp(key, "W") == 0) {
        if (cur >= ctx->size || ctx->data[cur] != '[') return;
        cur++;
        // A slot whose number does not read leaves the cursor where it is,
        // so the later slots keep their defaults as well.
        for (int i = 0; i < 3; i++) {
            rd_skip_ws(ctx, &cur);
            if (rd_number(ctx, &cur, &v)) xi->w[i] = to_i32(v);
        }
    } else if (strcasecmp(key, "Size") == 0) {
        if (rd_number(ctx, &cur, &v)) xi->size = to_i64(v);
    } else if (strcasecmp(key, "Prev") == 0) {
        if (rd_number(ctx, &cur, &v)) xi->prev = to_i64(v);
    } else if (strcasecmp(key, "Index") == 0) {
        if (cur >= ctx->size || ctx->data[cur] != '[') return;
        cur++;
        for (;;) {
            rd_skip_ws(ctx, &cur);
            if (cur >= ctx->size || ctx->data[cur] == ']') break;
            if (!rd_number(ctx, &cur, &v)) break;
            if (xi->index_count < max_index_numbers) xi->index[xi->index_count++] = to_i64(v);
        }
        xi->index_seen = 1;
    } else if (strcasecmp(key, "Root") == 0) {
        int64_t num = 0;
        if (rd_ref(ctx, &cur, &num) && ctx->root < 0) ctx->root = num;
    } else if (strcasecmp(key, "Info") == 0) {
        int64_t num = 0;
        if (rd_ref(ctx, &cur, &num) && ctx->info < 0) ctx->info = num;
    } else if (strcasecmp(key, "Encrypt") == 0) {
        ctx->encrypted = 1;
    }
}

// Sequential reader of big-endian fields over the decoded entries.
struct field_reader {
    std::span<const uint8_t> bytes;
    size_t pos;
    bool took; // at least one byte was taken for the current entry

    // A field of width n takes the next n bytes, most significant first;
    // shifting through a 64-bit value keeps the last 8 bytes of a wider
    // field.  Running out of bytes leaves what was taken so far.
    uint64_t field(int32_t width)
    {
        uint64_t v = 0;
        for (int32_t i = 0; i < width && pos < bytes.size(); i++) {
            v = (v << 8) | bytes[pos++];
            took = true;
        }
        return v;
    }
};

// Applies one entry to object k.  Type 1 places the object at a file
// offset, type 2 records the object stream holding it.  Sections are read
// newest first, so an object that an earlier-read (newer) section already
// placed either way keeps that place: in an incrementally updated file it
// is the object's current revision.  Numbers beyond the current table
// grow it, up to its limit.
void apply_entry(ppdf_ctx *ctx, int64_t k, uint64_t type, uint64_t f2, uint64_t f3)
{
    if (k < 0 || (type != 1 && type != 2)) return;
    xref_entry *e = ctx_obj_slot(ctx, k);
    if (!e || e->offset >= 0 || e->in_objstm) return;
    if (type == 1) {
        ctx->obj_known++;
        e->offset = clamp_u64(f2);
        e->gen = clamp_u64(f3);
    } else {
        e->in_objstm = 1;
        e->objstm = clamp_u64(f2);
        ctx->obj_compressed++;
        ctx->objstm_left = 1;
    }
}

} // namespace

// Reads the cross-reference stream whose object starts at offset.  The
// dictionary's /Type is not checked: whatever stream sits there is read
// as entries, which is how damaged startxref offsets end up harmless
// (an ordinary stream has no /Size or /Index, so it records nothing).
// ctx->prev is set only once the entries are read, so a stream that
// fails to decode ends the chain of sections.
void parse_xref_stream(ppdf_ctx *ctx, int64_t offset)
{
    size_t cur = 0;
    if (!find_obj_keyword(ctx, offset, &cur)) return;
    rd_skip_ws(ctx, &cur);
    if (!dict_start(ctx, cur)) return;
    const size_t dict_pos = cur;

    xref_stream_info xi{};
    xi.ctx = ctx;
    xi.w[0] = 1;
    xi.w[1] = 4;
    xi.w[2] = 1;
    xi.prev = -1;
    rd_dict(ctx, &cur, xref_dict_cb, &xi);

    size_t len = 0;
    uint8_t *bytes = stream_decode(ctx, dict_pos, &len);
    if (!bytes) return;

    // Subsections: the (start, count) pairs of /Index when it holds an
    // even number of numbers, else one run from 0 over /Size.
    int64_t pairs[max_index_pairs][2];
    int npairs = 0;
    if (xi.index_seen && xi.index_count >= 2 && xi.index_count % 2 == 0) {
        for (int i = 0; i + 1 < xi.index_count && npairs < max_index_pairs; i += 2) {
            pairs[npairs][0] = xi.index[i];
            pairs[npairs][1] = xi.index[i + 1];
            npairs++;
        }
    } else {
        pairs[0][0] = 0;
        pairs[0][1] = xi.size < 0 ? 0 : xi.size;
        npairs = 1;
    }

    field_reader rd{std::span<const uint8_t>(bytes, len), 0, false};
    int64_t width = 0;
    for (int32_t w : xi.w) width += w > 0 ? w : 0;
    bool exhausted = false;
    for (int p = 0; p < npairs && !exhausted; p++) {
        const int64_t start = pairs[p][0];
        const int64_t count = pairs[p][1];
        for (int64_t i = 0; i < count; i++) {
            const size_t entry_start = rd.pos;
            rd.took = false;
            const uint64_t type = rd.field(xi.w[0]);
            const uint64_t f2 = rd.field(xi.w[1]);
            const uint64_t f3 = rd.field(xi.w[2]);
            // An entry that takes no byte (data exhausted, or all widths
            // empty) reads as type 0, and so would every entry after it.
            // Data that runs out before the entries do was cut, or decoded
            // only as far as a fault in its FlateDecode data: the objects
            // it leaves unknown are looked for by the recovery scan when
            // they are needed.
            if (static_cast<int64_t>(rd.pos - entry_start) < width) ctx->xref_short = 1;
            if (!rd.took) {
                exhausted = true;
                break;
            }
            if (start > INT64_MAX - i) break;
            apply_entry(ctx, start + i, type, f2, f3);
        }
    }
    free(bytes);
    if (xi.prev >= 0) ctx->prev = xi.prev;
}

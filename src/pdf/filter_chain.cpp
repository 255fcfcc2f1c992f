// filter_chain.cpp - undoes a stream's filters one after the other, each
// on the output of the one before, with the predictor steps between them
// and the document's decoding budget over all of it.
#include "pdf/pdf_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

uint8_t *copy_bytes(const uint8_t *p, size_t n, size_t *out_len)
{
    uint8_t *out = static_cast<uint8_t *>(malloc(n > 0 ? n : 1));
    if (!out) return nullptr;
    if (n > 0) memcpy(out, p, n);
    *out_len = n;
    return out;
}


size_t to_size(uint64_t v) { return v < SIZE_MAX ? static_cast<size_t>(v) : SIZE_MAX; }

// The most output a step may give: the budget for the last step, twice it
// (and a little) for a step whose output another filter still decodes -
// hex text halves, and a budget exceeded in the middle would only be
// found at the end.  A predictor after the step returns rows x width out
// of rows x (width + 1) bytes, so at least half of them less one row.
// Never more than one step may write, nor than the work left allows.
uint64_t step_bound(const filter_step &st, bool last, uint64_t left, uint64_t room)
{
    uint64_t bound = last ? left : saturating_add(saturating_add(left, left), 64);
    if (st.predict && st.parms.png.predictor >= 10) {
        const size_t rw = png_row_width(&st.parms.png);
        if (rw > 0) bound = saturating_add(saturating_add(bound, bound), rw + 1);
    }
    if (bound > PPDF_STEP_MAX) bound = PPDF_STEP_MAX;
    return bound < room ? bound : room;
}

// One decoding step.  Flate data may carry the two-byte zlib header,
// which is skipped (its checksum at the end is never read).  A reader of
// a header only (head below the bound) gets the first head bytes.
// *written receives the bytes the step wrote, kept or not.
uint8_t *run_step(const filter_step &st, const uint8_t *in, size_t n, uint64_t bound, size_t head, size_t *out_len,
                  size_t *written)
{
    *written = 0;
    uint8_t *out = nullptr;
    switch (st.kind) {
    case filter_kind::flate: {
        const size_t skip = has_zlib_header(in, n) ? 2 : 0;
        if (head >= bound) return filter_flate_max(in + skip, n - skip, to_size(bound), out_len, written);
        out = filter_flate_head(in + skip, n - skip, head, out_len);
        break;
    }
    case filter_kind::ascii_hex: out = filter_ascii_hex(in, n, out_len); break;
    case filter_kind::ascii85: out = filter_ascii85(in, n, out_len); break;
    case filter_kind::lzw: return filter_lzw(in, n, st.parms.early_change, to_size(bound), out_len, written);
    case filter_kind::run_length: out = filter_run_length(in, n, to_size(bound), out_len); break;
    case filter_kind::other: break;
    }
    if (out) *written = *out_len;
    return out;
}

} // namespace

// Only the full names: the abbreviations (AHx, Fl, RL and so on) belong to
// inline images, whose data is never decoded here.
filter_kind filter_kind_of(const char *name)
{
    if (strcasecmp(name, "FlateDecode") == 0) return filter_kind::flate;
    if (strcasecmp(name, "ASCIIHexDecode") == 0) return filter_kind::ascii_hex;
    if (strcasecmp(name, "ASCII85Decode") == 0) return filter_kind::ascii85;
    if (strcasecmp(name, "LZWDecode") == 0) return filter_kind::lzw;
    if (strcasecmp(name, "RunLengthDecode") == 0) return filter_kind::run_length;
    return filter_kind::other;
}

bool has_zlib_header(const uint8_t *p, size_t n)
{
    return n >= 2 && (p[0] & 0x0F) == 8 && (p[0] * 256u + p[1]) % 31 == 0;
}

// Each step decodes the previous one's output, which is freed once used.
// A filter we do not decode ends the chain: the bytes it would have
// decoded are the result (the raw bytes themselves, copied, when it is
// the first).  A step that fails fails the whole stream.  Each step is
// charged what it took in and wrote, failed ones too.
uint8_t *decode_filters(const uint8_t *raw, size_t len, const filter_chain *chain, decode_budget *budget, size_t head,
                        size_t *out_len)
{
    const uint64_t left = budget_out_left(budget);
    budget->decodes++;
    uint8_t *owned = nullptr;
    const uint8_t *cur = raw;
    size_t n = len;
    for (int i = 0; i < chain->count; i++) {
        const filter_step &st = chain->steps[i];
        if (st.kind == filter_kind::other && owned) break;
        uint64_t room;
        if (!budget_step_room(budget, n, &room)) {
            free(owned);
            return nullptr;
        }
        const bool predicted = st.predict && st.parms.png.predictor >= 10;
        if (st.kind == filter_kind::other) {
            if (n > left || n > room) return nullptr;
            owned = copy_bytes(raw, n, &n);
            budget_charge(budget, n, owned ? n : 0);
            if (!owned) return nullptr;
        } else {
            size_t got = 0, written = 0;
            const bool last = i + 1 == chain->count;
            uint8_t *out = run_step(st, cur, n, step_bound(st, last, left, room), last && !predicted ? head : SIZE_MAX,
                                    &got, &written);
            budget_charge(budget, n, written);
            free(owned);
            if (!out) return nullptr;
            owned = out;
            n = got;
        }
        if (predicted) {
            owned = png_unpredict(owned, n, &st.parms.png, &n);
            budget_charge(budget, 0, n);
        }
        cur = owned;
        if (st.kind == filter_kind::other) break;
    }
    if (!owned || n > left) {
        free(owned);
        return nullptr;
    }
    budget->out_total += n;
    *out_len = n;
    return owned;
}

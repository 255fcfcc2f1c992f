// filters.cpp - the stream filters on plain buffers: FlateDecode (through
// sx_inflate), ASCIIHexDecode, ASCII85Decode, and the PNG row predictors
// that /DecodeParms may ask for after them.
//
// Each filter returns a fresh heap buffer (at least one byte allocated,
// so a zero-length result is still a buffer) that the caller frees.
// Malformed text is never an error: the decoders stop at or skip what
// they cannot read, as viewers do.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <folionym/flate.h>
#include "flate/flate_internal.h"

namespace {

constexpr size_t flate_min_cap = 8192;
constexpr size_t flate_first_max = size_t{128} << 20;
constexpr size_t flate_retry_max = static_cast<size_t>(PPDF_STEP_MAX);
constexpr uint64_t png_row_max = uint64_t{256} << 20;

// The FlateDecode output: the decoder's buffer and how far it may grow.
// out comes first, so the grow callback finds the limit beside it.
struct flate_sink {
    inflate_out out;
    size_t limit;
};

int grow_flate_out(inflate_out *o, size_t need)
{
    flate_sink *sink = reinterpret_cast<flate_sink *>(o);
    return grow_buffer(&o->buf, &o->cap, need, sink->limit);
}

// The Paeth predictor of PNG: the neighbour nearest to a + b - c, ties
// going to a, then b.
inline int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

} // namespace

// Grows a heap buffer in place to twice its size, or to need bytes if
// that is more, but never beyond limit: realloc keeps the bytes, so a
// decoder writing into the buffer (and reading back from it) carries on
// where it was.  0 when need passes limit or memory runs out (the buffer
// is then as it was).
int grow_buffer(uint8_t **buf, size_t *cap, size_t need, size_t limit)
{
    if (need <= *cap) return 1;
    if (need > limit) return 0;
    size_t want = *cap > limit / 2 ? limit : 2 * *cap;
    if (want < need) want = need;
    void *grown = realloc(*buf, want > 0 ? want : 1);
    if (!grown) return 0;
    *buf = static_cast<uint8_t *>(grown);
    *cap = want;
    return 1;
}

// FlateDecode cannot know the inflated size in advance, so it starts with
// 4 x the input plus a little (kept within 8 KiB .. 128 MiB) and grows the
// buffer in place as the output needs, doubling up to 256 MiB: one decode
// per stream, whatever its ratio (a page of repeated drawing operators
// easily reaches 10:1).  A stream that needs more than 256 MiB is refused
// rather than allowed to exhaust memory; max_out lowers that limit further
// (the caller's remaining decoding budget).  Data that breaks or ends
// early keeps what was decoded before the fault, as viewers show the
// text of a damaged or cut-off page; with nothing decoded it fails.
uint8_t *filter_flate_max(const uint8_t *in, size_t n, size_t max_out, size_t *out_len, size_t *written)
{
    if (written) *written = 0;
    size_t cap = n > (flate_first_max - 256) / 4 ? flate_first_max : 4 * n + 256;
    if (cap < flate_min_cap) cap = flate_min_cap;
    if (cap > flate_first_max) cap = flate_first_max;
    if (max_out < 1) max_out = 1;
    const size_t limit = max_out < flate_retry_max ? max_out : flate_retry_max;
    if (cap > limit) cap = limit;
    flate_sink sink = {{static_cast<uint8_t *>(malloc(cap)), cap, grow_flate_out}, limit};
    if (!sink.out.buf) return nullptr;
    size_t got = 0;
    const inflate_status st = inflate_run(in, n, &sink.out, &got);
    if (written) *written = got;
    uint8_t *buf = sink.out.buf;
    if (st == inflate_status::out_full || (st == inflate_status::bad_data && got == 0)) {
        free(buf);
        return nullptr;
    }
    // Content streams usually inflate to far less than the generous first
    // capacity, and a grown buffer may be up to half empty; give back any
    // slack beyond an eighth (shrinking in place costs no copy).
    if (got < sink.out.cap - sink.out.cap / 8) {
        void *shrunk = realloc(buf, got > 0 ? got : 1);
        if (shrunk) buf = static_cast<uint8_t *>(shrunk);
    }
    *out_len = got;
    return buf;
}

// The first bytes of a FlateDecode stream: the inflate stops once head
// bytes are out (a match that did not fit leaves zeros at its end).
// Readers of a font program's cleartext header need no more than that.
// Broken data keeps what came before the fault, as in filter_flate_max.
uint8_t *filter_flate_head(const uint8_t *in, size_t n, size_t head, size_t *out_len)
{
    if (head < 1) head = 1;
    uint8_t *buf = static_cast<uint8_t *>(malloc(head));
    if (!buf) return nullptr;
    inflate_out o = {buf, head, nullptr};
    size_t got = 0;
    const inflate_status st = inflate_run(in, n, &o, &got);
    if (st == inflate_status::bad_data && got == 0) {
        free(buf);
        return nullptr;
    }
    // The decoder may have written past what it counted; those bytes are
    // not the data.
    memset(buf + got, 0, head - got);
    *out_len = st == inflate_status::out_full ? head : got;
    return buf;
}

uint8_t *filter_flate(const uint8_t *in, size_t n, size_t *out_len)
{
    return filter_flate_max(in, n, SIZE_MAX, out_len);
}

// ASCIIHexDecode: pairs of hex digits, white space anywhere, ">" as the
// end marker.  Any other byte also ends the data (a damaged stream gives
// what came before).  An odd final digit is taken as if followed by 0.
uint8_t *filter_ascii_hex(const uint8_t *in, size_t n, size_t *out_len)
{
    const size_t cap = n / 2 + 2;
    uint8_t *out = static_cast<uint8_t *>(malloc(cap));
    if (!out) return nullptr;
    size_t count = 0;
    int high = -1;
    for (size_t i = 0; i < n; i++) {
        const uint8_t c = in[i];
        if (c == '>') break;
        if (ch_space(c)) continue;
        const int v = ch_hex_val(c);
        if (v < 0) break;
        if (high < 0) {
            high = v;
        } else {
            out[count++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    if (high >= 0) out[count++] = static_cast<uint8_t>(high << 4);
    *out_len = count;
    return out;
}

// ASCII85Decode: groups of five characters "!".."u" stand for four bytes
// in base 85, most significant first; "z" alone stands for four zeros;
// "~" starts the "~>" end marker.  Bytes outside the alphabet are skipped.
// A final partial group of m characters is padded with "u" and gives m - 1
// bytes.  The accumulator wraps on overflow (as "s8W-!" would), which is
// what lenient decoders do with invalid groups.
uint8_t *filter_ascii85(const uint8_t *in, size_t n, size_t *out_len)
{
    const size_t cap = n / 4 * 5 + n % 4 * 5 / 4 + 8;
    uint8_t *out = static_cast<uint8_t *>(malloc(cap));
    if (!out) return nullptr;
    size_t count = 0;
    uint32_t acc = 0;
    int pending = 0;
    for (size_t i = 0; i < n; i++) {
        const uint8_t c = in[i];
        if (ch_space(c)) continue;
        if (c == 'z') {
            if (pending == 0 && count + 4 < cap) {
                memset(out + count, 0, 4);
                count += 4;
            }
            continue;
        }
        if (c == '~') break;
        if (c < '!' || c > 'u') continue;
        acc = acc * 85 + static_cast<uint32_t>(c - '!');
        if (++pending == 5) {
            if (count + 4 < cap) {
                for (int k = 0; k < 4; k++) out[count++] = static_cast<uint8_t>(acc >> (24 - 8 * k));
            }
            acc = 0;
            pending = 0;
        }
    }
    if (pending > 0) {
        const int m = pending;
        for (; pending < 5; pending++) acc = acc * 85 + 84;
        if (count + 4 <= cap) {
            for (int k = 0; k < m - 1; k++) out[count++] = static_cast<uint8_t>(acc >> (24 - 8 * k));
        }
    }
    *out_len = count;
    return out;
}

// Bytes per row of predicted data (without the filter-type byte):
// Columns x Colors x BitsPerComponent bits rounded up, with values of 0 or
// less taken as the defaults 1, 8 and 1.  The product is formed without
// overflow; 0 when a row would exceed 256 MiB.
size_t png_row_width(const png_params *pp)
{
    const uint64_t colors = pp->colors > 0 ? static_cast<uint64_t>(pp->colors) : 1;
    const uint64_t bpc = pp->bits_per_component > 0 ? static_cast<uint64_t>(pp->bits_per_component) : 8;
    const uint64_t columns = pp->columns > 0 ? static_cast<uint64_t>(pp->columns) : 1;
    const uint64_t bits_per_pixel = colors * bpc; // < 2^62
    if (bits_per_pixel > png_row_max * 8 / columns) return 0;
    const uint64_t row = (columns * bits_per_pixel + 7) / 8;
    return row > png_row_max ? 0 : static_cast<size_t>(row);
}

// PNG predictors (Predictor 10 and up): every row starts with its own
// filter type (None, Sub, Up, Average, Paeth), so the type byte rather
// than the Predictor value decides.  The row above the first is zeros,
// and "left" means one whole pixel back (at least one byte).  Cross-
// reference streams almost always use this with Up.  Predictor 2 (TIFF)
// and anything below 10 is left alone; so is data whose rows would be
// absurdly large, and data for which memory cannot be had.
uint8_t *png_unpredict(uint8_t *data, size_t n, const png_params *pp, size_t *out_len)
{
    *out_len = n;
    if (pp->predictor < 10) return data;
    const size_t rw = png_row_width(pp);
    if (rw == 0) return data;
    const uint64_t colors = pp->colors > 0 ? static_cast<uint64_t>(pp->colors) : 1;
    const uint64_t bpc = pp->bits_per_component > 0 ? static_cast<uint64_t>(pp->bits_per_component) : 8;
    const uint64_t pixel64 = (colors * bpc + 7) / 8;
    const size_t pixel = pixel64 < rw ? static_cast<size_t>(pixel64) : rw;

    const size_t rows = n / (rw + 1);
    uint8_t *out = static_cast<uint8_t *>(malloc(rows * rw > 0 ? rows * rw : 1));
    uint8_t *zero = rows > 0 ? static_cast<uint8_t *>(calloc(rw, 1)) : nullptr;
    if (!out || (rows > 0 && !zero)) {
        free(out);
        free(zero);
        return data;
    }
    for (size_t r = 0; r < rows; r++) {
        const uint8_t *src = data + r * (rw + 1);
        const int type = src[0];
        src++;
        uint8_t *cur = out + r * rw;
        const uint8_t *up = r == 0 ? zero : cur - rw;
        for (size_t i = 0; i < rw; i++) {
            const int x = src[i];
            const int a = i >= pixel ? cur[i - pixel] : 0;
            const int b = up[i];
            const int c = i >= pixel ? up[i - pixel] : 0;
            int v;
            switch (type) {
            case 1: v = x + a; break;
            case 2: v = x + b; break;
            case 3: v = x + (a + b) / 2; break;
            case 4: v = x + paeth(a, b, c); break;
            default: v = x; break;
            }
            cur[i] = static_cast<uint8_t>(v);
        }
    }
    free(zero);
    free(data);
    *out_len = rows * rw;
    return out;
}

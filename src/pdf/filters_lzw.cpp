// filters_lzw.cpp - the two older compression filters of PDF: LZWDecode
// (with its EarlyChange parameter) and RunLengthDecode.
//
// Both return a fresh heap buffer (at least one byte allocated) that the
// caller frees, bounded by max_out.  Damaged data is no error: decoding
// stops at the first code that cannot be read, keeping what came before.
#include "pdf/pdf_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int lzw_clear = 256;
constexpr int lzw_eod = 257;
constexpr int lzw_first_free = 258;
constexpr int lzw_table_size = 4096; // codes are at most 12 bits

// The LZW string table.  Each code is an earlier code's string plus one
// byte, and that string has been written out already: where the earlier
// code was written, followed by the first byte of the code after it.  So
// a code is kept as a place in the output and a length, and written as a
// copy from there (a bomb's strings of thousands of bytes then cost a
// copy each, not a walk back through as many prefixes).
struct lzw_table {
    size_t at[lzw_table_size];
    uint16_t length[lzw_table_size];
    uint8_t first[lzw_table_size];
};

// Codes are packed most significant bit first.
struct msb_reader {
    const uint8_t *in;
    size_t n;
    size_t pos;
    uint32_t buf;
    int count;
};

// The next width bits, or -1 when the data ends first.
int read_code(msb_reader *r, int width)
{
    while (r->count < width) {
        if (r->pos >= r->n) return -1;
        r->buf = (r->buf << 8 | r->in[r->pos++]) & 0xFFFFFF;
        r->count += 8;
    }
    r->count -= width;
    return static_cast<int>((r->buf >> r->count) & ((1u << width) - 1));
}

// The code width for the next code: 9 bits up to 511 codes in the table,
// then 10, 11 and 12.  EarlyChange 1 (the default) switches one code
// early, as the encoders of the time did.
int code_width(int next, int early)
{
    if (next + early < 512) return 9;
    if (next + early < 1024) return 10;
    if (next + early < 2048) return 11;
    return 12;
}

} // namespace

// LZWDecode: 256 clears the table, 257 ends the data, and every other code
// adds the previous string plus the first byte of this one.  A code one
// past the table (the string that is being defined) is the previous string
// plus its own first byte.  A code beyond that, or a table code right
// after a clear, ends the data.  When the table is full it stays as it is
// until the next clear.
uint8_t *filter_lzw(const uint8_t *in, size_t n, int early_change, size_t max_out, size_t *out_len, size_t *written)
{
    if (written) *written = 0;
    const int early = early_change == 0 ? 0 : 1;
    lzw_table *t = static_cast<lzw_table *>(malloc(sizeof(lzw_table)));
    if (!t) return nullptr;
    for (int c = 0; c < 256; c++) {
        t->first[c] = static_cast<uint8_t>(c);
        t->length[c] = 1;
    }
    size_t cap = n < (SIZE_MAX - 256) / 4 ? 4 * n + 256 : SIZE_MAX;
    if (cap > max_out) cap = max_out > 0 ? max_out : 1;
    uint8_t *out = static_cast<uint8_t *>(malloc(cap));
    if (!out) {
        free(t);
        return nullptr;
    }
    size_t count = 0;
    msb_reader r = {in, n, 0, 0, 0};
    int next = lzw_first_free;
    int prev = -1;
    size_t prev_at = 0; // where prev's string was written
    for (;;) {
        const int code = read_code(&r, code_width(next, early));
        if (code < 0 || code == lzw_eod) break;
        if (code == lzw_clear) {
            next = lzw_first_free;
            prev = -1;
            continue;
        }
        if (code > next || (code >= lzw_first_free && prev < 0)) break;
        int add_first;
        size_t len;
        if (code < next) {
            len = t->length[code];
            add_first = t->first[code];
        } else {
            // The code being defined: prev's string plus its first byte.
            len = static_cast<size_t>(t->length[prev]) + 1;
            add_first = t->first[prev];
        }
        const bool defined_now = code == next;
        if (prev >= 0 && next < lzw_table_size) {
            t->at[next] = prev_at;
            t->first[next] = t->first[prev];
            t->length[next] = static_cast<uint16_t>(t->length[prev] + 1);
            next++;
        }
        if (len > max_out - count || !grow_buffer(&out, &cap, count + len, max_out)) {
            if (written) *written = count;
            free(out);
            free(t);
            return nullptr;
        }
        if (code < 256) {
            out[count] = static_cast<uint8_t>(code);
        } else if (defined_now) {
            // prev's string, which ends where this one starts, and its
            // first byte again.
            memcpy(out + count, out + prev_at, len - 1);
            out[count + len - 1] = static_cast<uint8_t>(add_first);
        } else {
            memcpy(out + count, out + t->at[code], len);
        }
        prev_at = count;
        count += len;
        prev = code;
    }
    free(t);
    if (written) *written = count;
    *out_len = count;
    return out;
}

// RunLengthDecode: a length byte L of 0-127 is followed by L + 1 literal
// bytes, one of 129-255 by one byte to repeat 257 - L times, and 128 ends
// the data.  The size is counted first, so the output is allocated once
// and a stream past max_out is refused before any work.  A literal run
// cut short by the end of the data keeps the bytes there are.
uint8_t *filter_run_length(const uint8_t *in, size_t n, size_t max_out, size_t *out_len)
{
    size_t total = 0;
    for (size_t i = 0; i < n;) {
        const unsigned L = in[i++];
        if (L == 128) break;
        if (L < 128) {
            const size_t c = L + 1 < n - i ? L + 1 : n - i;
            total += c;
            i += c;
        } else {
            if (i >= n) break;
            total += 257 - L;
            i++;
        }
    }
    if (total > max_out) return nullptr;
    uint8_t *out = static_cast<uint8_t *>(malloc(total > 0 ? total : 1));
    if (!out) return nullptr;
    size_t count = 0;
    for (size_t i = 0; i < n;) {
        const unsigned L = in[i++];
        if (L == 128) break;
        if (L < 128) {
            const size_t c = L + 1 < n - i ? L + 1 : n - i;
            memcpy(out + count, in + i, c);
            count += c;
            i += c;
        } else {
            if (i >= n) break;
            memset(out + count, in[i++], 257 - L);
            count += 257 - L;
        }
    }
    *out_len = count;
    return out;
}

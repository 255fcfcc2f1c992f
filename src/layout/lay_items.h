// lay_items.h - the items of a font's /Widths, /W and /Differences arrays,
// and the references to its descriptor and widths, read in place: a font
// has hundreds of items, and the general token readers (rd_number's
// locale-proof strtod, rd_name's escape decoding) cost more per item than
// the rest of the font.  Each reader gives what the general one gives, and
// leaves what it does not expect to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/chars.h"
#include "font/font_internal.h"
#include "layout/lay_internal.h"
#include "pdf/pdf_internal.h"

// The value of the digits at p, at most nine of them (as many as a
// uint32_t always holds), into *x; where they end.
[[gnu::always_inline]] inline size_t lay_digits(const uint8_t *d, size_t n, size_t p, uint32_t *x)
{
    const size_t stop = std::min(n, p + 9);
    uint32_t v = 0;
    for (uint32_t digit; p < stop && (digit = d[p] - uint32_t{'0'}) <= 9; p++) v = v * 10 + digit;
    *x = v;
    return p;
}

// The number at *cur in a width array as lay_number reads it when a
// number character starts it, else as rd_number does; false when neither
// reads one (lay_width_at's general case, out of line).
bool lay_width_general(const ppdf_ctx *ctx, size_t *cur, double *v);

// lay_width_general's number.  A whole number of at most nine digits,
// with or without a fraction (the widths writers give), is read here with
// lay_number's own operations, so to the same value.
[[gnu::always_inline]] inline bool lay_width_at(const ppdf_ctx *ctx, size_t *cur, double *v)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size, start = *cur;
    uint32_t x;
    size_t p = lay_digits(d, n, start, &x);
    if (p > start && (p >= n || !ch_num(d[p]) || d[p] == '.')) {
        double w = x;
        if (p < n && d[p] == '.') {
            while (++p < n && ch_digit(d[p])) {}
            w = tok_number_value(d + start, std::min<size_t>(p - start, 63));
        }
        if (p >= n || !ch_num(d[p])) {
            *v = w;
            *cur = p;
            return true;
        }
    }
    // A copy of the cursor goes out, so that the caller's can stay in a
    // register.
    size_t q = start;
    double w = 0;
    if (!lay_width_general(ctx, &q, &w)) return false;
    *cur = q;
    *v = w;
    return true;
}

// A code of a /Differences array at *cur written as at most nine digits
// that rd_number reads as they stand (no point or exponent follows): its
// value, and *cur moves past it; false, with *cur left alone, for
// anything else.
inline bool lay_code_at(const ppdf_ctx *ctx, size_t *cur, uint32_t *v)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    uint32_t x;
    const size_t p = lay_digits(d, n, *cur, &x);
    if (p == *cur || (p < n && (ch_digit(d[p]) || d[p] == '.' || d[p] == 'e' || d[p] == 'E'))) return false;
    *cur = p;
    *v = x;
    return true;
}

// The name token at *cur into out[0, cap) as rd_name reads it (cut to
// the buffer), moving *cur past it; false, with *cur left alone, when
// there is none (rd_name reads no empty name).  Names without # escapes
// are copied as they stand.
inline bool lay_name_at(const ppdf_ctx *ctx, size_t *cur, char *out, size_t cap)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size, start = *cur + 1;
    const size_t p = ch_scan_to(kChNameStopOrEscape, d, n, start);
    if (p > start && (p >= n || d[p] != '#')) {
        const size_t k = std::min(p - start, cap - 1);
        // The whole buffer's worth where the data holds it: a copy of a
        // size known here, without a call.
        if (start + cap <= n)
            memcpy(out, d + start, cap);
        else
            memcpy(out, d + start, k);
        out[k] = 0;
        *cur = p;
        return true;
    }
    size_t end;
    if (rd_name(ctx, *cur, out, cap, &end) < 0) return false;
    *cur = end;
    return true;
}

// lay_name_at for a /Differences glyph name.
inline bool lay_glyph_name_at(const ppdf_ctx *ctx, size_t *cur, char (&out)[kType1NameCap])
{
    return lay_name_at(ctx, cur, out, sizeof out);
}

// The object number of a reference "N G R" at pos written as rd_ref reads
// it most often, N of at most nine digits and G parted by single spaces
// and the R followed by a delimiter; false, for rd_ref to read, for
// anything else.
inline bool lay_ref_at(const ppdf_ctx *ctx, size_t pos, int64_t *num)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    uint32_t x;
    size_t p = lay_digits(d, n, pos, &x);
    if (p == pos || p >= n || d[p] != ' ') return false;
    const size_t gen = ++p;
    while (p < n && ch_digit(d[p])) p++;
    if (p == gen || p + 1 >= n || d[p] != ' ' || d[p + 1] != 'R') return false;
    if (p + 2 < n && !ch_delim(d[p + 2])) return false;
    *num = x;
    return true;
}

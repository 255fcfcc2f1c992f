// strings.cpp - PDF string tokens as UTF-8: literal strings with their
// escapes and nesting, hex strings, and text strings that carry a UTF-16
// byte-order mark.  Works on byte positions into ctx->data, never past
// ctx->size, and allocates nothing.
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "common/literal.h"

#include <cstdint>
#include <cstring>

namespace {

// A source of the content bytes of one string token, escapes decoded.
struct str_src {
    const ppdf_ctx *ctx;
    lit_reader lit;  // literal strings
    size_t pos;      // hex strings: next raw byte
    bool hex;        // hex string (else literal)
    bool have_nib;   // hex: a first digit waits for its partner
    int nib;
};

enum src_result { SRC_BYTE, SRC_END, SRC_FAIL };

// Next byte of a hex string.  Space-class bytes are ignored; an odd final
// digit is completed with 0.  A byte that is neither ends the string early
// with what was gathered (the offending byte is consumed), unless it is the
// last byte of the data.
src_result hex_next(str_src *s, uint8_t *out)
{
    const uint8_t *d = s->ctx->data;
    const size_t n = s->ctx->size;
    while (s->pos < n) {
        uint8_t c = d[s->pos];
        if (c == '>') {
            if (s->have_nib) { // the '>' is read again after this byte
                s->have_nib = false;
                *out = static_cast<uint8_t>(s->nib << 4);
                return SRC_BYTE;
            }
            s->pos++;
            return SRC_END;
        }
        if (ch_space(c)) {
            s->pos++;
        } else if (ch_hex(c)) {
            s->pos++;
            if (!s->have_nib) {
                s->have_nib = true;
                s->nib = ch_hex_val(c);
            } else {
                s->have_nib = false;
                *out = static_cast<uint8_t>(s->nib << 4 | ch_hex_val(c));
                return SRC_BYTE;
            }
        } else {
            if (s->pos + 1 >= n) return SRC_FAIL;
            s->pos++;
            return SRC_END;
        }
    }
    return SRC_FAIL;
}

// Next content byte of either kind of string.
src_result src_next(str_src *s, uint8_t *out)
{
    if (s->hex) return hex_next(s, out);
    switch (lit_next(&s->lit, out)) {
    case LIT_BYTE: return SRC_BYTE;
    case LIT_END: return SRC_END;
    default: return SRC_FAIL;
    }
}

// Writes the decoded bytes of s as UTF-8.  Text strings that start (after
// escape decoding) with the byte-order mark FE FF or FF FE are UTF-16 in
// that byte order, surrogate pairs joined; all others are Latin-1, where a
// zero byte of a hex string is dropped (writers pad hex text with 00).
int convert_string(str_src *s, char *out, size_t cap)
{
    size_t len = 0;
    uint8_t b[2];
    int have = 0;
    src_result r = SRC_BYTE;
    while (have < 2 && (r = src_next(s, &b[have])) == SRC_BYTE) have++;
    if (r == SRC_FAIL) return -1;
    int order = 0; // 0 Latin-1, 1 big-endian, 2 little-endian
    if (have == 2 && b[0] == 0xFE && b[1] == 0xFF) order = 1;
    if (have == 2 && b[0] == 0xFF && b[1] == 0xFE) order = 2;
    if (order == 0) {
        for (int k = 0; k < have; k++)
            if (!(s->hex && b[k] == 0)) len = utf8_emit(out, len, cap, b[k]);
        uint8_t c;
        while (r == SRC_BYTE && (r = src_next(s, &c)) == SRC_BYTE)
            if (!(s->hex && c == 0)) len = utf8_emit(out, len, cap, c);
    } else {
        uint32_t high = 0; // a high surrogate waiting for its low half
        for (;;) {
            uint8_t u[2];
            if ((r = src_next(s, &u[0])) != SRC_BYTE) break;
            if ((r = src_next(s, &u[1])) != SRC_BYTE) break; // lone final byte dropped
            uint32_t unit = order == 1 ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]);
            if (high && unit >= 0xDC00 && unit <= 0xDFFF) {
                len = utf8_emit(out, len, cap, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                continue;
            }
            if (high) len = utf8_emit(out, len, cap, high);
            high = 0;
            if (unit >= 0xD800 && unit <= 0xDBFF)
                high = unit;
            else
                len = utf8_emit(out, len, cap, unit);
        }
        if (r == SRC_END && high) len = utf8_emit(out, len, cap, high);
    }
    if (r == SRC_FAIL) return -1;
    if (cap > 0) out[len] = '\0';
    return static_cast<int>(len);
}

} // namespace

// Reads a literal "(...)" or hex "<...>" string as UTF-8 into out (at most
// cap - 1 bytes, cut at whole characters).  Returns the length, or -1 with
// the cursor unchanged when no string starts there or the data ends first.
int rd_string(const ppdf_ctx *ctx, size_t *cur, char *out, size_t cap)
{
    size_t p = *cur;
    if (p >= ctx->size) return -1;
    str_src s{ctx, lit_open(ctx->data, ctx->size, p), p + 1, false, false, 0};
    if (ctx->data[p] == '<') {
        if (p + 1 >= ctx->size || ctx->data[p + 1] == '<') return -1;
        s.hex = true;
    } else if (ctx->data[p] != '(') {
        return -1;
    }
    int len = convert_string(&s, out, cap);
    if (len < 0) {
        if (cap > 0) out[0] = '\0';
        return -1;
    }
    *cur = s.hex ? s.pos : s.lit.pos;
    return len;
}

// Writes code point cp as UTF-8 at out[pos] only when the whole sequence
// fits with one byte left for the terminating NUL; returns the new position.
size_t utf8_emit(char *out, size_t pos, size_t cap, uint32_t cp)
{
    uint8_t b[4];
    size_t n;
    if (cp < 0x80) {
        b[0] = static_cast<uint8_t>(cp);
        n = 1;
    } else if (cp < 0x800) {
        b[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
        b[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
        b[1] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = static_cast<uint8_t>(0xF0 | (cp >> 18 & 0x07));
        b[1] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
        b[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 4;
    }
    if (pos + n >= cap) return pos;
    memcpy(out + pos, b, n);
    return pos + n;
}

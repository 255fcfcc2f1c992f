// strings.cpp - PDF string tokens as UTF-8: literal strings with their
// escapes and nesting, hex strings, and text strings that carry a UTF-16
// byte-order mark.  Works on byte positions into ctx->data, never past
// ctx->size, and allocates nothing.
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "common/literal.h"
#include "common/token.h"
#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// A source of the content bytes of one string token, escapes decoded, or
// of bytes already decoded (and decrypted) into a buffer.
struct str_src {
    const ppdf_ctx *ctx;
    lit_reader lit;  // literal strings
    hex_reader hx;   // hex strings: a stray byte ends them early
    size_t pos;      // buffers: next byte
    bool hex;        // hex string (else literal)
    const uint8_t *buf = nullptr; // the buffer, when reading one
    size_t buf_len = 0;
};

enum src_result { SRC_BYTE, SRC_END, SRC_FAIL };

// PDFDocEncoding, the single-byte encoding of text strings without a
// byte-order mark: Latin-1 except for the accents at 0x18-0x1F, the
// typographic characters at 0x80-0x9E and the euro sign at 0xA0.  The
// codes it leaves undefined above 0x1F (0x7F, 0x9F, 0xAD) give no_char and
// are dropped, so a title never carries the control characters Latin-1
// would put there.  Bytes below 0x18 stay as they are (tab, line ends and
// the 0 byte of "\0" among them).
constexpr uint16_t pdfdoc_18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr uint16_t pdfdoc_80[32] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFF,
};
constexpr uint32_t no_char = 0xFFFF;

constexpr uint32_t pdfdoc_cp(uint8_t b)
{
    if (b >= 0x18 && b <= 0x1F) return pdfdoc_18[b - 0x18];
    if (b >= 0x80 && b <= 0x9F) return pdfdoc_80[b - 0x80];
    if (b == 0x7F || b == 0xAD) return no_char;
    if (b == 0xA0) return 0x20AC;
    return b;
}
static_assert(pdfdoc_cp(0x84) == 0x2014 && pdfdoc_cp(0x92) == 0x2122 && pdfdoc_cp(0x9E) == 0x017E);

// Next content byte of either kind of string.
src_result src_next(str_src *s, uint8_t *out)
{
    if (s->buf) {
        if (s->pos >= s->buf_len) return SRC_END;
        *out = s->buf[s->pos++];
        return SRC_BYTE;
    }
    switch (s->hex ? hex_next(&s->hx, out) : lit_next(&s->lit, out)) {
    case LIT_BYTE: return SRC_BYTE;
    case LIT_END: return SRC_END;
    default: return SRC_FAIL;
    }
}

// The rest of a text string that began with the UTF-8 mark: whole UTF-8
// sequences are written again (so they are cut only at whole characters),
// bytes that do not form one are dropped.
int utf8_string(str_src *s, char *out, size_t cap)
{
    size_t len = 0;
    uint32_t cp = 0;
    int need = 0;
    uint8_t c = 0;
    src_result r;
    while ((r = src_next(s, &c)) == SRC_BYTE) {
        if (need > 0 && (c & 0xC0) == 0x80) {
            cp = cp << 6 | (c & 0x3F);
            if (--need == 0 && cp <= 0x10FFFF) len = utf8_emit(out, len, cap, cp);
            continue;
        }
        need = 0;
        if (c < 0x80) {
            len = utf8_emit(out, len, cap, c);
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            need = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            need = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            need = 3;
        }
    }
    if (r == SRC_FAIL) return -1;
    if (cap > 0) out[len] = '\0';
    return static_cast<int>(len);
}

// Writes the decoded bytes of s as UTF-8.  Text strings that start (after
// escape decoding) with the byte-order mark FE FF or FF FE are UTF-16 in
// that byte order, surrogate pairs joined (an unpaired surrogate gives
// U+FFFD); EF BB BF marks UTF-8; all others
// are PDFDocEncoding, where a zero byte of a hex string is dropped (writers
// pad hex text with 00).
int convert_string(str_src *s, char *out, size_t cap)
{
    size_t len = 0;
    uint8_t b[3];
    int have = 0;
    src_result r = SRC_BYTE;
    while (have < 2 && (r = src_next(s, &b[have])) == SRC_BYTE) have++;
    if (r == SRC_FAIL) return -1;
    int order = 0; // 0 PDFDocEncoding, 1 big-endian, 2 little-endian
    if (have == 2 && b[0] == 0xFE && b[1] == 0xFF) order = 1;
    if (have == 2 && b[0] == 0xFF && b[1] == 0xFE) order = 2;
    if (have == 2 && b[0] == 0xEF && b[1] == 0xBB) {
        // Perhaps the UTF-8 mark EF BB BF of PDF 2.0 text strings.
        uint8_t c = 0;
        if ((r = src_next(s, &c)) == SRC_FAIL) return -1;
        if (r == SRC_BYTE && c == 0xBF) return utf8_string(s, out, cap);
        if (r == SRC_BYTE) b[have++] = c;
    }
    if (order == 0) {
        auto put = [&](uint8_t c) {
            const uint32_t cp = pdfdoc_cp(c);
            if (!(s->hex && c == 0) && cp != no_char) len = utf8_emit(out, len, cap, cp);
        };
        for (int k = 0; k < have; k++) put(b[k]);
        uint8_t c;
        while (r == SRC_BYTE && (r = src_next(s, &c)) == SRC_BYTE) put(c);
    } else {
        utf16_joiner j;
        const auto put = [&](uint32_t cp) { len = utf8_emit(out, len, cap, cp); };
        for (;;) {
            uint8_t u[2];
            if ((r = src_next(s, &u[0])) != SRC_BYTE) break;
            if ((r = src_next(s, &u[1])) != SRC_BYTE) break; // lone final byte dropped
            utf16_take(&j, order == 1 ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]), put);
        }
        if (r == SRC_END) utf16_end(&j, put);
    }
    if (r == SRC_FAIL) return -1;
    if (cap > 0) out[len] = '\0';
    return static_cast<int>(len);
}

// A source over the string token at p: a literal "(" or a hex "<" (not
// "<<").  False when no string starts there.
bool open_token(const ppdf_ctx *ctx, size_t p, str_src *s)
{
    if (p >= ctx->size) return false;
    const tok_bytes b(ctx->data, ctx->size);
    *s = str_src{ctx, lit_open(ctx->data, ctx->size, p), hex_open(b, p, TOK_HEX_STOP), p + 1, false};
    if (ctx->data[p] == '<') {
        if (p + 1 >= ctx->size || ctx->data[p + 1] == '<') return false;
        s->hex = true;
    } else if (ctx->data[p] != '(') {
        return false;
    }
    return true;
}

} // namespace

// Reads a literal "(...)" or hex "<...>" string as UTF-8 into out (at most
// cap - 1 bytes, cut at whole characters).  Returns the length, or -1 with
// the cursor unchanged when no string starts there or the data ends first.
int rd_string(const ppdf_ctx *ctx, size_t *cur, char *out, size_t cap)
{
    str_src s;
    if (!open_token(ctx, *cur, &s)) return -1;
    int len = convert_string(&s, out, cap);
    if (len < 0) {
        if (cap > 0) out[0] = '\0';
        return -1;
    }
    *cur = s.hex ? s.hx.pos : s.lit.pos;
    return len;
}

// The content bytes of the string token at *cur, escapes decoded: at most
// cap of them are stored (the rest is read and dropped) and the count
// stored is returned; *hex tells a hex string.  -1 with the cursor
// unchanged when no string starts there or the data ends first.
int rd_string_bytes(const ppdf_ctx *ctx, size_t *cur, uint8_t *out, size_t cap, int *hex)
{
    str_src s;
    if (!open_token(ctx, *cur, &s)) return -1;
    size_t n = 0;
    uint8_t c;
    src_result r;
    while ((r = src_next(&s, &c)) == SRC_BYTE)
        if (n < cap) out[n++] = c;
    if (r == SRC_FAIL) return -1;
    *cur = s.hex ? s.hx.pos : s.lit.pos;
    *hex = s.hex ? 1 : 0;
    return static_cast<int>(n);
}

// The text of string content bytes as rd_string gives it for a token of
// the same kind (hex tells whether zero bytes of Latin-1 text drop).
int text_bytes_utf8(const uint8_t *bytes, size_t n, int hex, char *out, size_t cap)
{
    str_src s{nullptr, lit_open(bytes, n, 0), hex_open(tok_bytes(bytes, n), 0, TOK_HEX_STOP), 0, hex != 0, bytes, n};
    return convert_string(&s, out, cap);
}

size_t utf8_emit(char *out, size_t pos, size_t cap, uint32_t cp) { return utf8_append(out, pos, cap, cp); }

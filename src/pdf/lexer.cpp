// lexer.cpp - the PDF token reader: whitespace and comments, names, numbers,
// strings, references, skipping any value, walking and searching
// dictionaries, and going from an object number to its dictionary.
//
// Everything works on byte positions into ctx->data and never reads at or
// beyond ctx->size (the buffer is not NUL-terminated).  Nothing allocates;
// failures are results (0, -1, an unchanged cursor), and every loop over
// unknown input moves forward or stops at the end of the data.
#include "pdf/pdf_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <strings.h>

namespace {

// PDF whitespace, plus backspace, which some writers emit between tokens.
// VT is not whitespace in PDF.
constexpr bool is_ws(uint8_t c)
{
    return c == 0x00 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D ||
           c == 0x20;
}

// Bytes that end a name token.
constexpr bool is_name_stop(uint8_t c)
{
    switch (c) {
    case 0x00: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x1F: case 0x20:
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case '\\':
    case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// Bytes that end a bare keyword and that must follow the R of a reference.
constexpr bool is_delim(uint8_t c)
{
    switch (c) {
    case 0x20: case 0x09: case 0x0D: case 0x0A: case 0x1F: case 0x00:
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
    case '/': case '%':
        return true;
    default:
        return false;
    }
}

constexpr bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

constexpr bool is_hex(uint8_t c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr int hex_val(uint8_t c)
{
    return is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

// Bytes ignored inside hex strings (the C "space" class).
constexpr bool is_space(uint8_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

constexpr bool is_alnum(uint8_t c)
{
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// strtod in the "C" locale: PDF numbers always use a decimal point, and a
// host running in a locale with a decimal comma would otherwise read
// "9.96" as 9.  The locale object is made once and kept for the process.
double pdf_strtod(const char *text)
{
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c_locale ? strtod_l(text, nullptr, c_locale) : strtod(text, nullptr);
}

namespace {

// ------------------------------------------------------------ strings

// A source of the content bytes of one string token, escapes decoded.
struct str_src {
    const ppdf_ctx *ctx;
    size_t pos;     // next raw byte
    int depth;      // literal strings: parenthesis depth
    bool hex;       // hex string (else literal)
    bool have_nib;  // hex: a first digit waits for its partner
    int nib;
};

enum src_result { SRC_BYTE, SRC_END, SRC_FAIL };

// Next content byte of a literal string.  Unescaped parentheses nest; a
// backslash escapes one byte, starts one to three octal digits, or joins
// lines (backslash before LF, CR or CR LF yields nothing).
src_result literal_next(str_src *s, uint8_t *out)
{
    const uint8_t *d = s->ctx->data;
    const size_t n = s->ctx->size;
    while (s->pos < n) {
        uint8_t c = d[s->pos++];
        if (c == '(') {
            s->depth++;
        } else if (c == ')') {
            if (--s->depth == 0) return SRC_END;
        } else if (c == '\\') {
            if (s->pos >= n) return SRC_FAIL;
            c = d[s->pos++];
            switch (c) {
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case '\n': continue;
            case '\r':
                if (s->pos < n && d[s->pos] == '\n') s->pos++;
                continue;
            default:
                if (c >= '0' && c <= '7') {
                    unsigned v = c - '0';
                    for (int k = 1; k < 3 && s->pos < n && d[s->pos] >= '0' && d[s->pos] <= '7'; k++)
                        v = v * 8 + (d[s->pos++] - '0');
                    c = static_cast<uint8_t>(v & 0xFF);
                }
                break; // any other escaped byte stands for itself
            }
        }
        *out = c;
        return SRC_BYTE;
    }
    return SRC_FAIL;
}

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
        if (is_space(c)) {
            s->pos++;
        } else if (is_hex(c)) {
            s->pos++;
            if (!s->have_nib) {
                s->have_nib = true;
                s->nib = hex_val(c);
            } else {
                s->have_nib = false;
                *out = static_cast<uint8_t>(s->nib << 4 | hex_val(c));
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

src_result src_next(str_src *s, uint8_t *out)
{
    return s->hex ? hex_next(s, out) : literal_next(s, out);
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

// Skips a literal string from its '(' for rd_skip_value: a backslash skips
// the byte after it, parentheses nest; stops after the closing ')' or at
// the end of the data.
size_t skip_literal(const ppdf_ctx *ctx, size_t pos)
{
    int depth = 0;
    while (pos < ctx->size) {
        uint8_t c = ctx->data[pos++];
        if (c == '\\') {
            pos++;
        } else if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (--depth == 0) return pos;
        }
    }
    return ctx->size;
}

// One callback record of dict_find.
struct find_rec {
    const char *key;
    size_t value_pos;
    int found;
};

} // namespace

// Skips whitespace and comments.  A comment runs to the next LF only: a CR
// alone does not end it.
void rd_skip_ws(const ppdf_ctx *ctx, size_t *cur)
{
    size_t p = *cur;
    while (p < ctx->size) {
        uint8_t c = ctx->data[p];
        if (is_ws(c)) {
            p++;
        } else if (c == '%') {
            while (p < ctx->size && ctx->data[p] != '\n') p++;
        } else {
            break;
        }
    }
    *cur = p;
}

// Reads the name token at pos.  '#hh' stands for one byte; a '#' without
// two hex digits is an ordinary byte.  A name longer than cap - 1 bytes is
// cut, but the token is still read to its end, so *end always lies past
// every byte as written.  "//" and an empty name are not names.
int rd_name(const ppdf_ctx *ctx, size_t pos, char *out, size_t cap, size_t *end)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    if (pos + 1 >= n || d[pos] != '/' || d[pos + 1] == '/' || is_name_stop(d[pos + 1]))
        return -1;
    size_t p = pos + 1, len = 0;
    while (p < n && !is_name_stop(d[p])) {
        uint8_t c = d[p];
        if (c == '#' && p + 2 < n && is_hex(d[p + 1]) && is_hex(d[p + 2])) {
            c = static_cast<uint8_t>(hex_val(d[p + 1]) << 4 | hex_val(d[p + 2]));
            p += 3;
        } else {
            p++;
        }
        if (len + 1 < cap) out[len++] = static_cast<char>(c);
    }
    if (cap > 0) out[len] = '\0';
    if (end) *end = p;
    return static_cast<int>(len);
}

// Reads a number: optional sign, a run of digits and dots (several dots
// are consumed: "1.2.3" reads as 1.2), then an exponent only when digits
// follow the e.  The value is that of the first 47 bytes of the token.
int rd_number(const ppdf_ctx *ctx, size_t *cur, double *out)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    size_t p = *cur;
    if (p >= n) return 0;
    if (d[p] == '+' || d[p] == '-') {
        if (++p >= n) return 0;
    }
    size_t body = p;
    while (p < n && (is_digit(d[p]) || d[p] == '.')) p++;
    if (p == body) return 0;
    if (p < n && (d[p] == 'e' || d[p] == 'E')) {
        size_t q = p + 1;
        if (q < n && (d[q] == '+' || d[q] == '-')) q++;
        if (q < n && is_digit(d[q])) {
            while (q < n && is_digit(d[q])) q++;
            p = q;
        }
    }
    char text[48];
    size_t len = p - *cur < 47 ? p - *cur : 47;
    memcpy(text, d + *cur, len);
    text[len] = '\0';
    *out = pdf_strtod(text);
    *cur = p;
    return 1;
}

// Reads a literal "(...)" or hex "<...>" string as UTF-8 into out (at most
// cap - 1 bytes, cut at whole characters).  Returns the length, or -1 with
// the cursor unchanged when no string starts there or the data ends first.
int rd_string(const ppdf_ctx *ctx, size_t *cur, char *out, size_t cap)
{
    size_t p = *cur;
    if (p >= ctx->size) return -1;
    str_src s{ctx, p + 1, 1, false, false, 0};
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
    *cur = s.pos;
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

// Skips whitespace and one value of any kind.  Strings inside dictionaries
// and arrays are stepped over so that brackets in them do not count; hex
// strings are not looked into.  Always moves at least one byte unless the
// data has ended.
void rd_skip_value(const ppdf_ctx *ctx, size_t *cur)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    rd_skip_ws(ctx, cur);
    size_t p = *cur;
    if (p >= n) return;
    uint8_t c = d[p];
    if (c == '(') {
        p = skip_literal(ctx, p);
    } else if (c == '/') {
        char name[256];
        size_t end;
        p = rd_name(ctx, p, name, sizeof name, &end) >= 0 ? end : p + 1;
    } else if (c == '<' && p + 1 < n && d[p + 1] == '<') {
        int depth = 0;
        bool closed = false;
        while (p < n) {
            if (p + 1 < n && d[p] == '<' && d[p + 1] == '<') {
                depth++;
                p += 2;
            } else if (p + 1 < n && d[p] == '>' && d[p + 1] == '>') {
                p += 2;
                if (--depth == 0) {
                    closed = true;
                    break;
                }
            } else if (d[p] == '(') {
                p = skip_literal(ctx, p);
            } else {
                p++;
            }
        }
        if (!closed) p = n - 1;
    } else if (c == '<') {
        while (p < n && d[p] != '>') p++;
        if (p < n) p++;
    } else if (c == '[' || c == '{') {
        const uint8_t close = c == '[' ? ']' : '}';
        int depth = 1;
        p++;
        while (p < n) {
            uint8_t b = d[p];
            if (b == '(' && c == '[') {
                p = skip_literal(ctx, p);
                continue;
            }
            p++;
            if (b == c) {
                depth++;
            } else if (b == close && --depth == 0) {
                break;
            }
        }
    } else if (is_digit(c) || c == '.' || c == '+' || c == '-') {
        double v;
        if (!rd_number(ctx, &p, &v)) {
            p++;
        } else {
            size_t q = p;
            rd_skip_ws(ctx, &q);
            if (q < n && (is_digit(d[q]) || d[q] == '-') && rd_number(ctx, &q, &v)) {
                rd_skip_ws(ctx, &q);
                if (q < n && d[q] == 'R' && (q + 1 == n || is_delim(d[q + 1]))) p = q + 1;
            }
        }
    } else {
        p++;
        while (p < n && !is_delim(d[p])) p++;
    }
    *cur = p;
}

// Reads an indirect reference "N G R"; the R must be followed by a
// delimiter or the end of the data (so "12 0 Rx" and "12 0 obj" are not
// references).  The object number is truncated toward zero.
int rd_ref(const ppdf_ctx *ctx, size_t *cur, int64_t *num)
{
    size_t p = *cur;
    double first, gen;
    if (!rd_number(ctx, &p, &first)) return 0;
    rd_skip_ws(ctx, &p);
    if (!rd_number(ctx, &p, &gen)) return 0;
    rd_skip_ws(ctx, &p);
    if (p >= ctx->size || ctx->data[p] != 'R') return 0;
    if (p + 1 < ctx->size && !is_delim(ctx->data[p + 1])) return 0;
    *num = to_i64(first);
    *cur = p + 1;
    return 1;
}

// 2 for "<<", 1 for "{" (brace blocks are accepted as dictionaries), else 0.
int dict_start(const ppdf_ctx *ctx, size_t pos)
{
    if (pos + 1 < ctx->size && ctx->data[pos] == '<' && ctx->data[pos + 1] == '<') return 2;
    if (pos < ctx->size && ctx->data[pos] == '{') return 1;
    return 0;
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
    int depth = 0;
    size_t p = pos;
    if (kind == 1) {
        for (; p < n; p++) {
            if (d[p] == '{') depth++;
            if (d[p] == '}' && --depth == 0) return p + 1;
        }
        return n;
    }
    while (p < n) {
        if (p + 1 < n && d[p] == '<' && d[p + 1] == '<') {
            depth++;
            p += 2;
        } else if (p + 1 < n && d[p] == '>' && d[p + 1] == '>') {
            p += 2;
            if (--depth == 0) return p;
        } else {
            p++;
        }
    }
    return n - 1;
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
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    for (;;) {
        rd_skip_ws(ctx, &p);
        if (p >= n) break;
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
        if (d[p] == 'o' && d[p + 1] == 'b' && d[p + 2] == 'j' && (p == 0 || !is_alnum(d[p - 1]))) {
            *after = p + 3;
            return 1;
        }
    }
    return 0;
}

// The position of the dictionary of object num, through the object table.
// Objects that are not dictionaries fail.
int ctx_obj_dict(const ppdf_ctx *ctx, int64_t num, size_t *pos)
{
    if (num < 0 || num >= ctx->obj_cap) return 0;
    const int64_t off = ctx->objs[num].offset;
    if (off < 0 || static_cast<uint64_t>(off) >= ctx->size) return 0;
    size_t p;
    if (!find_obj_keyword(ctx, off, &p)) return 0;
    rd_skip_ws(ctx, &p);
    if (!dict_start(ctx, p)) return 0;
    *pos = p;
    return 1;
}

// The dictionary a value stands for: a direct dictionary, or the one an
// indirect reference points at.
int resolve_dict(const ppdf_ctx *ctx, size_t value_pos, size_t *pos)
{
    size_t p = value_pos;
    rd_skip_ws(ctx, &p);
    size_t q = p;
    int64_t num;
    if (rd_ref(ctx, &q, &num)) {
        if (num < 0 || num >= ctx->obj_cap || ctx->objs[num].offset < 0) return 0;
        return ctx_obj_dict(ctx, num, pos);
    }
    if (!dict_start(ctx, p)) return 0;
    *pos = p;
    return 1;
}

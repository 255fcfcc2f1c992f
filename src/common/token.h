// token.h - the one tokenizer of PDF syntax over a byte span: the objects
// of the file, content streams and CMaps.  White space and comments are
// skipped by one rule (whose byte class the syntax chooses), numbers,
// names and strings each have one reader, and tok_next cuts the bytes
// into tokens with them.  Nothing allocates; no reader reads at or beyond
// the end of the span, which need not be NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/chars.h"
#include "common/literal.h"

using tok_bytes = std::span<const uint8_t>;

// The three dialects differ only in what separates tokens:
// - the file's own syntax: NUL, backspace, HT, LF, FF, CR and SP (VT is
//   not white space there); a comment runs to the next LF;
// - content streams: the six white-space bytes of C and NUL; a comment
//   ends at LF or CR;
// - CMaps: the six white-space bytes of C (NUL is a token of its own); a
//   comment runs to the next LF.
enum tok_syntax : uint8_t { TOK_FILE, TOK_CONTENT, TOK_CMAP };

constexpr bool tok_ws(uint8_t c, tok_syntax s)
{
    if (s == TOK_FILE) return ch_pdf_ws(c);
    return ch_space(c) || (s == TOK_CONTENT && c == 0);
}

// What a byte is at the start of a token, by syntax: one table lookup a
// byte.  The first three classes are the bytes of names and keywords.
enum tok_byte : uint8_t {
    TB_REGULAR,   // starts and continues a keyword
    TB_NUMBER,    // content streams: starts a number, continues a keyword
    TB_OTHER,     // CMaps: continues a word but starts none
    TB_WS,
    TB_COMMENT,
    TB_PAREN,     // "("
    TB_LT,        // "<"
    TB_GT,        // ">"
    TB_LBRACKET,
    TB_RBRACKET,
    TB_SLASH,
    TB_DELIM,     // a delimiter that is a token of its own
};

struct tok_table {
    uint8_t of[256];
};

constexpr uint8_t tok_class_of(uint8_t c, tok_syntax s)
{
    if (tok_ws(c, s)) return TB_WS;
    switch (c) {
    case '%': return TB_COMMENT;
    case '(': return TB_PAREN;
    case '<': return TB_LT;
    case '>': return TB_GT;
    case '[': return TB_LBRACKET;
    case ']': return TB_RBRACKET;
    case '/': return TB_SLASH;
    default: break;
    }
    if (ch_ps_delim(c)) return TB_DELIM;
    if (s == TOK_CONTENT && ch_num(c)) return TB_NUMBER;
    if (s == TOK_CMAP && !(ch_alnum(c) || c == '+' || c == '-' || c == '.' || c == '_')) return TB_OTHER;
    return TB_REGULAR;
}

constexpr tok_table tok_make_table(tok_syntax s)
{
    tok_table t{};
    for (int i = 0; i < 256; i++) t.of[i] = tok_class_of(static_cast<uint8_t>(i), s);
    return t;
}

inline constexpr tok_table kTokTables[] = {tok_make_table(TOK_FILE), tok_make_table(TOK_CONTENT), tok_make_table(TOK_CMAP)};
static_assert(kTokTables[TOK_FILE].of[0x08] == TB_WS && kTokTables[TOK_CONTENT].of[0] == TB_WS &&
              kTokTables[TOK_CMAP].of[0] == TB_DELIM && kTokTables[TOK_CMAP].of[uint8_t{'*'}] == TB_OTHER &&
              kTokTables[TOK_CONTENT].of[uint8_t{'\\'}] == TB_REGULAR);

// The end of the comment at p: the next LF, or CR as well in content
// streams.
constexpr size_t tok_comment_end(tok_bytes b, size_t p, tok_syntax s)
{
    while (p < b.size() && b[p] != '\n' && !(s == TOK_CONTENT && b[p] == '\r')) p++;
    return p;
}

// The position after the white space and comments at p (p itself when
// neither stands there); a comment that reaches the end leaves the end.
constexpr size_t tok_skip_ws(tok_bytes b, size_t p, tok_syntax s)
{
    const uint8_t *k = kTokTables[s].of;
    while (p < b.size()) {
        const uint8_t c = k[b[p]];
        if (c == TB_WS)
            p++;
        else if (c == TB_COMMENT)
            p = tok_comment_end(b, p, s);
        else
            break;
    }
    return p;
}

// ---------------------------------------------------------------- numbers

// The powers of ten that a double holds exactly: 10^22 is the last, as
// 5^22 still fits in 53 bits.
inline constexpr double kTokExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of the text text[0, n) when it starts with the common short
// decimal form: an optional sign, digits with at most one point, at most
// 15 significant digits and at most 22 after the point, then the end of
// the text or a byte at which strtod stops as well ('.', '+' or '-':
// "1.2.3" is 1.2).  Its digits as an integer m (below 10^15, so exact)
// divided by the exact 10^k is one correctly rounded operation, the very
// value strtod gives.  Anything else (no digit, an exponent, a long
// mantissa, "0x", a letter, a NUL) returns false and is left to strtod.
constexpr bool tok_decimal(const uint8_t *text, size_t n, double *out)
{
    const uint8_t *s = text, *end = text + n;
    const bool neg = s < end && *s == '-';
    if (s < end && (*s == '+' || *s == '-')) s++;
    // m takes the digits on both sides of the point.  Leading zeros leave
    // it 0; once it reaches 10^14 it holds 15 significant digits, and a
    // further digit would make 16.
    uint64_t m = 0;
    auto take_digits = [&m, end](const uint8_t *p, const uint8_t **stop) {
        for (; p < end && *p >= '0' && *p <= '9'; p++) {
            if (m >= 100000000000000u) return false;
            m = m * 10 + static_cast<uint64_t>(*p - '0');
        }
        *stop = p;
        return true;
    };
    const uint8_t *int_start = s;
    if (!take_digits(s, &s)) return false;
    size_t digits = static_cast<size_t>(s - int_start), after_point = 0;
    if (s < end && *s == '.') {
        const uint8_t *frac_start = ++s;
        if (!take_digits(s, &s)) return false;
        after_point = static_cast<size_t>(s - frac_start);
        digits += after_point;
    }
    if (digits == 0 || after_point > 22) return false;
    if (s < end && *s != '.' && *s != '+' && *s != '-') return false;
    const double v = static_cast<double>(m) / kTokExactPow10[after_point];
    *out = neg ? -v : v;
    return true;
}

// A number text that is no short decimal, read by strtod.
double tok_number_slow(const uint8_t *s, size_t n);

// The value of the number text s[0, n), as strtod reads its longest valid
// prefix in the "C" locale ("1.2.3" is 1.2, "--4" and "." are 0): short
// decimals in place (tok_decimal), the others through strtod of their
// first 63 bytes.
inline double tok_number_value(const uint8_t *s, size_t n)
{
    double v;
    return tok_decimal(s, n, &v) ? v : tok_number_slow(s, n);
}

// tok_number_value of a NUL-terminated text.
double tok_strtod(const char *text);

// The end of the number token at p in the file's syntax: an optional sign,
// a run of digits and points (several points are taken: "1.2.3" is one
// token), then an exponent only when digits follow the e.  p itself when
// no number starts there ("-", "+x", "e3").
constexpr size_t tok_number_end(tok_bytes b, size_t pos)
{
    const size_t n = b.size();
    size_t p = pos;
    if (p >= n) return pos;
    if (b[p] == '+' || b[p] == '-') {
        if (++p >= n) return pos;
    }
    const size_t body = p;
    while (p < n && (ch_digit(b[p]) || b[p] == '.')) p++;
    if (p == body) return pos;
    if (p < n && (b[p] == 'e' || b[p] == 'E')) {
        size_t q = p + 1;
        if (q < n && (b[q] == '+' || b[q] == '-')) q++;
        if (q < n && ch_digit(b[q])) {
            while (q < n && ch_digit(b[q])) q++;
            p = q;
        }
    }
    return p;
}


// The end of the number token at p in a content stream, where writers'
// numbers carry no exponent: the run of digits, signs and points ("--24",
// "1-2" and "+-3" are single tokens, read by tok_number_value).
constexpr size_t tok_number_run(tok_bytes b, size_t p)
{
    while (p < b.size() && ch_num(b[p])) p++;
    return p;
}

// ------------------------------------------------------------------ names

// The end of the name token whose "/" stands at p: every byte up to a
// name-stop byte, escapes included.  p when no name starts there: "//",
// and "/" followed by a stop byte or the end, are no names.
size_t tok_name_end(tok_bytes b, size_t p);

// The name bytes s[0, n) as written, "#hh" escapes decoded ("#" without
// two hex digits is an ordinary byte), into out: at most cap - 1 bytes are
// stored, the rest dropped, and out is NUL-terminated.  The stored length.
size_t tok_name_decode(const uint8_t *s, size_t n, char *out, size_t cap);

// The name token at pos ("/" included) decoded into out as
// tok_name_decode does; its stored length, or -1 when no name starts
// there.  *end, when given, receives the end of the token as written.
int tok_name(tok_bytes b, size_t pos, char *out, size_t cap, size_t *end = nullptr);

// ---------------------------------------------------------------- strings
//
// Literal strings are read with lit_next of common/literal.h, the one
// reader of their escapes, nesting and line continuations.

// What a byte that is neither a hex digit nor white space does inside a
// hex string: in content streams and CMaps it is passed over; in the
// file's text strings it ends the string early with what was gathered
// (the byte consumed), or fails the string when it is the data's last.
enum tok_hex_stray : uint8_t { TOK_HEX_SKIP, TOK_HEX_STOP };

// The state of one hex string being read: digits pair into bytes, high
// half first; an odd last digit is a byte with a low half of 0.
struct hex_reader {
    const uint8_t *d;
    size_t n;
    size_t pos;  // the next byte to look at
    tok_hex_stray stray;
    int half;    // a first digit waiting for its partner, or -1
};

// A reader for the hex string whose "<" stands at open.
constexpr hex_reader hex_open(tok_bytes b, size_t open, tok_hex_stray stray)
{
    return hex_reader{b.data(), b.size(), open + 1, stray, -1};
}

// The next byte of the hex string (LIT_BYTE), its end (LIT_END, pos just
// after the ">"), or LIT_FAIL when the data ends before the ">".
constexpr lit_step hex_next(hex_reader *h, uint8_t *out)
{
    while (h->pos < h->n) {
        const uint8_t c = h->d[h->pos];
        if (c == '>') {
            if (h->half >= 0) { // the '>' is read again after this byte
                *out = static_cast<uint8_t>(h->half << 4);
                h->half = -1;
                return LIT_BYTE;
            }
            h->pos++;
            return LIT_END;
        }
        const int v = ch_hex_val(c);
        if (v >= 0) {
            h->pos++;
            if (h->half < 0) {
                h->half = v;
                continue;
            }
            *out = static_cast<uint8_t>(h->half << 4 | v);
            h->half = -1;
            return LIT_BYTE;
        }
        if (h->stray == TOK_HEX_SKIP || ch_space(c)) {
            h->pos++;
            continue;
        }
        if (h->pos + 1 >= h->n) return LIT_FAIL;
        h->pos++;
        return LIT_END;
    }
    return LIT_FAIL;
}


// The bytes of the literal string whose "(" stands at *pos, or of the hex
// string whose "<" does (not "<<"), into out: at most cap of them are
// stored, the rest read and dropped.  Their count, with *pos past the
// string; -1, *pos unchanged, when the data ends first.
int tok_literal_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap);
int tok_hex_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap, tok_hex_stray stray);

// Either of them for the string at *pos; -1 when no string starts there.
inline int tok_string_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap, tok_hex_stray stray)
{
    const size_t p = *pos;
    if (p + 1 >= b.size()) return -1;
    if (b[p] == '(') return tok_literal_bytes(b, pos, out, cap);
    if (b[p] == '<' && b[p + 1] != '<') return tok_hex_bytes(b, pos, out, cap, stray);
    return -1;
}

// ------------------------------------------------------------- the tokens

enum tok_kind : uint8_t {
    TOK_END,          // the end of the data
    TOK_NUMBER,
    TOK_NAME,         // "/" and its bytes as written
    TOK_LITERAL,      // "(" to the ")" that closes it
    TOK_HEX,          // "<" to ">"
    TOK_ARRAY_OPEN,   // "["
    TOK_ARRAY_CLOSE,  // "]"
    TOK_DICT_OPEN,    // "<<"
    TOK_DICT_CLOSE,   // ">>"
    TOK_KEYWORD,      // any other run of regular bytes: an operator, true, R ...
    TOK_DELIM,        // a lone delimiter byte: "{", "}", ">", ")", "/" without a name
    TOK_BAD,          // a string that the data ends in: start to the end
};

struct token {
    tok_kind kind;
    bool escaped;  // a literal string holding a backslash
    size_t start;  // the first byte of the token as written
    size_t end;    // the byte after it
};

// The token of a content stream or a CMap after the white space and
// comments at p.  Names and keywords run to the next PostScript delimiter
// (ch_ps_delim: so "\\" belongs to them) and are kept as written.  In a
// content stream a number character starts a number (tok_number_run); in
// a CMap numbers are words, and a word starts with a letter, a digit or
// one of "+-._" (any other regular byte is a token of its own).  The
// file's objects are read with the readers above (through the reader's
// rd_* operations), whose rules differ in the bytes that end a token.
inline token tok_next(tok_bytes b, size_t p, tok_syntax s)
{
    const uint8_t *k = kTokTables[s].of;
    const size_t n = b.size();
    p = tok_skip_ws(b, p, s);
    if (p >= n) return token{TOK_END, false, n, n};
    const uint8_t c = k[b[p]];
    size_t e = p + 1;
    switch (c) {
    case TB_NUMBER:
        while (e < n && k[b[e]] == TB_NUMBER) e++;
        return token{TOK_NUMBER, false, p, e};
    case TB_REGULAR:
        while (e < n && k[b[e]] <= TB_OTHER) e++;
        return token{TOK_KEYWORD, false, p, e};
    case TB_SLASH:
        while (e < n && k[b[e]] <= TB_OTHER) e++;
        return token{TOK_NAME, false, p, e};
    case TB_PAREN: {
        bool escaped = false;
        e = lit_end(b.data(), n, p, &escaped);
        return e == SIZE_MAX ? token{TOK_BAD, false, p, n} : token{TOK_LITERAL, escaped, p, e};
    }
    case TB_LT: {
        if (e < n && b[e] == '<') return token{TOK_DICT_OPEN, false, p, p + 2};
        const void *gt = e < n ? memchr(b.data() + e, '>', n - e) : nullptr;
        if (!gt) return token{TOK_BAD, false, p, n};
        return token{TOK_HEX, false, p, static_cast<size_t>(static_cast<const uint8_t *>(gt) - b.data()) + 1};
    }
    case TB_GT:
        if (e < n && b[e] == '>') return token{TOK_DICT_CLOSE, false, p, p + 2};
        return token{TOK_DELIM, false, p, e};
    case TB_LBRACKET: return token{TOK_ARRAY_OPEN, false, p, e};
    case TB_RBRACKET: return token{TOK_ARRAY_CLOSE, false, p, e};
    default: return token{TOK_DELIM, false, p, e};
    }
}


// The content bytes of a string token (TOK_LITERAL or TOK_HEX) as
// tok_string_bytes reads them: a literal string without escapes is its
// bytes as they stand.
int tok_token_bytes(tok_bytes b, const token &t, uint8_t *out, size_t cap, tok_hex_stray stray);

// The value of a number token (of its first 63 bytes).
inline double tok_value(tok_bytes b, const token &t)
{
    return tok_number_value(b.data() + t.start, t.end - t.start < 63 ? t.end - t.start : 63);
}

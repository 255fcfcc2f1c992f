// token.cpp - the readers of the one tokenizer of PDF syntax: white space
// and comments, numbers and their values, names, hex strings, and the
// token loop that uses them (see token.h).
#include "common/token.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The powers of ten that a double holds exactly: 10^22 is the last, as
// 5^22 still fits in 53 bits.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of the text [s, end) when it starts with the common short
// decimal form: an optional sign, digits with at most one point, at most
// 15 significant digits and at most 22 after the point, then the end of
// the text or a byte at which strtod stops as well ('.', '+' or '-':
// "1.2.3" is 1.2).  Its digits as an integer m (below 10^15, so exact)
// divided by the exact 10^k is one correctly rounded operation, the very
// value strtod gives.  Anything else (no digit, an exponent, a long
// mantissa, "0x", a letter, a NUL) returns false and is left to strtod.
bool decimal_fast(const char *s, const char *end, double *out)
{
    const bool neg = s < end && *s == '-';
    if (s < end && (*s == '+' || *s == '-')) s++;
    // m takes the digits on both sides of the point.  Leading zeros leave
    // it 0; once it reaches 10^14 it holds 15 significant digits, and a
    // further digit would make 16.
    uint64_t m = 0;
    auto take_digits = [&m, end](const char *p, const char **stop) {
        for (; p < end && *p >= '0' && *p <= '9'; p++) {
            if (m >= 100000000000000u) return false;
            m = m * 10 + static_cast<uint64_t>(*p - '0');
        }
        *stop = p;
        return true;
    };
    const char *int_start = s;
    if (!take_digits(s, &s)) return false;
    size_t digits = static_cast<size_t>(s - int_start), after_point = 0;
    if (s < end && *s == '.') {
        const char *frac_start = ++s;
        if (!take_digits(s, &s)) return false;
        after_point = static_cast<size_t>(s - frac_start);
        digits += after_point;
    }
    if (digits == 0 || after_point > 22) return false;
    if (s < end && *s != '.' && *s != '+' && *s != '-') return false;
    const double v = static_cast<double>(m) / kExactPow10[after_point];
    *out = neg ? -v : v;
    return true;
}

// strtod in the "C" locale: PDF numbers always use a decimal point, and a
// host running in a locale with a decimal comma would otherwise read
// "9.96" as 9.  The locale object is made once and kept for the process.
double pdf_strtod_in_c(const char *text)
{
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c_locale ? strtod_l(text, nullptr, c_locale) : strtod(text, nullptr);
}

// The bytes that start a word of a CMap; any other regular byte is a
// token of its own there.
constexpr bool cmap_word_start(uint8_t c) { return ch_alnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; }

} // namespace

size_t tok_skip_ws(tok_bytes b, size_t p, tok_syntax s)
{
    const size_t n = b.size();
    while (p < n) {
        const uint8_t c = b[p];
        if (tok_ws(c, s)) {
            p++;
        } else if (c == '%') {
            while (p < n && b[p] != '\n' && !(s == TOK_CONTENT && b[p] == '\r')) p++;
        } else {
            break;
        }
    }
    return p;
}

// Nearly every number of a PDF is a short decimal, read in place without
// strtod's general machinery; only the others are copied out for strtod.
double tok_number_value(const uint8_t *s, size_t n)
{
    const char *text = reinterpret_cast<const char *>(s);
    double v;
    if (decimal_fast(text, text + n, &v)) return v;
    char copy[64];
    if (n > sizeof copy - 1) n = sizeof copy - 1;
    if (n > 0) memcpy(copy, s, n); // an empty text may come without bytes
    copy[n] = '\0';
    return pdf_strtod_in_c(copy);
}

double tok_strtod(const char *text)
{
    double v;
    if (decimal_fast(text, text + strlen(text), &v)) return v;
    return pdf_strtod_in_c(text);
}

size_t tok_number_end(tok_bytes b, size_t pos)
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

size_t tok_name_end(tok_bytes b, size_t pos)
{
    const size_t n = b.size();
    if (pos + 1 >= n || b[pos] != '/' || b[pos + 1] == '/' || ch_name_stop(b[pos + 1])) return pos;
    return ch_scan_to(kChNameStop, b.data(), n, pos + 1);
}

size_t tok_name_decode(const uint8_t *s, size_t n, char *out, size_t cap)
{
    size_t len = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t c = s[i];
        if (c == '#' && i + 2 < n && ch_hex(s[i + 1]) && ch_hex(s[i + 2])) {
            c = static_cast<uint8_t>(ch_hex_val(s[i + 1]) << 4 | ch_hex_val(s[i + 2]));
            i += 2;
        }
        if (len + 1 < cap) out[len++] = static_cast<char>(c);
    }
    if (cap > 0) out[len] = '\0';
    return len;
}

int tok_name(tok_bytes b, size_t pos, char *out, size_t cap, size_t *end)
{
    const size_t e = tok_name_end(b, pos);
    if (e == pos) return -1;
    if (end) *end = e;
    return static_cast<int>(tok_name_decode(b.data() + pos + 1, e - pos - 1, out, cap));
}

lit_step hex_next(hex_reader *h, uint8_t *out)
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

int tok_string_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap, tok_hex_stray stray)
{
    const size_t p = *pos;
    if (p + 1 >= b.size() || (b[p] != '(' && b[p] != '<') || (b[p] == '<' && b[p + 1] == '<')) return -1;
    size_t count = 0;
    uint8_t c = 0;
    lit_step r;
    if (b[p] == '(') {
        lit_reader s = lit_open(b.data(), b.size(), p);
        while ((r = lit_next(&s, &c)) == LIT_BYTE)
            if (count < cap) out[count++] = c;
        if (r != LIT_END) return -1;
        *pos = s.pos;
    } else {
        hex_reader h = hex_open(b, p, stray);
        while ((r = hex_next(&h, &c)) == LIT_BYTE)
            if (count < cap) out[count++] = c;
        if (r != LIT_END) return -1;
        *pos = h.pos;
    }
    return static_cast<int>(count);
}

token tok_next(tok_bytes b, size_t p, tok_syntax s)
{
    const size_t n = b.size();
    p = tok_skip_ws(b, p, s);
    if (p >= n) return token{TOK_END, n, n};
    const uint8_t c = b[p];
    const bool more = p + 1 < n;
    switch (c) {
    case '(': {
        const size_t e = lit_end(b.data(), n, p);
        return e == SIZE_MAX ? token{TOK_BAD, p, n} : token{TOK_LITERAL, p, e};
    }
    case '<': {
        if (more && b[p + 1] == '<') return token{TOK_DICT_OPEN, p, p + 2};
        const void *gt = more ? memchr(b.data() + p + 1, '>', n - p - 1) : nullptr;
        if (!gt) return token{TOK_BAD, p, n};
        return token{TOK_HEX, p, static_cast<size_t>(static_cast<const uint8_t *>(gt) - b.data()) + 1};
    }
    case '>':
        if (more && b[p + 1] == '>') return token{TOK_DICT_CLOSE, p, p + 2};
        return token{TOK_DELIM, p, p + 1};
    case '[': return token{TOK_ARRAY_OPEN, p, p + 1};
    case ']': return token{TOK_ARRAY_CLOSE, p, p + 1};
    case '/': {
        size_t e = p + 1;
        while (e < n && !ch_ps_delim(b[e])) e++;
        return token{TOK_NAME, p, e};
    }
    default: break;
    }
    if (s == TOK_CONTENT && ch_num(c)) return token{TOK_NUMBER, p, tok_number_run(b, p)};
    if (ch_ps_delim(c) || (s == TOK_CMAP && !cmap_word_start(c))) return token{TOK_DELIM, p, p + 1};
    size_t e = p + 1;
    while (e < n && !ch_ps_delim(b[e])) e++;
    return token{TOK_KEYWORD, p, e};
}

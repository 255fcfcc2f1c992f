// lexer.cpp - the PDF token reader: whitespace and comments, names, numbers,
// references and skipping any value (text strings are in strings.cpp,
// dictionary access in dict.cpp).
//
// Everything works on byte positions into ctx->data and never reads at or
// beyond ctx->size (the buffer is not NUL-terminated).  Nothing allocates;
// failures are results (0, -1, an unchanged cursor), and every loop over
// unknown input moves forward or stops at the end of the data.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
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

} // namespace

// strtod in the "C" locale: PDF numbers always use a decimal point, and a
// host running in a locale with a decimal comma would otherwise read
// "9.96" as 9.  The locale object is made once and kept for the process.
double pdf_strtod(const char *text)
{
    double v;
    if (decimal_fast(text, text + strlen(text), &v)) return v;
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c_locale ? strtod_l(text, nullptr, c_locale) : strtod(text, nullptr);
}

// Nearly every number of a PDF is a short decimal, read in place without
// strtod's general machinery (a sixth of a plain parse before); only the
// others are copied out for strtod.
double pdf_number_value(const uint8_t *s, size_t n)
{
    const char *text = reinterpret_cast<const char *>(s);
    double v;
    if (decimal_fast(text, text + n, &v)) return v;
    char copy[64];
    if (n > sizeof copy - 1) n = sizeof copy - 1;
    if (n > 0) memcpy(copy, s, n); // an empty text may come without bytes
    copy[n] = '\0';
    return pdf_strtod(copy);
}

// Skips whitespace and comments.  A comment runs to the next LF only: a CR
// alone does not end it.
void rd_skip_ws(const ppdf_ctx *ctx, size_t *cur)
{
    size_t p = *cur;
    while (p < ctx->size) {
        uint8_t c = ctx->data[p];
        if (ch_pdf_ws(c)) {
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
    if (pos + 1 >= n || d[pos] != '/' || d[pos + 1] == '/' || ch_name_stop(d[pos + 1]))
        return -1;
    size_t p = pos + 1, len = 0;
    while (p < n && !ch_name_stop(d[p])) {
        uint8_t c = d[p];
        if (c == '#' && p + 2 < n && ch_hex(d[p + 1]) && ch_hex(d[p + 2])) {
            c = static_cast<uint8_t>(ch_hex_val(d[p + 1]) << 4 | ch_hex_val(d[p + 2]));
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

// The end of the number token at pos: optional sign, a run of digits and
// dots (several dots are consumed: "1.2.3" is one token), then an
// exponent only when digits follow the e.  pos itself when no number
// starts there.  Skipping a number needs only this, not its value.
size_t rd_number_end(const ppdf_ctx *ctx, size_t pos)
{
    const uint8_t *d = ctx->data;
    const size_t n = ctx->size;
    size_t p = pos;
    if (p >= n) return pos;
    if (d[p] == '+' || d[p] == '-') {
        if (++p >= n) return pos;
    }
    const size_t body = p;
    while (p < n && (ch_digit(d[p]) || d[p] == '.')) p++;
    if (p == body) return pos;
    if (p < n && (d[p] == 'e' || d[p] == 'E')) {
        size_t q = p + 1;
        if (q < n && (d[q] == '+' || d[q] == '-')) q++;
        if (q < n && ch_digit(d[q])) {
            while (q < n && ch_digit(d[q])) q++;
            p = q;
        }
    }
    return p;
}

// Reads the number token at *cur (as rd_number_end delimits it; "1.2.3"
// reads as 1.2).  The value is that of the first 47 bytes of the token.
int rd_number(const ppdf_ctx *ctx, size_t *cur, double *out)
{
    const size_t p = rd_number_end(ctx, *cur);
    if (p == *cur) return 0;
    const size_t len = p - *cur < 47 ? p - *cur : 47;
    *out = pdf_number_value(ctx->data + *cur, len);
    *cur = p;
    return 1;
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
        p = rd_skip_string(ctx, p);
    } else if (c == '/') {
        char name[256];
        size_t end;
        p = rd_name(ctx, p, name, sizeof name, &end) >= 0 ? end : p + 1;
    } else if (c == '<' && p + 1 < n && d[p + 1] == '<') {
        const size_t close = dict_close(ctx, p, n, true);
        p = close == SIZE_MAX ? n - 1 : close;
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
                p = rd_skip_string(ctx, p);
                continue;
            }
            p++;
            if (b == c) {
                depth++;
            } else if (b == close && --depth == 0) {
                break;
            }
        }
    } else if (ch_digit(c) || c == '.' || c == '+' || c == '-') {
        // A number, or a reference "N G R" taken whole; neither value is
        // needed, only where the token ends.
        const size_t end = rd_number_end(ctx, p);
        if (end == p) {
            p++;
        } else {
            p = end;
            size_t q = p;
            rd_skip_ws(ctx, &q);
            const size_t gen = q < n && (ch_digit(d[q]) || d[q] == '-') ? rd_number_end(ctx, q) : q;
            if (gen != q) {
                q = gen;
                rd_skip_ws(ctx, &q);
                if (q < n && d[q] == 'R' && (q + 1 == n || ch_delim(d[q + 1]))) p = q + 1;
            }
        }
    } else {
        p++;
        while (p < n && !ch_delim(d[p])) p++;
    }
    *cur = p;
}

// Reads an indirect reference "N G R"; the R must be followed by a
// delimiter or the end of the data (so "12 0 Rx" and "12 0 obj" are not
// references).  The object number is truncated toward zero.
int rd_ref(const ppdf_ctx *ctx, size_t *cur, int64_t *num)
{
    size_t p = *cur;
    double first;
    if (!rd_number(ctx, &p, &first)) return 0;
    rd_skip_ws(ctx, &p);
    const size_t gen_end = rd_number_end(ctx, p); // the generation's value is not used
    if (gen_end == p) return 0;
    p = gen_end;
    rd_skip_ws(ctx, &p);
    if (p >= ctx->size || ctx->data[p] != 'R') return 0;
    if (p + 1 < ctx->size && !ch_delim(ctx->data[p + 1])) return 0;
    *num = to_i64(first);
    *cur = p + 1;
    return 1;
}

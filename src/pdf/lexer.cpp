// lexer.cpp - the PDF token reader over the file's bytes: whitespace and
// comments, names, numbers, references and skipping any value (text
// strings are in strings.cpp, dictionary access in dict.cpp), each built
// on the readers of the one tokenizer (common/token.h) in the file's own
// syntax.
//
// Everything works on byte positions into ctx->data and never reads at or
// beyond ctx->size (the buffer is not NUL-terminated).  Nothing allocates;
// failures are results (0, -1, an unchanged cursor), and every loop over
// unknown input moves forward or stops at the end of the data.
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "common/token.h"

#include <cstdint>

namespace {

tok_bytes all(const ppdf_ctx *ctx) { return tok_bytes(ctx->data, ctx->size); }

} // namespace

double pdf_strtod(const char *text) { return tok_strtod(text); }

double pdf_number_value(const uint8_t *s, size_t n) { return tok_number_value(s, n); }

// Reads the name token at pos.  '#hh' stands for one byte; a '#' without
// two hex digits is an ordinary byte.  A name longer than cap - 1 bytes is
// cut, but the token is still read to its end, so *end always lies past
// every byte as written.  "//" and an empty name are not names.
int rd_name(const ppdf_ctx *ctx, size_t pos, char *out, size_t cap, size_t *end)
{
    return tok_name(all(ctx), pos, out, cap, end);
}

size_t rd_number_end(const ppdf_ctx *ctx, size_t pos) { return tok_number_end(all(ctx), pos); }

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
        const size_t end = tok_name_end(all(ctx), p); // "//" and "/ " step over the "/"
        p = end == p ? p + 1 : end;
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
        const size_t end = tok_number_end(all(ctx), p);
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

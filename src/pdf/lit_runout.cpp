// lit_runout.cpp - which literal strings in the file's bytes run to the end
// of the data.  A damaged file can hold thousands of objects with an
// unclosed "(" in their dictionaries; every walk over such a dictionary
// would step over the string to the end of the file, once per object and
// pass.  One backward pass over the buffer marks every "(" whose string
// never closes, so those steps cost nothing after the first.
#include "pdf/pdf_internal.h"
#include "common/literal.h"

#include <cstdint>
#include <cstdlib>

struct lit_runout {
    uint8_t *runs_out; // bit p: a string opened at p reaches the end of the data
    size_t size;       // the ctx->size the bits describe; 0 none
};

namespace {

// Whether the parenthesis at x is escaped, that is, follows an odd run of
// backslashes.  A backslash always takes the byte after it (octal digits
// and the LF of a CR LF it may take as well are never brackets or
// backslashes), so this holds whatever "(" a string was opened at: the
// run lies after that "(".
bool escaped(const uint8_t *d, size_t x)
{
    size_t k = 0;
    while (k < x && d[x - 1 - k] == '\\') k++;
    return (k & 1) != 0;
}

// Marks the strings that run out.  With r(x) minus the count of unescaped
// "(" less ")" in d[x .. n), a string opened at q closes at the first
// bracket where r falls below r(q + 1); it runs out when no r after q + 1
// is smaller, which one pass from the end keeping the running minimum
// tells for every q.
bool build(lit_runout *ix, const uint8_t *d, size_t n)
{
    free(ix->runs_out);
    ix->size = 0;
    ix->runs_out = static_cast<uint8_t *>(calloc(n / 8 + 1, 1));
    if (!ix->runs_out) return false;
    int64_t r = 0, low = 0;
    for (size_t x = n; x-- > 0;) {
        const uint8_t c = d[x];
        if (c != '(' && c != ')') continue;
        if (c == '(' && low >= r) ix->runs_out[x / 8] |= static_cast<uint8_t>(1u << (x % 8));
        if (escaped(d, x)) continue;
        r += c == '(' ? -1 : 1;
        if (r < low) low = r;
    }
    ix->size = n;
    return true;
}

} // namespace

lit_runout *runout_new() { return static_cast<lit_runout *>(calloc(1, sizeof(lit_runout))); }

void runout_free(lit_runout *ix)
{
    if (!ix) return;
    free(ix->runs_out);
    free(ix);
}

// A string the index knows to run out ends at the end of the data; any
// other is read.  The first one read to the end (re)builds the index for
// the current buffer, which grows when object streams are appended.
size_t rd_skip_string(const ppdf_ctx *ctx, size_t open)
{
    lit_runout *ix = ctx->lit;
    const size_t n = ctx->size;
    if (ix && ix->size == n && open < n && (ix->runs_out[open / 8] >> (open % 8) & 1)) return n;
    const size_t end = lit_skip(ctx->data, n, open);
    if (end >= n && ix && ix->size != n) build(ix, ctx->data, n);
    return end;
}

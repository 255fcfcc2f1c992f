// token.cpp - the readers of the one tokenizer of PDF syntax: white space
// and comments, numbers and their values, names, hex strings, and the
// token loop that uses them (see token.h).
#include "common/token.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// strtod in the "C" locale: PDF numbers always use a decimal point, and a
// host running in a locale with a decimal comma would otherwise read
// "9.96" as 9.  The locale object is made once and kept for the process.
double pdf_strtod_in_c(const char *text)
{
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c_locale ? strtod_l(text, nullptr, c_locale) : strtod(text, nullptr);
}

} // namespace

// A number text that is not a short decimal: strtod of its first 63 bytes.
double tok_number_slow(const uint8_t *s, size_t n)
{
    char copy[64];
    if (n > sizeof copy - 1) n = sizeof copy - 1;
    if (n > 0) memcpy(copy, s, n); // an empty text may come without bytes
    copy[n] = '\0';
    return pdf_strtod_in_c(copy);
}

double tok_strtod(const char *text)
{
    double v;
    if (tok_decimal(reinterpret_cast<const uint8_t *>(text), strlen(text), &v)) return v;
    return pdf_strtod_in_c(text);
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

// One pass over the token: its end is found as its escapes are decoded.
int tok_name(tok_bytes b, size_t pos, char *out, size_t cap, size_t *end)
{
    const uint8_t *d = b.data();
    const size_t n = b.size();
    if (pos + 1 >= n || d[pos] != '/' || d[pos + 1] == '/' || ch_name_stop(d[pos + 1])) return -1;
    size_t p = pos + 1, len = 0;
    while (p < n && !kChNameStop.of[d[p]]) {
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

namespace {

// The bytes a string reader (lit_reader with lit_next, hex_reader with
// hex_next) gives, at most cap of them stored; *pos past the string.
template <typename Reader, typename Next> int string_bytes(Reader r, Next next, size_t *pos, uint8_t *out, size_t cap)
{
    size_t count = 0;
    uint8_t c = 0;
    lit_step step;
    while ((step = next(&r, &c)) == LIT_BYTE)
        if (count < cap) out[count++] = c;
    if (step != LIT_END) return -1;
    *pos = r.pos;
    return static_cast<int>(count);
}

} // namespace

int tok_literal_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap)
{
    return string_bytes(lit_open(b.data(), b.size(), *pos), lit_next, pos, out, cap);
}

int tok_hex_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap, tok_hex_stray stray)
{
    return string_bytes(hex_open(b, *pos, stray), hex_next, pos, out, cap);
}

int tok_token_bytes(tok_bytes b, const token &t, uint8_t *out, size_t cap, tok_hex_stray stray)
{
    if (t.kind == TOK_LITERAL && !t.escaped) {
        const size_t len = t.end - t.start - 2 < cap ? t.end - t.start - 2 : cap;
        if (len > 0) memcpy(out, b.data() + t.start + 1, len);
        return static_cast<int>(len);
    }
    size_t q = t.start;
    return t.kind == TOK_LITERAL ? tok_literal_bytes(b, &q, out, cap) : tok_hex_bytes(b, &q, out, cap, stray);
}

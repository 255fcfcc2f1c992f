// content.cpp - content stream text scanner: finds the text-showing and
// text-positioning operators by their letters, decodes shown strings through
// the current font and stores the cleaned lines in the parse result.
#include "pdf/pdf_internal.h"
#include "common/chars.h"
#include "common/literal.h"
#include "font/font_internal.h"
#include "common/token.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBuf = 1024;      // line, array text, raw and decoded string
constexpr size_t kLineMax = 1022;  // bytes of text a line or array text holds

// Converts the first 39 characters of a run of number characters.
double run_value(const uint8_t *s, size_t n) { return tok_number_value(s, n < 39 ? n : 39); }

// A line or array text being gathered: at most 1,022 bytes and a NUL.
struct text_buf {
    char s[kBuf];
    size_t n;
};

// Pieces (t, k bytes without a NUL) are appended whole or not at all, so
// a line never ends in the middle of a character; a later, shorter piece
// may still fit.
void append(text_buf *b, const char *t, size_t k)
{
    if (k == 0 || b->n + k + 1 > kBuf - 1) return;
    memcpy(b->s + b->n, t, k);
    b->n += k;
    b->s[b->n] = 0;
}

// ------------------------------------------------ linear-time bookkeeping
//
// The scan retries a string or array that runs unterminated to the end of
// the stream one byte after its start, and again at every later opener.
// Each such attempt costs the rest of the stream, so a few megabytes of
// "(", "<" or "[" would take hours.  The records below answer, without
// rereading the stream, those later attempts whose outcome is already
// decided, and give every stream exactly the lines of the plain scan:
//
// Hex strings.  A hex string fails only when no ">" follows its "<".  Once
// one has failed, no ">" exists from that position on, so every later "<"
// fails the same way.
//
// Arrays.  Take the first array that runs off the end, opened at a.  From
// a + 1 on, the main scan stands only where that walk stood, or inside a
// run of number characters (which the walk takes whole and the scan byte by
// byte, neither seeing an opener there): both read the same strings at the
// same positions, and every operator byte the scan steps over the walk
// steps over too.  A later "[" is thus a byte the walk stepped over, and a
// walk from it retraces the abandoned one and cannot meet a "]" either; it
// is skipped by one byte at once.
//
// Literal strings.  Nesting makes later attempts differ: in "((a)" the
// first "(" fails while the second gives "a".  Let the first failing string
// open at base, and let D(x) be its nesting depth after byte x (1 after
// the opener; never 0, since it fails).  Every "(" at q > base, escaped or
// not, leaves the string of base in its plain state (no pending
// backslash), and a string opened at q reads the following bytes exactly
// as the string of base does, only with its depth shifted by 1 - D(q).  So
// the string at q closes at the first x > q with D(x) = D(q) - 1, and fails
// exactly when min over x > q of D(x) is at least D(q).  That minimum comes
// from a block index built once over the rest of the stream: the depth at
// each block's start and the least depth from each block to the end, plus
// the depths of the block holding q, refilled as q moves on (so the index
// costs about 17 bytes per 4 KiB of stream and 32 KiB besides).  D needs no
// string reader: a "(" or ")" counts unless the byte before it is a
// backslash that is not itself escaped (octal digits and line ends after a
// backslash never hold parentheses).  Should the index memory be refused,
// later strings are taken as failing: linear still, at the price of lines
// that may differ on such a stream.
//
// Tf names.  The font name is found by walking back to the nearest "/" or
// whitespace, which could cross the same long token once per Tf behind it;
// the nearest such byte is kept for the last position asked about.

constexpr size_t kBlock = 4096;

struct lit_index {
    int state;          // 0 none yet, 1 built, 2 could not be built
    size_t base;        // opener of the first string that ran to the end
    size_t nblk;
    int64_t *d0;        // depth before each block's first byte
    int64_t *tail;      // least depth from each block to the end
    uint8_t *esc0;      // whether each block's first byte is escaped
    size_t loaded;      // block whose depths are in dep and sm
    int32_t *dep;       // depth after each byte of that block, from d0
    int32_t *sm;        // least of dep from each byte to the block's end
};

struct scanner {
    const uint8_t *text;
    size_t len;
    ppdf_result *res;
    text_state *st;
    text_buf line;
    double line_size;
    uint8_t raw[kBuf];
    char dec[kBuf];
    size_t hex_no_gt;   // no ">" at or after this position
    int array_dead;     // an array ran off the end
    size_t array_dead_at;
    size_t sep_pos;     // nearest "/" or whitespace before sep_pos ...
    int64_t sep_at;     // ... is at sep_at (-1: none)
    lit_index li;
};

void li_free(lit_index *li)
{
    free(li->d0);
    li->d0 = nullptr;
}

// Builds the block index over the bytes after the failed opener at base.
void li_build(scanner *sc, size_t base)
{
    lit_index *li = &sc->li;
    size_t start = base + 1, rest = sc->len - start;
    size_t nblk = (rest + kBlock - 1) / kBlock;
    size_t w = rest < kBlock ? rest : kBlock;
    size_t bytes = nblk * (2 * sizeof(int64_t) + 1) + 2 * w * sizeof(int32_t) + 16;
    uint8_t *mem = static_cast<uint8_t *>(malloc(bytes));
    li->base = base;
    if (!mem) {
        li->state = 2;
        return;
    }
    li->d0 = reinterpret_cast<int64_t *>(mem);
    li->tail = li->d0 + nblk;
    li->dep = reinterpret_cast<int32_t *>(li->tail + nblk);
    li->sm = li->dep + w;
    li->esc0 = reinterpret_cast<uint8_t *>(li->sm + w);
    li->nblk = nblk;
    li->loaded = SIZE_MAX;
    int64_t d = 1;
    bool esc = false;
    for (size_t b = 0; b < nblk; b++) {
        size_t x0 = start + b * kBlock, x1 = x0 + kBlock < sc->len ? x0 + kBlock : sc->len;
        li->d0[b] = d;
        li->esc0[b] = esc;
        int64_t lo = INT64_MAX;
        for (size_t x = x0; x < x1; x++) {
            uint8_t c = sc->text[x];
            if (!esc) d += (c == '(') - (c == ')');
            esc = c == '\\' && !esc;
            if (d < lo) lo = d;
        }
        li->tail[b] = lo;
    }
    for (size_t b = nblk - 1; b-- > 0;)
        if (li->tail[b + 1] < li->tail[b]) li->tail[b] = li->tail[b + 1];
    li->state = 1;
}

// Whether the literal string opened at q > base must fail.
bool li_fails(scanner *sc, size_t q)
{
    lit_index *li = &sc->li;
    size_t start = li->base + 1, b = (q - start) / kBlock, i = (q - start) % kBlock;
    size_t x0 = start + b * kBlock;
    size_t blen = x0 + kBlock < sc->len ? kBlock : sc->len - x0;
    if (li->loaded != b) {
        int32_t d = 0;
        bool esc = li->esc0[b];
        for (size_t k = 0; k < blen; k++) {
            uint8_t c = sc->text[x0 + k];
            if (!esc) d += (c == '(') - (c == ')');
            esc = c == '\\' && !esc;
            li->dep[k] = d;
        }
        li->sm[blen - 1] = li->dep[blen - 1];
        for (size_t k = blen - 1; k-- > 0;)
            li->sm[k] = li->dep[k] < li->sm[k + 1] ? li->dep[k] : li->sm[k + 1];
        li->loaded = b;
    }
    int64_t dq = li->d0[b] + li->dep[i], after = INT64_MAX;
    if (i + 1 < blen) after = li->d0[b] + li->sm[i + 1];
    if (b + 1 < li->nblk && li->tail[b + 1] < after) after = li->tail[b + 1];
    return after >= dq;
}

int read_literal(scanner *sc, size_t *pos)
{
    size_t p = *pos;
    if (sc->li.state == 1 && p >= sc->li.base && (p == sc->li.base || li_fails(sc, p)))
        return -1;
    if (sc->li.state == 2 && p >= sc->li.base) return -1;
    int n = rd_raw_literal(sc->text, sc->len, pos, sc->raw);
    if (n < 0 && sc->li.state == 0 && p + 1 < sc->len) li_build(sc, p);
    return n;
}

int read_hex(scanner *sc, size_t *pos)
{
    size_t p = *pos;
    if (p + 1 >= sc->hex_no_gt) return -1;
    int n = rd_raw_hex(sc->text, sc->len, pos, sc->raw);
    if (n < 0 && p + 1 < sc->len && sc->text[p + 1] != '<' && p + 1 < sc->hex_no_gt)
        sc->hex_no_gt = p + 1;
    return n;
}

// Position of the nearest "/" or whitespace byte before j, or -1.
int64_t sep_before(scanner *sc, size_t j)
{
    auto sep = [](uint8_t c) { return c == '/' || ch_space(c); };
    if (j < sc->sep_pos) {
        if (sc->sep_at < static_cast<int64_t>(j)) return sc->sep_at;
        size_t k = j;
        while (k > 0 && !sep(sc->text[k - 1])) k--;
        sc->sep_at = k > 0 ? static_cast<int64_t>(k - 1) : -1;
    } else {
        // The last separator of [sep_pos, j), when there is one, is the
        // nearest: looked for from j backwards it is found after a few
        // bytes, and each byte is still looked at once at most.
        for (size_t x = j; x > sc->sep_pos; x--) {
            if (sep(sc->text[x - 1])) {
                sc->sep_at = static_cast<int64_t>(x - 1);
                break;
            }
        }
    }
    sc->sep_pos = j;
    return sc->sep_at;
}

// ------------------------------------------------------------ text state

void end_line(scanner *sc)
{
    if (sc->line.n == 0) return;
    emit_line(sc->res, sc->line.s, sc->line_size > 0 ? sc->line_size : sc->st->tf_size);
    sc->line.n = 0;
    sc->line.s[0] = 0;
    sc->line_size = 0;
}

void word_space(scanner *sc)
{
    text_buf *l = &sc->line;
    if (l->n == 0 || l->s[l->n - 1] == ' ' || l->n == kLineMax) return;
    l->s[l->n++] = ' ';
    l->s[l->n] = 0;
}

void grow_size(scanner *sc)
{
    if (sc->st->has_tf_size && sc->st->tf_size > sc->line_size) sc->line_size = sc->st->tf_size;
}

// Decodes the n raw bytes of one string through the current font into
// sc->dec; its length.  A stream that decodes none of one byte or more
// gives no text whatever its fonts (the page walk passes such a stream
// over when it is named again).
size_t decode(scanner *sc, int n)
{
    if (n > 0) sc->st->shown++;
    return pf_decode_fast(sc->st->font, sc->st->font_table, sc->raw, static_cast<size_t>(n), sc->dec, kBuf);
}

void show(scanner *sc, int n)
{
    const size_t k = decode(sc, n);
    append(&sc->line, sc->dec, k);
    grow_size(sc);
}

// After a string that ends at q: Tj, TJ, ' and " show it, any other
// operator leaves it unshown.  Returns where the scan goes on.
size_t after_string(scanner *sc, size_t q, int n)
{
    size_t r = q;
    while (r < sc->len && ch_space(sc->text[r])) r++;
    if (r + 1 < sc->len && sc->text[r] == 'T' && (sc->text[r + 1] == 'J' || sc->text[r + 1] == 'j')) {
        show(sc, n);
        return r + 2;
    }
    if (r < sc->len && (sc->text[r] == '\'' || sc->text[r] == '"')) {
        end_line(sc);
        show(sc, n);
        return r + 1;
    }
    return q;
}

// An array opened at p: its strings form the array text, and kerning of
// -100 or less between them becomes one space; shown only before TJ.
size_t scan_array(scanner *sc, size_t p)
{
    if (sc->array_dead && p > sc->array_dead_at) return p + 1;
    const uint8_t *t = sc->text;
    text_buf arr;
    arr.n = 0;
    arr.s[0] = 0;
    size_t i = p + 1;
    while (i < sc->len) {
        uint8_t c = t[i];
        if (c == ']') {
            size_t j = i + 1;
            while (j < sc->len && ch_space(t[j])) j++;
            if (j + 1 < sc->len && t[j] == 'T' && t[j + 1] == 'J') {
                append(&sc->line, arr.s, arr.n);
                grow_size(sc);
                return j + 2;
            }
            return i + 1;
        }
        if (c == '(' || (c == '<' && !(i + 1 < sc->len && t[i + 1] == '<'))) {
            size_t q = i;
            int n = c == '(' ? read_literal(sc, &q) : read_hex(sc, &q);
            if (n < 0) {
                i++;
                continue;
            }
            const size_t k = decode(sc, n);
            append(&arr, sc->dec, k);
            i = q;
        } else if (ch_num(c)) {
            size_t s = i;
            i = tok_number_run(tok_bytes(t, sc->len), i);
            if (run_value(t + s, i - s) <= -100.0 && arr.n > 0 && arr.s[arr.n - 1] != ' ' &&
                arr.n < kLineMax) {
                arr.s[arr.n++] = ' ';
                arr.s[arr.n] = 0;
            }
        } else {
            i++;
        }
    }
    sc->array_dead = 1;
    sc->array_dead_at = p;
    return p + 1;
}

// Tf: the size before it, and the font named by the token before that.
void set_font(scanner *sc, size_t p)
{
    double v[1];
    if (nums_before(sc->text, p, v, 1) == 1) {
        sc->st->tf_size = v[0];
        sc->st->has_tf_size = 1;
    }
    if (!sc->st->fonts) return;
    const uint8_t *t = sc->text;
    size_t j = p;
    while (j > 0 && ch_space(t[j - 1])) j--;
    while (j > 0 && ch_num(t[j - 1])) j--;
    while (j > 0 && ch_space(t[j - 1])) j--;
    int64_t k = sep_before(sc, j);
    if (k < 0 || t[k] != '/' || static_cast<size_t>(k) + 1 == j) return;
    char name[64];
    size_t n = j - static_cast<size_t>(k) - 1;
    if (n > 63) n = 63;
    memcpy(name, t + k + 1, n);
    name[n] = 0;
    sc->st->font = fm_find(sc->st->fonts, name);
    sc->st->font_table = page_font_table(sc->st->font_bytes, sc->st->fonts, sc->st->font);
}

// A "T" at p.  Returns where the scan goes on (len when it is over).
size_t two_letter(scanner *sc, size_t p)
{
    const uint8_t *t = sc->text;
    if (p + 1 >= sc->len) return sc->len;
    if (p + 2 < sc->len) {
        uint8_t c = t[p + 2];
        if (!ch_space(c) && c != 0 && !strchr("/[]<>()", c)) return p + 1;
    }
    double v[6];
    switch (t[p + 1]) {
    case 'f':
        set_font(sc, p);
        return p + 2;
    case 'd':
    case 'D':
        if (nums_before(t, p, v, 2) == 2 && v[1] == 0)
            word_space(sc);
        else
            end_line(sc);
        return p + 2;
    case 'm':
        if (nums_before(t, p, v, 6) == 6) {
            if (sc->st->has_last_tm && v[5] == sc->st->last_tm_y) {
                word_space(sc);
            } else {
                end_line(sc);
                sc->st->has_last_tm = 1;
                sc->st->last_tm_y = v[5];
            }
        } else {
            end_line(sc);
        }
        return p + 2;
    case '*':
        end_line(sc);
        return p + 2;
    default:
        return p + 1;
    }
}

// The bytes content_scan's loop looks at: string and array openers, the
// T of the text operators and the E of ET.
constexpr bool scan_acts_on(uint8_t c)
{
    switch (c) {
    case '(': case '<': case '[': case 'T': case 'E':
        return true;
    default:
        return false;
    }
}

} // namespace

// Operators are found by their letters in one forward pass; only the
// show operators (Tj, TJ, ', ") add text and only ET, T*, Td/TD, Tm, ' and "
// end lines.  Everything else, inline image data included, is just bytes.
void content_scan(const uint8_t *text, size_t len, ppdf_result *res, text_state *st)
{
    scanner sc;
    sc.text = text;
    sc.len = len;
    sc.res = res;
    sc.st = st;
    sc.line.n = 0;
    sc.line.s[0] = 0;
    sc.line_size = 0;
    sc.hex_no_gt = SIZE_MAX;
    sc.array_dead = 0;
    sc.array_dead_at = 0;
    sc.sep_pos = 0;
    sc.sep_at = -1;
    sc.li = lit_index{};
    size_t p = 0;
    while (p < len) {
        uint8_t c = text[p];
        if (c == '(' || c == '<') {
            if (c == '<' && p + 1 < len && text[p + 1] == '<') {
                p++;
                continue;
            }
            size_t q = p;
            int n = c == '(' ? read_literal(&sc, &q) : read_hex(&sc, &q);
            p = n < 0 ? p + 1 : after_string(&sc, q, n);
        } else if (c == '[') {
            p = scan_array(&sc, p);
        } else if (c == 'T') {
            p = two_letter(&sc, p);
        } else if (c == 'E' && p + 1 < len && text[p + 1] == 'T' && (p + 2 == len || ch_space(text[p + 2]))) {
            end_line(&sc);
            p += 2;
        } else {
            // The bytes up to the next one the scan acts on are passed in
            // one run (most of a stream is operands and other operators).
            p++;
            while (p < len && !scan_acts_on(text[p])) p++;
        }
    }
    end_line(&sc);
    li_free(&sc.li);
}

// Operands are read backwards from the operator: only the numbers right
// before it count, and the leftmost lands in out[0].
int nums_before(const uint8_t *text, size_t pos, double *out, int want)
{
    int k = 0;
    size_t i = pos;
    while (k < want) {
        while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n' || text[i - 1] == '\r'))
            i--;
        size_t e = i;
        while (i > 0 && ch_num(text[i - 1])) i--;
        if (i == e) break;
        out[k++] = run_value(text + i, e - i);
    }
    for (int j = 0; j < k / 2; j++) {
        double t = out[j];
        out[j] = out[k - 1 - j];
        out[k - 1 - j] = t;
    }
    return k;
}

// The string readers of the scan: digits of a hex string pair into
// bytes and anything else inside is passed over (an odd last digit is the
// high half of a last byte); literal strings nest and take the escapes of
// the file's syntax.  Bytes beyond the buffer's 1,024 are read and dropped.
int rd_raw_hex(const uint8_t *text, size_t len, size_t *pos, uint8_t *out)
{
    if (*pos + 1 >= len || text[*pos] != '<' || text[*pos + 1] == '<') return -1;
    return tok_hex_bytes(tok_bytes(text, len), pos, out, kBuf, TOK_HEX_SKIP);
}

int rd_raw_literal(const uint8_t *text, size_t len, size_t *pos, uint8_t *out)
{
    if (*pos + 1 >= len || text[*pos] != '(') return -1;
    return tok_literal_bytes(tok_bytes(text, len), pos, out, kBuf);
}

// lay_content.cpp - the content stream interpreter of the layout reading:
// tokens, the graphics and text state that placement needs (q/Q, cm, the
// text matrix and the text state operators), the show operators that make
// runs, and form XObjects read with their own matrix and resources.
#include "layout/lay_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/chars.h"
#include "common/literal.h"
#include "pdf/pdf_internal.h"

namespace {

constexpr int kStack = 32;      // q levels kept; deeper q/Q pairs only count
constexpr int kNums = 8;        // numeric operands kept (the last ones)
constexpr size_t kRaw = 1024;   // bytes of one string operand
constexpr int kMemo = 16;       // font names remembered per stream
constexpr int32_t kRunGlyphs = 2048;  // glyphs of one run; a longer show splits
constexpr int kItems = 512;     // strings and numbers of an array kept
constexpr int kCodes = 256;     // Type0 codes remembered per stream

// Content streams: the six white-space bytes and NUL separate tokens.
constexpr bool is_ws(uint8_t c) { return ch_space(c) || c == 0; }

// What a byte starts or is, one table lookup a byte.  The bytes of a word
// (an operator, a name) are those of the first two classes: any other
// ends it.
enum tok_class : uint8_t { c_word, c_num, c_space, c_name, c_string, c_hex, c_array, c_array_end, c_comment, c_delim };

constexpr std::array<uint8_t, 256> kClass = [] {
    std::array<uint8_t, 256> k{};
    for (int i = 0; i < 256; i++) {
        const uint8_t c = static_cast<uint8_t>(i);
        k[i] = is_ws(c)          ? c_space
               : ch_num(c)       ? c_num
               : c == '/'        ? c_name
               : c == '('        ? c_string
               : c == '<'        ? c_hex
               : c == '['        ? c_array
               : c == ']'        ? c_array_end
               : c == '%'        ? c_comment
               : ch_ps_delim(c)  ? c_delim
                                 : c_word;
    }
    return k;
}();

constexpr bool in_word(uint8_t c) { return kClass[c] <= c_num; }
static_assert(in_word('T') && in_word('1') && !in_word(' ') && !in_word(0) && !in_word('}') && !in_word('/'));

// The parameters of the graphics state that placement uses; q saves them.
struct gstate {
    lay_mat ctm;
    double tc, tw, th, tl, ts, tfs;
    int32_t font;
};

struct operands {
    double num[kNums];          // the last numeric operands ...
    size_t at[kNums];           // ... or where they start (see push_at)
    int nnum;
    size_t name_pos, name_len;  // last name operand, without the "/"
    int has_name;
    uint8_t str[kRaw];          // last string operand
    int str_len;                // -1: none
    size_t arr_end;             // last array operand: after its "]" ...
    int has_arr;
    int nitems;                 // ... its strings and numbers in items ...
    size_t arr_rest;            // ... and where those beyond them start, 0 none
};

// A string or number of an array operand, as reading the array found it:
// a string without escapes is shown from the stream (len bytes at p), the
// others are decoded from their "(" or "<" at p when shown.
enum tj_kind : uint8_t { tj_number, tj_raw, tj_literal, tj_hex };

struct tj_item {
    union {
        const uint8_t *p;       // strings
        double v;               // numbers
    };
    uint32_t len;
    tj_kind kind;
};

// The items of each kind.
tj_item tj_string(const uint8_t *p, uint32_t len, tj_kind kind)
{
    tj_item it;
    it.p = p;
    it.len = len;
    it.kind = kind;
    return it;
}

tj_item tj_num(double v)
{
    tj_item it;
    it.v = v;
    it.len = 0;
    it.kind = tj_number;
    return it;
}

// A glyph of the open run: the pool offset of its text and the gap before
// it, rendered.
struct glyph_at {
    uint32_t off;
    float gap;
};

struct font_memo {
    char name[64];              // as written (len bytes)
    uint64_t head;              // its first eight bytes
    size_t len;
    int32_t font;
};

// A Type0 font's code as decoding it gave: key 0 is an empty slot.
struct code_memo {
    uint32_t key;               // font + 1, byte count - 1, code
    uint32_t len;
    float w;
    int32_t is_space;
    char text[16];
};

struct interp {
    lay_reader *rd;
    const uint8_t *t;
    size_t n;
    size_t res;
    int depth;
    gstate gs;
    gstate stack[kStack];
    int sp;
    int64_t lost;               // q operators beyond the kept stack
    lay_mat tm, tlm;
    operands op;
    font_memo memo[kMemo];
    int nmemo;
    // The run being shown: its start, its advance so far, where its last
    // glyph's ink ends, the gap after that glyph (character and word
    // spacing, TJ adjustments), and each glyph's text offset and the gap
    // before it (rendered, in g).
    int run_open;
    lay_mat run_tm;
    lay_mat run_m;               // the run's matrix (run_matrix at its start)
    double run_scale, run_size;  // rendered length of a text space unit
                                 // along the baseline, and the font size
    double run_col;              // a stretch this wide is a column gap
    double run_dx;
    double run_ink;
    double pending;
    uint32_t run_text;
    int32_t ng;
    int codes_clear;            // codes holds no stale entry
    int path;                   // the last operator built or painted a path (push_at)
    // Buffers, not cleared at the start of a stream.
    glyph_at g[kRunGlyphs];
    uint32_t g_mark[kRunGlyphs];  // pool offsets where a word space goes
    tj_item items[kItems];        // of the last array operand
    code_memo codes[kCodes];      // cleared at the first Type0 code
    uint8_t scratch[kRaw];
};

void push_num(operands *op, double v)
{
    if (op->nnum == kNums) {
        memmove(op->num, op->num + 1, sizeof(double) * (kNums - 1));
        op->nnum--;
    }
    op->num[op->nnum++] = v;
}

// After an operator that builds or paints a path (m l c v y h re, f S B n
// and their kin) the numbers are kept as where they start, and read only
// when their operator uses them: path data, most of the numbers of a page
// with figures, is all read by operators that do not affect placement.
// Elsewhere most numbers are used.
void push_at(operands *op, size_t at)
{
    if (op->nnum == kNums) {
        memmove(op->at, op->at + 1, sizeof(size_t) * (kNums - 1));
        op->nnum--;
    }
    op->at[op->nnum++] = at;
}

void clear_ops(operands *op)
{
    op->nnum = 0;
    op->has_name = 0;
    op->str_len = -1;
    op->has_arr = 0;
}

// The last k numeric operands kept as positions, read (push_at).
[[gnu::noinline]] void read_kept(const interp *ip, int k, double *out)
{
    const operands &op = ip->op;
    for (int i = 0; i < k; i++) {
        size_t at = op.at[op.nnum - k + i];
        out[i] = lay_number(ip->t, ip->n, &at);
    }
}

// The last k numeric operands, leftmost first; false when fewer were given.
[[gnu::always_inline]] inline bool last_nums(const interp *ip, int k, double *out)
{
    const operands &op = ip->op;
    if (op.nnum < k) return false;
    if (ip->path)
        read_kept(ip, k, out);
    else
        for (int i = 0; i < k; i++) out[i] = op.num[op.nnum - k + i];
    return true;
}

// Decodes a name token's #hh escapes into out (at most cap - 1 bytes).
void name_text(const uint8_t *t, size_t pos, size_t len, char *out, size_t cap)
{
    size_t k = 0;
    for (size_t i = 0; i < len && k + 1 < cap; i++) {
        uint8_t c = t[pos + i];
        if (c == '#' && i + 2 < len && ch_hex_val(t[pos + i + 1]) >= 0 && ch_hex_val(t[pos + i + 2]) >= 0) {
            c = static_cast<uint8_t>(ch_hex_val(t[pos + i + 1]) * 16 + ch_hex_val(t[pos + i + 2]));
            i += 2;
        }
        out[k++] = static_cast<char>(c);
    }
    out[k] = 0;
}

// Reads the array operand opened at p once: its end ("[" counted against
// "]", strings stepped over) and, for TJ, its strings and numbers at any
// depth in order (the first kItems of them; TJ reads the rest again from
// where they start).  Returns the end, or 0 when the array runs off the
// end of the stream.
size_t read_array(interp *ip, size_t p)
{
    const uint8_t *t = ip->t;
    const size_t n = ip->n;
    tj_item *items = ip->items;
    int ni = 0;
    size_t rest = 0;
    const auto keep = [&](size_t start, tj_item it) {
        if (ni < kItems)
            items[ni++] = it;
        else if (rest == 0)
            rest = start;
    };
    int depth = 0;
    size_t i = p;
    while (i < n) {
        const uint8_t c = t[i];
        const uint8_t k = kClass[c];
        // Strings and numbers, most of an array, by plain branches.
        if (k == c_string) {
            size_t e = lit_end_unescaped(t, n, i);
            tj_kind kind = tj_raw;
            if (e == 0) {
                e = lit_end(t, n, i);
                kind = tj_literal;
            }
            if (e == SIZE_MAX) return 0;
            // A string keeps its first kRaw bytes, as rd_raw_literal does.
            if (kind == tj_raw)
                keep(i, tj_string(t + i + 1, static_cast<uint32_t>(std::min(e - i - 2, kRaw)), tj_raw));
            else
                keep(i, tj_string(t + i, 0, tj_literal));
            i = e;
            continue;
        }
        if (k == c_num) {
            const size_t start = i;
            const double v = lay_number(t, n, &i);
            keep(start, tj_num(v));
            continue;
        }
        switch (k) {
        case c_array:
            depth++;
            i++;
            break;
        case c_array_end:
            i++;
            if (--depth == 0) {
                ip->op.nitems = ni;
                ip->op.arr_rest = rest;
                return i;
            }
            break;
        case c_hex: {
            if (i + 1 < n && t[i + 1] == '<') {
                i++;
                break;
            }
            const void *close = memchr(t + i + 1, '>', n - i - 1);
            if (!close) return 0;
            keep(i, tj_string(t + i, 0, tj_hex));
            i = static_cast<size_t>(static_cast<const uint8_t *>(close) - t) + 1;
            break;
        }
        default:
            i++;
            break;
        }
    }
    return 0;
}

// ------------------------------------------------------------------ runs

double norm(double x, double y) { return std::sqrt(x * x + y * y); }

lay_font *cur_font(const interp *ip)
{
    return ip->gs.font >= 0 ? &ip->rd->fonts[ip->gs.font] : nullptr;
}

// The run's matrix: text space of the run's start to the visible page.
lay_mat run_matrix(const interp *ip) { return lay_mul(ip->run_tm, ip->gs.ctm); }

void open_run(interp *ip)
{
    ip->run_open = 1;
    ip->run_tm = ip->tm;
    const lay_mat m = run_matrix(ip);
    ip->run_m = m;
    ip->run_scale = norm(m.a, m.b);
    ip->run_size = std::fabs(ip->gs.tfs) * norm(m.c, m.d);
    ip->run_col = lay_column_gap_limit(ip->run_size);
    ip->run_dx = 0;
    ip->run_ink = 0;
    ip->pending = 0;
    ip->run_text = ip->rd->pool_used;
    ip->ng = 0;
}

bool grow_runs(lay_reader *rd)
{
    if (rd->nruns < rd->cap_runs) return true;
    if (rd->cap_runs >= kLayMaxRuns) return false;
    int32_t cap = rd->cap_runs ? rd->cap_runs * 2 : 512;
    if (cap > kLayMaxRuns) cap = kLayMaxRuns;
    void *p = realloc(rd->runs, sizeof(lay_run) * static_cast<size_t>(cap));
    if (!p) return false;
    rd->runs = static_cast<lay_run *>(p);
    rd->cap_runs = cap;
    return true;
}

// Puts word spaces into the open run's text.  In a run of a few glyphs or
// more a gap counts by how much it exceeds the run's narrowest gap:
// Distiller spaces every letter with Tc and takes the spacing back with
// TJ kerns except between words, while a letter-spaced heading has the
// same wide gap everywhere and no space.  Ghostscript writes the space of
// "r M" as the Tc of a two-glyph run: short runs count every gap whole.
// A run whose widest gap is no word gap has nothing more to look at.
constexpr int32_t kBaseGlyphs = 4;

void space_run(interp *ip, double space, double size)
{
    lay_reader *rd = ip->rd;
    const int32_t ng = ip->ng;
    const glyph_at *gl = ip->g;
    // The narrowest gap (1e300 when none is below infinity) and the widest,
    // compared as the floats they are.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Two glyphs a step, each into a pair of its own: neither comparison
    // ever takes a NaN, and which of two equal zeros is kept does not
    // change any comparison below.
    float lo = kInf, hi = -kInf, lo2 = kInf, hi2 = -kInf;
    int32_t j = 1;
    for (; j + 1 < ng; j += 2) {
        const float x = gl[j].gap, y = gl[j + 1].gap;
        lo = std::min(lo, x);
        if (x > hi) hi = x;
        lo2 = std::min(lo2, y);
        if (y > hi2) hi2 = y;
    }
    if (j < ng) {
        const float x = gl[j].gap;
        lo = std::min(lo, x);
        if (x > hi) hi = x;
    }
    lo = std::min(lo, lo2);
    if (hi2 > hi) hi = hi2;
    double base = lo < kInf ? static_cast<double>(lo) : 1e300;
    const double top = hi;
    if (ng < kBaseGlyphs || base < 0) base = 0;
    const double limit = lay_word_gap_limit(space, size);
    if (!(top - base > limit)) return;
    // First where the spaces go: a word gap is carried past glyphs without
    // text to the next glyph with text, which gets a space before it when
    // some text comes before it and neither that text's last byte nor the
    // glyph's first is a space already.  Glyph texts follow one another in
    // the pool, so the byte before a glyph's text is the end of the text
    // before it.
    const uint32_t end = rd->pool_used;
    char *pool = rd->pool;
    uint32_t adds = 0;
    const glyph_at *const stop = gl + ng;
    for (const glyph_at *q = gl + 1; q < stop; q++) {
        if (!(q->gap - base > limit)) continue;
        while (q < stop && q->off == (q + 1 < stop ? q[1].off : end)) q++;
        if (q == stop) break;
        const uint32_t a = q->off;
        if (a > ip->run_text && pool[a - 1] != ' ' && pool[a] != ' ') ip->g_mark[adds++] = a;
    }
    if (adds == 0 || end + adds > rd->pool_cap) return;
    // Then the run's text (the end of the pool) moves right in place, from
    // its end back, each stretch by the spaces that go before it.
    uint32_t to = end;
    for (uint32_t m = adds; m-- > 0;) {
        const uint32_t a = ip->g_mark[m];
        memmove(pool + a + m + 1, pool + a, to - a);
        pool[a + m] = ' ';
        to = a;
    }
    rd->pool_used = end + adds;
}

// Ends the open run: stores it when it holds text and starts on the page,
// and moves the text matrix past it.  The run's matrix and scales are the
// ones worked out when it opened: nothing that changes them can come
// between the two.
void close_run(interp *ip)
{
    if (!ip->run_open) return;
    ip->run_open = 0;
    lay_reader *rd = ip->rd;
    const gstate &g = ip->gs;
    const lay_mat &m = ip->run_m;
    ip->tm.e += ip->run_dx * ip->tm.a;
    ip->tm.f += ip->run_dx * ip->tm.b;
    if (rd->pool_used == ip->run_text) return;
    lay_run r{};
    lay_apply(m, 0, g.ts, &r.x0, &r.y0);
    lay_apply(m, ip->run_ink, g.ts, &r.x1, &r.y1);
    const lay_font *f = cur_font(ip);
    double vs = f ? f->vscale : 1.0, sp = f ? f->space : 0.25;
    const double xn = ip->run_scale;
    r.size = ip->run_size * vs;
    r.space = sp * std::fabs(g.tfs * g.th) * xn;
    double sgn = g.tfs * g.th < 0 ? -1.0 : 1.0;
    if (xn > 0) {
        r.dx = sgn * m.a / xn;
        r.dy = sgn * m.b / xn;
    } else {
        r.dx = 1;
        r.dy = 0;
    }
    // Text placed well off the visible page is not seen by a reader.
    double margin = r.size > 0 ? r.size : 1;
    bool off = !(r.x0 >= -margin && r.x0 <= rd->page_w + margin && r.y0 >= -margin && r.y0 <= rd->page_h + margin);
    if (off || !(r.size == r.size) || !grow_runs(rd)) {
        rd->pool_used = ip->run_text;
        return;
    }
    space_run(ip, r.space, r.size);
    r.font = g.font;
    r.text = ip->run_text;
    r.len = rd->pool_used - ip->run_text;
    r.seq = rd->nruns;
    rd->runs[rd->nruns++] = r;
}

// Bytes of a string without a usable font: printable ASCII as itself,
// Latin-1 letters as their code points, half an em each.
int plain_code(uint8_t b, lay_glyph *g)
{
    size_t k = 0;
    if (b >= 0x20 && b != 0x7F && !(b >= 0x80 && b < 0xA0)) k = utf8_emit(g->buf, 0, 16, b);
    g->text = g->buf;
    g->len = static_cast<uint32_t>(k);
    g->w = 0.5f;
    g->is_space = b == ' ';
    return 1;
}

// The gap after a glyph: character spacing, and word spacing after a
// one-byte code 32 (written as the sum was: the same rounding).
double char_gap(const gstate &g) { return (g.tc + 0.0) * g.th; }
double word_gap(const gstate &g) { return (g.tc + g.tw) * g.th; }

// Whether the current font is a simple font whose codes' texts can be
// read in place once worked out.
bool simple_font(const lay_font *f) { return f && f->kind != lay_type0 && f->code_bytes == 1 && f->text; }

// The next code of s[0, len) in the current font, a Type0 font f, through
// the stream's memo of codes: decoding one walks the font's tables (its
// CMap, its widths), and a page shows the same codes again and again.
// Returns its byte count, as lay_next_code does.
int type0_code(interp *ip, lay_font *f, const uint8_t *s, size_t len, lay_glyph *g)
{
    const int k = f->code_bytes == 1 || len < 2 ? 1 : 2;
    const uint32_t code = k == 2 ? static_cast<uint32_t>(s[0]) << 8 | s[1] : s[0];
    const uint32_t font = static_cast<uint32_t>(ip->gs.font);
    const uint32_t key = (font + 1) << 17 | static_cast<uint32_t>(k - 1) << 16 | code;
    if (!ip->codes_clear) {
        for (code_memo &c : ip->codes) c.key = 0;
        ip->codes_clear = 1;
    }
    code_memo &m = ip->codes[(code ^ code >> 7 ^ font << 3) & (kCodes - 1)];
    if (m.key != key) {
        const int got = lay_next_code(ip->rd, f, s, len, g);
        if (got != k || g->len >= sizeof m.text) return got;
        m.key = key;
        m.len = g->len;
        m.w = g->w;
        m.is_space = g->is_space;
        memcpy(m.text, g->text, g->len);
    }
    g->text = m.text;
    g->len = m.len;
    g->w = m.w;
    g->is_space = m.is_space;
    return k;
}

// Shows the first glyph of s[0, len) in the current font from the current
// point, on the run state in ip; returns its byte count.  Space glyphs
// leave no ink.  A stretch from the last ink to the glyph as wide as a
// column (a table cell placed by TJ, the parts of a manual page's header
// that gropdf pads with spaces) starts a new run.
size_t show_glyph(interp *ip, const uint8_t *s, size_t len)
{
    lay_font *f = cur_font(ip);
    lay_reader *rd = ip->rd;
    const gstate &g = ip->gs;
    int k = 1;
    lay_glyph gl;
    if (simple_font(f) && f->ready[s[0]]) {
        const uint8_t c = s[0];
        gl.text = f->text[c];
        gl.len = f->ready[c] - 1u;
        gl.w = f->widths[c];
        gl.is_space = c == 32;
    } else if (f && f->kind == lay_type0) {
        k = type0_code(ip, f, s, len, &gl);
    } else {
        k = f ? lay_next_code(rd, f, s, len, &gl) : plain_code(s[0], &gl);
    }
    bool blank = gl.len == 1 && gl.text[0] == ' ';
    double gap = 0;
    if (ip->run_open) {
        double stretch = (ip->run_dx - ip->run_ink) * ip->run_scale;
        gap = ip->pending * ip->run_scale;
        bool col = !blank && (stretch > ip->run_col || -stretch > ip->run_col);
        if (ip->ng >= kRunGlyphs || col) {
            close_run(ip);
            gap = 0;
        }
    }
    if (!ip->run_open) open_run(ip);
    ip->g[ip->ng++] = glyph_at{rd->pool_used, static_cast<float>(gap)};
    if (rd->pool_used + gl.len <= rd->pool_cap) {
        // A glyph's text is a few bytes: copied by hand.
        char *to = rd->pool + rd->pool_used;
        for (uint32_t b = 0; b < gl.len; b++) to[b] = gl.text[b];
        rd->pool_used += gl.len;
    }
    ip->run_dx += gl.w * g.tfs * g.th;
    if (!blank) ip->run_ink = ip->run_dx;
    ip->pending = gl.is_space ? word_gap(g) : char_gap(g);
    ip->run_dx += ip->pending;
    return static_cast<size_t>(k);
}

// A TJ adjustment of v thousandths of text space: it widens (or narrows)
// the gap before the next glyph of the open run, or moves the text matrix
// between runs.
double tj_shift(const gstate &g, double v) { return -v / 1000.0 * g.tfs * g.th; }

// The bytes of a string item: in place, or decoded into scratch (none when
// the string cannot be read).
[[gnu::always_inline]] inline const uint8_t *item_text(interp *ip, const tj_item &it, size_t *len)
{
    if (it.kind == tj_raw) {
        *len = it.len;
        return it.p;
    }
    size_t from = static_cast<size_t>(it.p - ip->t);
    int n = it.kind == tj_literal ? rd_raw_literal(ip->t, ip->n, &from, ip->scratch)
                                  : rd_raw_hex(ip->t, ip->n, &from, ip->scratch);
    *len = n > 0 ? static_cast<size_t>(n) : 0;
    return ip->scratch;
}

// show_items in a font whose glyphs all go through show_glyph.
void show_items_other(interp *ip, const tj_item *items, int count)
{
    for (int k = 0; k < count; k++) {
        const tj_item &it = items[k];
        if (it.kind == tj_number) {
            const double shift = tj_shift(ip->gs, it.v);
            if (ip->run_open) {
                ip->pending += shift;
                ip->run_dx += shift;
            } else {
                ip->tm.e += shift * ip->tm.a;
                ip->tm.f += shift * ip->tm.b;
            }
            continue;
        }
        size_t len;
        const uint8_t *s = item_text(ip, it, &len);
        for (size_t i = 0; i < len;) i += show_glyph(ip, s + i, len - i);
    }
}

// Shows the strings of items[0, count) and applies its numbers in order:
// a TJ adjustment of v thousandths of text space widens (or narrows) the
// gap before the next glyph, or moves the text matrix between runs.  The
// common glyph, a simple font's code worked out already in an open run
// that goes on, is shown here with the run's state in locals (stores into
// the pool could alias any field) and no calls, so that the state stays in
// registers; the adjustments and the strings without escapes between such
// glyphs are taken in the same loop, and a code shown for the first time
// too once its text is worked out.  The others go through show_glyph, the
// state handed over in ip.  A simple font's run opens before its first
// glyph, which then takes the loop too (the gap before a run's first glyph
// is never read).
void show_items(interp *ip, const tj_item *items, int count)
{
    lay_font *const f = cur_font(ip);
    if (!simple_font(f)) {
        show_items_other(ip, items, count);
        return;
    }
    lay_reader *rd = ip->rd;
    const gstate &g = ip->gs;
    const double cgap = char_gap(g), wgap = word_gap(g), tfs = g.tfs, th = g.th;
    const char(*texts)[16] = f->text;
    char *const pool = rd->pool;
    const uint32_t cap = rd->pool_cap;
    bool open;
    double dx, ink, pending, scale, col;
    uint32_t used;
    glyph_at *og;  // the next glyph of the run
    const auto load = [&] {
        open = ip->run_open != 0;
        dx = ip->run_dx;
        ink = ip->run_ink;
        pending = ip->pending;
        scale = ip->run_scale;
        col = ip->run_col;
        used = rd->pool_used;
        og = ip->g + ip->ng;
    };
    const auto save = [&] {
        ip->run_dx = dx;
        ip->run_ink = ink;
        ip->pending = pending;
        ip->ng = static_cast<int32_t>(og - ip->g);
        rd->pool_used = used;
    };
    load();
    // The string being shown is [at, end); item comes next.
    const uint8_t *at = nullptr, *end = nullptr;
    const tj_item *item = items, *const items_end = items + count;
    for (;;) {
        if (open) {
            // Glyphs that fit in the run and in the pool whatever their
            // text: the loop stops at the glyph last.
            const glyph_at *const last = og + std::min<ptrdiff_t>(ip->g + kRunGlyphs - og, (cap - used) / 16);
            for (;;) {
                for (; at < end; at++) {
                    const uint8_t c = *at;
                    const uint32_t r = f->ready[c];
                    if (r == 0 || og == last) goto glyph;
                    const char *text = texts[c];
                    // The table's texts end in a NUL: a lone space is " \0".
                    const bool blank = memcmp(text, " ", 2) == 0;
                    const double stretch = (dx - ink) * scale;
                    if (!blank && std::fabs(stretch) > col) goto glyph;
                    *og++ = glyph_at{used, static_cast<float>(pending * scale)};
                    memcpy(pool + used, text, 16);  // a table entry: 16 bytes
                    used += r - 1;
                    dx += static_cast<double>(f->widths[c]) * tfs * th;
                    if (!blank) ink = dx;
                    pending = c == 32 ? wgap : cgap;
                    dx += pending;
                }
                if (item == items_end) goto done;
                if (item->kind == tj_raw) {
                    at = item->p;
                    end = at + item->len;
                } else if (item->kind == tj_number) {
                    const double shift = tj_shift(g, item->v);
                    pending += shift;
                    dx += shift;
                } else {
                    break;
                }
                item++;
            }
        }
    glyph:
        if (at < end) {
            if (!open) {
                // A glyph is shown now: the run opens here rather than
                // in show_glyph, so that its first glyph takes the loop.
                save();
                open_run(ip);
                load();
                continue;
            }
            if (!f->ready[*at]) {
                // A code shown for the first time: once its text is worked
                // out the loop takes it.
                lay_glyph gl;
                lay_next_code(rd, f, at, static_cast<size_t>(end - at), &gl);
                if (f->ready[*at]) continue;
            }
            save();
            at += show_glyph(ip, at, static_cast<size_t>(end - at));
            load();
            continue;
        }
        if (item == items_end) break;
        const tj_item &it = *item++;
        if (it.kind == tj_number) {
            const double shift = tj_shift(g, it.v);
            if (open) {
                pending += shift;
                dx += shift;
            } else {
                ip->tm.e += shift * ip->tm.a;
                ip->tm.f += shift * ip->tm.b;
            }
            continue;
        }
        size_t len;
        at = item_text(ip, it, &len);
        end = at + len;
    }
done:
    save();
}

void show_string(interp *ip)
{
    if (ip->op.str_len < 0) return;
    const tj_item it = tj_string(ip->op.str, static_cast<uint32_t>(ip->op.str_len), tj_raw);
    show_items(ip, &it, 1);
    close_run(ip);
}

// TJ: the array operand's strings and numbers as reading the array kept
// them, then those beyond them read again.
void show_array(interp *ip)
{
    if (!ip->op.has_arr) return;
    show_items(ip, ip->items, ip->op.nitems);
    const uint8_t *t = ip->t;
    const size_t end = ip->op.arr_end - 1;
    size_t i = ip->op.arr_rest;
    while (i > 0 && i < end) {
        uint8_t c = t[i];
        tj_item it;
        if (c == '(' || (c == '<' && i + 1 < end && t[i + 1] != '<')) {
            int k = c == '(' ? rd_raw_literal(t, end, &i, ip->scratch) : rd_raw_hex(t, end, &i, ip->scratch);
            if (k < 0) break;
            it = tj_string(ip->scratch, static_cast<uint32_t>(k), tj_raw);
        } else if (ch_num(c)) {
            it = tj_num(lay_number(t, end, &i));
        } else {
            i++;
            continue;
        }
        show_items(ip, &it, 1);
    }
    close_run(ip);
}

// ---------------------------------------------------------------- state

void td(interp *ip, double tx, double ty)
{
    lay_mat &l = ip->tlm;
    l.e += tx * l.a + ty * l.c;
    l.f += tx * l.b + ty * l.d;
    ip->tm = l;
}

void next_line(interp *ip) { td(ip, 0, -ip->gs.tl); }

// The font named by the Tf operand, through the stream's resources.  The
// stream's memo keeps names as written (a name and its #-escaped spelling
// are two entries, which find the same font); most fit in their first
// eight bytes.  Longer names than a memo entry holds are looked up each
// time.
[[gnu::noinline]] void set_font(interp *ip)
{
    double v[1];
    if (last_nums(ip, 1, v)) ip->gs.tfs = v[0];
    if (!ip->op.has_name) return;
    const uint8_t *raw = ip->t + ip->op.name_pos;
    const size_t len = ip->op.name_len;
    const bool keep = len < sizeof ip->memo[0].name;
    uint64_t head = 0;
    if (std::endian::native == std::endian::little && ip->op.name_pos + sizeof head <= ip->n) {
        memcpy(&head, raw, sizeof head);
        if (len < sizeof head) head &= (uint64_t{1} << (8 * len)) - 1;  // the first len bytes
    } else {
        memcpy(&head, raw, std::min(len, sizeof head));
    }
    if (keep) {
        for (int i = 0; i < ip->nmemo; i++) {
            const font_memo &m = ip->memo[i];
            if (m.head == head && m.len == len && (len <= 8 || memcmp(m.name + 8, raw + 8, len - 8) == 0)) {
                ip->gs.font = m.font;
                return;
            }
        }
    }
    char name[64];
    name_text(ip->t, ip->op.name_pos, len, name, sizeof name);
    int32_t font = -1;
    size_t dict;
    if (ip->res && lay_font_resource(ip->rd, ip->res, name, &dict)) font = lay_font_get(ip->rd, dict);
    ip->gs.font = font;
    if (!keep) return;
    int slot = ip->nmemo < kMemo ? ip->nmemo++ : kMemo - 1;
    memcpy(ip->memo[slot].name, raw, len);
    ip->memo[slot].head = head;
    ip->memo[slot].len = len;
    ip->memo[slot].font = font;
}

// Reads a six-number array value (a form's /Matrix) at pos.
bool read_matrix(const ppdf_ctx *ctx, size_t pos, lay_mat *m)
{
    double v[6];
    if (!lay_numbers(ctx, pos, v, 6)) return false;
    *m = lay_mat{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// Do: a form XObject is read with its /Matrix and its /Resources (the
// current ones when it has none), once per page and to a fixed depth.
void do_xobject(interp *ip)
{
    if (!ip->op.has_name || ip->depth >= kLayMaxFormDepth) return;
    lay_reader *rd = ip->rd;
    ppdf_ctx *ctx = rd->ctx;
    char name[64];
    name_text(ip->t, ip->op.name_pos, ip->op.name_len, name, sizeof name);
    size_t value, dict, v;
    int64_t num;
    if (!ip->res || !lay_resource(rd, ip->res, "XObject", name, &value)) return;
    if (!rd_ref(ctx, &value, &num) || rd->nforms >= kLayMaxForms) return;
    for (int i = 0; i < rd->nforms; i++)
        if (rd->forms[i] == num) return;
    rd->forms[rd->nforms++] = num;
    if (!ctx_obj_dict(ctx, num, &dict)) return;
    char sub[16];
    if (!dict_find(ctx, dict, "Subtype", &v)) return;
    rd_skip_ws(ctx, &v);
    if (rd_name(ctx, v, sub, sizeof sub) <= 0 || strcmp(sub, "Form") != 0) return;
    lay_mat m = kLayIdentity;
    if (dict_find(ctx, dict, "Matrix", &v)) read_matrix(ctx, v, &m);
    size_t res = ip->res;
    if (dict_find(ctx, dict, "Resources", &v)) res = v;
    size_t len = 0;
    uint8_t *data = stream_decode(ctx, dict, &len);
    if (!data) return;
    close_run(ip);
    lay_interpret(rd, data, len, res, lay_mul(m, ip->gs.ctm), ip->depth + 1);
    free(data);
}

// Inline image data after ID runs to an "EI" that stands alone between
// white space (or the end); returns where the scan goes on.
size_t skip_inline_image(const interp *ip, size_t p)
{
    const uint8_t *t = ip->t;
    size_t i = p;
    while (i < ip->n && !(i + 1 < ip->n && t[i] == 'I' && t[i + 1] == 'D' && (i == 0 || is_ws(t[i - 1]) || ch_ps_delim(t[i - 1])) &&
                          (i + 2 >= ip->n || is_ws(t[i + 2]))))
        i++;
    for (i += 3; i + 1 < ip->n; i++)
        if (t[i] == 'E' && t[i + 1] == 'I' && is_ws(t[i - 1]) && (i + 2 == ip->n || is_ws(t[i + 2]) || ch_ps_delim(t[i + 2])))
            return i + 2;
    return ip->n;
}

// Whether o[0, k) builds or paints a path (m l c v y h re, f F S s B b n
// and the starred ones but T*): such an operator changes nothing that
// placement uses.
constexpr std::array<bool, 256> kPathOp = [] {
    std::array<bool, 256> k{};
    for (uint8_t c : {'m', 'l', 'c', 'v', 'y', 'h', 'f', 'F', 'S', 's', 'B', 'b', 'n'}) k[c] = true;
    return k;
}();

bool path_op(const uint8_t *o, size_t k)
{
    if (k == 1) return kPathOp[o[0]];
    return k == 2 && o[0] != 'T' && ((o[0] == 'r' && o[1] == 'e') || o[1] == '*');
}

// Runs the operator t[p, p + k); returns where the scan goes on.
size_t run_op(interp *ip, size_t p, size_t k)
{
    const uint8_t *o = ip->t + p;
    size_t next = p + k;
    double v[6];
    gstate &g = ip->gs;
    auto is = [&](const char *s) { return strlen(s) == k && memcmp(o, s, k) == 0; };
    bool path = false;  // path_op(o, k), found on the way
    if (k == 1) {
        switch (o[0]) {
        case 'q':
            if (ip->sp < kStack)
                ip->stack[ip->sp++] = g;
            else
                ip->lost++;
            break;
        case 'Q':
            if (ip->lost > 0)
                ip->lost--;
            else if (ip->sp > 0)
                g = ip->stack[--ip->sp];
            break;
        case '\'':
            next_line(ip);
            show_string(ip);
            break;
        case '"':
            if (last_nums(ip, 2, v)) {
                g.tw = v[0];
                g.tc = v[1];
            }
            next_line(ip);
            show_string(ip);
            break;
        default:
            path = kPathOp[o[0]];
            break;
        }
    } else if (k == 2) {
        if (o[0] == 'T') {
            switch (o[1]) {
            case 'j': show_string(ip); break;
            case 'J': show_array(ip); break;
            case 'f': set_font(ip); break;
            case 'd':
                if (last_nums(ip, 2, v)) td(ip, v[0], v[1]);
                break;
            case 'D':
                if (last_nums(ip, 2, v)) {
                    g.tl = -v[1];
                    td(ip, v[0], v[1]);
                }
                break;
            case 'm':
                if (last_nums(ip, 6, v)) ip->tm = ip->tlm = lay_mat{v[0], v[1], v[2], v[3], v[4], v[5]};
                break;
            case '*': next_line(ip); break;
            case 'L':
                if (last_nums(ip, 1, v)) g.tl = v[0];
                break;
            case 'c':
                if (last_nums(ip, 1, v)) g.tc = v[0];
                break;
            case 'w':
                if (last_nums(ip, 1, v)) g.tw = v[0];
                break;
            case 'z':
                if (last_nums(ip, 1, v)) g.th = v[0] / 100.0;
                break;
            case 's':
                if (last_nums(ip, 1, v)) g.ts = v[0];
                break;
            default:
                break;
            }
        } else if ((o[0] == 'r' && o[1] == 'e') || o[1] == '*') {
            path = true;
        } else if (is("cm")) {
            if (last_nums(ip, 6, v)) g.ctm = lay_mul(lay_mat{v[0], v[1], v[2], v[3], v[4], v[5]}, g.ctm);
        } else if (is("BT")) {
            ip->tm = ip->tlm = kLayIdentity;
        } else if (is("Do")) {
            do_xobject(ip);
        } else if (is("BI")) {
            next = skip_inline_image(ip, next);
        }
    }
    ip->path = path;
    clear_ops(&ip->op);
    return next;
}

// The bytes of numbers and white space.
constexpr std::array<bool, 256> kNumOrSpace = [] {
    std::array<bool, 256> k{};
    for (int c = 0; c < 256; c++) k[c] = kClass[c] == c_num || kClass[c] == c_space;
    return k;
}();

// Pushes the numbers of t[from, to), numbers and white space only, as
// positions (push_at).
void push_numbers(interp *ip, size_t from, size_t to)
{
    const uint8_t *t = ip->t;
    for (size_t p = from; p < to;) {
        if (kClass[t[p]] != c_num) {
            p++;
            continue;
        }
        push_at(&ip->op, p);
        while (p < to && kClass[t[p]] == c_num) p++;
    }
}

// A number after a path operator: the numbers, white space and path
// operators from it on, most of the bytes of a figure, are stepped over in
// one loop that tokenizes them as the general loop does (a path operator
// only clears the operands).  Anything else, another operator included,
// ends the loop with the numbers before it pushed as positions (their
// tokens are the runs of number characters, as lay_number reads them);
// returns where it starts.
[[gnu::noinline]] size_t path_run(interp *ip, size_t p)
{
    const uint8_t *t = ip->t;
    const size_t n = ip->n;
    size_t from = p;  // where the operands of the next operator start
    bool cleared = false;
    for (;;) {
        const uint8_t *q = t + p;
        while (q < t + n && kNumOrSpace[*q]) q++;
        p = static_cast<size_t>(q - t);
        if (p >= n || kClass[t[p]] != c_word) break;
        const size_t s = p;
        while (p < n && in_word(t[p])) p++;
        if (path_op(t + s, p - s)) {
            if (!cleared) clear_ops(&ip->op);
            cleared = true;
            from = p;
            continue;
        }
        p = s;
        break;
    }
    push_numbers(ip, from, p);
    return p;
}

} // namespace

// One pass over the tokens; operands gather until their operator.  A
// string or array that runs off the end of the stream ends the reading
// of that stream, as it would end any interpreter.
void lay_interpret(lay_reader *rd, const uint8_t *data, size_t n, size_t res_pos, const lay_mat &ctm, int depth)
{
    interp *ip = static_cast<interp *>(malloc(sizeof(interp)));
    if (!ip) return;
    memset(ip, 0, offsetof(interp, g));
    ip->rd = rd;
    ip->t = data;
    ip->n = n;
    ip->res = res_pos;
    ip->depth = depth;
    ip->gs = gstate{ctm, 0, 0, 1, 0, 0, 0, -1};
    ip->tm = ip->tlm = kLayIdentity;
    ip->nmemo = 0;
    ip->run_open = 0;
    clear_ops(&ip->op);
    const uint8_t *t = data;
    size_t p = 0;
    bool go = true, path = false;  // ip->path, kept here
    while (go && p < n) {
        const uint8_t c = t[p];
        const uint8_t k = kClass[c];
        // White space, numbers and operators, most of the tokens, are told
        // apart by plain branches, which predict better than a jump table.
        if (k == c_space) {
            p++;
            continue;
        }
        if (k == c_num) {
            if (!path) {
                push_num(&ip->op, lay_number(t, n, &p));
                continue;
            }
            p = path_run(ip, p);
            continue;
        }
        if (k == c_word) {
            size_t s = p;
            while (p < n && in_word(t[p])) p++;
            p = run_op(ip, s, p - s);
            path = ip->path != 0;
            continue;
        }
        switch (k) {
        case c_comment:
            while (p < n && t[p] != '\n' && t[p] != '\r') p++;
            break;
        case c_name: {
            size_t s = ++p;
            while (p < n && in_word(t[p])) p++;
            ip->op.name_pos = s;
            ip->op.name_len = p - s;
            ip->op.has_name = 1;
            break;
        }
        case c_hex:
            if (p + 1 < n && t[p + 1] == '<') {
                p++;
                break;
            }
            [[fallthrough]];
        case c_string: {
            // A copy of the cursor goes out, so that p can stay in a register.
            size_t q = p;
            int k = c == '(' ? rd_raw_literal(t, n, &q, ip->op.str) : rd_raw_hex(t, n, &q, ip->op.str);
            p = q;
            if (k < 0)
                go = false;
            else
                ip->op.str_len = k;
            break;
        }
        case c_array: {
            size_t e = read_array(ip, p);
            if (e == 0) {
                go = false;
                break;
            }
            ip->op.arr_end = e;
            ip->op.has_arr = 1;
            p = e;
            break;
        }
        default:  // "]" and the other delimiters
            p++;
            break;
        }
    }
    close_run(ip);
    free(ip);
}

lay_mat lay_mul(const lay_mat &m, const lay_mat &n)
{
    return lay_mat{m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
                   m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

void lay_apply(const lay_mat &m, double x, double y, double *ox, double *oy)
{
    *ox = m.a * x + m.c * y + m.e;
    *oy = m.b * x + m.d * y + m.f;
}

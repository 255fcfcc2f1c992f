// lay_show.cpp - the show operators of the layout reading: glyphs placed
// into runs with their advances, TJ adjustments, word spaces found from
// the gaps between glyphs, and runs stored where they lie on the page.
#include "layout/lay_interp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/chars.h"
#include "pdf/pdf_internal.h"

namespace lay_interp {
namespace {

double norm(double x, double y) { return std::sqrt(x * x + y * y); }

font_face *cur_font(const interp *ip)
{
    return ip->gs.font >= 0 ? ip->rd->fonts[ip->gs.font].face : nullptr;
}

// Moves the text matrix dx text space units along its baseline: past a
// closed run, or by a TJ adjustment between runs.
void move_tm(interp *ip, double dx)
{
    ip->tm.e += dx * ip->tm.a;
    ip->tm.f += dx * ip->tm.b;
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

} // namespace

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
    move_tm(ip, ip->run_dx);
    if (rd->pool_used == ip->run_text) return;
    lay_run r{};
    lay_apply(m, 0, g.ts, &r.x0, &r.y0);
    lay_apply(m, ip->run_ink, g.ts, &r.x1, &r.y1);
    const font_face *f = cur_font(ip);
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
    compose_run(ip);
    space_run(ip, r.space, r.size);
    r.font = g.font;
    // Turned more than about 10 degrees off both axes.
    r.look = g.look | (std::min(std::fabs(r.dx), std::fabs(r.dy)) > 0.17 ? LAY_SKEWED : 0);
    r.text = ip->run_text;
    r.len = rd->pool_used - ip->run_text;
    r.seq = rd->nruns;
    rd->runs[rd->nruns++] = r;
}

namespace {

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
bool simple_font(const font_face *f) { return f && f->kind != face_type0 && f->code_bytes == 1 && f->text; }

// The next code of s[0, len) in the current font, a Type0 font f, through
// the stream's memo of codes: decoding one walks the font's tables (its
// CMap, its widths), and a page shows the same codes again and again.
// Returns its byte count, as lay_next_code does.
int type0_code(interp *ip, font_face *f, const uint8_t *s, size_t len, lay_glyph *g)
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
    font_face *f = cur_font(ip);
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
    } else if (f && f->kind == face_type0) {
        k = type0_code(ip, f, s, len, &gl);
    } else {
        k = f ? lay_next_code(rd, f, s, len, &gl) : plain_code(s[0], &gl);
    }
    bool blank = gl.len == 1 && gl.text[0] == ' ';
    double gap = 0;
    if (ip->run_open) {
        double stretch = (ip->run_dx - ip->run_ink) * ip->run_scale;
        gap = ip->pending * ip->run_scale;
        bool col = !blank && (stretch > ip->run_col || -stretch > ip->run_col ||
                              (stretch < lay_rtl_back(ip->run_size) && lay_rtl_glyph(gl.text, gl.len)));
        if (ip->ng >= kRunGlyphs || col) {
            close_run(ip);
            gap = 0;
        }
    }
    if (!ip->run_open) open_run(ip);
    if (rd->glyphs_to) keep_glyph(ip, f, s, static_cast<size_t>(k));
    const double adv = gl.w * g.tfs * g.th;
    ip->g[ip->ng++] = glyph_at{rd->pool_used, static_cast<float>(gap), static_cast<float>(adv * ip->run_scale)};
    if (rd->pool_used + gl.len <= rd->pool_cap) {
        // A glyph's text is a few bytes: copied by hand.
        char *to = rd->pool + rd->pool_used;
        for (uint32_t b = 0; b < gl.len; b++) to[b] = gl.text[b];
        rd->pool_used += gl.len;
    }
    ip->run_dx += adv;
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
                move_tm(ip, shift);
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
    font_face *const f = cur_font(ip);
    // The glyph pass sees every glyph in show_glyph.
    if (!simple_font(f) || ip->rd->glyphs_to) {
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
    double dx, ink, pending, scale, col, back;
    uint32_t used;
    glyph_at *og;  // the next glyph of the run
    const auto load = [&] {
        open = ip->run_open != 0;
        dx = ip->run_dx;
        ink = ip->run_ink;
        pending = ip->pending;
        scale = ip->run_scale;
        col = ip->run_col;
        back = lay_rtl_back(ip->run_size);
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
                    if (!blank && (std::fabs(stretch) > col || stretch < back)) goto glyph;
                    const double adv = static_cast<double>(f->widths[c]) * tfs * th;
                    *og++ = glyph_at{used, static_cast<float>(pending * scale), static_cast<float>(adv * scale)};
                    memcpy(pool + used, text, 16);  // a table entry: 16 bytes
                    used += r - 1;
                    dx += adv;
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
                move_tm(ip, shift);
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

} // namespace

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
    const tok_bytes bytes(t, ip->op.arr_end - 1);
    for (size_t i = ip->op.arr_rest; i > 0;) {
        const token tk = tok_next(bytes, i, TOK_CONTENT);
        if (tk.kind == TOK_END || tk.kind == TOK_BAD) break;
        i = tk.end;
        tj_item it;
        if (tk.kind == TOK_LITERAL || tk.kind == TOK_HEX) {
            const int k = tok_token_bytes(bytes, tk, ip->scratch, kRaw, TOK_HEX_SKIP);
            it = tj_string(ip->scratch, static_cast<uint32_t>(k), tj_raw);
        } else if (tk.kind == TOK_NUMBER) {
            it = tj_num(tok_value(bytes, tk));
        } else {
            continue;
        }
        show_items(ip, &it, 1);
    }
    close_run(ip);
}

} // namespace lay_interp

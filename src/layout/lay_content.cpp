// lay_content.cpp - the content stream interpreter of the layout reading:
// tokens, the graphics and text state that placement needs (q/Q, cm, the
// text matrix and the text state operators), and form XObjects read with
// their own matrix and resources.  The show operators are in lay_show.cpp.
#include "layout/lay_interp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/chars.h"
#include "common/literal.h"
#include "common/token.h"
#include "pdf/font_load.h"
#include "pdf/pdf_internal.h"

using namespace lay_interp;

namespace {

// Keeps the number token t as the last of the kNums numeric operands, the
// oldest dropped when all are taken.  Its value is read only when an
// operator uses it: path data, most of the numbers of a page with
// figures, is never read.
void push_num(operands *op, const token &t)
{
    if (op->nnum == kNums) {
        memmove(op->num_at, op->num_at + 1, sizeof op->num_at[0] * (kNums - 1));
        memmove(op->num_len, op->num_len + 1, sizeof op->num_len[0] * (kNums - 1));
        op->nnum--;
    }
    op->num_at[op->nnum] = t.start;
    op->num_len[op->nnum++] = static_cast<uint8_t>(std::min<size_t>(t.end - t.start, 63));
}

void clear_ops(operands *op)
{
    op->nnum = 0;
    op->has_name = 0;
    op->str_len = -1;
    op->has_arr = 0;
}

// The last k numeric operands, leftmost first; false when fewer were given.
bool last_nums(const interp *ip, int k, double *out)
{
    const operands &op = ip->op;
    if (op.nnum < k) return false;
    for (int i = 0; i < k; i++) {
        const int j = op.nnum - k + i;
        out[i] = tok_number_value(ip->t + op.num_at[j], op.num_len[j]);
    }
    return true;
}

// Decodes a name token's #hh escapes into out (at most cap - 1 bytes).
void name_text(const uint8_t *t, size_t pos, size_t len, char *out, size_t cap) { tok_name_decode(t + pos, len, out, cap); }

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
    const tok_bytes bytes(t, n);
    int depth = 0;
    size_t i = p;
    for (;;) {
        const token tk = tok_next(bytes, i, TOK_CONTENT);
        if (tk.kind == TOK_END || tk.kind == TOK_BAD) return 0;
        i = tk.end;
        switch (tk.kind) {
        case TOK_LITERAL:
            // A string without escapes is its bytes as they stand; it keeps
            // its first kRaw bytes, as rd_raw_literal does.
            if (!tk.escaped)
                keep(tk.start, tj_string(t + tk.start + 1, static_cast<uint32_t>(std::min(tk.end - tk.start - 2, kRaw)), tj_raw));
            else
                keep(tk.start, tj_string(t + tk.start, 0, tj_literal));
            break;
        case TOK_HEX: keep(tk.start, tj_string(t + tk.start, 0, tj_hex)); break;
        case TOK_NUMBER:
            keep(tk.start, tj_num(tok_value(bytes, tk)));
            break;
        case TOK_ARRAY_OPEN: depth++; break;
        case TOK_ARRAY_CLOSE:
            if (--depth == 0) {
                ip->op.nitems = ni;
                ip->op.arr_rest = rest;
                return i;
            }
            break;
        default: break;
        }
    }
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
    if (!obj_numbers(ctx, pos, v, 6)) return false;
    *m = lay_mat{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// An image XObject drawn under ctm, kept for the reading of a scanned page.
void keep_image(lay_reader *rd, size_t dict, const lay_mat &ctm)
{
    lay_text *out = rd->images_to;
    if (!out || out->image_count >= LAY_MAX_IMAGES) return;
    out->images[out->image_count++] = lay_image{dict, {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f}};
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
    if (rd_name(ctx, v, sub, sizeof sub) <= 0) return;
    if (strcmp(sub, "Image") == 0) {
        keep_image(rd, dict, ip->gs.ctm);
        return;
    }
    if (strcmp(sub, "Form") != 0) return;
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

// Pale grays, from this luminance (0 black, 1 white) up to nearly white,
// are the colour of watermarks.  White is not: it is the colour of text
// on a dark band or picture, as a coloured title (yellow) is no mark.
constexpr double kLightFill = 0.7;
constexpr double kWhiteFill = 0.97;
constexpr double kGrayChroma = 0.15;

// The fill colour of the last k numeric operands (1 gray, 3 RGB, 4 CMYK;
// other counts leave the colour as it is), and the render mode of the
// last operand of Tr (3 and 7 paint nothing).  The open run closes when
// the look changes, so each run has one.
void set_look(interp *ip, int k, bool render)
{
    double v[4];
    int32_t look = ip->gs.look;
    if (render) {
        if (!last_nums(ip, 1, v)) return;
        int mode = static_cast<int>(v[0]);
        look = (look & ~LAY_INVISIBLE) | (mode == 3 || mode == 7 ? LAY_INVISIBLE : 0);
    } else {
        if (k != 1 && k != 3 && k != 4) return;
        if (!last_nums(ip, k, v)) return;
        // CMYK as the RGB it shows: each ink takes its share of the white.
        double rgb[3] = {v[0], v[0], v[0]};
        for (int c = 0; c < 3 && k > 1; c++) rgb[c] = k == 3 ? v[c] : (1 - std::min(1.0, v[c])) * (1 - std::min(1.0, v[3]));
        double lum = 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2];
        double chroma = std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]});
        bool pale = lum >= kLightFill && lum < kWhiteFill && chroma < kGrayChroma;
        look = (look & ~LAY_LIGHT) | (pale ? LAY_LIGHT : 0);
    }
    if (look == ip->gs.look) return;
    close_run(ip);
    ip->gs.look = look;
}

// Runs the operator t[p, p + k); returns where the scan goes on.
size_t run_op(interp *ip, size_t p, size_t k)
{
    const uint8_t *o = ip->t + p;
    size_t next = p + k;
    double v[6];
    gstate &g = ip->gs;
    auto is = [&](const char *s) { return strlen(s) == k && memcmp(o, s, k) == 0; };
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
        case 'g': set_look(ip, 1, false); break;
        case 'k': set_look(ip, 4, false); break;
        default: break;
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
            case 'r': set_look(ip, 1, true); break;
            default:
                break;
            }
        } else if (is("cm")) {
            if (last_nums(ip, 6, v)) g.ctm = lay_mul(lay_mat{v[0], v[1], v[2], v[3], v[4], v[5]}, g.ctm);
        } else if (is("BT")) {
            ip->tm = ip->tlm = kLayIdentity;
        } else if (is("Do")) {
            do_xobject(ip);
        } else if (is("BI")) {
            next = inline_image(ip, next);
        } else if (is("rg")) {
            set_look(ip, 3, false);
        } else if (is("sc")) {
            set_look(ip, ip->op.nnum, false);
        }
    } else if (k == 3 && memcmp(o, "scn", 3) == 0 && !ip->op.has_name) {
        set_look(ip, ip->op.nnum, false);
    }
    clear_ops(&ip->op);
    return next;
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
    ip->gs = gstate{ctm, 0, 0, 1, 0, 0, 0, -1, 0};
    ip->tm = ip->tlm = kLayIdentity;
    clear_ops(&ip->op);
    const tok_bytes bytes(data, n);
    size_t p = 0;
    for (;;) {
        const token tk = tok_next(bytes, p, TOK_CONTENT);
        if (tk.kind == TOK_END || tk.kind == TOK_BAD) break;
        p = tk.end;
        switch (tk.kind) {
        case TOK_NUMBER: push_num(&ip->op, tk); break;
        case TOK_KEYWORD: p = run_op(ip, tk.start, tk.end - tk.start); break;
        case TOK_NAME:
            ip->op.name_pos = tk.start + 1;
            ip->op.name_len = tk.end - tk.start - 1;
            ip->op.has_name = 1;
            break;
        case TOK_LITERAL:
        case TOK_HEX: ip->op.str_len = tok_token_bytes(bytes, tk, ip->op.str, kRaw, TOK_HEX_SKIP); break;
        case TOK_ARRAY_OPEN: {
            const size_t e = read_array(ip, tk.start);
            if (e == 0) {
                p = n;
                break;
            }
            ip->op.arr_end = e;
            ip->op.has_arr = 1;
            p = e;
            break;
        }
        default:  // "]", "<<", ">>" and the other delimiters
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

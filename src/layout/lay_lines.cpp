// lay_lines.cpp - from the runs of one page to its lines: runs on one
// baseline form a line, raised and lowered pieces join the line they sit
// in, word spaces come from the gaps and columns stay apart; the lines go
// out in the reading order of lay_order.cpp.
#include "layout/lay_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "layout/lay_sort.h"

namespace {

// Baselines closer than this fraction of the smaller size are one.
constexpr double kBaselineTol = 0.2;
// A raised piece sits at most this far above the baseline, a lowered one at
// most this far below it (fractions of the line's size): superscripts, the
// A of LaTeX and the E of TeX.
constexpr double kRaiseMax = 0.55;
constexpr double kLowerMax = 0.35;
// Longest text (bytes) of a piece that may join another line.
constexpr uint32_t kPieceMaxLen = 24;
constexpr int kMaxCandidates = 256;

// What line building needs of a run, in one place: the runs themselves
// are read once, in order, and the pieces are what the sorts and the
// walks along lines reach for out of order.
struct piece {
    double u0, u1, w;  // along the reading direction; baseline across it
    double size, space;
    int32_t look;      // the run's LAY_ flags (a piece of 64 bytes is indexed by a shift)
    int32_t k;         // direction class: 0 upright, 1, 2, 3 quarter turns clockwise
    uint32_t text, len;  // the run's text in the page's pool
    int32_t font;
};

struct line_rec {
    int32_t k;
    double w, size, u0, u1;
    uint32_t len;
    int32_t dominant;  // piece of the largest size
    int32_t into;      // line it was merged into, or -1
    int32_t first, count;  // its pieces in ord, in order along the line
    int32_t taken;         // pieces of lines merged into it
};

// The direction class of a reading direction on the visible page (y down):
// 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top.
int32_t direction_class(double dx, double dy)
{
    if (std::fabs(dx) >= std::fabs(dy)) return dx >= 0 ? 0 : 2;
    return dy > 0 ? 1 : 3;
}

// A point in the frame of class k: u along the reading, w across it
// (growing toward the following lines).
void to_frame(int32_t k, double x, double y, double *u, double *w)
{
    switch (k) {
    case 1: *u = y; *w = -x; break;
    case 2: *u = -x; *w = -y; break;
    case 3: *u = -y; *w = x; break;
    default: *u = x; *w = y; break;
    }
}

void from_frame(int32_t k, double u, double w, double *x, double *y)
{
    switch (k) {
    case 1: *x = -w; *y = u; break;
    case 2: *x = -u; *y = -w; break;
    case 3: *x = w; *y = -u; break;
    default: *x = u; *y = w; break;
    }
}

int32_t root(const line_rec *lines, int32_t i)
{
    while (lines[i].into >= 0) i = lines[i].into;
    return i;
}

// Pieces along a line: by start, then in the order of showing (a piece's
// index is its run's).  The order is total, so every sort by it gives the
// same result.
bool along_line(const piece *pc, int32_t x, int32_t y)
{
    return pc[x].u0 != pc[y].u0 ? pc[x].u0 < pc[y].u0 : x < y;
}

struct builder {
    const lay_reader *rd;
    piece *pc;
    int32_t np;
    int32_t *ord;      // piece indexes
    line_rec *lines;
    int32_t nl;
};

// Pieces by class, then baseline, then start.
bool by_band(const piece *pc, int32_t x, int32_t y)
{
    if (pc[x].k != pc[y].k) return pc[x].k < pc[y].k;
    if (pc[x].w != pc[y].w) return pc[x].w < pc[y].w;
    return pc[x].u0 < pc[y].u0;
}

// Sorts ord (0 .. np-1 here) by band.  std::sort has always done it, and
// of pieces that tie (same class, baseline and start) it may put any
// first; the bands see only the class, baseline and size of the pieces
// they meet, so when tied pieces agree in size too their order cannot
// matter.  Then the stable sort above, much cheaper on runs that come in
// reading order, does; otherwise std::sort, as ever.  tmp holds 2 np + 1
// indexes.
void sort_by_band(builder *b, int32_t *tmp)
{
    piece *pc = b->pc;
    auto less = [pc](int32_t x, int32_t y) { return by_band(pc, x, y); };
    merge_sort(b->ord, b->np, tmp, tmp + b->np, less);
    for (int32_t i = 1; i < b->np; i++) {
        const piece &x = pc[b->ord[i - 1]], &y = pc[b->ord[i]];
        if (x.u0 == y.u0 && x.w == y.w && x.k == y.k && x.size != y.size) {
            for (int32_t k = 0; k < b->np; k++) b->ord[k] = k;
            std::sort(b->ord, b->ord + b->np, less);
            return;
        }
    }
}

// Bands of one baseline (ord sorted by class, then baseline), split into
// lines where a gap is a column gap.  The lines are numbered in the order
// of ord and each band is sorted along the line, so each line's pieces
// stand together in ord, in order along it: first and count record them.
void form_lines(builder *b)
{
    piece *pc = b->pc;
    auto along = [pc](int32_t x, int32_t y) { return along_line(pc, x, y); };
    int32_t i = 0;
    while (i < b->np) {
        const piece &first = pc[b->ord[i]];
        int32_t j = i + 1;
        bool sorted = true;  // the band stands in order along the line
        while (j < b->np) {
            const piece &p = pc[b->ord[j]];
            double tol = kBaselineTol * std::max(std::min(p.size, first.size), 1.0);
            if (p.k != first.k || std::fabs(p.w - first.w) > tol) break;
            sorted = sorted && !along(b->ord[j], b->ord[j - 1]);
            j++;
        }
        // The order along the line is total: a band in it already stays.
        if (!sorted) std::sort(b->ord + i, b->ord + j, along);
        double end = -1e300, big = 0;
        for (int32_t q = i; q < j; q++) {
            const piece &p = pc[b->ord[q]];
            if (q == i || lay_is_column_gap(p.u0 - end, std::max(big, p.size))) {
                line_rec &l = b->lines[b->nl++];
                l = line_rec{p.k, p.w, 0, p.u0, p.u1, 0, b->ord[q], -1, q, 0, 0};
                end = -1e300;
                big = 0;
            }
            line_rec &l = b->lines[b->nl - 1];
            l.count++;
            l.u0 = std::min(l.u0, p.u0);
            l.u1 = std::max(l.u1, p.u1);
            l.len += p.len;
            if (p.size > l.size) {
                l.size = p.size;
                l.dominant = b->ord[q];
                l.w = p.w;
            }
            end = std::max(end, p.u1);
            big = std::max(big, p.size);
        }
        i = j;
    }
}

// After merging: each line that took in others gets the pieces of them
// all, sorted along the line, in room of np indexes at spare (an offset
// into ord past its own np); the other lines keep their spans.  As the
// order along a line is total, any sort gives it.
void gather_pieces(builder *b, int32_t spare)
{
    line_rec *L = b->lines;
    for (int32_t i = 0; i < b->nl; i++)
        if (L[i].into >= 0) L[root(L, i)].taken += L[i].count;
    int32_t at = spare;
    for (int32_t i = 0; i < b->nl; i++) {
        line_rec &r = L[i];
        if (r.into >= 0 || r.taken == 0) continue;
        memcpy(b->ord + at, b->ord + r.first, sizeof(int32_t) * static_cast<size_t>(r.count));
        r.first = at;
        at += r.count + r.taken;
    }
    for (int32_t i = 0; i < b->nl; i++) {
        if (L[i].into < 0) continue;
        line_rec &r = L[root(L, i)];
        memcpy(b->ord + r.first + r.count, b->ord + L[i].first, sizeof(int32_t) * static_cast<size_t>(L[i].count));
        r.count += L[i].count;
    }
    const piece *pc = b->pc;
    for (int32_t i = 0; i < b->nl; i++) {
        const line_rec &r = L[i];
        if (r.into < 0 && r.taken > 0)
            std::sort(b->ord + r.first, b->ord + r.first + r.count,
                      [pc](int32_t x, int32_t y) { return along_line(pc, x, y); });
    }
}

// Whether line p is one piece that is one spacing accent (raised over a
// capital, it stands above the line's baseline).
bool accent_line(const builder *b, const line_rec &p)
{
    if (p.count != 1) return false;
    const piece &q = b->pc[b->ord[p.first]];
    return lay_is_accent(b->rd->pool + q.text, q.len);
}

// Whether piece line p touches one of line l's pieces end to start, or
// an accent p stands over one (over: accent_line of p).  l's pieces are
// sorted along the line: only the few around where p starts can end at
// p's start or begin at its end.
bool adjacent(const builder *b, const line_rec &l, const line_rec &p, bool over)
{
    double reach = 0.5 * l.size;
    const int32_t *first = b->ord + l.first, *last = first + l.count;
    const piece *pc = b->pc;
    int32_t at = static_cast<int32_t>(
        std::lower_bound(first, last, p.u0, [pc](int32_t x, double u) { return pc[x].u0 < u; }) - first);
    for (int32_t i = std::max(0, at - 2); i < std::min(l.count, at + 3); i++) {
        const piece &q = pc[first[i]];
        if (std::fabs(p.u0 - q.u1) <= reach || std::fabs(q.u0 - p.u1) <= reach) return true;
        if (over && p.u0 < q.u1 && q.u0 < p.u1) return true;
    }
    return false;
}

// Lines by direction class, then baseline.
bool by_baseline(const line_rec *L, int32_t x, int32_t y)
{
    return L[x].k != L[y].k ? L[x].k < L[y].k : L[x].w < L[y].w;
}

// Sets into for each short line that joins a larger line, searched in
// byw (the lines sorted by class, then baseline); maxsize is the largest
// line size.  Of the nearest lines the first in byw wins, and at most
// kMaxCandidates are looked at: there alone the order of lines on one
// baseline counts.  With watch set, returns false as soon as a choice
// hangs on that order (two nearest, or the bound reached).  start holds
// nl indexes.
bool join_pieces(builder *b, const int32_t *byw, double maxsize, bool watch, int32_t *start)
{
    line_rec *L = b->lines;
    // Where a line's search starts: the first line in byw not before its
    // class and its baseline less the reach below.  Along byw those places
    // only grow, so one sweep finds them all, the same as a binary search
    // for each: when every baseline is a number and maxsize is finite (the
    // order is then a total one, and so is that of the places searched).
    const auto before = [L](int32_t x, int32_t k, double w) { return L[x].k != k ? L[x].k < k : L[x].w < w; };
    bool sweep = std::isfinite(maxsize);
    for (int32_t c = 0, s = 0; sweep && c < b->nl; c++) {
        const line_rec &x = L[byw[c]];
        // byw holds every line once: a baseline that is no number is met here.
        if (std::isnan(x.w)) {
            sweep = false;
            break;
        }
        const double lo = x.w - kLowerMax * maxsize;
        while (s < b->nl && before(byw[s], x.k, lo)) s++;
        start[byw[c]] = s;
    }
    for (int32_t pi = 0; pi < b->nl; pi++) {
        line_rec &p = L[pi];
        if (p.len > kPieceMaxLen) continue;
        double lo = p.w - kLowerMax * maxsize, hi = p.w + kRaiseMax * maxsize;
        int32_t s = sweep ? start[pi]
                          : static_cast<int32_t>(std::lower_bound(byw, byw + b->nl, lo,
                                                                  [&before, &p](int32_t x, double w) {
                                                                      return before(x, p.k, w);
                                                                  }) -
                                                 byw);
        int32_t best = -1;
        double best_d = 1e300;
        const bool over = accent_line(b, p);
        int32_t c = s, seen = 0;
        for (; c < b->nl && seen < kMaxCandidates; c++, seen++) {
            const line_rec &l = L[byw[c]];
            if (l.k != p.k || l.w > hi) break;
            if (byw[c] == pi || l.into >= 0 || l.size < p.size || (l.size == p.size && l.len <= p.len)) continue;
            double dw = p.w - l.w;  // > 0: p lies below l's baseline
            if (dw > kLowerMax * l.size || -dw > kRaiseMax * l.size) continue;
            if (p.u0 < l.u0 - 0.6 * l.size || p.u1 > l.u1 + 0.8 * l.size || !adjacent(b, l, p, over)) continue;
            if (watch && std::fabs(dw) == best_d) return false;
            if (std::fabs(dw) < best_d) {
                best_d = std::fabs(dw);
                best = byw[c];
            }
        }
        if (watch && seen == kMaxCandidates) return false;
        if (best >= 0) p.into = best;
    }
    return true;
}

// Short lines a little above or below a larger line, touching its pieces,
// join it: superscripts, subscripts and the raised and lowered letters of
// the TeX logos.  scratch holds 3 nl + 1 indexes.  Returns whether any
// joined.
bool merge_pieces(builder *b, int32_t *scratch)
{
    line_rec *L = b->lines;
    int32_t *byw = scratch;
    double maxsize = 0;
    for (int32_t i = 0; i < b->nl; i++) {
        byw[i] = i;
        maxsize = std::max(maxsize, L[i].size);
    }
    // Lines come from form_lines nearly sorted by baseline, and on most
    // pages quite so: the stable sort is cheap on them.  Its order differs
    // from what std::sort makes of them only among lines on one baseline,
    // so the search runs on it unless a choice hangs on that order; then
    // std::sort decides, as it always has.
    auto by_w = [L](int32_t x, int32_t y) { return by_baseline(L, x, y); };
    merge_sort(byw, b->nl, scratch + b->nl, scratch + 2 * b->nl, by_w);
    if (!join_pieces(b, byw, maxsize, true, scratch + b->nl)) {
        for (int32_t i = 0; i < b->nl; i++) {
            byw[i] = i;
            L[i].into = -1;
        }
        std::sort(byw, byw + b->nl, by_w);
        join_pieces(b, byw, maxsize, false, scratch + b->nl);
    }
    bool joined = false;
    for (int32_t i = 0; i < b->nl; i++) {
        if (L[i].into < 0) continue;
        joined = true;
        line_rec &r = L[root(L, i)];
        r.u0 = std::min(r.u0, L[i].u0);
        r.u1 = std::max(r.u1, L[i].u1);
    }
    return joined;
}

// Appends t[0, k) to buf (n bytes used) when it fits whole; readable
// bytes may be read from t.  A text of at most 32 bytes, most of them,
// goes as 32 bytes read and written whatever its length where both ends
// have the room (what lies past it in buf is written over next, or cut
// by the NUL): a copy of its exact length branches on it.
inline void put(char *buf, size_t *n, const char *t, size_t k, size_t readable)
{
    constexpr size_t cap = sizeof(lay_line::text);
    if (*n + k > cap - 1) return;
    if (k <= 32 && readable >= 32 && *n + 32 <= cap) {
        char chunk[32];
        memcpy(chunk, t, 32);
        memcpy(buf + *n, chunk, 32);
    } else {
        memcpy(buf + *n, t, k);
    }
    *n += k;
    buf[*n] = 0;
}

// What clean_text does with a byte of a line's text.  Most bytes are kept
// as they are; the lead bytes of the wide spaces and invisible marks need
// a look at the bytes after them.
enum clean_class : uint8_t { c_keep, c_end, c_space, c_drop, c_lead };

constexpr std::array<uint8_t, 256> make_clean_classes()
{
    std::array<uint8_t, 256> t{};
    for (int c = 1; c < 0x20; c++) t[c] = c_drop;
    t[0x7F] = c_drop;
    t[0] = c_end;
    t['\t'] = t['\n'] = t['\r'] = t[' '] = c_space;
    t[0xC2] = t[0xE2] = t[0xEF] = c_lead;
    return t;
}
constexpr std::array<uint8_t, 256> kCleanClass = make_clean_classes();

// Whether the eight bytes of v (in memory order from its low byte, first
// of them q0) are all printable ASCII (0x20 to 0x7E) with no two spaces
// side by side, and no space first when after_space (the byte before is a
// space, or there is none): bytes that clean_text leaves as they are.  The
// tests work on all eight bytes at once: a byte below 0x20 borrows into
// its top bit when 0x20 is taken off, one above 0x7E reaches its top bit
// when 1 is added, and a space is a zero byte of v ^ 0x20...20.
inline bool plain_word(uint64_t v, uint8_t q0, bool after_space)
{
    constexpr uint64_t ones = 0x0101010101010101, tops = ones * 0x80, lows = ~tops;
    uint64_t t = v ^ (ones * 0x20);
    uint64_t spaces = ~(((t & lows) + lows) | t) & tops;  // top bit of each space
    uint64_t bad = (((v - ones * 0x20) & ~v) | (v + ones) | v) & tops;
    return (bad | (spaces & (spaces << 8))) == 0 && !(after_space && q0 == ' ');
}

inline uint64_t load_word(const uint8_t *q)
{
    uint64_t v;
    memcpy(&v, q, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// The eight bytes at q, as plain_word tests them.
inline bool plain_eight(const uint8_t *q, bool after_space) { return plain_word(load_word(q), q[0], after_space); }

// The last m bytes (1 to 7) of a text at q, tested as plain_eight tests
// eight: the bytes after them (eight may be read at q) count as letters.
// One test instead of a loop over the bytes that ends at a different
// count on every line.
inline bool plain_tail(const uint8_t *q, size_t m, bool after_space)
{
    const uint64_t first = (uint64_t{1} << (8 * m)) - 1;
    return plain_word((load_word(q) & first) | (0x6161616161616161ull & ~first), q[0], after_space);
}

// What a lead byte at q starts, and how many bytes of it clean_text
// passes when it is not kept as it is: U+00A0, U+2000..U+200A and U+202F
// are spaces; U+200B and U+FEFF go; any other character is kept.  A NUL
// after the lead byte fails the first test, so nothing past it is read.
uint8_t lead_class(const uint8_t *q, size_t *adv)
{
    if (q[0] == 0xC2 && q[1] == 0xA0) {
        *adv = 2;
        return c_space;
    }
    if (q[0] == 0xE2 && q[1] == 0x80 && (q[2] <= 0x8A || q[2] == 0xAF) && q[2] >= 0x80) {
        *adv = 3;
        return c_space;
    }
    if ((q[0] == 0xE2 && q[1] == 0x80 && q[2] == 0x8B) || (q[0] == 0xEF && q[1] == 0xBB && q[2] == 0xBF)) {
        *adv = 3;
        return c_drop;
    }
    *adv = 1;
    return c_keep;
}

// Spaces of every kind become one space, zero-width marks and control
// bytes go, and the ends are trimmed: s holds n bytes and a NUL (and
// ends at its first NUL), and cap bytes may be read at s.  Returns the
// length left.  Plain text, nearly all of a line, takes the short loops,
// eight bytes at a time.
size_t clean_text(char *s, size_t n, size_t cap)
{
    const uint8_t *u = reinterpret_cast<const uint8_t *>(s);
    // Until something goes or changes, the bytes stay where they are: kept
    // bytes (other characters than wide spaces and marks among them), and
    // single spaces after them.
    size_t r = 0, adv;
    bool space = true;  // after a space, or at the start: spaces go
    for (;;) {
        if (r + 8 <= n && plain_eight(u + r, space)) {
            r += 8;
            space = u[r - 1] == ' ';
            continue;
        }
        if (r < n && r + 8 > n && r + 8 <= cap && plain_tail(u + r, n - r, space)) {
            r = n;
            space = u[r - 1] == ' ';
            continue;
        }
        const uint8_t cls = kCleanClass[u[r]];
        if (cls == c_keep || (u[r] == ' ' && !space) || (cls == c_lead && lead_class(u + r, &adv) == c_keep))
            space = u[r++] == ' ';
        else
            break;
    }
    // Then kept bytes move down over what went.  Eight plain bytes are
    // read before they are written: the places they move to lie below.
    size_t w = r;
    for (;;) {
        if (r + 8 <= n && plain_eight(u + r, space)) {
            uint64_t v;
            memcpy(&v, u + r, 8);
            space = u[r + 7] == ' ';
            memcpy(s + w, &v, 8);
            r += 8;
            w += 8;
            continue;
        }
        uint8_t cls = kCleanClass[u[r]];
        if (cls == c_end) break;
        adv = 1;
        if (cls == c_lead) cls = lead_class(u + r, &adv);
        if (cls == c_keep) {
            s[w++] = s[r];
            space = false;
        } else if (cls == c_space) {
            if (!space) s[w++] = ' ';
            space = true;
        }
        r += adv;
    }
    while (w > 0 && s[w - 1] == ' ') w--;
    s[w] = 0;
    return w;
}

// Whether piece p is a raised, smaller piece of a few digits or marks,
// or one letter (a footnote mark, a superscript), in line l.
bool note_mark(const builder *b, const line_rec &l, const piece &p)
{
    if (p.len > 8 || !(p.size < 0.85 * l.size) || !(l.w - p.w > 0.15 * l.size)) return false;
    std::string_view t(b->rd->pool + p.text, p.len);
    // Marks in parentheses or with a closing one: "(1)", "a)".
    if (t.size() > 1 && t.back() == ')') t.remove_suffix(1);
    if (t.size() > 1 && t.front() == '(') t.remove_prefix(1);
    if (t.size() == 1 && t[0] >= 'a' && t[0] <= 'z') return true;
    constexpr std::string_view kMarks[] = {"*", ",", "\u2217", "\u2020", "\u2021", "\u00A7", "\u00B6", "\u22C6", "\u2605"};
    for (size_t i = 0; i < t.size();) {
        if (t[i] >= '0' && t[i] <= '9') {
            i++;
            continue;
        }
        size_t k = 0;
        for (std::string_view m : kMarks)
            if (t.substr(i, m.size()) == m) k = m.size();
        if (k == 0) return false;
        i += k;
    }
    return true;
}

// How much of piece p's text shows again what a piece q put before it
// showed at nearly the same place (fake bold and shadows draw a text two
// to four times a hair apart, some copies split where others are not):
// its whole length when p is q, or q's start or end drawn again; the
// length of q's text when p begins with all of q (the rest of p is new);
// 0 when p shows nothing of q again.
size_t drawn_again(const builder *b, const piece &p, const piece &q)
{
    const double tol = 0.3 * std::max(p.size, 1.0);
    if (!(std::fabs(p.w - q.w) < tol)) return 0;
    const char *pt = b->rd->pool + p.text, *qt = b->rd->pool + q.text;
    const bool same_start = std::fabs(p.u0 - q.u0) < tol;
    if (p.len <= q.len) {
        if (same_start && memcmp(pt, qt, p.len) == 0) return p.len;
        if (std::fabs(p.u1 - q.u1) < tol && memcmp(pt, qt + q.len - p.len, p.len) == 0) return p.len;
        return 0;
    }
    return same_start && memcmp(pt, qt, q.len) == 0 ? q.len : 0;
}

// The byte length of the UTF-8 character that starts at t.
size_t char_len(uint8_t lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Where an accent piece a (one spacing accent) stands: over the first
// glyph of the piece after it, or over the first or the last glyph of the
// piece before it (an accent raised over a capital is a piece of its
// own).  The glyphs inside a piece are not known: a glyph is taken to be
// at most one and a half accents wide.
enum accent_place { over_none, over_next, over_prev_first, over_prev_last };
// A piece drawn back this far (of its size) under the end of the one
// before overlaps it: a letter set under an accent.
constexpr double kAccentOverlap = 0.15;

accent_place accent_side(const piece &a, const piece *before, const piece *after)
{
    const double aw = a.u1 - a.u0;
    if (!(aw > 0)) return over_none;
    const double over_next_start = after && after->u0 > a.u0 - 0.5 * aw ? a.u1 - std::max(a.u0, after->u0) : 0;
    if (over_next_start >= 0.3 * aw) return over_next;
    if (!before) return over_none;
    if (a.u0 >= before->u0 && a.u0 - before->u0 < 0.8 * aw && before->u1 - a.u0 >= 0.3 * aw) return over_prev_first;
    const double into_last = before->u1 - a.u0;
    return into_last >= 0.3 * aw && into_last <= 1.5 * aw ? over_prev_last : over_none;
}

// Whether the three UTF-8 bytes at t are a character of the scripts that
// set no spaces between words: CJK punctuation, kana and ideographs, and
// fullwidth forms (Hangul, which spaces its words, stands apart).  The
// stretch of a justified Chinese or Japanese line is no word gap.
bool unspaced_script(const char *t, size_t len)
{
    if (len < 3 || (static_cast<uint8_t>(t[0]) & 0xF0) != 0xE0) return false;
    const uint32_t cp = (static_cast<uint32_t>(t[0]) & 0x0F) << 12 | (static_cast<uint32_t>(t[1]) & 0x3F) << 6 |
                        (static_cast<uint32_t>(t[2]) & 0x3F);
    return (cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

// Whether the last character of buf (n bytes) is one of those.
bool ends_unspaced(const char *buf, size_t n) { return n >= 3 && unspaced_script(buf + n - 3, 3); }

// Composes the character of buf (n bytes) that starts at at with an
// accent's text; false, with buf left alone, when they do not compose.
bool compose_at(char *buf, size_t *n, size_t at, const char *accent, uint32_t accent_len)
{
    if (at >= *n) return false;
    const size_t k = std::min(char_len(static_cast<uint8_t>(buf[at])), *n - at);
    char c[4];
    const uint32_t m = lay_compose_text(buf + at, static_cast<uint32_t>(k), accent, accent_len, c);
    if (m == 0) return false;
    memmove(buf + at + m, buf + at + k, *n - at - k + 1);  // with the NUL
    memcpy(buf + at, c, m);
    *n = *n - k + m;
    return true;
}

// The text of line l: its pieces left to right, a space where a gap is a
// word space; a piece drawn again over itself (fake bold, shadows) once,
// an accent drawn over a letter of its neighbour composed with it, and
// the footnote marks at its end left out.  Where two fonts meet, the
// narrower space decides: a typewriter font's wide space must not swallow
// the word space after it.  Returns the length of the text.
size_t line_text(const builder *b, const line_rec &l, char *buf)
{
    size_t n = 0;
    buf[0] = 0;
    double end = -1e300;
    const piece *prev = nullptr;
    const piece *accent = nullptr;  // to compose with the next piece put
    size_t prev_at = 0;             // where the text of prev starts in buf
    // The last pieces put, for the ones drawn again.
    constexpr int kRecent = 8;
    const piece *recent[kRecent];
    int nrecent = 0;
    int32_t count = l.count;
    while (count > 1 && note_mark(b, l, b->pc[b->ord[l.first + count - 1]])) count--;
    for (int32_t i = 0; i < count; i++) {
        const piece &p = b->pc[b->ord[l.first + i]];
        const char *t = b->rd->pool + p.text;
        size_t skip = 0;
        for (int r = 0; r < nrecent && skip < p.len; r++) skip = std::max(skip, drawn_again(b, p, *recent[r]));
        if (skip >= p.len) continue;
        t += skip;
        const uint32_t len = p.len - static_cast<uint32_t>(skip);
        if (lay_is_accent(t, len)) {
            const piece *next = i + 1 < count ? &b->pc[b->ord[l.first + i + 1]] : nullptr;
            const accent_place side = accent_side(p, prev, next);
            if (side == over_next) {
                accent = &p;
                continue;
            }
            size_t at = n > 0 ? n - 1 : 0;
            while (at > prev_at && (static_cast<uint8_t>(buf[at]) & 0xC0) == 0x80) at--;
            if (side == over_prev_first) at = prev_at;
            if (side != over_none && compose_at(buf, &n, at, t, len)) continue;
        }
        size_t start = SIZE_MAX;  // where a composed letter starts this piece's text
        if (prev) {
            double gap = p.u0 - end;
            // TeX's accent inside a string: the piece before ends in a
            // spacing accent and this one is drawn back under it (the
            // accent, a kern back, the letter): they compose.
            if (!accent && gap < -kAccentOverlap * p.size && gap > -p.size && n > prev_at) {
                size_t at = n - 1;
                while (at > prev_at && (static_cast<uint8_t>(buf[at]) & 0xC0) == 0x80) at--;
                const size_t first = std::min<size_t>(char_len(static_cast<uint8_t>(t[0])), len);
                char c[4];
                // (0 unless the character before is one spacing accent)
                const uint32_t k =
                    lay_compose_text(t, static_cast<uint32_t>(first), buf + at, static_cast<uint32_t>(n - at), c);
                if (k > 0) {
                    n = at;
                    start = at;
                    put(buf, &n, c, k, 0);
                    t += first;
                    skip += first;
                }
            }
            if (n > 0 && buf[n - 1] != ' ' && t[0] != ' ' &&
                lay_is_word_gap(gap, std::min(p.space, prev->space), std::max(p.size, prev->size)) &&
                !(ends_unspaced(buf, n) && unspaced_script(t, p.len - skip)))
                put(buf, &n, " ", 1, 0);
        }
        prev_at = start != SIZE_MAX ? start : n;
        if (accent) {
            const char *at = b->rd->pool + accent->text;
            const size_t first = std::min<size_t>(char_len(static_cast<uint8_t>(t[0])), len);
            char c[4];
            const uint32_t k = lay_compose_text(t, static_cast<uint32_t>(first), at, accent->len, c);
            if (k > 0) {
                put(buf, &n, c, k, 0);
                t += first;
                skip += first;
            } else {
                put(buf, &n, at, accent->len, 0);
            }
            accent = nullptr;
        }
        put(buf, &n, t, p.len - skip, b->rd->pool_cap - p.text - skip);
        end = std::max(end, p.u1);
        prev = &p;
        recent[nrecent < kRecent ? nrecent++ : (i % kRecent)] = &p;
    }
    if (accent) put(buf, &n, b->rd->pool + accent->text, accent->len, 0);
    return lay_bidi_line(buf, clean_text(buf, n, sizeof(lay_line::text)), sizeof(lay_line::text));
}

} // namespace

int lay_build_lines(const lay_reader *rd, lay_text *out, int32_t page)
{
    int32_t np = rd->nruns;
    if (np == 0 || out->line_count >= LAY_MAX_LINES) return 0;
    // One block for the page: the pieces, lines, boxes and interval
    // bounds (all of 8-byte alignment), then 6 np + 1 indexes.
    const size_t n = static_cast<size_t>(np);
    const size_t at_lines = sizeof(piece) * n, at_boxes = at_lines + sizeof(line_rec) * n,
                 at_iv = at_boxes + sizeof(lay_box) * n, at_ord = at_iv + sizeof(double) * 2 * n;
    static_assert(alignof(piece) <= 8 && alignof(line_rec) <= 8 && alignof(lay_box) <= 8);
    char *block = static_cast<char *>(malloc(at_ord + sizeof(int32_t) * (6 * n + 1)));
    if (!block) return 0;
    builder b{rd, reinterpret_cast<piece *>(block), np, reinterpret_cast<int32_t *>(block + at_ord),
              reinterpret_cast<line_rec *>(block + at_lines), 0};
    lay_box *bx = reinterpret_cast<lay_box *>(block + at_boxes);
    double *iv = reinterpret_cast<double *>(block + at_iv);
    char text[sizeof(lay_line::text)];
    int added = 0;
    {
        for (int32_t i = 0; i < np; i++) {
            const lay_run &r = rd->runs[i];
            piece &p = b.pc[i];
            p.k = direction_class(r.dx, r.dy);
            double w1;
            to_frame(p.k, r.x0, r.y0, &p.u0, &p.w);
            to_frame(p.k, r.x1, r.y1, &p.u1, &w1);
            if (p.u1 < p.u0) std::swap(p.u0, p.u1);
            p.size = r.size;
            p.space = r.space;
            p.text = r.text;
            p.len = r.len;
            p.font = r.font;
            p.look = r.look;
            b.ord[i] = i;
        }
        // Upright lines in reading order, then the turned ones (margin
        // notes, stamps) by class and place.
        int32_t *up = b.ord + np, *order = b.ord + 2 * np, *tmp = b.ord + 3 * np, *keep = b.ord + 4 * np;
        sort_by_band(&b, up);
        form_lines(&b);
        if (merge_pieces(&b, up)) gather_pieces(&b, 5 * np);
        int32_t nup = 0, nturn = 0;
        for (int32_t i = 0; i < b.nl; i++) {
            const line_rec &l = b.lines[i];
            if (l.into >= 0) continue;
            bx[i] = lay_box{l.u0, l.u1, l.w - 0.8 * l.size, l.w + 0.2 * l.size, l.size};
            if (l.k == 0) up[nup++] = i;
        }
        const int32_t nturned_start = lay_reading_order(bx, up, nup, order, tmp, keep, iv);
        for (int32_t i = 0; i < b.nl; i++)
            if (b.lines[i].into < 0 && b.lines[i].k != 0) order[nturned_start + nturn++] = i;
        line_rec *L = b.lines;
        std::sort(order + nturned_start, order + nturned_start + nturn, [L](int32_t x, int32_t y) {
            if (L[x].k != L[y].k) return L[x].k < L[y].k;
            return L[x].w != L[y].w ? L[x].w < L[y].w : L[x].u0 < L[y].u0;
        });
        int32_t total = nturned_start + nturn;
        int32_t font = -1;
        size_t font_len = 0;
        for (int32_t i = 0; i < total && out->line_count < LAY_MAX_LINES; i++) {
            const line_rec &l = b.lines[order[i]];
            size_t len = line_text(&b, l, text);
            if (len == 0) continue;
            // Written up to the NUL: clearing a whole line costs more than
            // building it.
            lay_line &d = out->lines[out->line_count++];
            memcpy(d.text, text, len + 1);
            // Lines that follow each other mostly share their font.
            if (b.pc[l.dominant].font != font) {
                font = b.pc[l.dominant].font;
                font_len = font >= 0 ? strnlen(rd->fonts[font].face->base, sizeof d.font - 1) : 0;
            }
            memcpy(d.font, font >= 0 ? rd->fonts[font].face->base : "", font_len);
            d.font[font_len] = 0;
            d.size = l.size;
            from_frame(l.k, l.u0, l.w, &d.x, &d.y);
            d.width = l.u1 - l.u0;
            d.page = page;
            d.angle = 90 * l.k;
            d.look = b.pc[l.dominant].look;
            added++;
        }
    }
    free(block);
    return added;
}

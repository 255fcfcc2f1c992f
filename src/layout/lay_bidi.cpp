// lay_bidi.cpp - lines of right-to-left scripts (Arabic, Persian, Hebrew)
// in logical order: a line's text is built left to right as it stands on
// the page, which for those scripts is the reverse of reading order.  The
// levels of the Unicode bidirectional algorithm (its weak and neutral
// rules, enough for titles; explicit embeddings are ignored) say which
// runs to turn round, so Latin words and numbers inside keep their order.
// Arabic presentation forms, which shaped visual text is mostly made of,
// fold to their letters.
#include "layout/lay_internal.h"

#include <algorithm>
#include <cstring>

namespace {

enum bidi_class : uint8_t {
    b_l, b_r, b_al, b_en, b_es, b_et, b_an, b_cs, b_nsm, b_bn, b_b, b_s, b_ws, b_on,
    b_lre, b_lro, b_rle, b_rlo, b_pdf, b_lri, b_rli, b_fsi, b_pdi
};

struct bidi_range {
    uint32_t lo, hi;
    uint8_t cls;
};

struct form_fold {
    uint16_t form, first, count;
};

#include "font/gen/bidi.inc"

constexpr size_t kMaxChars = sizeof(lay_line::text);
constexpr uint32_t kTatweel = 0x0640;

bidi_class class_of(uint32_t cp)
{
    if (cp < 0x41) {
        // Below the letters: the common signs, without a search.
        if (cp >= '0' && cp <= '9') return b_en;
        if (cp == ' ') return b_ws;
    } else if (cp < 0x5B || (cp >= 0x61 && cp < 0x7B)) {
        return b_l;
    }
    const bidi_range *end = kBidiRanges + sizeof kBidiRanges / sizeof kBidiRanges[0];
    const bidi_range *at =
        std::upper_bound(kBidiRanges, end, cp, [](uint32_t c, const bidi_range &r) { return c < r.lo; });
    if (at == kBidiRanges || cp > at[-1].hi) return b_l;
    return static_cast<bidi_class>(at[-1].cls);
}

uint32_t mirror_of(uint32_t cp)
{
    const auto *end = kMirror + sizeof kMirror / sizeof kMirror[0];
    const auto *at = std::lower_bound(kMirror, end, cp, [](const uint16_t (&p)[2], uint32_t c) { return p[0] < c; });
    return at != end && (*at)[0] == cp ? (*at)[1] : cp;
}

const form_fold *form_of(uint32_t cp)
{
    if (cp < 0xFB50 || cp > 0xFEFF) return nullptr;
    const form_fold *end = kForms + sizeof kForms / sizeof kForms[0];
    const form_fold *at = std::lower_bound(kForms, end, cp, [](const form_fold &f, uint32_t c) { return f.form < c; });
    return at != end && at->form == cp ? at : nullptr;
}

// Whether a line may hold right-to-left text or presentation forms: lead
// bytes of U+0590..U+08FF or U+FB1D..U+FEFF.  Most lines have none and
// are left alone after this one pass.
bool may_need(const char *s, size_t n)
{
    const auto *u = reinterpret_cast<const uint8_t *>(s);
    for (size_t i = 0; i < n; i++) {
        const uint8_t c = u[i];
        if (c < 0xD6) continue;
        if (c <= 0xDF) return true;
        if (c == 0xE0 && i + 1 < n && u[i + 1] >= 0xA0 && u[i + 1] <= 0xA3) return true;
        if (c == 0xEF && i + 1 < n && u[i + 1] >= 0xAC && u[i + 1] <= 0xBB) return true;
    }
    return false;
}

// Decodes UTF-8 into code points; returns how many (at most cap).
size_t decode(const char *s, size_t n, uint32_t *cps, size_t cap)
{
    const auto *u = reinterpret_cast<const uint8_t *>(s);
    size_t k = 0;
    for (size_t i = 0; i < n && k < cap;) {
        const uint8_t c = u[i];
        const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int j = 1; j < len && i + static_cast<size_t>(j) < n; j++) cp = cp << 6 | (u[i + static_cast<size_t>(j)] & 0x3F);
        cps[k++] = cp;
        i += static_cast<size_t>(len);
    }
    return k;
}

bool strong_r(uint8_t c) { return c == b_r || c == b_al; }

// Resolves the weak and neutral types of cls[0, n) in a paragraph of base
// direction rtl, as rules W1-W7 and N1-N2 do, leaving each L, R, EN or AN.
void resolve(uint8_t *cls, size_t n, bool rtl)
{
    const uint8_t sos = rtl ? b_r : b_l;
    // Embeddings and boundary neutrals are not kept apart: they count as
    // neutrals, like the signs around them.
    for (size_t i = 0; i < n; i++)
        if (cls[i] >= b_lre || cls[i] == b_bn || cls[i] == b_b || cls[i] == b_s) cls[i] = b_on;
    // W1: a mark takes the type of what it is set on.
    for (size_t i = 0; i < n; i++)
        if (cls[i] == b_nsm) cls[i] = i ? cls[i - 1] : sos;
    // W2, W3: European digits after Arabic letters are Arabic numbers;
    // Arabic letters are R.
    uint8_t last = sos;
    for (size_t i = 0; i < n; i++) {
        if (cls[i] == b_l || cls[i] == b_r || cls[i] == b_al) last = cls[i];
        if (cls[i] == b_en && last == b_al) cls[i] = b_an;
    }
    for (size_t i = 0; i < n; i++)
        if (cls[i] == b_al) cls[i] = b_r;
    // W4: one separator between two numbers of a kind joins them.
    for (size_t i = 1; i + 1 < n; i++) {
        const uint8_t a = cls[i - 1], c = cls[i + 1];
        if (cls[i] == b_es && a == b_en && c == b_en) cls[i] = b_en;
        if (cls[i] == b_cs && a == c && (a == b_en || a == b_an)) cls[i] = a;
    }
    // W5: terminators beside European numbers belong to them.
    for (size_t i = 0; i < n; i++) {
        if (cls[i] != b_et) continue;
        size_t j = i;
        while (j < n && cls[j] == b_et) j++;
        const bool en = (i > 0 && cls[i - 1] == b_en) || (j < n && cls[j] == b_en);
        for (size_t k = i; k < j; k++) cls[k] = en ? b_en : b_on;
        i = j - 1;
    }
    // W6, W7.
    last = sos;
    for (size_t i = 0; i < n; i++) {
        if (cls[i] == b_es || cls[i] == b_cs || cls[i] == b_ws) cls[i] = b_on;
        if (cls[i] == b_l || cls[i] == b_r) last = cls[i];
        if (cls[i] == b_en && last == b_l) cls[i] = b_l;
    }
    // N1, N2: neutrals between text of one direction (numbers count as
    // R) take it, the others the paragraph's.
    for (size_t i = 0; i < n; i++) {
        if (cls[i] != b_on) continue;
        size_t j = i;
        while (j < n && cls[j] == b_on) j++;
        const uint8_t before = i == 0 ? sos : cls[i - 1] == b_l ? uint8_t{b_l} : uint8_t{b_r};
        const uint8_t after = j == n ? sos : cls[j] == b_l ? uint8_t{b_l} : uint8_t{b_r};
        const uint8_t to = before == after ? before : sos;
        for (size_t k = i; k < j; k++) cls[k] = to;
        i = j - 1;
    }
}

// Reverses cps[lo, hi) and lev alike.
void reverse(uint32_t *cps, uint8_t *lev, size_t lo, size_t hi)
{
    std::reverse(cps + lo, cps + hi);
    std::reverse(lev + lo, lev + hi);
}

// Whether the brackets of cps[0, k) open before they close, with those
// of the turned runs (odd levels) mirrored or not.
bool brackets_balanced(const uint32_t *cps, const uint8_t *lev, size_t k, bool mirrored)
{
    int depth[3] = {0, 0, 0};
    for (size_t i = 0; i < k; i++) {
        const uint32_t c = mirrored && lev[i] & 1 ? mirror_of(cps[i]) : cps[i];
        const int kind = c == '(' || c == ')' ? 0 : c == '[' || c == ']' ? 1 : c == '{' || c == '}' ? 2 : -1;
        if (kind < 0) continue;
        depth[kind] += c == '(' || c == '[' || c == '{' ? 1 : -1;
        if (depth[kind] < 0) return false;
    }
    return true;
}

// A bracket drawn in a turned run is most often the mirror image of the
// one it stands for: the glyph's shape is what most writers map to text.
// Some (LibreOffice) map such a glyph to the character it stands for, and
// then the brackets only pair as they are: so they stay unmirrored when
// mirroring would leave them unbalanced and they are balanced without.
void mirror_turned(uint32_t *cps, const uint8_t *lev, size_t k)
{
    if (!brackets_balanced(cps, lev, k, true) && brackets_balanced(cps, lev, k, false)) return;
    for (size_t i = 0; i < k; i++)
        if (lev[i] & 1) cps[i] = mirror_of(cps[i]);
}

} // namespace

bool lay_rtl_glyph(const char *text, uint32_t len)
{
    uint32_t cp;
    if (len == 0 || static_cast<uint8_t>(text[0]) < 0xD6 || decode(text, len, &cp, 1) != 1) return false;
    return strong_r(class_of(cp));
}

size_t lay_bidi_line(char *s, size_t n, size_t cap)
{
    if (!may_need(s, n)) return n;
    uint32_t cps[kMaxChars];
    uint8_t cls[kMaxChars], lev[kMaxChars];
    const size_t k = decode(s, n, cps, kMaxChars);
    size_t left = 0, right = 0;
    for (size_t i = 0; i < k; i++) {
        cls[i] = class_of(cps[i]);
        left += cls[i] == b_l;
        right += strong_r(cls[i]);
    }
    if (right > 0) {
        // The line's direction is that of most of its letters.
        const bool rtl = right >= left;
        resolve(cls, k, rtl);
        uint8_t top = 0;
        for (size_t i = 0; i < k; i++) {
            // I1, I2: levels of the resolved types.
            const uint8_t c = cls[i];
            lev[i] = rtl ? (c == b_l || c == b_en || c == b_an ? 2 : 1) : (c == b_r ? 1 : c == b_en || c == b_an ? 2 : 0);
            top = std::max(top, lev[i]);
        }
        // L2: from the highest level down to the lowest odd one, every run
        // at that level or above turns round.  The line as drawn goes back
        // to the order it was written in: for these levels the reordering
        // undoes itself.
        for (int level = top; level >= 1; level--) {
            for (size_t i = 0; i < k;) {
                if (lev[i] < level) {
                    i++;
                    continue;
                }
                size_t j = i;
                while (j < k && lev[j] >= level) j++;
                reverse(cps, lev, i, j);
                i = j;
            }
        }
        mirror_turned(cps, lev, k);
    }
    // Written back with the presentation forms folded; what does not fit
    // is cut at a character.  In a line with right-to-left text the
    // tatweel, which only stretches a word, goes, and so does a mark that
    // starts a word: placed by its glyph's position it has lost the letter
    // it was set on.
    size_t w = 0;
    bool full = false;
    const auto put = [&](uint32_t cp) {
        const size_t to = full ? w : cm_utf8(s, w, cap, cp);
        full = to == w && cp != 0;
        w = to;
    };
    for (size_t i = 0; i < k; i++) {
        if (right > 0 && (cps[i] == kTatweel || (class_of(cps[i]) == b_nsm && (i == 0 || cps[i - 1] == ' '))))
            continue;
        const form_fold *f = form_of(cps[i]);
        if (!f) {
            put(cps[i]);
            continue;
        }
        for (uint16_t j = 0; j < f->count; j++) put(kFormLetters[f->first + j]);
    }
    s[w] = 0;
    return w;
}

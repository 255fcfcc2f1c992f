// lines.cpp - the one place that stores text lines in the parse result:
// each line is cleaned of odd space characters, dropped when it is blank,
// mostly control bytes or beyond the 200th, and stored trimmed with the
// font size it was shown in.
#include "pdf/pdf_internal.h"
#include "common/chars.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBuf = 1024;

// The rewrites of emit_line: spaces of other widths become a plain space,
// zero-width ones go.  Returns the bytes consumed at s (0: no match) and
// sets *out to the replacement (null: removed).
size_t odd_space(const uint8_t *s, size_t n, const char **out)
{
    if (n >= 2 && s[0] == 0xC2 && s[1] == 0xA0) {
        *out = " ";
        return 2;
    }
    if (n >= 3 && s[0] == 0xE2 && s[1] == 0x80) {
        if (s[2] <= 0x8A && s[2] >= 0x80) {
            *out = " ";
            return 3;
        }
        if (s[2] == 0xAF) {
            *out = " ";
            return 3;
        }
        if (s[2] == 0x8B) {
            *out = nullptr;
            return 3;
        }
    }
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        *out = nullptr;
        return 3;
    }
    return 0;
}

} // namespace

// Lines are cleaned of odd space characters, dropped when blank, mostly
// control bytes or beyond the 200th, and stored trimmed.
void emit_line(ppdf_result *res, const char *line, double size)
{
    // A full result takes no more lines, whatever they hold.
    if (res->line_count >= PPDF_MAX_LINES) return;
    uint8_t w[kBuf];
    size_t n = strlen(line);
    if (n > kBuf - 1) n = kBuf - 1;
    memcpy(w, line, n);
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        // Every odd space starts with a byte of 0xC2 or above; the bytes
        // below (ASCII above all) are kept as they are.
        if (w[i] < 0xC2) {
            w[o++] = w[i++];
            continue;
        }
        const char *rep;
        size_t k = odd_space(w + i, n - i, &rep);
        if (k) {
            if (rep) w[o++] = ' ';
            i += k;
        } else {
            w[o++] = w[i++];
        }
    }
    size_t s = 0;
    while (s < o && ch_space(w[s])) s++;
    if (s == o) return;
    size_t ctl = 0;
    for (size_t i = s; i < o; i++)
        if (w[i] < 0x20 && w[i] != '\t') ctl++;
    if (ctl * 100 / (o - s) > 20) return;
    while (o > s && ch_space(w[o - 1])) o--;
    ppdf_line *l = &res->lines[res->line_count++];
    memcpy(l->text, w + s, o - s);
    l->text[o - s] = 0;
    l->font_size = size;
}

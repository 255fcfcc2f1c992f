// lay_internal.h - records shared by the files of the layout reading: the
// placement matrix, the fonts as placement sees them (decoding and glyph
// advances), the runs of text a page shows, and the state of one page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <folionym/cmap.h>
#include "common/chars.h"
#include "common/token.h"
#include "common/name_index.h"
#include "font/font_face.h"
#include "layout/layout.h"

struct ppdf_ctx;

// ------------------------------------------------------------ matrices

// An affine matrix in PDF's row-vector convention: a point (x, y) maps to
// (a x + c y + e, b x + d y + f).
struct lay_mat {
    double a, b, c, d, e, f;
};

inline constexpr lay_mat kLayIdentity{1, 0, 0, 1, 0, 0};

// m applied first, then n (PDF writes this m x n).
lay_mat lay_mul(const lay_mat &m, const lay_mat &n);
// The image of the point (x, y).
void lay_apply(const lay_mat &m, double x, double y, double *ox, double *oy);

// ---------------------------------------------------------------- fonts

// A font of the reading: its dictionary and its face, which the parse's
// font cache keeps (decoding and glyph advances).
struct lay_font {
    size_t dict;
    font_face *face;
};

// ---------------------------------------------------------------- runs

// One run of glyphs shown in one go, on the visible page (x from the left
// edge, y down from the top edge): the baseline from (x0, y0) to (x1, y1).
struct lay_run {
    double x0, y0, x1, y1;
    double size;      // rendered size
    double space;     // rendered width of the font's space
    double dx, dy;    // unit reading direction
    int32_t font;     // index into the reading's fonts
    uint32_t text;    // offset of the UTF-8 text in the page's pool
    uint32_t len;
    int32_t seq;      // order of showing
    int32_t look;     // LAY_SKEWED, LAY_LIGHT, LAY_INVISIBLE
};

// Bounds of one reading: fonts kept, runs and text bytes per page, forms
// read per page, form nesting.
inline constexpr int kLayMaxFonts = 256;
inline constexpr int32_t kLayMaxRuns = 60000;
inline constexpr uint32_t kLayMaxPool = 2u << 20;
inline constexpr int kLayMaxForms = 64;
inline constexpr int kLayMaxFormDepth = 8;

// The entries of the category dictionaries (/Font, /XObject) of the
// resource dictionaries met so far, each read once and indexed by name:
// without them every Tf and Do naming a resource not seen before in its
// stream would walk the resource dictionary and the whole category
// dictionary again.
struct lay_res_entry {
    uint32_t hash;            // of the key and its set, to pass over most others
    uint32_t key;             // offset of the key (NUL-terminated) in names
    size_t value;
};

struct lay_res_set {
    size_t res;               // the resource dictionary
    char category[16];
    uint32_t first, count;    // its entries in written order ...
    int32_t too_large;        // ... unless they could not be kept
};

struct lay_res_cache {
    size_t last_value, last_dict;  // the resources value met last and its dictionary,
    int32_t last_rebuilt;          // found before (0) or after (1) a rebuild of the table
    lay_res_set *sets;
    int32_t nsets;
    uint32_t cap_sets;
    lay_res_entry *entries;
    uint32_t nentries, cap_entries;
    char *names;
    uint32_t nnames, cap_names;
    name_index index;              // the entries of every set by key (the first
                                   // of a key written twice alone)
    uint64_t walked;               // entries walked by lookups in sets not kept
};

// Everything the reading of the first pages holds.
struct lay_reader {
    ppdf_ctx *ctx;
    lay_font *fonts;          // kLayMaxFonts slots (heap)
    int32_t nfonts;
    // The page being read.
    lay_run *runs;
    int32_t nruns, cap_runs;
    char *pool;
    uint32_t pool_used, pool_cap;
    int64_t forms[kLayMaxForms]; // form objects already read on this page
    int32_t nforms;
    double page_w, page_h;    // visible size of the page being read
    lay_text *images_to;      // receives the image XObjects drawn while set (page 1)
    lay_glyphs *glyphs_to;    // receives the glyphs shown while set (layout_read_glyphs)
    lay_res_cache res;        // resource lookups (heap arrays)
};

// ------------------------------------------------------ object access

// The value of entry name (compared exactly, as content streams name
// resources; the first of a name written twice) in the category
// dictionary (Font, XObject) of the resources at res_pos; false when there
// is none.
bool lay_resource(lay_reader *rd, size_t res_pos, const char *category, const char *name, size_t *value_pos);
// The dictionary of the font called name (as lay_resource finds it) in
// the resources at res_pos; false when there is none or its value is no
// dictionary.
bool lay_font_resource(lay_reader *rd, size_t res_pos, const char *name, size_t *dict);

// --------------------------------------------------------- entry points

// The font whose dictionary opens at dict_pos, as the parse's font cache
// keeps it; -1 when the reading holds kLayMaxFonts fonts already or the
// face cannot be had.
int32_t lay_font_get(lay_reader *rd, size_t dict_pos);
// Forgets the reading's fonts (their faces stay the cache's).
void lay_fonts_free(lay_reader *rd);
// One shown code: its text (len bytes of UTF-8, possibly none; in buf or
// in the font's own table), its advance per unit of font size, and whether
// it is the one-byte code 32 (word spacing applies).
struct lay_glyph {
    const char *text;
    uint32_t len;
    float w;
    int32_t is_space;
    char buf[16];
};

// The next code of s[0, n) in font f into *g; returns its byte count (at
// least 1).
int lay_next_code(lay_reader *rd, font_face *f, const uint8_t *s, size_t n, lay_glyph *g);

// Interprets one content stream with the resources at res_pos (0: none)
// under the matrix ctm; form XObjects nest below it up to depth.
void lay_interpret(lay_reader *rd, const uint8_t *data, size_t n, size_t res_pos, const lay_mat &ctm, int depth);

// Builds the lines of the page's runs in reading order and appends them to
// out with page index page; returns the number of lines added.
int lay_build_lines(const lay_reader *rd, lay_text *out, int32_t page);

// A line's text s[0, n) (cap bytes of room), built left to right as it
// stands on the page, in logical order where it holds right-to-left
// text, and with Arabic presentation forms folded to their letters;
// returns its new length (s stays NUL-terminated).
size_t lay_bidi_line(char *s, size_t n, size_t cap);

// Right-to-left text shown in reading order draws each glyph left of the
// one before: a glyph that starts a stretch this far back (fractions of
// the size; kerns go less far) and begins with a right-to-left letter
// (lay_rtl_glyph) starts a run of its own, so that lines put glyphs in
// order by place, not by the order of showing.
inline double lay_rtl_back(double size) { return -0.25 * size; }
bool lay_rtl_glyph(const char *text, uint32_t len);

// Spacing accents drawn as glyphs of their own (lay_accent.cpp): the
// combining mark a spacing accent stands for (0 for any other character);
// the canonical composition of a Latin letter and such a mark (0 for
// none; a dotless i or j takes the accent as its dotted letter); and the
// composition of a letter's text and an accent's text (UTF-8, one
// character each) into out, its length (0 when they do not compose or the
// result would be longer than the two).
uint32_t lay_accent_mark(uint32_t cp);
// Whether UTF-8 text t[0, n) is one spacing accent.
bool lay_is_accent(const char *t, uint32_t n);
uint32_t lay_compose(uint32_t base, uint32_t mark);
uint32_t lay_compose_text(const char *letter, uint32_t letter_len, const char *accent, uint32_t accent_len,
                          char *out);

// One line's box on the page (x along it, top and bottom across it) and
// its size, for the reading order.
struct lay_box {
    double x0, x1, top, bottom, size;
};

// Writes the upright lines up[0, nup) (in line order; boxes bx) to order
// in reading order and returns how many.  up is reordered; tmp and keep
// hold nup + 1 indexes each, iv two numbers per line.
int32_t lay_reading_order(const lay_box *bx, int32_t *up, int32_t nup, int32_t *order, int32_t *tmp, int32_t *keep,
                          double *iv);


// Whether a gap between two pieces of text is a word space: it exceeds a
// fraction of the space width, kept within bounds of the size so that a
// font with a wrong or missing space width cannot make every kern a space.
// The threshold is worked out once per run where many gaps are compared.
inline double lay_word_gap_limit(double space, double size)
{
    return std::min(std::max(0.45 * space, 0.08 * size), 0.3 * size);
}
inline bool lay_is_word_gap(double gap, double space, double size) { return gap > lay_word_gap_limit(space, size); }
// Whether a gap separates two columns rather than two words.
inline double lay_column_gap_limit(double size) { return 1.5 * std::max(size, 1.0); }
inline bool lay_is_column_gap(double gap, double size) { return gap > lay_column_gap_limit(size); }

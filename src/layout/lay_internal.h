// lay_internal.h - records shared by the files of the layout reading: the
// placement matrix, the fonts as placement sees them (decoding and glyph
// advances), the runs of text a page shows, and the state of one page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cmap.h"
#include "common/chars.h"
#include "common/name_index.h"
#include "common/token.h"
#include "font/cid_cmap.h"
#include "font/font_internal.h"
#include "layout/layout.h"

struct ppdf_ctx;
struct lay_names;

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

enum lay_font_kind : int32_t { lay_simple, lay_type0, lay_type3 };

// One CID width entry of a /W array: CIDs lo..hi advance by w (1/1000 em).
struct lay_cidw {
    uint32_t lo, hi;
    float w;
};

// A font as the layout reading uses it.  Simple fonts decode one byte per
// code through a table of 256 texts; Type0 fonts through the decoding
// table (ToUnicode) of the shared font reader.  Advances are in text
// space units per unit of font size.
struct lay_font {
    size_t dict;              // position of the font dictionary (cache key)
    int32_t kind;
    int32_t code_bytes;       // 1 for every font that is not Type0
    int32_t map_index;        // decoding table in the reading's fm_map, -1 none ...
    pf_font shared;           // ... or the plain reading's table of the font, a
    int32_t has_shared;       // shallow copy whose arrays belong to its cache
    char base[64];            // /BaseFont without a subset prefix
    char (*text)[16];         // simple fonts: text of each code (heap) ...
    uint8_t ready[256];       // ... once worked out: its length + 1, 0 before
    lay_names *names;         // simple fonts: glyph names of the codes (heap,
    int32_t names_apart;      // allocated apart from the reading's slab when set)
    int32_t builtin_pending;  // the font program's own encoding is still to be read
    int32_t tex_encoding;     // 1 + the Computer Modern encoding standing for it, 0 none
    int32_t alnum_ascii;      // letters and digits are at their ASCII codes
    size_t program;           // the descriptor's /FontFile (Type 1) or
    int32_t program_type1;    // /FontFile3 value, 0 none
    float widths[256];        // simple fonts: advance of each code
    lay_cidw *cidw;           // Type0: /W entries sorted by lo (heap)
    int32_t ncidw;
    int32_t cid_is_code;      // Type0: the code is the CID (Identity, embedded CMap)
    float dw;                 // Type0: /DW
    float space;              // advance of the space glyph, or an estimate
    float vscale;             // rendered size per unit of font size (Type3 matrices)
    cid_decoding cjk;         // Type0 without ToUnicode: its predefined CJK CMap
                              // or collection (collection 0: none; lay_cjk.cpp)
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
// Simple fonts whose tables come from one block per reading.
inline constexpr int32_t kLayNamesSlab = 32;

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
    fm_map maps;              // decoding tables of the fonts
    // The page being read.
    lay_run *runs;
    int32_t nruns, cap_runs;
    char *pool;
    uint32_t pool_used, pool_cap;
    int64_t forms[kLayMaxForms]; // form objects already read on this page
    int32_t nforms;
    double page_w, page_h;    // visible size of the page being read
    lay_text *images_to;      // receives the image XObjects drawn while set (page 1)
    lay_res_cache res;        // resource lookups (heap arrays)
    lay_names *names_slab;    // tables of the first kLayNamesSlab simple fonts (heap,
    int32_t names_used;       // on first use), and how many are handed out
};

// ------------------------------------------------------ object access

// The position of the "[" of an array value given in place or by
// reference; false when the value is no array.
bool lay_array(const ppdf_ctx *ctx, size_t value_pos, size_t *open);
// The first k numbers of an array value into out; false when it has fewer.
bool lay_numbers(const ppdf_ctx *ctx, size_t value_pos, double *out, int k);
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

// The font whose dictionary opens at dict_pos, loaded once per reading;
// -1 when the reading holds kLayMaxFonts fonts already.
int32_t lay_font_get(lay_reader *rd, size_t dict_pos);
// The decoding table of a font (ToUnicode, and for a Type0 font its code
// width), or null.
const pf_font *lay_table(const lay_reader *rd, const lay_font *f);
// The rendered size per unit of font size of a Type 3 font (dictionary
// at font_dict, font matrix fm, advances widths in text space units and
// unknown where no advance is known): 1
// unless its glyph box shows that its matrix does not make the font size
// the em (lay_type3.cpp).
double lay_type3_scale(ppdf_ctx *ctx, size_t font_dict, const double fm[6], const float *widths,
                       float unknown);
// The glyph name TeX's text encoding gives code c of Type 3 font f when
// the font names it by number or not at all (its advances in widths,
// unknown standing for none), or null (lay_type3.cpp).
const char *lay_type3_tex_glyph(const lay_font *f, uint8_t c, float unknown);
// Frees what the fonts own.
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
int lay_next_code(lay_reader *rd, lay_font *f, const uint8_t *s, size_t n, lay_glyph *g);

// A Type0 font without a ToUnicode map (table: its decoding table, or
// null) whose /Encoding (encoding, a name) is a predefined CJK CMap, or
// Identity with the collection that the /CIDSystemInfo of its CID font
// (the dictionary at desc) names, reads its codes through that CMap and
// collection: sets f->cjk.
void lay_cjk_setup(const ppdf_ctx *ctx, lay_font *f, const pf_font *table, const char *encoding, size_t desc);
// The next code of such a font, as lay_next_code gives it (but for the
// advance), and its CID.
int lay_cjk_code(const lay_font *f, const uint8_t *s, size_t n, lay_glyph *g, uint32_t *cid);

// The number at *p in t[0, n) as content streams write numbers: the run
// of number characters (tok_number_run), read as strtod reads it ("1.2.3"
// is 1.2, "--4" is 0); *p moves past the whole run.
inline double lay_number(const uint8_t *t, size_t n, size_t *p)
{
    const tok_bytes b(t, n);
    const token tk{TOK_NUMBER, false, *p, tok_number_run(b, *p)};
    *p = tk.end;
    return tok_value(b, tk);
}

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

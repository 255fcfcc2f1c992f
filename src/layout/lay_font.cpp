// lay_font.cpp - fonts as the layout reading sees them: the text of each
// code (ToUnicode first, then the glyph names of the font's encoding) and
// the advance of each glyph (/Widths, /W and /DW, the standard 14 metrics).
#include "layout/lay_internal.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "common/chars.h"
#include "font/font_internal.h"
#include "pdf/pdf_internal.h"

namespace {

constexpr int32_t kMaxCidW = 32768;   // /W entries kept per font
constexpr float kUnknownWidth = 0.5f; // advance when no metrics are known
constexpr float kUnknownSpace = 0.25f;

using glyph_names = char[256][kType1NameCap];

} // namespace

// The glyph names of a simple font's codes: which codes have one (a name
// is only read where its bit is set, so the table is never cleared whole)
// and which of those are called "space".
struct lay_names {
    uint64_t named[4];
    uint64_t space[4];
    glyph_names name;
    char text[256][16]; // the font's text table (lay_font::text)
};

namespace {

bool has_name(const lay_names *nm, int c) { return nm->named[c >> 6] >> (c & 63) & 1; }

// Marks code c after its name was written (an empty one is no name).
inline void mark_name(lay_names *nm, int c)
{
    const char *g = nm->name[c];
    const uint64_t bit = uint64_t{1} << (c & 63);
    nm->named[c >> 6] = g[0] ? nm->named[c >> 6] | bit : nm->named[c >> 6] & ~bit;
    nm->space[c >> 6] = g[0] == 's' && strcmp(g, "space") == 0 ? nm->space[c >> 6] | bit : nm->space[c >> 6] & ~bit;
}

// The cleartext part of a Type 1 program, which holds its encoding: as
// long as /Length1 says, within bounds, else a guess that covers a full
// 256-code encoding.
constexpr size_t kCleartextGuess = 16384;
constexpr double kCleartextMax = 262144;

// A simple font's dictionaries: the font's own, its /Encoding when that is
// a dictionary and its /FontDescriptor (no entries for those it lacks).
struct simple_dicts {
    font_entries font, encoding, descriptor;
};

// Reads the name value at pos (after white space) into out; false if none.
bool name_at(const ppdf_ctx *ctx, size_t pos, char *out, size_t cap)
{
    rd_skip_ws(ctx, &pos);
    return pos < ctx->size && ctx->data[pos] == '/' && rd_name(ctx, pos, out, cap) > 0;
}

bool num_at(const ppdf_ctx *ctx, size_t pos, double *v)
{
    rd_skip_ws(ctx, &pos);
    return rd_number(ctx, &pos, v) != 0;
}

// The decoded bytes of the stream a value refers to (a Type 1 program:
// only its cleartext part, /Length1 bytes); null if none.
uint8_t *ref_stream(ppdf_ctx *ctx, size_t value_pos, size_t *n, bool cleartext = false)
{
    int64_t num;
    size_t dict, v;
    rd_skip_ws(ctx, &value_pos);
    if (!rd_ref(ctx, &value_pos, &num) || !ctx_obj_dict(ctx, num, &dict)) return nullptr;
    if (!cleartext) return stream_decode(ctx, dict, n);
    double len1 = 0;
    size_t head = kCleartextGuess;
    if (dict_find(ctx, dict, "Length1", &v) && num_at(ctx, v, &len1) && len1 >= 1 && len1 < kCleartextMax)
        head = static_cast<size_t>(len1);
    return stream_decode_head(ctx, dict, head, n);
}

// /BaseFont without the six-letter subset tag (ABCDEF+Times-Roman).
void base_font(const ppdf_ctx *ctx, const font_entries &fe, char (&out)[64])
{
    size_t v;
    out[0] = 0;
    if (!font_entry(fe, fk_base_font, &v) || !name_at(ctx, v, out, sizeof out)) return;
    size_t k = strlen(out);
    if (k > 7 && out[6] == '+') {
        bool tag = true;
        for (int i = 0; i < 6; i++) tag = tag && out[i] >= 'A' && out[i] <= 'Z';
        if (tag) memmove(out, out + 7, k - 6);
    }
}

// A new decoding table in the reading's map, keyed by the font's index;
// null when the map is full.
pf_font *new_table(lay_reader *rd)
{
    char key[24];
    snprintf(key, sizeof key, "#%d", rd->nfonts);
    return fm_add(&rd->maps, key);
}

// The font's ToUnicode stream, when it has one, parsed into pf.
void read_tounicode(ppdf_ctx *ctx, const font_entries &fe, pf_font *pf)
{
    size_t v, n = 0;
    if (!font_entry(fe, fk_tounicode, &v)) return;
    uint8_t *data = ref_stream(ctx, v, &n);
    if (!data) return;
    pf_parse_tounicode(pf, data, n);
    free(data);
}

// A new decoding table in the reading's map, filled from the font's
// ToUnicode stream; -1 when the map is full.
int32_t load_tounicode(lay_reader *rd, const font_entries &fe, pf_font **out)
{
    pf_font *pf = new_table(rd);
    if (!pf) return -1;
    read_tounicode(rd->ctx, fe, pf);
    *out = pf;
    return rd->maps.count - 1;
}

// ------------------------------------------------------- simple fonts

// The entries of the font's /Encoding when that is a dictionary; none
// when it is a name or missing.
font_entries encoding_entries(const ppdf_ctx *ctx, const font_entries &fe)
{
    size_t ev, enc;
    if (font_entry(fe, fk_encoding, &ev) && resolve_dict(ctx, ev, &enc)) return font_entries_of(ctx, enc);
    return font_entries{};
}

// The elements of a /Differences array: a number sets the next code, each
// name takes the next code.
void apply_differences(const ppdf_ctx *ctx, size_t pos, lay_names *nm)
{
    size_t open;
    if (!lay_array(ctx, pos, &open)) return;
    size_t cur = open + 1;
    int64_t code = 0;
    for (int guard = 0; guard < 4096; guard++) {
        rd_skip_ws(ctx, &cur);
        if (cur >= ctx->size || ctx->data[cur] == ']') return;
        if (ctx->data[cur] == '/') {
            char scratch[kType1NameCap];
            const bool kept = code >= 0 && code < 256;
            size_t end;
            if (rd_name(ctx, cur, kept ? nm->name[code] : scratch, kType1NameCap, &end) < 0) return;
            cur = end;
            if (kept) mark_name(nm, static_cast<int>(code));
            code++;
            continue;
        }
        double v;
        size_t before = cur, q = cur;
        if (rd_number(ctx, &q, &v)) {
            cur = q;
            // Held where counting on stays defined: a code past 255 stays
            // past it, and one below -4096 cannot climb to 0 within the
            // elements read.
            code = std::clamp(to_i64(v), int64_t{-4097}, int64_t{256});
        } else {
            rd_skip_value(ctx, &q);
            cur = q == before ? q + 1 : q;
        }
    }
}

void fill_names(base_encoding e, lay_names *nm)
{
    for (int c = 0; c < 256; c++) {
        const char *g = base_encoding_glyph(e, static_cast<uint8_t>(c));
        if (!g) continue;
        size_t k = strnlen(g, kType1NameCap - 1);
        memcpy(nm->name[c], g, k);
        nm->name[c][k] = 0;
        mark_name(nm, c);
    }
}

// The built-in encoding of an embedded Type 1 program (/FontFile, only its
// cleartext part) or CFF program (/FontFile3, whole) fills the codes that
// the font dictionary leaves without a name.  Decoding a font program
// costs more than reading the page, so this waits until a shown code
// needs it.  A Computer Modern font's encoding is known by its name, which
// spares inflating its program (TeX documents embed a dozen of them): its
// names then stand for the codes without one as glyph_name reads them.
void load_builtin(lay_reader *rd, lay_font *f)
{
    f->builtin_pending = 0;
    const bool type1 = f->program_type1 != 0;
    if (type1) {
        const int row = tex_font_row(f->base);
        if (row >= 0) {
            f->tex_encoding = row + 1;
            return;
        }
    }
    lay_names *nm = f->names;
    // Without /Differences no code has a name yet, and the encoding is
    // read straight into the table (the readers clear every code first).
    const bool fresh = !(nm->named[0] | nm->named[1] | nm->named[2] | nm->named[3]);
    glyph_names *b = fresh ? &nm->name : static_cast<glyph_names *>(malloc(sizeof(glyph_names)));
    if (!b) return;
    int got = 0;
    size_t n = 0;
    if (uint8_t *prog = ref_stream(rd->ctx, f->program, &n, type1)) {
        std::span<const uint8_t> program(prog, n);
        got = type1 ? type1_builtin_encoding(program, *b) : cff_builtin_encoding(program, *b);
        free(prog);
    }
    if (got > 0 && fresh) {
        for (int c = 0; c < 256; c++)
            if (nm->name[c][0]) mark_name(nm, c);
    } else if (got > 0) {
        for (int c = 0; c < 256; c++)
            if (!has_name(nm, c)) {
                memcpy(nm->name[c], (*b)[c], kType1NameCap);
                mark_name(nm, c);
            }
    }
    if (!fresh) free(b);
}

// The glyph name of code c: the table's, else the Computer Modern
// encoding's that load_builtin chose; null for none.
const char *glyph_name(const lay_font *f, int c)
{
    if (has_name(f->names, c)) return f->names->name[c];
    return f->tex_encoding ? tex_font_glyph(f->tex_encoding - 1, static_cast<uint8_t>(c)) : nullptr;
}

// The glyph names of a simple font's codes: the base encoding (named, or
// the standard font's own, or the writer's usual default) with
// /Differences on top.  Without a named base encoding an embedded Type 1
// program's own encoding stands under the differences instead, read when
// first needed.
void simple_names(lay_reader *rd, lay_font *f, const simple_dicts &d, int std14)
{
    const font_entries &fe = d.font, &ee = d.encoding;
    ppdf_ctx *ctx = rd->ctx;
    size_t ev, bv;
    char ename[64];
    base_encoding e = base_encoding::none;
    bool has_enc = font_entry(fe, fk_encoding, &ev);
    if (has_enc && name_at(ctx, ev, ename, sizeof ename)) {
        e = base_encoding_by_name(ename);
    } else if (font_entry(ee, fk_base_encoding, &bv) && name_at(ctx, bv, ename, sizeof ename)) {
        e = base_encoding_by_name(ename);
    }
    if (e == base_encoding::none && f->kind != lay_type3) {
        if (f->program) {
            f->builtin_pending = 1;
        } else {
            // Symbol and ZapfDingbats keep their own codes; TrueType fonts
            // without an encoding are, in practice, written for WinAnsi.
            e = std14 >= 0 ? std14_builtin(std14) : base_encoding::standard;
            char sub[32];
            if (std14 < 0 && font_entry(fe, fk_subtype, &bv) && name_at(ctx, bv, sub, sizeof sub) &&
                strcmp(sub, "TrueType") == 0)
                e = base_encoding::winansi;
        }
    }
    if (e != base_encoding::none) fill_names(e, f->names);
    size_t dv;
    if (font_entry(ee, fk_differences, &dv)) apply_differences(ctx, dv, f->names);
}

// What the font's ToUnicode maps code c to, into t; its length, 0 when
// it maps c to nothing.  Every text of a table, and scratch, is a 16-byte
// slot holding its NUL, so it is copied whole.
size_t tounicode_text(const lay_reader *rd, const lay_font *f, uint8_t c, char (&t)[16])
{
    const pf_font *tu = lay_table(rd, f);
    char scratch[16];
    const char *m = tu && tu->has_map ? pf_lookup_fast(tu, c, scratch) : nullptr;
    if (!m || !m[0]) return 0;
    memcpy(t, m, sizeof t);
    size_t k = 1;
    while (k < sizeof t - 1 && t[k]) k++;
    t[k] = 0;
    return k;
}

// The text of a code that ToUnicode leaves unmapped: the Unicode of its
// glyph name; else, for printable ASCII, the byte itself.
void glyph_text(lay_reader *rd, lay_font *f, uint8_t c, char *t)
{
    if (!has_name(f->names, c) && f->builtin_pending && !(f->alnum_ascii && ch_alnum(c))) load_builtin(rd, f);
    uint32_t cps[kGlyphMaxCps];
    const char *g = glyph_name(f, c);
    int n = g ? glyph_unicode(g, cps) : 0;
    if (n == 0 && (g = lay_type3_tex_glyph(f, c, kUnknownWidth))) n = glyph_unicode(g, cps);
    size_t pos = 0;
    for (int i = 0; i < n; i++) pos = cm_utf8(t, pos, 16, cps[i]);
    t[pos] = 0;
    if (pos == 0 && n == 0 && c >= 0x20 && c < 0x7F) {
        t[0] = static_cast<char>(c);
        t[1] = 0;
    }
}

// Works out the text of code c on first use, what ToUnicode maps it to or
// else its glyph's, and marks it ready with its length.
void simple_text(lay_reader *rd, lay_font *f, uint8_t c)
{
    char(&t)[16] = f->text[c];
    t[0] = 0;
    size_t k = tounicode_text(rd, f, c, t);
    if (k == 0) {
        glyph_text(rd, f, c, t);
        k = strlen(t); // a glyph's text may hold a NUL (uni0000)
    }
    f->ready[c] = static_cast<uint8_t>(k + 1);
}

// The /Widths array opening at open, its first entry for code code, into
// widths (scaled by xscale; a negative advance counts as unknown).
void read_widths(const ppdf_ctx *ctx, size_t open, int64_t code, double xscale, float *widths)
{
    size_t cur = open + 1;
    // At most 65536 entries, and none past code 255.
    const int64_t count = code < 256 - 65536 ? 65536 : 256 - code;
    for (int64_t i = 0; i < count; i++, code++) {
        double w;
        rd_skip_ws(ctx, &cur);
        if (cur >= ctx->size || ctx->data[cur] == ']' || !rd_number(ctx, &cur, &w)) break;
        const float x = static_cast<float>(w * xscale);
        if (code >= 0) widths[code] = x < 0 ? kUnknownWidth : x;
    }
}

// Advances from /FirstChar and /Widths (scaled by the font matrix of a
// Type 3 font), /MissingWidth elsewhere, or the standard 14 metrics.
void simple_widths(lay_reader *rd, lay_font *f, const simple_dicts &d, int std14, double xscale)
{
    const font_entries &fe = d.font;
    ppdf_ctx *ctx = rd->ctx;
    size_t v, open = 0;
    double first = 0, missing = -1;
    if (font_entry(d.descriptor, fk_missing_width, &v)) num_at(ctx, v, &missing);
    bool have = font_entry(fe, fk_widths, &v) && lay_array(ctx, v, &open);
    if (font_entry(fe, fk_first_char, &v)) num_at(ctx, v, &first);
    if (std14 >= 0 && f->builtin_pending) load_builtin(rd, f);
    // A negative advance, from any of these, counts as unknown.
    const float fill = missing > 0 ? static_cast<float>(missing * xscale) : -1;
    const float other = fill < 0 ? kUnknownWidth : fill;
    std::fill(f->widths, f->widths + 256, other);
    if (std14 >= 0)
        for (int c = 0; c < 256; c++) {
            const char *g = glyph_name(f, c);
            int w = g ? std14_width(std14, g) : -1;
            if (w >= 0) f->widths[c] = static_cast<float>(w / 1000.0);
        }
    if (have) read_widths(ctx, open, to_i64(first), xscale, f->widths);
}

// The space advance: the code that ToUnicode or the encoding calls a
// space, else the standard font's space, else a quarter em (TeX fonts
// have no space glyph).  Never a reason to read the font program.  A
// code that /Widths leaves out has the stand-in advance, no space's: a
// TeX font re-encoded as WinAnsi names code 32 "space" without one.
float simple_space(const lay_reader *rd, const lay_font *f, int std14)
{
    auto known = [f](int c) { return f->widths[c] > 0.05f && f->widths[c] != kUnknownWidth; };
    char t[16];
    if (tounicode_text(rd, f, 32, t) == 1 && t[0] == ' ' && known(32)) return f->widths[32];
    // The codes named "space" from 32 on, then those below 32.
    const uint64_t *sp = f->names->space;
    const uint64_t rounds[5] = {sp[0] & ~uint64_t{0xFFFFFFFF}, sp[1], sp[2], sp[3], sp[0] & 0xFFFFFFFF};
    for (int r = 0; r < 5; r++)
        for (uint64_t m = rounds[r]; m; m &= m - 1) {
            const int c = (r & 3) * 64 + std::countr_zero(m);
            if (known(c)) return f->widths[c];
        }
    int w = std14 >= 0 ? std14_width(std14, "space") : -1;
    return w > 0 ? static_cast<float>(w / 1000.0) : kUnknownSpace;
}

// Room for a simple font's tables (some 12 KB): from the reading's slab
// while it lasts, one allocation for the fonts of most readings, else
// apart.
lay_names *new_names(lay_reader *rd, lay_font *f)
{
    if (!rd->names_slab && rd->names_used == 0) {
        rd->names_slab = static_cast<lay_names *>(malloc(sizeof(lay_names) * static_cast<size_t>(kLayNamesSlab)));
        if (!rd->names_slab) rd->names_used = kLayNamesSlab;
    }
    if (rd->names_slab && rd->names_used < kLayNamesSlab) return &rd->names_slab[rd->names_used++];
    f->names_apart = 1;
    return static_cast<lay_names *>(malloc(sizeof(lay_names)));
}

// A simple font; encoding holds its encoding dictionary's entries when
// the font cache has them.
void load_simple(lay_reader *rd, lay_font *f, const font_entries &fe, const font_entries *encoding)
{
    ppdf_ctx *ctx = rd->ctx;
    f->code_bytes = 1;
    // One block for both tables, neither cleared whole (12 KB per font): a
    // text is written when its code is first shown (ready), and a name is
    // read only where its bit says it was written.
    f->names = new_names(rd, f);
    if (!f->names) return;
    f->text = f->names->text;
    memset(f->names->named, 0, sizeof f->names->named);
    memset(f->names->space, 0, sizeof f->names->space);
    size_t v;
    simple_dicts d{fe, encoding ? *encoding : encoding_entries(ctx, fe), {}};
    size_t descriptor;
    if (font_entry(fe, fk_descriptor, &v) && resolve_dict(ctx, v, &descriptor)) {
        d.descriptor = font_descriptor_entries(ctx, descriptor);
        f->program_type1 = font_entry(d.descriptor, fk_font_file, &f->program);
        if (!f->program_type1) font_entry(d.descriptor, fk_font_file3, &f->program);
    }
    // Standard metrics only for fonts that carry no widths of their own.
    int builtin14 = std14_font(f->base);
    int std14 = font_entry(fe, fk_widths, &v) ? -1 : builtin14;
    double xscale = 0.001;
    double m[6] = {0.001, 0, 0, 0.001, 0, 0};
    if (f->kind == lay_type3 && font_entry(fe, fk_font_matrix, &v) && lay_numbers(ctx, v, m, 6)) xscale = m[0];
    simple_names(rd, f, d, builtin14);
    // The Computer Modern text and math fonts (all but the extension font)
    // have their letters and digits at their ASCII codes: a title set in
    // them needs no font program read.
    f->alnum_ascii = strncmp(f->base, "CM", 2) == 0 && strncmp(f->base, "CMEX", 4) != 0;
    pf_font *tu = nullptr;
    if (const pf_font *pt = font_cached_tounicode(ctx, f->dict)) {
        // The plain reading has read this font's ToUnicode already (and kept
        // it apart from the /Differences entries its own table mixes in);
        // the table answers per code whatever its code width.
        f->shared = *pt;
        f->has_shared = 1;
    } else {
        f->map_index = load_tounicode(rd, fe, &tu);
    }
    if (tu) {
        // One byte per code whatever the CMap's code space says: gropdf
        // writes <0000> <FFFF> for its one-byte fonts.
        tu->code_bytes = 1;
        tu->code_bytes_fixed = 1;
        pf_finalize(tu);
    }
    simple_widths(rd, f, d, std14, xscale);
    f->space = simple_space(rd, f, std14 >= 0 ? std14 : builtin14);
    if (f->kind == lay_type3) {
        f->vscale = static_cast<float>(lay_type3_scale(ctx, f->dict, m, f->widths, kUnknownWidth));
        // The estimate of a space is a quarter of the em the glyphs cover.
        if (f->space == kUnknownSpace) f->space *= f->vscale;
    }
}

// --------------------------------------------------------- Type0 fonts

int cidw_cmp(const void *a, const void *b)
{
    uint32_t x = static_cast<const lay_cidw *>(a)->lo, y = static_cast<const lay_cidw *>(b)->lo;
    return x < y ? -1 : x > y;
}

void add_cidw(lay_font *f, int32_t *cap, double lo, double hi, double w)
{
    if (lo < 0 || hi < lo || hi > 4294967295.0 || f->ncidw >= kMaxCidW) return;
    if (f->ncidw == *cap) {
        int32_t nc = *cap ? *cap * 2 : 64;
        void *p = realloc(f->cidw, sizeof(lay_cidw) * static_cast<size_t>(nc));
        if (!p) return;
        f->cidw = static_cast<lay_cidw *>(p);
        *cap = nc;
    }
    f->cidw[f->ncidw++] = lay_cidw{static_cast<uint32_t>(lo), static_cast<uint32_t>(hi), static_cast<float>(w / 1000.0)};
}

// /W: "c [w1 w2 ...]" gives consecutive CIDs from c, "c1 c2 w" one width
// for a range.
void read_cid_widths(const ppdf_ctx *ctx, lay_font *f, size_t pos)
{
    size_t cur;
    if (!lay_array(ctx, pos, &cur)) return;
    cur++;
    int32_t cap = 0;
    for (int guard = 0; guard < 1 << 20 && f->ncidw < kMaxCidW; guard++) {
        rd_skip_ws(ctx, &cur);
        double c1, c2, w;
        if (cur >= ctx->size || ctx->data[cur] == ']' || !rd_number(ctx, &cur, &c1)) break;
        rd_skip_ws(ctx, &cur);
        if (cur < ctx->size && ctx->data[cur] == '[') {
            cur++;
            for (double c = c1;; c++) {
                rd_skip_ws(ctx, &cur);
                if (cur >= ctx->size || !rd_number(ctx, &cur, &w)) break;
                add_cidw(f, &cap, c, c, w);
            }
            rd_skip_ws(ctx, &cur);
            if (cur < ctx->size && ctx->data[cur] == ']') cur++;
            continue;
        }
        if (!rd_number(ctx, &cur, &c2)) break;
        rd_skip_ws(ctx, &cur);
        if (!rd_number(ctx, &cur, &w)) break;
        add_cidw(f, &cap, c1, c2, w);
    }
    // Writers give the entries by rising CID: then they are in order
    // already, and no sort could move one (no two start alike).
    bool rising = true;
    for (int32_t i = 1; i < f->ncidw && rising; i++) rising = f->cidw[i - 1].lo < f->cidw[i].lo;
    if (!rising) qsort(f->cidw, static_cast<size_t>(f->ncidw), sizeof(lay_cidw), cidw_cmp);
}

float cid_width(const lay_font *f, uint32_t cid)
{
    int32_t lo = 0, hi = f->ncidw - 1, best = -1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (f->cidw[mid].lo <= cid) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // Ranges rarely overlap; the nearest start below the CID decides.
    if (best >= 0 && cid <= f->cidw[best].hi) return f->cidw[best].w;
    return f->dw;
}

void load_type0(lay_reader *rd, lay_font *f, const font_entries &fe)
{
    ppdf_ctx *ctx = rd->ctx;
    size_t v, cur, desc;
    // The code width follows the shared font reader: two bytes, unless an
    // embedded CMap leaves it to a one-byte ToUnicode code space.
    if (const pf_font *pt = font_cached(ctx, f->dict)) {
        // The plain reading's table of a Type0 font is built by the same
        // rules: code width, encoding and ToUnicode.
        f->shared = *pt;
        f->has_shared = 1;
        f->code_bytes = pt->code_bytes > 1 ? 2 : 1;
    } else if (pf_font *tu = new_table(rd)) {
        f->map_index = rd->maps.count - 1;
        tu->code_bytes = 2;
        if (font_entry(fe, fk_encoding, &v)) font_load_encoding(ctx, tu, v);
        read_tounicode(ctx, fe, tu);
        pf_finalize(tu);
        f->code_bytes = tu->code_bytes > 1 ? 2 : 1;
    } else {
        f->code_bytes = 2;
    }
    char ename[64] = "";
    f->cid_is_code = !(font_entry(fe, fk_encoding, &v) && name_at(ctx, v, ename, sizeof ename)) ||
                     strncmp(ename, "Identity", 8) == 0;
    f->dw = 1.0f;
    if (font_entry(fe, fk_descendants, &v) && lay_array(ctx, v, &cur)) {
        cur++;
        rd_skip_ws(ctx, &cur);
        if (resolve_dict(ctx, cur, &desc)) {
            // One walk for both: /W is often a long array in place.
            constexpr const char *kKeys[] = {"DW", "W"};
            static constexpr dict_keys kSet{kKeys};
            size_t vals[2];
            const uint32_t found = dict_find_keys(ctx, desc, kSet, vals);
            double dw;
            if (found & 1 && num_at(ctx, vals[0], &dw)) f->dw = static_cast<float>(dw / 1000.0);
            if (found & 2) read_cid_widths(ctx, f, vals[1]);
            if (ename[0]) lay_cjk_setup(ctx, f, lay_table(rd, f), ename, desc);
        }
    }
    f->space = kUnknownSpace;
    const pf_font *table = lay_table(rd, f);
    if (table && f->cid_is_code)
        for (int32_t i = 0; i < table->nchars; i++)
            if (strcmp(table->chars[i].text, " ") == 0) {
                float w = cid_width(f, table->chars[i].code);
                if (w > 0.05f) f->space = w;
                break;
            }
}

} // namespace

int32_t lay_font_get(lay_reader *rd, size_t dict_pos)
{
    for (int32_t i = 0; i < rd->nfonts; i++)
        if (rd->fonts[i].dict == dict_pos) return i;
    if (rd->nfonts >= kLayMaxFonts) return -1;
    ppdf_ctx *ctx = rd->ctx;
    lay_font *f = &rd->fonts[rd->nfonts];
    memset(f, 0, sizeof *f);
    f->dict = dict_pos;
    f->map_index = -1;
    f->vscale = 1;
    // The font cache has walked the font dictionary already (and keeps its
    // table, which the layout reading takes next).
    const font_dict_entries *kept = font_cached_entries(ctx, dict_pos);
    const font_entries fe = kept ? kept->font : font_entries_of(ctx, dict_pos);
    base_font(ctx, fe, f->base);
    size_t v;
    char sub[32] = "";
    if (font_entry(fe, fk_subtype, &v)) name_at(ctx, v, sub, sizeof sub);
    f->kind = strcasecmp(sub, "Type0") == 0 ? lay_type0 : strcmp(sub, "Type3") == 0 ? lay_type3 : lay_simple;
    if (f->kind == lay_type0)
        load_type0(rd, f, fe);
    else
        load_simple(rd, f, fe, kept ? &kept->encoding : nullptr);
    return rd->nfonts++;
}

const pf_font *lay_table(const lay_reader *rd, const lay_font *f)
{
    if (f->has_shared) return &f->shared;
    return f->map_index >= 0 ? &rd->maps.items[f->map_index] : nullptr;
}

void lay_fonts_free(lay_reader *rd)
{
    for (int32_t i = 0; i < rd->nfonts; i++) {
        if (rd->fonts[i].names_apart) free(rd->fonts[i].names); // and the text table in it
        free(rd->fonts[i].cidw);
    }
    free(rd->names_slab);
    rd->names_slab = nullptr;
    rd->names_used = 0;
    rd->nfonts = 0;
    fm_free(&rd->maps);
}

int lay_next_code(lay_reader *rd, lay_font *f, const uint8_t *s, size_t n, lay_glyph *g)
{
    g->text = g->buf;
    g->len = 0;
    if (f->code_bytes == 1) {
        uint8_t c = s[0];
        g->is_space = c == 32;
        if (f->kind != lay_type0) {
            g->w = f->widths[c];
            if (f->text) {
                if (!f->ready[c]) simple_text(rd, f, c);
                g->text = f->text[c];
                g->len = f->ready[c] - 1u;
            }
            return 1;
        }
        g->w = f->cid_is_code ? cid_width(f, c) : f->dw;
        if (const pf_font *pf = lay_table(rd, f))
            g->len = static_cast<uint32_t>(pf->has_map ? pf_decode_code(pf, c, g->buf) : pf_decode(pf, s, 1, g->buf, 16));
        return 1;
    }
    if (f->cjk.collection) {
        uint32_t cid;
        const int k = lay_cjk_code(f, s, n, g, &cid);
        g->w = cid_width(f, cid);
        return k;
    }
    int k = n >= 2 ? 2 : 1;
    uint32_t code = k == 2 ? static_cast<uint32_t>(s[0]) << 8 | s[1] : s[0];
    const pf_font *pf = lay_table(rd, f);
    // A two-byte code in a table of one-byte codes is two codes.
    if (pf && pf->has_map)
        g->len = static_cast<uint32_t>(k == 1 || pf->code_bytes > 1 ? pf_decode_code(pf, code, g->buf)
                                                                    : pf_decode(pf, s, 2, g->buf, 16));
    g->w = f->cid_is_code ? cid_width(f, code) : f->dw;
    g->is_space = 0;
    return k;
}

// font_face_load.cpp - a font's face filled from its dictionaries: the
// glyph names of a simple font's codes (base encoding, /Differences, the
// font program's own encoding read when a code needs it), its advances
// (/Widths, /MissingWidth, the standard 14 metrics; /W and /DW of a Type0
// font), its font matrix and the CJK CMap of a Type0 font without
// ToUnicode.
#include "pdf/font_load.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "common/chars.h"

namespace {

using glyph_names = char[256][kType1NameCap];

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

// The elements of a /Differences array: a number sets the next code, each
// name takes the next code.
void apply_differences(const ppdf_ctx *ctx, size_t pos, face_names *nm)
{
    size_t open;
    if (!obj_array(ctx, pos, &open)) return;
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
            if (kept) face_mark_name(nm, static_cast<int>(code));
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

// The built-in encoding of an embedded Type 1 program (/FontFile, only its
// cleartext part) or CFF program (/FontFile3, whole) fills the codes that
// the font dictionary leaves without a name.  Decoding a font program
// costs more than reading the page, so this waits until a shown code
// needs it.  A Computer Modern font's encoding is known by its name, which
// spares inflating its program (TeX documents embed a dozen of them): its
// names then stand for the codes without one as face_glyph_name reads them.
void load_builtin(ppdf_ctx *ctx, font_face *f)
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
    face_names *nm = f->names;
    // Without /Differences no code has a name yet, and the encoding is
    // read straight into the table (the readers clear every code first).
    const bool fresh = !(nm->named[0] | nm->named[1] | nm->named[2] | nm->named[3]);
    glyph_names *b = fresh ? &nm->name : static_cast<glyph_names *>(malloc(sizeof(glyph_names)));
    if (!b) return;
    int got = 0;
    size_t n = 0;
    if (uint8_t *prog = ref_stream(ctx, f->program, &n, type1)) {
        std::span<const uint8_t> program(prog, n);
        got = type1 ? type1_builtin_encoding(program, *b) : cff_builtin_encoding(program, *b);
        free(prog);
    }
    if (got > 0) face_add_builtin(nm, *b);
    if (!fresh) free(b);
}

// The glyph names of a simple font's codes: the base encoding (named, or
// the standard font's own, or the writer's usual default) with
// /Differences on top.  Without a named base encoding an embedded Type 1
// program's own encoding stands under the differences instead, read when
// first needed.
void simple_names(const ppdf_ctx *ctx, font_face *f, const simple_dicts &d, int std14)
{
    const font_entries &fe = d.font, &ee = d.encoding;
    size_t ev, bv;
    char ename[64];
    base_encoding e = base_encoding::none;
    bool has_enc = font_entry(fe, fk_encoding, &ev);
    if (has_enc && name_at(ctx, ev, ename, sizeof ename)) {
        e = base_encoding_by_name(ename);
    } else if (font_entry(ee, fk_base_encoding, &bv) && name_at(ctx, bv, ename, sizeof ename)) {
        e = base_encoding_by_name(ename);
    }
    if (e == base_encoding::none && f->kind != face_type3) {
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
    if (e != base_encoding::none) face_fill_names(e, f->names);
    size_t dv;
    if (font_entry(ee, fk_differences, &dv)) apply_differences(ctx, dv, f->names);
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
        if (code >= 0) widths[code] = x < 0 ? kFaceUnknownWidth : x;
    }
}

// Advances from /FirstChar and /Widths (scaled by the font matrix of a
// Type 3 font), /MissingWidth elsewhere, or the standard 14 metrics.
void simple_widths(ppdf_ctx *ctx, font_face *f, const simple_dicts &d, int std14, double xscale)
{
    const font_entries &fe = d.font;
    size_t v, open = 0;
    double first = 0, missing = -1;
    if (font_entry(d.descriptor, fk_missing_width, &v)) num_at(ctx, v, &missing);
    bool have = font_entry(fe, fk_widths, &v) && obj_array(ctx, v, &open);
    if (font_entry(fe, fk_first_char, &v)) num_at(ctx, v, &first);
    if (std14 >= 0 && f->builtin_pending) load_builtin(ctx, f);
    // A negative advance, from any of these, counts as unknown.
    const float fill = missing > 0 ? static_cast<float>(missing * xscale) : -1;
    const float other = fill < 0 ? kFaceUnknownWidth : fill;
    std::fill(f->widths, f->widths + 256, other);
    if (std14 >= 0)
        for (int c = 0; c < 256; c++) {
            const char *g = face_glyph_name(f, c);
            int w = g ? std14_width(std14, g) : -1;
            if (w >= 0) f->widths[c] = static_cast<float>(w / 1000.0);
        }
    if (have) read_widths(ctx, open, to_i64(first), xscale, f->widths);
}

// A simple font: its glyph names, ToUnicode table, advances and space,
// and for a Type 3 font the size its matrix gives the glyphs.  The tables
// of names and texts are not cleared whole (12 KB per font): a text is
// written when its code is first shown (ready), and a name is read only
// where its bit says it was written.
void load_simple(ppdf_ctx *ctx, font_face *f, const font_dict_entries &e)
{
    const font_entries &fe = e.font;
    f->code_bytes = 1;
    f->names = static_cast<face_names *>(malloc(sizeof(face_names)));
    if (!f->names) return;
    f->text = f->names->text;
    memset(f->names->named, 0, sizeof f->names->named);
    memset(f->names->space, 0, sizeof f->names->space);
    size_t v;
    simple_dicts d{fe, e.encoding, {}};
    size_t descriptor;
    if (font_entry(fe, fk_descriptor, &v) && resolve_dict(ctx, v, &descriptor)) {
        d.descriptor = font_entries_of(ctx, descriptor);
        f->program_type1 = font_entry(d.descriptor, fk_font_file, &f->program);
        if (!f->program_type1) font_entry(d.descriptor, fk_font_file3, &f->program);
    }
    // Standard metrics only for fonts that carry no widths of their own.
    int builtin14 = std14_font(f->base);
    int std14 = font_entry(fe, fk_widths, &v) ? -1 : builtin14;
    double xscale = 0.001;
    double m[6] = {0.001, 0, 0, 0.001, 0, 0};
    if (f->kind == face_type3 && font_entry(fe, fk_font_matrix, &v) && obj_numbers(ctx, v, m, 6)) xscale = m[0];
    simple_names(ctx, f, d, builtin14);
    // The Computer Modern text and math fonts (all but the extension font)
    // have their letters and digits at their ASCII codes: a title set in
    // them needs no font program read.
    f->alnum_ascii = strncmp(f->base, "CM", 2) == 0 && strncmp(f->base, "CMEX", 4) != 0;
    if (!f->tounicode && font_entry(fe, fk_tounicode, &v)) {
        // The decoding table mixes /Differences into the ToUnicode
        // entries and no copy of these alone could be kept: the face
        // reads its own.  One byte per code whatever the CMap's code
        // space says: gropdf writes <0000> <FFFF> for its one-byte fonts.
        pf_font &tu = f->tables[1];
        tu = pf_font{};
        tu.code_bytes = 1;
        f->owns_tables |= 2;
        size_t n = 0;
        if (uint8_t *data = ref_stream(ctx, v, &n)) {
            pf_parse_tounicode(&tu, data, n);
            free(data);
        }
        tu.code_bytes_fixed = 1;
        pf_finalize(&tu);
        f->bytes[1] = pf_byte_table_of(&tu);
        f->tounicode = &tu;
    }
    simple_widths(ctx, f, d, std14, xscale);
    f->space = face_simple_space(f, std14 >= 0 ? std14 : builtin14);
    if (f->kind == face_type3) {
        f->vscale = static_cast<float>(font_type3_scale(ctx, f->dict, m, f->widths));
        // The estimate of a space is a quarter of the em the glyphs cover.
        if (f->space == kFaceUnknownSpace) f->space *= f->vscale;
    }
}

// /W: "c [w1 w2 ...]" gives consecutive CIDs from c, "c1 c2 w" one width
// for a range.
void read_cid_widths(const ppdf_ctx *ctx, font_face *f, size_t pos)
{
    size_t cur;
    if (!obj_array(ctx, pos, &cur)) return;
    cur++;
    int32_t cap = 0;
    for (int guard = 0; guard < 1 << 20 && f->ncidw < kFaceMaxCidW; guard++) {
        rd_skip_ws(ctx, &cur);
        double c1, c2, w;
        if (cur >= ctx->size || ctx->data[cur] == ']' || !rd_number(ctx, &cur, &c1)) break;
        rd_skip_ws(ctx, &cur);
        if (cur < ctx->size && ctx->data[cur] == '[') {
            cur++;
            for (double c = c1;; c++) {
                rd_skip_ws(ctx, &cur);
                if (cur >= ctx->size || !rd_number(ctx, &cur, &w)) break;
                face_add_cidw(f, &cap, c, c, w);
            }
            rd_skip_ws(ctx, &cur);
            if (cur < ctx->size && ctx->data[cur] == ']') cur++;
            continue;
        }
        if (!rd_number(ctx, &cur, &c2)) break;
        rd_skip_ws(ctx, &cur);
        if (!rd_number(ctx, &cur, &w)) break;
        face_add_cidw(f, &cap, c1, c2, w);
    }
    face_sort_cidw(f);
}

// The /Ordering of the CID font's /CIDSystemInfo, empty when it has none
// or when its CIDs cannot be trusted to be the collection's: a TrueType
// CID font whose CIDs are its glyph indexes (/CIDToGIDMap /Identity, or
// none) is numbered by its own glyph order whatever the ordering claims.
void collection_of(const ppdf_ctx *ctx, size_t desc, char (&ordering)[32])
{
    ordering[0] = 0;
    constexpr const char *kKeys[] = {"CIDSystemInfo", "Subtype", "CIDToGIDMap"};
    static constexpr dict_keys kSet{kKeys};
    size_t vals[3], d, v;
    const uint32_t found = dict_find_keys(ctx, desc, kSet, vals);
    if (!(found & 1) || !resolve_dict(ctx, vals[0], &d) || !dict_find(ctx, d, "Ordering", &v)) return;
    char name[32] = "";
    if (found & 2) {
        size_t cur = vals[1];
        rd_skip_ws(ctx, &cur);
        if (rd_name(ctx, cur, name, sizeof name) <= 0) name[0] = 0;
    }
    if (strcmp(name, "CIDFontType2") == 0) {
        size_t cur = found & 4 ? vals[2] : 0;
        if (cur) rd_skip_ws(ctx, &cur);
        if (!cur || (cur < ctx->size && ctx->data[cur] == '/')) return;
    }
    rd_skip_ws(ctx, &v);
    if (rd_string(ctx, &v, ordering, sizeof ordering) < 0) ordering[0] = 0;
}

// A Type0 font without a ToUnicode map whose /Encoding (encoding, a
// name) is a predefined CJK CMap, or Identity with the collection that the
// /CIDSystemInfo of its CID font (the dictionary at desc) names, reads its
// codes through that CMap and collection, where the decoding table has
// nothing (it would read the bytes as Latin-1).
void cjk_setup(const ppdf_ctx *ctx, font_face *f, const char *encoding, size_t desc)
{
    // A ToUnicode map, wherever it came from, knows the text better.
    if (f->tounicode && f->tounicode->has_map) return;
    char ordering[32];
    collection_of(ctx, desc, ordering);
    cid_decoding dec;
    if (!cid_decoding_for(encoding, ordering, &dec)) return;
    f->cjk = dec;
    // Codes of one byte (ASCII in the EUC and Shift-JIS CMaps) and of two
    // mix: the code width stays 2 and each code says how long it is.
    f->code_bytes = 2;
}

// The code width follows the decoding table: two bytes, unless an
// embedded CMap leaves it to a one-byte ToUnicode code space.
void load_type0(ppdf_ctx *ctx, font_face *f, const font_entries &fe)
{
    size_t v, cur, desc;
    f->code_bytes = f->tounicode && f->tounicode->code_bytes <= 1 ? 1 : 2;
    char ename[64] = "";
    f->cid_is_code = !(font_entry(fe, fk_encoding, &v) && name_at(ctx, v, ename, sizeof ename)) ||
                     strncmp(ename, "Identity", 8) == 0;
    f->dw = 1.0f;
    if (font_entry(fe, fk_descendants, &v) && obj_array(ctx, v, &cur)) {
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
            if (ename[0]) cjk_setup(ctx, f, ename, desc);
        }
    }
    f->space = face_type0_space(f);
}

} // namespace


void font_face_load(ppdf_ctx *ctx, font_face *f, const font_dict_entries &e, const pf_font *table,
                    const pf_font *tounicode)
{
    f->vscale = 1;
    if (table) f->tables[0] = *table;
    if (tounicode) f->tables[1] = *tounicode;
    const font_entries &fe = e.font;
    base_font(ctx, fe, f->base);
    size_t v;
    char sub[32] = "";
    if (font_entry(fe, fk_subtype, &v)) name_at(ctx, v, sub, sizeof sub);
    f->kind = strcasecmp(sub, "Type0") == 0 ? face_type0 : strcmp(sub, "Type3") == 0 ? face_type3 : face_simple;
    if (f->kind == face_type0) {
        // The decoding table of a Type0 font is its ToUnicode table: code
        // width, encoding and ToUnicode, as the plain lines read them.
        f->tounicode = table ? &f->tables[0] : nullptr;
        load_type0(ctx, f, fe);
    } else {
        f->tounicode = tounicode ? &f->tables[1] : nullptr;
        load_simple(ctx, f, e);
    }
}

// What ToUnicode maps the code to, else its glyph's text: for a code
// without a name the font program's own encoding is read first, unless
// the font keeps its letters and digits at their ASCII codes.
void font_face_text(ppdf_ctx *ctx, font_face *f, uint8_t c)
{
    char(&t)[16] = f->text[c];
    t[0] = 0;
    size_t k = face_tounicode_text(f, c, t);
    if (k == 0) {
        if (!face_has_name(f->names, c) && f->builtin_pending && !(f->alnum_ascii && ch_alnum(c))) load_builtin(ctx, f);
        face_glyph_text(f, c, t);
        k = strlen(t); // a glyph's text may hold a NUL (uni0000)
    }
    f->ready[c] = static_cast<uint8_t>(k + 1);
}

// font_res.cpp - loads one font dictionary into a decoding table: code
// width from /Subtype and /Encoding, code tables from /Differences and the
// ToUnicode CMap (font_cache.cpp keeps the tables for the whole parse).
#include "pdf/pdf_internal.h"

#include <cstdlib>
#include <cstring>


namespace {

// Predefined CMaps of CJK and Identity encodings use two-byte codes; the
// names carry the character collection or the UCS2 mark.
bool two_byte_cmap(const char *name)
{
    if (strncasecmp(name, "Identity", 8) == 0) return true;
    constexpr const char *kMarks[] = {"UCS2", "UniGB", "UniCNS", "UniJIS", "UniKS"};
    for (const char *m : kMarks)
        if (strstr(name, m)) return true;
    return false;
}

// Reads a name value (after whitespace) of at most 63 bytes; false if none.
bool name_value(const ppdf_ctx *ctx, size_t pos, char (&out)[64])
{
    rd_skip_ws(ctx, &pos);
    return pos < ctx->size && ctx->data[pos] == '/' && rd_name(ctx, pos, out, sizeof out) > 0;
}

// A ToUnicode stream given by reference; a name (such as /Identity-H) or
// anything else in its place carries no mappings.
void load_tounicode(ppdf_ctx *ctx, pf_font *font, size_t value_pos)
{
    size_t cur = value_pos, pos, n = 0;
    int64_t num;
    rd_skip_ws(ctx, &cur);
    if (!rd_ref(ctx, &cur, &num) || !ctx_obj_dict(ctx, num, &pos)) return;
    uint8_t *data = stream_decode(ctx, pos, &n);
    if (!data) return;
    pf_parse_tounicode(font, data, n);
    free(data);
}

// Past this many entries in all, a table may have refused some at its
// growth limit (131,072 entries), and then the /Differences entries before
// the ToUnicode ones would have cost it entries that a table of the CMap
// alone keeps.
constexpr int32_t kMaxSplitChars = 65536;

// Copies the entries that the ToUnicode CMap added to font after its first
// nd (those of /Differences) into the zeroed table tu, in their order.
// What the CMap parser adds does not depend on what the table held before
// (its code width aside, which the parser only sets), so tu maps codes as
// a table filled by the CMap alone would.  False, with tu left empty, when
// memory runs out or the table is too large to tell.
bool copy_tounicode(const pf_font *font, int32_t nd, pf_font *tu)
{
    if (font->nchars > kMaxSplitChars) return false;
    fm_map owner{tu, 1, 1}; // releases tu as a one-font map would
    const int32_t n = font->nchars - nd;
    if (n > 0) {
        tu->chars = static_cast<pf_char *>(malloc(static_cast<size_t>(n) * sizeof(pf_char)));
        if (!tu->chars) return false;
        memcpy(tu->chars, font->chars + nd, static_cast<size_t>(n) * sizeof(pf_char));
        tu->nchars = tu->cap_chars = n;
    }
    if (font->nranges > 0) {
        tu->ranges = static_cast<pf_range *>(malloc(static_cast<size_t>(font->nranges) * sizeof(pf_range)));
        if (!tu->ranges) {
            fm_clear(&owner);
            return false;
        }
        tu->cap_ranges = font->nranges;
        for (int32_t i = 0; i < font->nranges; i++) {
            pf_range r = font->ranges[i];
            if (r.texts) {
                const size_t bytes = (static_cast<size_t>(r.hi - r.lo) + 1) * sizeof r.texts[0];
                void *texts = malloc(bytes);
                if (!texts) {
                    fm_clear(&owner);
                    return false;
                }
                memcpy(texts, r.texts, bytes);
                r.texts = static_cast<char(*)[16]>(texts);
            }
            tu->ranges[tu->nranges++] = r;
        }
    }
    tu->has_map = n > 0 || font->nranges > 0;
    tu->code_bytes = font->code_bytes;
    tu->code_bytes_fixed = font->code_bytes_fixed;
    return true;
}

constexpr const char *kFontKeys[fk_count] = {"BaseFont", "Subtype", "FontDescriptor", "Widths",
                                             "FirstChar", "Encoding", "ToUnicode", "FontMatrix",
                                             "DescendantFonts", "BaseEncoding", "Differences",
                                             "FontFile", "FontFile3", "MissingWidth"};

} // namespace

font_entries font_entries_of(const ppdf_ctx *ctx, size_t dict)
{
    static constexpr dict_keys kSet{kFontKeys};
    font_entries e{};
    e.found = dict_find_keys(ctx, dict, kSet, e.value);
    return e;
}

// One font resource loaded into the page's map (the uncached way; the
// user record's first field is the context).  The first definition of a
// name on a page wins, so a name already in the map is not even resolved.
void fontdict_cb(const char *name, size_t value_pos, void *user)
{
    ppdf_ctx *ctx = *static_cast<ppdf_ctx **>(user);
    if (fm_find(&ctx->fonts, name)) return;
    size_t fd;
    if (!resolve_dict(ctx, value_pos, &fd)) return;
    pf_font *font = fm_add(&ctx->fonts, name);
    if (font) ctx_font_load(ctx, font, fd);
}

// Fills font from the font dictionary at fd.  /Encoding is applied before
// the ToUnicode CMap: a predefined two-byte CMap fixes the code width
// before the CMap's code space could change it.  The ToUnicode entries
// follow the /Differences ones until the table is sorted, which is when
// they can be told apart for the font face.
font_tounicode font_load_dict(ppdf_ctx *ctx, pf_font *font, size_t fd, pf_font *tounicode, font_dict_entries *entries)
{
    ctx->stats.font_loads++;
    const font_entries fe = font_entries_of(ctx, fd);
    if (entries) *entries = font_dict_entries{fe, {}};
    size_t v;
    char sub[64];
    if (font_entry(fe, fk_subtype, &v) && name_value(ctx, v, sub) && strcasecmp(sub, "Type0") == 0)
        font->code_bytes = 2;
    if (font_entry(fe, fk_encoding, &v)) font_load_encoding(ctx, font, v, entries ? &entries->encoding : nullptr);
    const int32_t differences = font->nchars;
    if (font_entry(fe, fk_tounicode, &v)) load_tounicode(ctx, font, v);
    font_tounicode alone = font_tounicode_none;
    if (differences == 0)
        alone = font_tounicode_same;
    else if (tounicode && copy_tounicode(font, differences, tounicode))
        alone = font_tounicode_copied;
    pf_finalize(font);
    return alone;
}

// /Encoding: a predefined CMap name may fix two-byte codes; a dictionary
// may carry /Differences.  Named simple encodings (WinAnsiEncoding and the
// like) have no table here and leave the font as it is.
void font_load_encoding(ppdf_ctx *ctx, pf_font *font, size_t value_pos, font_entries *encoding)
{
    size_t cur = value_pos;
    rd_skip_ws(ctx, &cur);
    if (cur < ctx->size && ctx->data[cur] == '/') {
        char name[64];
        if (rd_name(ctx, cur, name, sizeof name) <= 0) return;
        if (two_byte_cmap(name)) {
            font->code_bytes = 2;
            font->code_bytes_fixed = 1;
        }
        return;
    }
    size_t enc, dv;
    if (!resolve_dict(ctx, value_pos, &enc)) return;
    if (encoding) {
        // /BaseEncoding is not needed here but the font face needs
        // it: one walk finds both.
        constexpr const char *kKeys[] = {"Differences", "BaseEncoding"};
        static constexpr dict_keys kSet{kKeys};
        size_t vals[2];
        const uint32_t found = dict_find_keys(ctx, enc, kSet, vals);
        if (found & 1) encoding->value[fk_differences] = vals[0];
        if (found & 2) encoding->value[fk_base_encoding] = vals[1];
        encoding->found = (found & 1) << fk_differences | (found >> 1 & 1) << fk_base_encoding;
        if (!(found & 1)) return;
        dv = vals[0];
    } else if (!dict_find(ctx, enc, "Differences", &dv)) {
        return;
    }
    rd_skip_ws(ctx, &dv);
    if (dv >= ctx->size || ctx->data[dv] != '[') return;
    // The matching "]" by bracket count alone: glyph names and codes never
    // hold brackets in a sound array.  An unterminated array gives the bytes
    // up to the end, less the last one.
    int level = 0;
    size_t i = dv;
    for (; i < ctx->size; i++) {
        if (ctx->data[i] == '[') {
            level++;
        } else if (ctx->data[i] == ']' && --level == 0) {
            break;
        }
    }
    const char *body = reinterpret_cast<const char *>(ctx->data) + dv + 1;
    if (i < ctx->size)
        pf_parse_differences(font, body, i - dv - 1);
    else if (dv + 1 < ctx->size)
        pf_parse_differences(font, body, ctx->size - dv - 2);
}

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
    uint8_t *data = stream_decode_keep(ctx, pos, &n);
    if (!data) return;
    pf_parse_tounicode(font, data, n);
    free(data);
}

} // namespace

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
    if (font) font_load_dict(ctx, font, fd);
}

// Fills font from the font dictionary at fd.  /Encoding is applied before
// the ToUnicode CMap: a predefined two-byte CMap fixes the code width
// before the CMap's code space could change it.
void font_load_dict(ppdf_ctx *ctx, pf_font *font, size_t fd)
{
    ctx->stats.font_loads++;
    size_t v;
    char sub[64];
    if (dict_find(ctx, fd, "Subtype", &v) && name_value(ctx, v, sub) && strcasecmp(sub, "Type0") == 0)
        font->code_bytes = 2;
    if (dict_find(ctx, fd, "Encoding", &v)) font_load_encoding(ctx, font, v);
    if (dict_find(ctx, fd, "ToUnicode", &v)) load_tounicode(ctx, font, v);
    pf_finalize(font);
}

// /Encoding: a predefined CMap name may fix two-byte codes; a dictionary
// may carry /Differences.  Named simple encodings (WinAnsiEncoding and the
// like) have no table here and leave the font as it is.
void font_load_encoding(ppdf_ctx *ctx, pf_font *font, size_t value_pos)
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
    if (!resolve_dict(ctx, value_pos, &enc) || !dict_find(ctx, enc, "Differences", &dv)) return;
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

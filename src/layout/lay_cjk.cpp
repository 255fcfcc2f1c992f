// lay_cjk.cpp - Type0 fonts without ToUnicode that name a predefined CJK
// CMap (GBK-EUC-H, 90ms-RKSJ-H, KSC-EUC-H, B5pc-H, UniGB-UCS2-H ...) or
// Identity with an Adobe collection: their codes are read by the CMap's
// code space and their CIDs give the text, where the shared font table has
// nothing (it would read the bytes as Latin-1).
#include "layout/lay_internal.h"

#include <cstring>

#include "pdf/pdf_internal.h"

namespace {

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

} // namespace

void lay_cjk_setup(const ppdf_ctx *ctx, lay_font *f, const pf_font *table, const char *encoding, size_t desc)
{
    // A ToUnicode map, wherever it came from, knows the text better.
    if (table && table->has_map) return;
    char ordering[32];
    collection_of(ctx, desc, ordering);
    cid_decoding dec;
    if (!cid_decoding_for(encoding, ordering, &dec)) return;
    f->cjk = dec;
    // Codes of one byte (ASCII in the EUC and Shift-JIS CMaps) and of two
    // mix: the code width stays 2 and each code says how long it is.
    f->code_bytes = 2;
}

int lay_cjk_code(const lay_font *f, const uint8_t *s, size_t n, lay_glyph *g, uint32_t *cid)
{
    uint32_t cp;
    const int k = cid_next_code(f->cjk, s, n, cid, &cp);
    g->text = g->buf;
    g->len = static_cast<uint32_t>(cm_utf8(g->buf, 0, sizeof g->buf, cp));
    g->is_space = k == 1 && s[0] == 32;
    return k;
}

// lay_font.cpp - the fonts of the layout reading: each the face that the
// parse's font cache keeps of its dictionary, and the text and advance of
// each code it shows.
#include "layout/lay_internal.h"

#include <cstring>

#include "pdf/font_load.h"

namespace {

// The next code of a Type0 font read through its predefined CJK CMap:
// its text, its byte count and its CID.
int cjk_code(const font_face *f, const uint8_t *s, size_t n, lay_glyph *g, uint32_t *cid)
{
    uint32_t cp;
    const int k = cid_next_code(f->cjk, s, n, cid, &cp);
    g->text = g->buf;
    g->len = static_cast<uint32_t>(cm_utf8(g->buf, 0, sizeof g->buf, cp));
    g->is_space = k == 1 && s[0] == 32;
    return k;
}

} // namespace

int32_t lay_font_get(lay_reader *rd, size_t dict_pos)
{
    for (int32_t i = 0; i < rd->nfonts; i++)
        if (rd->fonts[i].dict == dict_pos) return i;
    if (rd->nfonts >= kLayMaxFonts) return -1;
    font_face *face = font_face_of(rd->ctx, dict_pos);
    if (!face) return -1;
    rd->fonts[rd->nfonts] = lay_font{dict_pos, face};
    return rd->nfonts++;
}

void lay_fonts_free(lay_reader *rd) { rd->nfonts = 0; }

int lay_next_code(lay_reader *rd, font_face *f, const uint8_t *s, size_t n, lay_glyph *g)
{
    g->text = g->buf;
    g->len = 0;
    const pf_font *pf = f->tounicode;
    const pf_byte_table *bytes = face_tounicode_bytes(f);
    if (f->code_bytes == 1) {
        uint8_t c = s[0];
        g->is_space = c == 32;
        if (f->kind != face_type0) {
            g->w = f->widths[c];
            if (f->text) {
                if (!f->ready[c]) font_face_text(rd->ctx, f, c);
                g->text = f->text[c];
                g->len = f->ready[c] - 1u;
            }
            return 1;
        }
        g->w = f->cid_is_code ? face_cid_width(f, c) : f->dw;
        if (pf)
            g->len = static_cast<uint32_t>(pf->has_map ? pf_decode_code(pf, bytes, c, g->buf) : pf_decode(pf, s, 1, g->buf, 16));
        return 1;
    }
    if (f->cjk.collection) {
        uint32_t cid;
        const int k = cjk_code(f, s, n, g, &cid);
        g->w = face_cid_width(f, cid);
        return k;
    }
    int k = n >= 2 ? 2 : 1;
    uint32_t code = k == 2 ? static_cast<uint32_t>(s[0]) << 8 | s[1] : s[0];
    // A two-byte code in a table of one-byte codes is two codes.
    if (pf && pf->has_map)
        g->len = static_cast<uint32_t>(k == 1 || pf->code_bytes > 1 ? pf_decode_code(pf, bytes, code, g->buf)
                                                                    : pf_decode_fast(pf, bytes, s, 2, g->buf, 16));
    g->w = f->cid_is_code ? face_cid_width(f, code) : f->dw;
    g->is_space = 0;
    return k;
}

// tounicode.cpp - reads a ToUnicode CMap into a font's decoding table: a
// forgiving keyword scanner for the code space, bfchar and bfrange sections
// that passes over everything else a CMap holds.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/chars.h"
#include "common/token.h"
#include "common/utf8.h"
#include "font/font_internal.h"

namespace {

enum : int {
    CM_END = 0,
    CM_HEX = 1,
    CM_WORD = 2,
    CM_ARRAY_OPEN = 3,
    CM_ARRAY_CLOSE = 4,
    CM_OTHER = 5,
};

struct cm_lexer {
    const uint8_t *data;
    size_t len;
    size_t pos;
};

struct cm_token {
    int kind;
    uint8_t bytes[64];
    size_t nbytes;
    char text[128];
};

constexpr long kTopLevelTokens = 4000000;
constexpr uint32_t kMaxArrayCodes = 65536;

// The next token.  Names and keywords give the same word (the first 127
// bytes as written), so /beginbfchar opens a section just like
// beginbfchar does.  A hex string keeps its first 64 bytes; one that the
// data ends in keeps what it holds, an odd last digit as its high half.
// A string's content never matters to a ToUnicode map.
int cm_next(cm_lexer *lx, cm_token *tok)
{
    memset(tok, 0, sizeof *tok);
    const tok_bytes b(lx->data, lx->len);
    const token t = tok_next(b, lx->pos, TOK_CMAP);
    lx->pos = t.end;
    switch (t.kind) {
    case TOK_END: tok->kind = CM_END; break;
    case TOK_ARRAY_OPEN: tok->kind = CM_ARRAY_OPEN; break;
    case TOK_ARRAY_CLOSE: tok->kind = CM_ARRAY_CLOSE; break;
    case TOK_NAME:
    case TOK_KEYWORD: {
        const size_t from = t.start + (t.kind == TOK_NAME), n = std::min(t.end - from, sizeof tok->text - 1);
        memcpy(tok->text, lx->data + from, n);
        tok->kind = CM_WORD;
        break;
    }
    case TOK_HEX:
    case TOK_BAD:
        if (lx->data[t.start] == '<') {
            hex_reader h = hex_open(b, t.start, TOK_HEX_SKIP);
            uint8_t c;
            while (hex_next(&h, &c) == LIT_BYTE)
                if (tok->nbytes < sizeof tok->bytes) tok->bytes[tok->nbytes++] = c;
            if (h.half >= 0 && tok->nbytes < sizeof tok->bytes) tok->bytes[tok->nbytes++] = static_cast<uint8_t>(h.half << 4);
            tok->kind = CM_HEX;
            break;
        }
        [[fallthrough]];
    default: tok->kind = CM_OTHER; break;
    }
    return tok->kind;
}

// UTF-16BE units into at most 15 bytes of UTF-8.  Surrogate pairs join;
// an unpaired surrogate gives U+FFFD; byte-order marks and the replacement
// character as written carry no text and are skipped.  A character that
// does not fit is dropped and conversion goes on.
void utf16be_to_utf8(const uint8_t *src, size_t n, char (&out)[16])
{
    size_t pos = 0;
    utf16_joiner j;
    const auto put = [&](uint32_t u) {
        if (u != 0xFFFD && u != 0xFEFF) pos = cm_utf8(out, pos, sizeof out, u);
    };
    for (size_t i = 0; i + 1 < n; i += 2) utf16_take(&j, static_cast<uint32_t>(src[i]) << 8 | src[i + 1], put);
    utf16_end(&j, put);
    out[pos] = 0;
}

// A source code: its first four bytes at most, big-endian.
uint32_t source_code(const cm_token &t)
{
    uint32_t v = 0;
    for (size_t i = 0; i < t.nbytes && i < 4; i++) v = v << 8 | t.bytes[i];
    return v;
}

// How a section ended: at its end keyword (or any unexpected word), or at
// the end of the data, which ends the whole parse.
enum class Ended { section, data };

// The first non-empty code space string decides the code width for good,
// unless the font loader decided it before (a predefined two-byte CMap).
Ended read_codespace(cm_lexer *lx, pf_font *f)
{
    cm_token t;
    for (;;) {
        int k = cm_next(lx, &t);
        if (k == CM_END) return Ended::data;
        if (k == CM_WORD) return Ended::section;
        if (k == CM_HEX && t.nbytes > 0 && !f->code_bytes_fixed) {
            f->code_bytes_fixed = 1;
            f->code_bytes = t.nbytes == 1 ? 1 : 2;
        }
    }
}

// Pairs of source code and UTF-16BE text.  A glyph name in place of the
// text is a word and so ends the section.
Ended read_bfchar(cm_lexer *lx, pf_font *f)
{
    cm_token src, dst;
    for (;;) {
        int k = cm_next(lx, &src);
        if (k == CM_END) return Ended::data;
        if (k == CM_WORD) return Ended::section;
        if (k != CM_HEX) continue;
        k = cm_next(lx, &dst);
        if (k == CM_END) return Ended::data;
        if (k == CM_WORD) return Ended::section;
        if (k != CM_HEX) continue;
        char text[16];
        utf16be_to_utf8(dst.bytes, dst.nbytes, text);
        if (text[0]) pf_set_char(f, source_code(src), text);
        if (!f->code_bytes_fixed && src.nbytes > 1) f->code_bytes = 2;
    }
}

// The number of hex strings an array holds, counted up to limit, from a
// copy of the cursor just after its "[".
uint32_t count_hex(const cm_lexer &at, uint32_t limit)
{
    cm_lexer lx = at;
    cm_token t;
    uint32_t n = 0;
    for (int k; n < limit && (k = cm_next(&lx, &t)) != CM_END && k != CM_ARRAY_CLOSE;)
        if (k == CM_HEX) n++;
    return n;
}

// Passes over the rest of an array whose texts are not kept.
void skip_array(cm_lexer *lx)
{
    cm_token t;
    for (int k; (k = cm_next(lx, &t)) != CM_END && k != CM_ARRAY_CLOSE;) {}
}

// An array of texts for the codes lo..hi.  Memory follows the array as
// written, not the span of codes it claims: slots are allocated only for
// the hex strings present (k of n codes).  Codes past them must still be
// found without text, so that no later range answers for them; they get a
// range of their own in incrementing form whose base puts every code above
// U+10FFFF, which the decoder turns into an empty text.  Every range keeps
// the documented shape (an array range holds hi-lo+1 texts), so anyone who
// reads the tables sees nothing new.  Splitting takes two table entries;
// when the table cannot take two, the array gets its full n slots instead
// (that happens at most once per font, as the table is then full; a full
// table takes no array at all and allocates nothing for it).
void read_text_array(cm_lexer *lx, pf_font *f, uint32_t lo, uint32_t hi)
{
    cm_token t;
    // Too many codes, or a full range table: nothing of the array is kept.
    if (hi < lo || hi - lo >= kMaxArrayCodes || !pf_reserve_ranges(f, 1)) {
        skip_array(lx);
        return;
    }
    const uint32_t n = hi - lo + 1;
    const uint32_t held = count_hex(*lx, n);
    uint32_t slots = held;
    bool split = held > 0 && held < n;
    if (split && !pf_reserve_ranges(f, 2)) {
        split = false;
        slots = n;
    }
    char(*texts)[16] = nullptr;
    bool failed = false;
    if (slots > 0) {
        texts = static_cast<char(*)[16]>(calloc(slots, sizeof *texts));
        failed = texts == nullptr;
    }
    uint32_t next = 0;
    for (int k; (k = cm_next(lx, &t)) != CM_END && k != CM_ARRAY_CLOSE;) {
        if (k != CM_HEX || next >= n) continue;
        if (texts && next < slots) utf16be_to_utf8(t.bytes, t.nbytes, texts[next]);
        next++;
    }
    if (failed) return;
    if (slots == 0) {
        pf_add_range(f, lo, hi, kPfEmptyBase, nullptr);
    } else if (!split) {
        pf_add_range(f, lo, lo + slots - 1, 0, texts);
    } else {
        pf_add_range(f, lo, lo + held - 1, 0, texts);
        pf_add_range(f, lo + held, hi, kPfEmptyBase, nullptr);
    }
}

// Triples of first code, last code and destination: a two-byte start value
// that counts up, a single text for the first code only, or an array of
// texts.  The code width follows the first code's length.
Ended read_bfrange(cm_lexer *lx, pf_font *f)
{
    cm_token a, b, d;
    for (;;) {
        int k = cm_next(lx, &a);
        if (k == CM_END) return Ended::data;
        if (k == CM_WORD) return Ended::section;
        if (k != CM_HEX) continue;
        k = cm_next(lx, &b);
        if (k == CM_END) return Ended::data;
        if (k != CM_HEX) return Ended::section;
        const uint32_t lo = source_code(a), hi = source_code(b);
        if (!f->code_bytes_fixed && a.nbytes > 1) f->code_bytes = 2;
        k = cm_next(lx, &d);
        if (k == CM_END) return Ended::data;
        if (k == CM_WORD) return Ended::section;
        if (k == CM_HEX) {
            const uint32_t v = d.nbytes == 2 ? static_cast<uint32_t>(d.bytes[0]) << 8 | d.bytes[1] : 0;
            if (v != 0) {
                pf_add_range(f, lo, hi, static_cast<int32_t>(v), nullptr);
            } else {
                char text[16];
                utf16be_to_utf8(d.bytes, d.nbytes, text);
                if (text[0]) pf_set_char(f, lo, text);
            }
        } else if (k == CM_ARRAY_OPEN) {
            read_text_array(lx, f, lo, hi);
            if (lx->pos >= lx->len) return Ended::data;
        }
    }
}

} // namespace

// Only three section keywords matter; everything else at the top level
// (header, dictionaries, usecmap, cidrange and notdefrange sections) is
// passed over token by token, within a budget that bounds the work spent
// on data holding no sections at all.
void pf_parse_tounicode(pf_font *f, const uint8_t *data, size_t len)
{
    if (!f || !data || len == 0) return;
    cm_lexer lx{data, len, 0};
    cm_token t;
    for (long seen = 0; seen < kTopLevelTokens; seen++) {
        int k = cm_next(&lx, &t);
        if (k == CM_END) return;
        if (k != CM_WORD) continue;
        Ended e = Ended::section;
        if (strcmp(t.text, "begincodespacerange") == 0)
            e = read_codespace(&lx, f);
        else if (strcmp(t.text, "beginbfchar") == 0)
            e = read_bfchar(&lx, f);
        else if (strcmp(t.text, "beginbfrange") == 0)
            e = read_bfrange(&lx, f);
        if (e == Ended::data) return;
    }
}

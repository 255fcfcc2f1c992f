// lay_interp.h - the state of the layout reading's content interpreter,
// shared by its operators (lay_content.cpp) and the show operators that
// place glyphs into runs (lay_show.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/lay_internal.h"

namespace lay_interp {

constexpr int kStack = 32;      // q levels kept; deeper q/Q pairs only count
constexpr int kNums = 8;        // numeric operands kept (the last ones)
constexpr size_t kRaw = 1024;   // bytes of one string operand
constexpr int kMemo = 16;       // font names remembered per stream
constexpr int32_t kRunGlyphs = 2048;  // glyphs of one run; a longer show splits
constexpr int kItems = 512;     // strings and numbers of an array kept
constexpr int kCodes = 256;     // Type0 codes remembered per stream

// The parameters of the graphics state that placement uses; q saves them.
struct gstate {
    lay_mat ctm;
    double tc, tw, th, tl, ts, tfs;
    int32_t font;
    int32_t look;               // LAY_LIGHT and LAY_INVISIBLE of the fill and render mode
};

struct operands {
    size_t num_at[kNums];       // the last numeric operands: where they start ...
    uint8_t num_len[kNums];     // ... and their lengths (at most 63)
    int nnum;
    size_t name_pos, name_len;  // last name operand, without the "/"
    int has_name;
    uint8_t str[kRaw];          // last string operand
    int str_len;                // -1: none
    size_t arr_end;             // last array operand: after its "]" ...
    int has_arr;
    int nitems;                 // ... its strings and numbers in items ...
    size_t arr_rest;            // ... and where those beyond them start, 0 none
};

// A string or number of an array operand, as reading the array found it:
// a string without escapes is shown from the stream (len bytes at p), the
// others are decoded from their "(" or "<" at p when shown.
enum tj_kind : uint8_t { tj_number, tj_raw, tj_literal, tj_hex };

struct tj_item {
    union {
        const uint8_t *p;       // strings
        double v;               // numbers
    };
    uint32_t len;
    tj_kind kind;
};

// The items of each kind.
inline tj_item tj_string(const uint8_t *p, uint32_t len, tj_kind kind)
{
    tj_item it;
    it.p = p;
    it.len = len;
    it.kind = kind;
    return it;
}

inline tj_item tj_num(double v)
{
    tj_item it;
    it.v = v;
    it.len = 0;
    it.kind = tj_number;
    return it;
}

// A glyph of the open run: the pool offset of its text, the gap before
// it and its advance, rendered.
struct glyph_at {
    uint32_t off;
    float gap;
    float w;
};

struct font_memo {
    char name[64];              // as written (len bytes)
    uint64_t head;              // its first eight bytes
    size_t len;
    int32_t font;
};

// A Type0 font's code as decoding it gave: key 0 is an empty slot.
struct code_memo {
    uint32_t key;               // font + 1, byte count - 1, code
    uint32_t len;
    float w;
    int32_t is_space;
    char text[16];
};

struct interp {
    lay_reader *rd;
    const uint8_t *t;
    size_t n;
    size_t res;
    int depth;
    gstate gs;
    gstate stack[kStack];
    int sp;
    int64_t lost;               // q operators beyond the kept stack
    lay_mat tm, tlm;
    operands op;
    font_memo memo[kMemo];
    int nmemo;
    // The run being shown: its start, its advance so far, where its last
    // glyph's ink ends, the gap after that glyph (character and word
    // spacing, TJ adjustments), and each glyph's text offset and the gap
    // before it (rendered, in g).
    int run_open;
    lay_mat run_tm;
    lay_mat run_m;               // the run's matrix (run_matrix at its start)
    double run_scale, run_size;  // rendered length of a text space unit
                                 // along the baseline, and the font size
    double run_col;              // a stretch this wide is a column gap
    double run_dx;
    double run_ink;
    double pending;
    uint32_t run_text;
    int32_t ng;
    int codes_clear;            // codes holds no stale entry
    // Buffers, not cleared at the start of a stream.
    glyph_at g[kRunGlyphs];
    uint32_t g_mark[kRunGlyphs];  // pool offsets where a word space goes
    tj_item items[kItems];        // of the last array operand
    code_memo codes[kCodes];      // cleared at the first Type0 code
    uint8_t scratch[kRaw];
};

// The show operators (lay_show.cpp).  Tj, ' and " show the last string
// operand, TJ the last array operand; close_run ends the open run, as
// every operator that moves the text position or changes the font must.
void show_string(interp *ip);
void show_array(interp *ip);
void close_run(interp *ip);
// Composes the open run's accents drawn over their letters and drops its
// glyphs drawn twice in one place (lay_accent.cpp).
void compose_run(interp *ip);
// An inline image whose dictionary starts at p (after BI): its data
// stepped over, and on page 1 the image kept (lay_inline_image.cpp).
// Returns where the scan goes on, after its EI.
size_t inline_image(interp *ip, size_t p);
// Puts the glyph of code s[0, k) of font f, about to be shown at the open
// run's advance, into the reading's glyph list, or runs its Type 3
// procedure (lay_glyph_pass.cpp).
void keep_glyph(interp *ip, const font_face *f, const uint8_t *s, size_t k);

} // namespace lay_interp

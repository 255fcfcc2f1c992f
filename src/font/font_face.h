// font_face.h - one font as every reading of its text sees it: the text of
// each code (the decoding table the plain lines read, and the text a glyph
// stands for: ToUnicode first, then the glyph names of the font's
// encoding), the code width, the advance of each glyph and the facts of
// Type 3 and CJK fonts.  The reader fills a face from the font's
// dictionaries (once per font dictionary and parse); what is worked out
// from the filled facts alone lives here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <folionym/cmap.h>
#include "font/cid_cmap.h"
#include "font/font_internal.h"

enum face_kind : int32_t { face_simple, face_type0, face_type3 };

// One CID width entry of a /W array: CIDs lo..hi advance by w (1/1000 em).
struct face_cidw {
    uint32_t lo, hi;
    float w;
};

// The glyph names of a simple font's codes: which codes have one (a name
// is only read where its bit is set, so the table is never cleared whole)
// and which of those are called "space"; and the text of each code.
struct face_names {
    uint64_t named[4];
    uint64_t space[4];
    char name[256][kType1NameCap];
    char text[256][16];
};

// Advances in text space units per unit of font size.
struct font_face {
    size_t dict;              // position of the font dictionary
    int32_t kind;
    int32_t code_bytes;       // 1 for every font that is not Type0
    const pf_font *tounicode; // the ToUnicode table (a Type0 font's: its decoding
                              // table, which holds its code width), or null
    pf_font tables[2];        // the decoding table and the ToUnicode table: shallow
    int32_t owns_tables;      // copies of the cache's, or (bit i) table i the face's own
    pf_byte_table *bytes[2];  // their code tables (null: none), owned alike
    char base[64];            // /BaseFont without a subset prefix
    char (*text)[16];         // simple fonts: text of each code (in names) ...
    uint8_t ready[256];       // ... once worked out: its length + 1, 0 before
    face_names *names;        // simple fonts: glyph names of the codes (heap)
    int32_t builtin_pending;  // the font program's own encoding is still to be read
    int32_t tex_encoding;     // 1 + the Computer Modern encoding standing for it, 0 none
    int32_t alnum_ascii;      // letters and digits are at their ASCII codes
    size_t program;           // the descriptor's /FontFile (Type 1) or
    int32_t program_type1;    // /FontFile3 value, 0 none
    float widths[256];        // simple fonts: advance of each code
    face_cidw *cidw;          // Type0: /W entries sorted by lo (heap)
    int32_t ncidw;
    int32_t cid_is_code;      // Type0: the code is the CID (Identity, embedded CMap)
    float dw;                 // Type0: /DW
    float space;              // advance of the space glyph, or an estimate
    float vscale;             // rendered size per unit of font size (Type 3 matrices)
    cid_decoding cjk;         // Type0 without ToUnicode: its predefined CJK CMap
                              // or collection (collection 0: none)
};

// Advance when no metrics are known, and the space estimate then.
constexpr float kFaceUnknownWidth = 0.5f;
constexpr float kFaceUnknownSpace = 0.25f;
// /W entries kept per font.
constexpr int32_t kFaceMaxCidW = 32768;

// Whether code c of a simple font has a glyph name.
inline bool face_has_name(const face_names *nm, int c) { return nm->named[c >> 6] >> (c & 63) & 1; }
// Marks code c after its name was written (an empty one is no name).
void face_mark_name(face_names *nm, int c);
// The names of base encoding e under the names there are.
void face_fill_names(base_encoding e, face_names *nm);
// Puts the names of a font program's own encoding under the codes that
// have none yet (names holds 256 of them, empty for none).
void face_add_builtin(face_names *nm, const char (*names)[kType1NameCap]);
// The glyph name of code c: the font's, else the Computer Modern
// encoding's that stands for its program; null for none.
const char *face_glyph_name(const font_face *f, int c);
// The code table of the ToUnicode table, or null.
inline const pf_byte_table *face_tounicode_bytes(const font_face *f)
{
    return f->tounicode == &f->tables[0] ? f->bytes[0] : f->tounicode == &f->tables[1] ? f->bytes[1] : nullptr;
}
// What the ToUnicode table maps code c to, into t; its length, 0 when it
// maps c to nothing.
size_t face_tounicode_text(const font_face *f, uint8_t c, char (&t)[16]);
// The text of a code that ToUnicode leaves unmapped, into t: the Unicode
// of its glyph name; else, for printable ASCII, the byte itself.
void face_glyph_text(const font_face *f, uint8_t c, char (&t)[16]);
// The glyph name TeX's text encoding gives code c of a Type 3 font that
// names it by number or not at all, or null (face_type3.cpp).
const char *face_type3_tex_glyph(const font_face *f, uint8_t c);
// The space advance of a simple font whose widths are read (std14 the
// standard font it stands for, or -1).
float face_simple_space(const font_face *f, int std14);
// Adds a /W entry (cap: the room of f->cidw); sorts them once all are in.
void face_add_cidw(font_face *f, int32_t *cap, double lo, double hi, double w);
void face_sort_cidw(font_face *f);
// The advance of CID cid of a Type0 font.
float face_cid_width(const font_face *f, uint32_t cid);
// The space advance of a Type0 font whose codes are its CIDs.
float face_type0_space(const font_face *f);
// Frees what the face owns.
void face_free(font_face *f);

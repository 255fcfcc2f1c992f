// font_internal.h - helpers shared by the font-table sources (and reached by
// the tests and the layout reading): adding entries and ranges, reserving
// range slots, the UTF-8 encoder, the glyph-name lookups, the base
// encodings, the standard 14 font metrics and the built-in encoding of
// Type 1 font programs.  Not exported from the library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <span>
#include <string_view>

#include <folionym/cmap.h>

// Appends one single code mapping (text cut to 15 bytes) and sets has_map.
// Dropped when the table may not grow or memory runs out.
void pf_set_char(pf_font *f, uint32_t code, const char *utf8);

// Appends the range lo..hi and sets has_map; owns texts (hi-lo+1 slots, or
// null for the incrementing form), which is freed when nothing is added.
void pf_add_range(pf_font *f, uint32_t lo, uint32_t hi, int32_t base, char (*texts)[16]);

// Grows the range table so that need more ranges fit without growing
// again; 1 when they fit, 0 when the limit or memory refuses.
int pf_reserve_ranges(pf_font *f, int32_t need);

// The base of an incrementing range whose every code (offsets up to 0xFFFF)
// lands above U+10FFFF: its codes are found but carry no text.
constexpr int32_t kPfEmptyBase = INT32_MIN;

// Writes the UTF-8 form of cp at buf[pos] when it fits with one byte left
// for a NUL; returns the new position.  Code point 0 and values above
// U+10FFFF write nothing; a surrogate value writes U+FFFD.
size_t cm_utf8(char *buf, size_t pos, size_t cap, uint32_t cp);

// Whether the map holds as many fonts as it may (fm_add adds no more).
bool fm_full(const fm_map *map);

// The code point a glyph name stands for, or 0 when it is not recognised.
int glyph_to_cp(const char *name);

// The text a finalised font maps code to (possibly in scratch), or null
// when it maps nothing for it: pf_decode's lookup, for readers that must
// tell a code mapped to itself from an unmapped one.
const char *pf_lookup(const pf_font *f, uint32_t code, char (&scratch)[16]);

// The text of every code 0..255 of a finalised table as its lookup finds
// it, so that one-byte codes decode without a search or a strlen: 16-byte
// slots whose last byte holds 15 less the text's length (a 15-byte text
// ends in its NUL there); an empty slot maps nothing.  It lives beside the
// table, with whoever holds the table (the font cache, the page's font
// map, a font face): pf_font is a host's record and keeps its layout.
struct pf_byte_table {
    char texts[256][16];
};

// Lays out the code table of f, finalised and not changed since, and
// stores each single mapping's length in its text's last byte (the text
// stays NUL-terminated within its 16 bytes).  Null when f maps nothing or
// memory runs out; freed with free().  Once f has a code table, its
// single mappings are read by their stored lengths.
pf_byte_table *pf_byte_table_of(pf_font *f);

// pf_decode through f's code table (from pf_byte_table_of, or null to
// search every code as pf_decode does).
size_t pf_decode_fast(const pf_font *f, const pf_byte_table *bytes, const uint8_t *s, size_t len, char *out,
                      size_t out_cap);

// What pf_decode writes into out for the string of the one code `code`
// (its bytes in the table's code width) of a table that has a map; its
// length.  bytes as for pf_decode_fast.
size_t pf_decode_code(const pf_font *f, const pf_byte_table *bytes, uint32_t code, char (&out)[16]);

// ---- Tables for the font face (the plain decoding tables do not use them) ----

// The encodings a simple font can name or inherit: the four of PDF's
// /Encoding names and appendix (standard, WinAnsi, MacRoman, PDFDoc) and
// the built-in encodings of the Symbol and ZapfDingbats fonts.
enum class base_encoding { none, standard, winansi, macroman, pdfdoc, symbol, zapfdingbats };

// The encoding a PDF name stands for ("WinAnsiEncoding", "MacRomanEncoding",
// "StandardEncoding", "PDFDocEncoding"; also "SymbolEncoding" and
// "ZapfDingbatsEncoding"), without the leading slash; none otherwise.
// MacExpertEncoding is not one of them: it names small capitals and
// old-style figures, which fonts now map through /Differences.
base_encoding base_encoding_by_name(std::string_view pdf_name);

// The glyph name of code in encoding e, or null when the code is unassigned
// (or e is none).  The strings are static.
const char *base_encoding_glyph(base_encoding e, uint8_t code);

// Most code points one glyph name can stand for (a ligature name such as
// f_f_i, or uni00660069).
constexpr int kGlyphMaxCps = 4;

// The Unicode text a glyph name stands for: the Adobe Glyph List (and its
// list for new fonts), uniXXXX (several groups of four digits: uni00660069),
// uXXXX to uXXXXXX, a variant suffix cut at the first dot (T.sc, a.alt,
// one.osf), ligatures joined by underscores (f_f_i), and the glyph names of
// TeX's fonts.  Writes up to kGlyphMaxCps code points and returns how many;
// 0 when the name is unknown or stands for nothing a title shows (the
// TeX font marks compwordmark and visiblespace).  Longer ligatures are cut
// to the first kGlyphMaxCps code points.
int glyph_unicode(std::string_view glyph_name, uint32_t out[kGlyphMaxCps]);

// The index of name in a sorted table of names (NUL-terminated strings at
// pool + offsets[i], i < count), or -1.  The generated tables use it.
int sorted_name_find(const char *pool, const uint16_t *offsets, int count, std::string_view name);

// The standard 14 fonts, in the order of their indexes.
enum std14_index {
    std14_helvetica, std14_helvetica_bold, std14_helvetica_oblique, std14_helvetica_boldoblique,
    std14_times_roman, std14_times_bold, std14_times_italic, std14_times_bolditalic,
    std14_courier, std14_courier_bold, std14_courier_oblique, std14_courier_boldoblique,
    std14_symbol, std14_zapfdingbats,
    std14_count
};

// Which of the standard 14 fonts a /BaseFont name (without the slash) is,
// or -1.  Accepts a subset prefix (ABCDEF+), the common aliases (Arial and
// ArialMT for Helvetica, TimesNewRoman and "Times New Roman" for Times,
// CourierNew for Courier, their Liberation and Croscore clones, the URW
// names) and the style suffixes ",Bold", "-Bold", ",Italic",
// "-BoldItalic", "-Oblique" ..., with or without "PS" and "MT"; letter
// case and spaces do not matter.  Narrow, light or black cuts are not
// standard fonts (their widths differ).
int std14_font(std::string_view base_font);

// The PostScript name of standard font `font` ("Helvetica-Bold"), or null.
const char *std14_name(int font);

// The advance width of a glyph of standard font `font` in 1/1000 em, or -1
// when the font or the glyph is unknown.
int std14_width(int font, std::string_view glyph_name);

// The encoding a standard font uses when the font dictionary gives none:
// symbol and zapfdingbats for those two, standard for the other twelve,
// none for a bad index.
base_encoding std14_builtin(int font);

// Longest glyph name kept by type1_builtin_encoding (one byte is the NUL).
constexpr size_t kType1NameCap = 32;

// Reads the /Encoding of a Type 1 font program (the cleartext part of a
// /FontFile stream; the encrypted part after eexec is not looked at):
// either "/Encoding StandardEncoding def", which fills names from the
// standard encoding, or "/Encoding 256 array ... dup CODE /NAME put ...
// readonly def".  names[code] receives the glyph name (NUL-terminated;
// empty when the code is unassigned; names longer than kType1NameCap - 1
// bytes are dropped).  Returns the number of codes given a name, 0 when the
// program names no encoding.  Linear in the program and bounded: it never
// reads past the span.
int type1_builtin_encoding(std::span<const uint8_t> program, char (*names)[kType1NameCap]);

// The built-in encoding of a Computer Modern Type 1 font (the AMS set that
// TeX embeds: CMR10, CMMI7, CMSY10 ...), known by its PostScript name
// (without a subset tag, case ignored) without reading its program: what
// type1_builtin_encoding reads from that program, and from any subset of
// it for the codes the subset keeps.  tex_font_row gives the font's
// encoding (every one names some code), -1 for any other font;
// tex_font_glyph the name that encoding gives code (shorter than
// kType1NameCap), null for none.  A font shows a few dozen codes, so its
// names are looked up one by one rather than copied whole.
int tex_font_row(std::string_view font_name);
const char *tex_font_glyph(int row, uint8_t code);
// The row of TeX's Cork (T1) encoding, which no font name leads to: the
// EC fonts are not in the set, but their bitmap forms come unnamed.
int tex_cork_row();

// Reads the built-in encoding of a CFF font program (the decoded
// /FontFile3 stream of subtype Type1C, a simple font): its custom encoding
// and charset, or the predefined Standard encoding.  names as for
// type1_builtin_encoding.  Returns the number of codes given a name; 0
// for CID-keyed programs, the Expert encoding, and programs it cannot
// read.  Every read is bounded by the span.
int cff_builtin_encoding(std::span<const uint8_t> program, char (*names)[kType1NameCap]);

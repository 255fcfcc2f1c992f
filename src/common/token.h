// token.h - the one tokenizer of PDF syntax over a byte span: the objects
// of the file, content streams and CMaps.  White space and comments are
// skipped by one rule (whose byte class the syntax chooses), numbers,
// names and strings each have one reader, and tok_next cuts the bytes
// into tokens with them.  Nothing allocates; no reader reads at or beyond
// the end of the span, which need not be NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/chars.h"
#include "common/literal.h"

using tok_bytes = std::span<const uint8_t>;

// The three dialects differ only in what separates tokens:
// - the file's own syntax: NUL, backspace, HT, LF, FF, CR and SP (VT is
//   not white space there); a comment runs to the next LF;
// - content streams: the six white-space bytes of C and NUL; a comment
//   ends at LF or CR;
// - CMaps: the six white-space bytes of C (NUL is a token of its own); a
//   comment runs to the next LF.
enum tok_syntax : uint8_t { TOK_FILE, TOK_CONTENT, TOK_CMAP };

constexpr bool tok_ws(uint8_t c, tok_syntax s)
{
    if (s == TOK_FILE) return ch_pdf_ws(c);
    return ch_space(c) || (s == TOK_CONTENT && c == 0);
}

// The position after the white space and comments at p (p itself when
// neither stands there); a comment that reaches the end leaves the end.
size_t tok_skip_ws(tok_bytes b, size_t p, tok_syntax s);

// ---------------------------------------------------------------- numbers

// The value of the number text s[0, n), as strtod reads its longest valid
// prefix in the "C" locale ("1.2.3" is 1.2, "--4" and "." are 0): short
// decimals in place, correctly rounded, the others through strtod of
// their first 63 bytes.
double tok_number_value(const uint8_t *s, size_t n);
// tok_number_value of a NUL-terminated text.
double tok_strtod(const char *text);

// The end of the number token at p in the file's syntax: an optional sign,
// a run of digits and points (several points are taken: "1.2.3" is one
// token), then an exponent only when digits follow the e.  p itself when
// no number starts there ("-", "+x", "e3").
size_t tok_number_end(tok_bytes b, size_t p);

// The end of the number token at p in a content stream, where writers'
// numbers carry no exponent: the run of digits, signs and points ("--24",
// "1-2" and "+-3" are single tokens, read by tok_number_value).
constexpr size_t tok_number_run(tok_bytes b, size_t p)
{
    while (p < b.size() && ch_num(b[p])) p++;
    return p;
}

// ------------------------------------------------------------------ names

// The end of the name token whose "/" stands at p: every byte up to a
// name-stop byte, escapes included.  p when no name starts there: "//",
// and "/" followed by a stop byte or the end, are no names.
size_t tok_name_end(tok_bytes b, size_t p);

// The name bytes s[0, n) as written, "#hh" escapes decoded ("#" without
// two hex digits is an ordinary byte), into out: at most cap - 1 bytes are
// stored, the rest dropped, and out is NUL-terminated.  The stored length.
size_t tok_name_decode(const uint8_t *s, size_t n, char *out, size_t cap);

// The name token at pos ("/" included) decoded into out as
// tok_name_decode does; its stored length, or -1 when no name starts
// there.  *end, when given, receives the end of the token as written.
int tok_name(tok_bytes b, size_t pos, char *out, size_t cap, size_t *end = nullptr);

// ---------------------------------------------------------------- strings
//
// Literal strings are read with lit_next of common/literal.h, the one
// reader of their escapes, nesting and line continuations.

// What a byte that is neither a hex digit nor white space does inside a
// hex string: in content streams and CMaps it is passed over; in the
// file's text strings it ends the string early with what was gathered
// (the byte consumed), or fails the string when it is the data's last.
enum tok_hex_stray : uint8_t { TOK_HEX_SKIP, TOK_HEX_STOP };

// The state of one hex string being read: digits pair into bytes, high
// half first; an odd last digit is a byte with a low half of 0.
struct hex_reader {
    const uint8_t *d;
    size_t n;
    size_t pos;  // the next byte to look at
    tok_hex_stray stray;
    int half;    // a first digit waiting for its partner, or -1
};

// A reader for the hex string whose "<" stands at open.
constexpr hex_reader hex_open(tok_bytes b, size_t open, tok_hex_stray stray)
{
    return hex_reader{b.data(), b.size(), open + 1, stray, -1};
}

// The next byte of the hex string (LIT_BYTE), its end (LIT_END, pos just
// after the ">"), or LIT_FAIL when the data ends before the ">".
lit_step hex_next(hex_reader *h, uint8_t *out);

// The bytes of the string at *pos, literal "(" or hex "<" (not "<<"),
// into out: at most cap of them are stored, the rest read and dropped.
// Their count, with *pos past the string; -1, *pos unchanged, when no
// string starts there or the data ends first.
int tok_string_bytes(tok_bytes b, size_t *pos, uint8_t *out, size_t cap, tok_hex_stray stray);

// ------------------------------------------------------------- the tokens

enum tok_kind : uint8_t {
    TOK_END,          // the end of the data
    TOK_NUMBER,
    TOK_NAME,         // "/" and its bytes as written
    TOK_LITERAL,      // "(" to the ")" that closes it
    TOK_HEX,          // "<" to ">"
    TOK_ARRAY_OPEN,   // "["
    TOK_ARRAY_CLOSE,  // "]"
    TOK_DICT_OPEN,    // "<<"
    TOK_DICT_CLOSE,   // ">>"
    TOK_KEYWORD,      // any other run of regular bytes: an operator, true, R ...
    TOK_DELIM,        // a lone delimiter byte: "{", "}", ">", ")", "/" without a name
    TOK_BAD,          // a string that the data ends in: start to the end
};

struct token {
    tok_kind kind;
    size_t start;  // the first byte of the token as written
    size_t end;    // the byte after it
};

// The token of a content stream or a CMap after the white space and
// comments at p.  Names and keywords run to the next PostScript delimiter
// (ch_ps_delim: so "\\" belongs to them) and are kept as written.  In a
// content stream a number character starts a number (tok_number_run); in
// a CMap numbers are words, and a word starts with a letter, a digit or
// one of "+-._" (any other regular byte is a token of its own).  The
// file's objects are read with the readers above (through the reader's
// rd_* operations), whose rules differ in the bytes that end a token.
token tok_next(tok_bytes b, size_t p, tok_syntax s);

// The value of a number token (of its first 63 bytes).
inline double tok_value(tok_bytes b, const token &t)
{
    return tok_number_value(b.data() + t.start, t.end - t.start < 63 ? t.end - t.start : 63);
}

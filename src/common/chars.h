// chars.h - the byte classes of PDF and PostScript syntax, shared by the
// token reader, the content scanner, the CMap and /Differences readers,
// object streams and the recovery scan.  Header only: every function is a
// constexpr test on one byte, in the POSIX (ASCII) sense, whatever the
// process's locale (and one class is also a table, for the hottest scans).
#pragma once

#include <cstdint>

// '0'-'9'.
constexpr bool ch_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// '0'-'9', 'A'-'Z', 'a'-'z': the bytes that glue a keyword such as obj to
// the token before it.
constexpr bool ch_alnum(uint8_t c)
{
    return ch_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The value of a hexadecimal digit (either case), or -1 for any other byte.
constexpr int ch_hex_val(uint8_t c)
{
    if (ch_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool ch_hex(uint8_t c) { return ch_hex_val(c) >= 0; }

// The six white-space bytes of C and PostScript: SP, HT, LF, VT, FF, CR.
// Hex strings, object-stream headers, content streams and CMaps are read
// with this class.
constexpr bool ch_space(uint8_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// White space between the tokens of the file's own syntax: NUL, HT, LF,
// FF, CR and SP, plus backspace, which some writers emit between tokens.
// VT is not white space there.
constexpr bool ch_pdf_ws(uint8_t c)
{
    return c == 0x00 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// Bytes that end a name token in the file's syntax: the white space above,
// 0x1F, and the delimiters % ( ) / < > [ \ ] { }.
constexpr bool ch_name_stop(uint8_t c)
{
    switch (c) {
    case 0x00: case 0x08: case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x1F: case 0x20:
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case '\\':
    case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// ch_name_stop for every byte: the scans of glyph names and dictionary
// keys test each byte of thousands of names.
struct ch_table {
    bool of[256];
};
inline constexpr ch_table kChNameStop = [] {
    ch_table t{};
    for (int c = 0; c < 256; c++) t.of[c] = ch_name_stop(static_cast<uint8_t>(c));
    return t;
}();
// The first position from p on (n at most) whose byte t holds: a name
// ends within sixteen bytes as a rule, which are read at fixed offsets
// without testing for the end where the data holds them.
inline size_t ch_scan_to(const ch_table &t, const uint8_t *d, size_t n, size_t p)
{
    if (p + 16 <= n) {
        const uint8_t *b = d + p;
#pragma GCC unroll 16
        for (size_t k = 0; k < 16; k++)
            if (t.of[b[k]]) return p + k;
        p += 16;
    }
    while (p < n && !t.of[d[p]]) p++;
    return p;
}

// Bytes that end a bare keyword and that must follow the R of a reference:
// SP, HT, CR, LF, 0x1F, NUL and ( ) < > [ ] { } / % (FF and backspace are
// not among them).
constexpr bool ch_delim(uint8_t c)
{
    switch (c) {
    case 0x20: case 0x09: case 0x0D: case 0x0A: case 0x1F: case 0x00:
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
    case '/': case '%':
        return true;
    default:
        return false;
    }
}

// Bytes that end a PostScript name or word in a CMap or a /Differences
// array: NUL, the six white-space bytes and ( ) < > [ ] { } / %.
constexpr bool ch_ps_delim(uint8_t c)
{
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
    case '/': case '%': case 0x00:
        return true;
    default:
        return ch_space(c);
    }
}

// Bytes of a number in a content stream: digits, signs and the point.
constexpr bool ch_num(uint8_t c) { return ch_digit(c) || c == '+' || c == '-' || c == '.'; }

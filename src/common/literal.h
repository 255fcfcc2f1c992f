// literal.h - the one reader of PDF and PostScript literal strings
// "( ... )": nesting parentheses, backslash escapes and line
// continuations.  The token reader, the content scanner, the CMap reader
// and every walk that has to step over a string use it, so that they all
// agree on where a string ends.  Header only; works on a byte span and
// never reads at or beyond its end.
#pragma once

#include <cstddef>
#include <cstdint>

enum lit_step { LIT_BYTE, LIT_END, LIT_FAIL };

// The state of one literal string being read: the next raw byte and the
// parenthesis depth (1 just after the opening "(").
struct lit_reader {
    const uint8_t *d;
    size_t n;
    size_t pos;
    int depth;
};

// A reader for the string whose "(" stands at open.
constexpr lit_reader lit_open(const uint8_t *d, size_t n, size_t open) { return lit_reader{d, n, open + 1, 1}; }

// The next content byte of the string.  Unescaped parentheses nest and
// are content, except the one that closes the string (LIT_END, with pos
// just after it).  A backslash gives n r t b f as LF CR HT BS FF, one to
// three octal digits as one byte (modulo 256), nothing before LF, CR or
// CR LF (a line continuation), and any other byte as itself.  Running out
// of data before the closing ")" is LIT_FAIL.
constexpr lit_step lit_next(lit_reader *s, uint8_t *out)
{
    while (s->pos < s->n) {
        uint8_t c = s->d[s->pos++];
        if (c == '(') {
            s->depth++;
        } else if (c == ')') {
            if (--s->depth == 0) return LIT_END;
        } else if (c == '\\') {
            if (s->pos >= s->n) return LIT_FAIL;
            c = s->d[s->pos++];
            switch (c) {
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case '\n': continue;
            case '\r':
                if (s->pos < s->n && s->d[s->pos] == '\n') s->pos++;
                continue;
            default:
                if (c >= '0' && c <= '7') {
                    unsigned v = c - '0';
                    for (int k = 1; k < 3 && s->pos < s->n && s->d[s->pos] >= '0' && s->d[s->pos] <= '7'; k++)
                        v = v * 8 + (s->d[s->pos++] - '0');
                    c = static_cast<uint8_t>(v & 0xFF);
                }
                break;
            }
        }
        *out = c;
        return LIT_BYTE;
    }
    return LIT_FAIL;
}

// The position just after the ")" that closes the string opened at open,
// or SIZE_MAX when the data ends first: where lit_next would end, found
// without decoding.  For the parentheses a backslash escapes the one byte
// after it (octal digits and line ends, which lit_next reads further, are
// no parentheses), so each byte needs one test in the common case.
// *escaped, when given, tells whether a backslash stands in the string.
constexpr size_t lit_end(const uint8_t *d, size_t n, size_t open, bool *escaped = nullptr)
{
    int depth = 1;
    size_t p = open + 1;
    while (p < n) {
        uint8_t c = d[p++];
        if (c > ')' && c != '\\') continue;
        if (c == '(') {
            depth++;
        } else if (c == ')') {
            if (--depth == 0) return p;
        } else if (c == '\\') {
            if (p >= n) return SIZE_MAX;
            if (escaped) *escaped = true;
            p++;
        }
    }
    return SIZE_MAX;
}

// lit_end, or n when the data ends first.
constexpr size_t lit_skip(const uint8_t *d, size_t n, size_t open)
{
    const size_t end = lit_end(d, n, open);
    return end == SIZE_MAX ? n : end;
}

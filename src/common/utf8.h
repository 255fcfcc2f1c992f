// utf8.h - code points into UTF-8, and UTF-16 units into code points, for
// every reader that turns text of a file (text strings, ToUnicode CMaps,
// glyph names, font codes) into UTF-8.  A half of a UTF-16 surrogate pair
// standing alone is no character: it comes out as U+FFFD, so the UTF-8
// written is always valid (a file name must be).  Header only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr bool utf16_high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool utf16_low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes the UTF-8 form of cp (at most U+10FFFF) at out[pos] when the
// whole sequence fits with one byte left for a NUL; returns the new
// position (pos when it does not fit).  A surrogate value is written as
// U+FFFD; code point 0 as the byte 0.
inline size_t utf8_append(char *out, size_t pos, size_t cap, uint32_t cp)
{
    if (utf16_high(cp) || utf16_low(cp)) cp = 0xFFFD;
    uint8_t b[4];
    size_t n;
    if (cp < 0x80) {
        b[0] = static_cast<uint8_t>(cp);
        n = 1;
    } else if (cp < 0x800) {
        b[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
        b[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
        b[1] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = static_cast<uint8_t>(0xF0 | (cp >> 18 & 0x07));
        b[1] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
        b[2] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
        b[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        n = 4;
    }
    if (pos + n >= cap) return pos;
    memcpy(out + pos, b, n);
    return pos + n;
}

// UTF-16 units (in either byte order) joined into code points: a high
// surrogate waits for the next unit, and the two make one code point when
// that is a low surrogate.  A surrogate without its partner comes out as
// its own value, which utf8_append writes as U+FFFD (callers that pass
// over certain units, such as a written U+FFFD, still see it apart).
struct utf16_joiner {
    uint32_t high = 0; // a high surrogate waiting for its low half, 0 none
};

// Takes the next unit; emit(cp) gets each code point it completes.
template <class Emit>
void utf16_take(utf16_joiner *j, uint32_t unit, Emit emit)
{
    if (j->high && utf16_low(unit)) {
        emit(0x10000 + ((j->high - 0xD800) << 10) + (unit - 0xDC00));
        j->high = 0;
        return;
    }
    if (j->high) emit(j->high);
    j->high = utf16_high(unit) ? unit : 0;
    if (!j->high) emit(unit);
}

// The end of the units: a high surrogate still waiting comes out alone.
template <class Emit>
void utf16_end(utf16_joiner *j, Emit emit)
{
    if (j->high) emit(j->high);
    j->high = 0;
}

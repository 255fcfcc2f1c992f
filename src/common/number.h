// number.h - numbers as content streams and font arrays write them (an
// optional sign, digits, a point and digits), read without the general
// token reader's locale-proof conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/chars.h"

// The digits as doubles, read from a table rather than converted one by
// one (the same values).
inline constexpr double kCsDigits[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// v with the digits after a point at *i in t[0, n) added as cs_number
// adds them; *i moves past them.
inline double cs_fraction(const uint8_t *t, size_t n, size_t *i, double v)
{
    double scale = 0.1;
    for (uint32_t d; *i < n && (d = t[*i] - uint32_t{'0'}) <= 9; ++*i) {
        v += kCsDigits[d] * scale;
        scale *= 0.1;
    }
    return v;
}

// The number at *p in t[0, n) as content streams write numbers (an
// optional sign, digits, a point and digits); *p moves past the whole run
// of number characters, and what follows a malformed start ("1.2.3",
// "--4") is ignored.  Inline: content streams are mostly numbers.
inline double cs_number(const uint8_t *t, size_t n, size_t *p)
{
    size_t i = *p;
    double sign = 1;
    // Signs and the point come before the digits in ASCII.
    if (i < n && t[i] < '0') {
        while (i < n && (t[i] == '+' || t[i] == '-')) {
            if (t[i] == '-') sign = -sign;
            i++;
        }
    }
    double v = 0;
    for (uint32_t d; i < n && (d = t[i] - uint32_t{'0'}) <= 9; i++) v = v * 10 + kCsDigits[d];
    if (i < n && t[i] == '.') {
        i++;
        v = cs_fraction(t, n, &i, v);
    }
    while (i < n && ch_num(t[i])) i++;
    *p = i;
    return sign * v;
}


// rc4.cpp - the RC4 stream cipher, which PDF's oldest security handlers
// (40 to 128-bit keys) use for strings and streams.
#include "crypt/crypt.h"

// The key schedule: the identity permutation, shuffled by the key
// repeated over 256 bytes.
void cr_rc4_init(cr_rc4 *r, const uint8_t *key, size_t keylen)
{
    if (keylen > 256) keylen = 256;
    for (int i = 0; i < 256; i++) r->s[i] = static_cast<uint8_t>(i);
    r->i = r->j = 0;
    if (keylen == 0) return;
    uint8_t j = 0;
    for (int i = 0; i < 256; i++) {
        j = static_cast<uint8_t>(j + r->s[i] + key[static_cast<size_t>(i) % keylen]);
        const uint8_t t = r->s[i];
        r->s[i] = r->s[j];
        r->s[j] = t;
    }
}

void cr_rc4_apply(cr_rc4 *r, uint8_t *data, size_t n)
{
    uint8_t i = r->i, j = r->j;
    uint8_t *s = r->s;
    for (size_t k = 0; k < n; k++) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + s[i]);
        const uint8_t t = s[i];
        s[i] = s[j];
        s[j] = t;
        data[k] ^= s[static_cast<uint8_t>(s[i] + s[j])];
    }
    r->i = i;
    r->j = j;
}

// aes.cpp - the AES block cipher (FIPS 197) with 128, 192 and 256-bit
// keys, and cipher-block chaining.  PDF's AES security handlers decrypt
// with it; the newest one also encrypts while hashing a password.
//
// A plain byte-oriented implementation: the S-box and its inverse are
// computed at compile time from the field arithmetic, so no table of
// magic numbers can carry a typing error.
#include "crypt/crypt.h"

#include <array>
#include <cstring>

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t p = 0;
    for (int i = 0; i < 8; i++) {
        if (b & 1) p ^= a;
        const bool carry = a & 0x80;
        a = static_cast<uint8_t>(a << 1);
        if (carry) a ^= 0x1b;
        b >>= 1;
    }
    return p;
}

constexpr uint8_t rotl8(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

struct sboxes {
    std::array<uint8_t, 256> fwd;
    std::array<uint8_t, 256> inv;
};

// The S-box: the multiplicative inverse (a^254; 0 for 0) followed by
// the affine map b ^ rotl(b,1..4) ^ 0x63.
constexpr sboxes make_sboxes()
{
    sboxes t{};
    for (int x = 0; x < 256; x++) {
        // a^254 by square-and-multiply (254 = 11111110b): a few products per
        // entry, so the table stays well inside clang's constexpr step limit.
        const uint8_t a = static_cast<uint8_t>(x);
        uint8_t inv = 1, power = a;
        for (int e = 254; e > 0; e >>= 1) {
            if (e & 1) inv = gmul(inv, power);
            power = gmul(power, power);
        }
        if (x == 0) inv = 0;
        const uint8_t s = static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.fwd[static_cast<size_t>(x)] = s;
        t.inv[s] = a;
    }
    return t;
}

constexpr sboxes SB = make_sboxes();

// Products by the MixColumns coefficients, for speed.
struct mul_tables {
    std::array<uint8_t, 256> m2, m3, m9, m11, m13, m14;
};

constexpr mul_tables make_mul()
{
    mul_tables t{};
    for (int x = 0; x < 256; x++) {
        const uint8_t a = static_cast<uint8_t>(x);
        t.m2[a] = gmul(a, 2);
        t.m3[a] = gmul(a, 3);
        t.m9[a] = gmul(a, 9);
        t.m11[a] = gmul(a, 11);
        t.m13[a] = gmul(a, 13);
        t.m14[a] = gmul(a, 14);
    }
    return t;
}

constexpr mul_tables MUL = make_mul();

void add_round_key(uint8_t s[16], const uint8_t *k)
{
    for (int i = 0; i < 16; i++) s[i] ^= k[i];
}

// SubBytes and ShiftRows together: the state is column-major (byte r of
// column c at 4c + r), and row r moves left by r columns.
void sub_shift(uint8_t s[16])
{
    uint8_t t[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) t[4 * c + r] = SB.fwd[s[4 * ((c + r) % 4) + r]];
    memcpy(s, t, 16);
}

// The inverses: row r moves right by r columns, through the inverse S-box.
void inv_sub_shift(uint8_t s[16])
{
    uint8_t t[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) t[4 * ((c + r) % 4) + r] = SB.inv[s[4 * c + r]];
    memcpy(s, t, 16);
}

void mix_columns(uint8_t s[16])
{
    for (int c = 0; c < 4; c++) {
        uint8_t *p = s + 4 * c;
        const uint8_t a0 = p[0], a1 = p[1], a2 = p[2], a3 = p[3];
        p[0] = static_cast<uint8_t>(MUL.m2[a0] ^ MUL.m3[a1] ^ a2 ^ a3);
        p[1] = static_cast<uint8_t>(a0 ^ MUL.m2[a1] ^ MUL.m3[a2] ^ a3);
        p[2] = static_cast<uint8_t>(a0 ^ a1 ^ MUL.m2[a2] ^ MUL.m3[a3]);
        p[3] = static_cast<uint8_t>(MUL.m3[a0] ^ a1 ^ a2 ^ MUL.m2[a3]);
    }
}

void inv_mix_columns(uint8_t s[16])
{
    for (int c = 0; c < 4; c++) {
        uint8_t *p = s + 4 * c;
        const uint8_t a0 = p[0], a1 = p[1], a2 = p[2], a3 = p[3];
        p[0] = static_cast<uint8_t>(MUL.m14[a0] ^ MUL.m11[a1] ^ MUL.m13[a2] ^ MUL.m9[a3]);
        p[1] = static_cast<uint8_t>(MUL.m9[a0] ^ MUL.m14[a1] ^ MUL.m11[a2] ^ MUL.m13[a3]);
        p[2] = static_cast<uint8_t>(MUL.m13[a0] ^ MUL.m9[a1] ^ MUL.m14[a2] ^ MUL.m11[a3]);
        p[3] = static_cast<uint8_t>(MUL.m11[a0] ^ MUL.m13[a1] ^ MUL.m9[a2] ^ MUL.m14[a3]);
    }
}

} // namespace

// Key expansion: each new word is the word Nk back XOR the previous word,
// which every Nk words is rotated, substituted and XORed with the round
// constant (and for 256-bit keys substituted halfway as well).
int cr_aes_init(cr_aes *a, const uint8_t *key, size_t keylen)
{
    if (keylen != 16 && keylen != 24 && keylen != 32) return 0;
    const size_t nk = keylen / 4;
    a->rounds = static_cast<int>(nk) + 6;
    const size_t words = 4 * (static_cast<size_t>(a->rounds) + 1);
    uint8_t *w = a->rk;
    memcpy(w, key, keylen);
    uint8_t rcon = 1;
    for (size_t i = nk; i < words; i++) {
        uint8_t t[4];
        memcpy(t, w + 4 * (i - 1), 4);
        if (i % nk == 0) {
            const uint8_t first = t[0];
            t[0] = static_cast<uint8_t>(SB.fwd[t[1]] ^ rcon);
            t[1] = SB.fwd[t[2]];
            t[2] = SB.fwd[t[3]];
            t[3] = SB.fwd[first];
            rcon = gmul(rcon, 2);
        } else if (nk > 6 && i % nk == 4) {
            for (uint8_t &b : t) b = SB.fwd[b];
        }
        for (int k = 0; k < 4; k++) w[4 * i + k] = static_cast<uint8_t>(w[4 * (i - nk) + k] ^ t[k]);
    }
    return 1;
}

void cr_aes_encrypt_block(const cr_aes *a, const uint8_t in[16], uint8_t out[16])
{
    uint8_t s[16];
    memcpy(s, in, 16);
    add_round_key(s, a->rk);
    for (int r = 1; r < a->rounds; r++) {
        sub_shift(s);
        mix_columns(s);
        add_round_key(s, a->rk + 16 * r);
    }
    sub_shift(s);
    add_round_key(s, a->rk + 16 * a->rounds);
    memcpy(out, s, 16);
}

void cr_aes_decrypt_block(const cr_aes *a, const uint8_t in[16], uint8_t out[16])
{
    uint8_t s[16];
    memcpy(s, in, 16);
    add_round_key(s, a->rk + 16 * a->rounds);
    for (int r = a->rounds - 1; r >= 1; r--) {
        inv_sub_shift(s);
        add_round_key(s, a->rk + 16 * r);
        inv_mix_columns(s);
    }
    inv_sub_shift(s);
    add_round_key(s, a->rk);
    memcpy(out, s, 16);
}

void cr_aes_cbc_encrypt(const cr_aes *a, const uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t n)
{
    uint8_t chain[16];
    memcpy(chain, iv, 16);
    for (size_t off = 0; off + 16 <= n; off += 16) {
        uint8_t b[16];
        for (int i = 0; i < 16; i++) b[i] = static_cast<uint8_t>(in[off + i] ^ chain[i]);
        cr_aes_encrypt_block(a, b, chain);
        memcpy(out + off, chain, 16);
    }
}

// Each ciphertext block is kept before it is overwritten, so in and out
// may be the same buffer.
void cr_aes_cbc_decrypt(const cr_aes *a, const uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t n)
{
    uint8_t chain[16];
    memcpy(chain, iv, 16);
    for (size_t off = 0; off + 16 <= n; off += 16) {
        uint8_t c[16], p[16];
        memcpy(c, in + off, 16);
        cr_aes_decrypt_block(a, c, p);
        for (int i = 0; i < 16; i++) out[off + i] = static_cast<uint8_t>(p[i] ^ chain[i]);
        memcpy(chain, c, 16);
    }
}

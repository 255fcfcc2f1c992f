// aes.cpp - the AES block cipher (FIPS 197) with 128, 192 and 256-bit
// keys, and cipher-block chaining.  PDF's AES security handlers decrypt
// with it; the newest one also encrypts while hashing a password.
//
// The usual table-driven form on 32-bit columns: each round is sixteen
// lookups in four tables that combine SubBytes, ShiftRows and MixColumns
// (their inverses for decryption, which runs the equivalent inverse
// cipher with InvMixColumns folded into its round keys).  All tables are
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
constexpr uint32_t ror32(uint32_t x, int n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }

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

// Four bytes as a column word, row 0 in the high byte.
constexpr uint32_t column(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3)
{
    return uint32_t(r0) << 24 | uint32_t(r1) << 16 | uint32_t(r2) << 8 | r3;
}

// t[0][x] is the column that byte x of row 0 contributes to a round's
// output: S-box, then MixColumns' first column (2, 1, 1, 3).  Rows 1 to 3
// use the same column rotated, t[r] = t[0] rotated right by 8r bits.  The
// decryption tables do the same with the inverse S-box and InvMixColumns'
// first column (14, 9, 13, 11).
struct round_tables {
    std::array<std::array<uint32_t, 256>, 4> t;
};

constexpr round_tables make_tables(bool decrypt)
{
    round_tables rt{};
    for (int x = 0; x < 256; x++) {
        uint32_t c;
        if (decrypt) {
            const uint8_t s = SB.inv[static_cast<size_t>(x)];
            c = column(gmul(s, 14), gmul(s, 9), gmul(s, 13), gmul(s, 11));
        } else {
            const uint8_t s = SB.fwd[static_cast<size_t>(x)];
            c = column(gmul(s, 2), s, s, gmul(s, 3));
        }
        for (int r = 0; r < 4; r++) rt.t[static_cast<size_t>(r)][static_cast<size_t>(x)] = ror32(c, 8 * r);
    }
    return rt;
}

constexpr round_tables TE = make_tables(false);
constexpr round_tables TD = make_tables(true);

constexpr uint8_t byte_of(uint32_t w, int row) { return static_cast<uint8_t>(w >> (24 - 8 * row)); }

uint32_t load(const uint8_t *p) { return column(p[0], p[1], p[2], p[3]); }

void store(uint8_t *p, uint32_t w)
{
    for (int r = 0; r < 4; r++) p[r] = byte_of(w, r);
}

uint32_t sub_word(uint32_t w)
{
    return column(SB.fwd[byte_of(w, 0)], SB.fwd[byte_of(w, 1)], SB.fwd[byte_of(w, 2)], SB.fwd[byte_of(w, 3)]);
}

// InvMixColumns of one column: the decryption tables less their inverse
// S-box, undone by the forward S-box first.
uint32_t inv_mix(uint32_t w)
{
    return TD.t[0][SB.fwd[byte_of(w, 0)]] ^ TD.t[1][SB.fwd[byte_of(w, 1)]] ^ TD.t[2][SB.fwd[byte_of(w, 2)]] ^
           TD.t[3][SB.fwd[byte_of(w, 3)]];
}

// One full round over the four columns s: output column c takes row r
// from column c + r (encryption) or c - r (decryption), as ShiftRows and
// its inverse move the rows.  The direction is a template argument so
// that every index is a constant.
template <int dir>
void full_round(const round_tables &tb, const uint32_t s[4], const uint32_t *k, uint32_t out[4])
{
    for (int c = 0; c < 4; c++)
        out[c] = tb.t[0][byte_of(s[c], 0)] ^ tb.t[1][byte_of(s[(c + dir + 4) % 4], 1)] ^
                 tb.t[2][byte_of(s[(c + 2 * dir + 8) % 4], 2)] ^ tb.t[3][byte_of(s[(c + 3 * dir + 12) % 4], 3)] ^ k[c];
}

// The last round: (inverse) S-box and row shifts, no column mixing.
template <int dir>
void last_round(const std::array<uint8_t, 256> &box, const uint32_t s[4], const uint32_t *k, uint8_t *out)
{
    for (int c = 0; c < 4; c++)
        store(out + 4 * c, column(box[byte_of(s[c], 0)], box[byte_of(s[(c + dir + 4) % 4], 1)],
                                  box[byte_of(s[(c + 2 * dir + 8) % 4], 2)],
                                  box[byte_of(s[(c + 3 * dir + 12) % 4], 3)]) ^
                               k[c]);
}

template <int dir>
void run_rounds(const round_tables &tb, const std::array<uint8_t, 256> &box, const uint32_t *keys, int rounds,
                const uint8_t in[16], uint8_t out[16])
{
    uint32_t s[4], t[4];
    for (int c = 0; c < 4; c++) s[c] = load(in + 4 * c) ^ keys[c];
    for (int r = 1; r < rounds; r++) {
        full_round<dir>(tb, s, keys + 4 * r, t);
        memcpy(s, t, sizeof s);
    }
    last_round<dir>(box, s, keys + 4 * rounds, out);
}

} // namespace

// Key expansion: each new word is the word Nk back XOR the previous word,
// which every Nk words is rotated, substituted and XORed with the round
// constant (and for 256-bit keys substituted halfway as well).  The
// decryption keys are the same in reverse round order, the inner ones
// put through InvMixColumns.
int cr_aes_init(cr_aes *a, const uint8_t *key, size_t keylen)
{
    if (keylen != 16 && keylen != 24 && keylen != 32) return 0;
    const size_t nk = keylen / 4;
    a->rounds = static_cast<int>(nk) + 6;
    const size_t words = 4 * (static_cast<size_t>(a->rounds) + 1);
    uint32_t *w = a->ek;
    for (size_t i = 0; i < nk; i++) w[i] = load(key + 4 * i);
    uint8_t rcon = 1;
    for (size_t i = nk; i < words; i++) {
        uint32_t t = w[i - 1];
        if (i % nk == 0) {
            t = sub_word(t << 8 | t >> 24) ^ uint32_t(rcon) << 24;
            rcon = gmul(rcon, 2);
        } else if (nk > 6 && i % nk == 4) {
            t = sub_word(t);
        }
        w[i] = w[i - nk] ^ t;
    }
    const size_t rounds = static_cast<size_t>(a->rounds);
    for (size_t r = 0; r <= rounds; r++)
        for (size_t c = 0; c < 4; c++) {
            const uint32_t k = a->ek[4 * (rounds - r) + c];
            a->dk[4 * r + c] = (r == 0 || r == rounds) ? k : inv_mix(k);
        }
    return 1;
}

void cr_aes_encrypt_block(const cr_aes *a, const uint8_t in[16], uint8_t out[16])
{
    run_rounds<1>(TE, SB.fwd, a->ek, a->rounds, in, out);
}

void cr_aes_decrypt_block(const cr_aes *a, const uint8_t in[16], uint8_t out[16])
{
    run_rounds<-1>(TD, SB.inv, a->dk, a->rounds, in, out);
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

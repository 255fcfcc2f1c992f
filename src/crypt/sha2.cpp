// sha2.cpp - SHA-256, SHA-384 and SHA-512 (FIPS 180-4), which PDF's
// AES-256 security handler hashes passwords with.
#include "crypt/crypt.h"

#include <cstring>

namespace {

// First 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The same for the first 80 primes, 64 bits each.
constexpr uint64_t K512[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull,
};

// Starting values: fractional parts of the square roots of the first 8
// primes (SHA-256, SHA-512) and of the 9th to 16th (SHA-384).
constexpr uint32_t H256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr uint64_t H512[8] = {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull,
                              0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
                              0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};
// These differ from H512, so a SHA-384 digest is not simply the first 48 bytes of the SHA-512
// digest of the same data.
constexpr uint64_t H384[8] = {0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull,
                              0x152fecd8f70e5939ull, 0x67332667ffc00b31ull, 0x8eb44a8768581511ull,
                              0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull};

// n must be 1 to 31 here and 1 to 63 in rotr64: with 0 the left shift would be by the full word
// width, which is undefined. The callers pass constants within those ranges.
constexpr uint32_t rotr32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
constexpr uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// Folds the 64 bytes at p into the chaining state h. Words are assembled byte by byte, big-endian,
// so p needs no alignment and the host's byte order does not matter.
void compress256(uint32_t h[8], const uint8_t *p)
{
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 |
               uint32_t(p[4 * i + 3]);
    // Stretches the 16 message words to one per round. Each new word depends only on earlier ones,
    // so the loop has to run upwards: w[16] is made from w[0], w[1], w[9] and w[14].
    for (int i = 16; i < 64; i++) {
        const uint32_t s0 = rotr32(w[i - 15], 7) ^ rotr32(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr32(w[i - 2], 17) ^ rotr32(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // v[0] to v[7] are the standard's working variables a to h. The rounds change this copy,
    // because the old h is needed again after the last one.
    uint32_t v[8];
    memcpy(v, h, sizeof v);
    for (int i = 0; i < 64; i++) {
        const uint32_t e = v[4], a = v[0];
        // The last bracket picks bit by bit: where e has a 1 the bit comes from v[5], otherwise
        // from v[6]. In t2 the corresponding term is the majority of a, v[1] and v[2].
        const uint32_t t1 = v[7] + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & v[5]) ^ (~e & v[6])) +
                            K256[i] + w[i];
        const uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
        // Moves every variable one place down and drops the old v[7], which t1 already contains.
        // The ranges overlap, so memcpy would not do. Afterwards v[4] holds the former v[3], which
        // is why adding t1 completes the new e, and v[0] is free to be replaced.
        memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; i++) h[i] += v[i];
}

// The same construction as compress256 on a 128-byte block, with 64-bit words, 80 rounds and its
// own rotation and shift amounts.
void compress512(uint64_t h[8], const uint8_t *p)
{
    uint64_t w[80];
    for (int i = 0; i < 16; i++) {
        uint64_t x = 0;
        for (int k = 0; k < 8; k++) x = x << 8 | p[8 * i + k];
        w[i] = x;
    }
    for (int i = 16; i < 80; i++) {
        const uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint64_t v[8];
    memcpy(v, h, sizeof v);
    for (int i = 0; i < 80; i++) {
        const uint64_t e = v[4], a = v[0];
        const uint64_t t1 = v[7] + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & v[5]) ^ (~e & v[6])) +
                            K512[i] + w[i];
        const uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
        memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; i++) h[i] += v[i];
}

// The buffering both sizes share: fills the partial block, hashes whole
// blocks straight from the input, keeps the rest.
template <size_t B, typename H, typename F>
void absorb(H *h, uint8_t *block, size_t *fill, const uint8_t *data, size_t n, F compress)
{
    // Between calls *fill stays below B, so there is always room for at least one byte. With B =
    // 64, *fill = 60 and n = 10, four bytes complete the block, which is hashed, and the other six
    // end up at its start with *fill = 6.
    if (*fill > 0) {
        const size_t take = n < B - *fill ? n : B - *fill;
        memcpy(block + *fill, data, take);
        *fill += take;
        data += take;
        n -= take;
        // The input is used up and the block still has room. Going on would set *fill to the
        // remaining n, which is 0, and lose the buffered bytes.
        if (*fill < B) return;
        compress(h, block);
        *fill = 0;
    }
    for (; n >= B; data += B, n -= B) compress(h, data);
    // The block is empty at this point and n is below B, so the tail fits.
    if (n > 0) memcpy(block, data, n);
    *fill = n;
}

} // namespace

// Has to run before the first update. block needs no clearing, since fill = 0 marks its contents
// as unused.
void cr_sha256_init(cr_sha256_ctx *s)
{
    memcpy(s->h, H256, sizeof s->h);
    s->total = 0;
    s->fill = 0;
}

void cr_sha256_update(cr_sha256_ctx *s, const uint8_t *data, size_t n)
{
    s->total += n;
    absorb<64>(s->h, s->block, &s->fill, data, n, compress256);
}

// Pads with 0x80, zeros and the bit length (big-endian) to a whole block.
void cr_sha256_final(cr_sha256_ctx *s, uint8_t out[32])
{
    // Taken before the padding goes through cr_sha256_update, which adds the padding's own length
    // to total.
    const uint64_t bits = s->total * 8;
    uint8_t pad[72] = {0x80};
    // Leaves exactly 8 bytes of a block for the length, with at least one byte for the 0x80. With
    // fill = 55 padlen is 1 and one block suffices; with fill = 56 it is 64 and the padding runs
    // into a second block. That longest case, 64 + 8, is the size of pad.
    const size_t padlen = s->fill < 56 ? 56 - s->fill : 120 - s->fill;
    for (int i = 0; i < 8; i++) pad[padlen + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    cr_sha256_update(s, pad, padlen + 8);
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 4; k++) out[4 * i + k] = static_cast<uint8_t>(s->h[i] >> (24 - 8 * k));
}

// out is written only after all of data has been read, so the two may overlap.
void cr_sha256(const uint8_t *data, size_t n, uint8_t out[32])
{
    cr_sha256_ctx s;
    cr_sha256_init(&s);
    cr_sha256_update(&s, data, n);
    cr_sha256_final(&s, out);
}

void cr_sha512_init(cr_sha512_ctx *s)
{
    memcpy(s->h, H512, sizeof s->h);
    s->total = 0;
    s->fill = 0;
    s->digest_len = 64;
}

// Update and final are shared with SHA-512; only the starting values and digest_len tell the two
// apart.
void cr_sha384_init(cr_sha512_ctx *s)
{
    memcpy(s->h, H384, sizeof s->h);
    s->total = 0;
    s->fill = 0;
    s->digest_len = 48;
}

void cr_sha512_update(cr_sha512_ctx *s, const uint8_t *data, size_t n)
{
    s->total += n;
    // The block size given here must match both the size of s->block and what compress512 reads.
    absorb<128>(s->h, s->block, &s->fill, data, n, compress512);
}

// Pads to a whole 128-byte block with a 128-bit big-endian bit length,
// whose upper half is zero for any input this library hashes.
void cr_sha512_final(cr_sha512_ctx *s, uint8_t *out)
{
    const uint64_t bits = s->total * 8;
    uint8_t pad[144] = {0x80};
    // As in SHA-256, but with 16 bytes kept for the length: fill = 111 gives 1, fill = 112 gives
    // 128, and 128 + 16 fills pad completely.
    const size_t padlen = s->fill < 112 ? 112 - s->fill : 240 - s->fill;
    // The offset of 8 skips the upper half of the length, which stays zero from pad's initialiser.
    for (int i = 0; i < 8; i++) pad[padlen + 8 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    cr_sha512_update(s, pad, padlen + 16);
    // For SHA-384 this writes six of the eight state words. The context is not reset, so another
    // message needs a new init.
    for (size_t i = 0; i < s->digest_len / 8; i++)
        for (int k = 0; k < 8; k++) out[8 * i + static_cast<size_t>(k)] = static_cast<uint8_t>(s->h[i] >> (56 - 8 * k));
}

void cr_sha384(const uint8_t *data, size_t n, uint8_t out[48])
{
    cr_sha512_ctx s;
    cr_sha384_init(&s);
    cr_sha512_update(&s, data, n);
    cr_sha512_final(&s, out);
}

void cr_sha512(const uint8_t *data, size_t n, uint8_t out[64])
{
    cr_sha512_ctx s;
    cr_sha512_init(&s);
    cr_sha512_update(&s, data, n);
    cr_sha512_final(&s, out);
}

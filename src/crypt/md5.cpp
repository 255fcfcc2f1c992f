// md5.cpp - the MD5 message digest (RFC 1321), which PDF's RC4 and
// AES-128 security handlers use to derive file and object keys.
#include "crypt/crypt.h"

#include <cstring>

namespace {

// floor(|sin(i + 1)| * 2^32) for i = 0..63.
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One 64-byte block: four rounds of sixteen steps, each with its own
// boolean function and order of message words.
void compress(uint32_t h[4], const uint8_t *p)
{
    uint32_t w[16];
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
               uint32_t(p[4 * i + 3]) << 24;
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + K[i] + w[g], S[i / 16][i % 4]);
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
}

} // namespace

void cr_md5_init(cr_md5_ctx *m)
{
    m->h[0] = 0x67452301;
    m->h[1] = 0xefcdab89;
    m->h[2] = 0x98badcfe;
    m->h[3] = 0x10325476;
    m->total = 0;
    m->fill = 0;
}

// Whole blocks are hashed straight from the input; only a partial block
// is copied.
void cr_md5_update(cr_md5_ctx *m, const uint8_t *data, size_t n)
{
    m->total += n;
    if (m->fill > 0) {
        const size_t take = n < 64 - m->fill ? n : 64 - m->fill;
        memcpy(m->block + m->fill, data, take);
        m->fill += take;
        data += take;
        n -= take;
        if (m->fill < 64) return;
        compress(m->h, m->block);
        m->fill = 0;
    }
    for (; n >= 64; data += 64, n -= 64) compress(m->h, data);
    if (n > 0) memcpy(m->block, data, n);
    m->fill = n;
}

// Pads with 0x80, zeros and the bit length (little-endian) to a whole
// block, and writes the four state words little-endian.
void cr_md5_final(cr_md5_ctx *m, uint8_t out[16])
{
    const uint64_t bits = m->total * 8;
    uint8_t pad[72] = {0x80};
    const size_t padlen = m->fill < 56 ? 56 - m->fill : 120 - m->fill;
    for (int i = 0; i < 8; i++) pad[padlen + i] = static_cast<uint8_t>(bits >> (8 * i));
    cr_md5_update(m, pad, padlen + 8);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) out[4 * i + k] = static_cast<uint8_t>(m->h[i] >> (8 * k));
}

void cr_md5(const uint8_t *data, size_t n, uint8_t out[16])
{
    cr_md5_ctx m;
    cr_md5_init(&m);
    cr_md5_update(&m, data, n);
    cr_md5_final(&m, out);
}

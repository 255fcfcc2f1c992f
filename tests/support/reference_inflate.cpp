// reference_inflate.cpp - the executable reference for the DEFLATE
// decoder: canonical Huffman codes decoded one bit at a time with
// count/first/offset tables (RFC 1951 3.2.2), every write checked against
// the capacity, and no shortcut anywhere.  Kept simple on purpose, so that
// a disagreement with the fast decoder points at the fast one.
#include "reference_inflate.h"

#include <cstring>

namespace reftest {

namespace {

constexpr int max_bits = 15;
constexpr int max_lit = 288;
constexpr int max_dist = 30;
constexpr int max_cl = 19;

// The state of one call.  error is sticky: once set, every read gives 0
// and every decode -1, so a fault anywhere ends the call.
struct state {
    const uint8_t *data;
    size_t pos;
    size_t len;
    int error;
    uint64_t bitbuf; // bits from the least significant end
    int bitcnt;
    uint8_t *out;
    size_t total;
    size_t cap;
    bool out_full;
};

int full(state *s)
{
    s->out_full = true;
    return 0;
}

struct huff_table {
    int32_t count[max_bits + 1];
    int32_t first[max_bits + 1];
    int32_t offs[max_bits + 1];
    uint16_t symbol[max_lit];
};

// The next n bits (n at most 13), fetching bytes only as needed.
unsigned in_bits(state *s, int n)
{
    if (s->error) return 0;
    while (s->bitcnt < n) {
        if (s->pos >= s->len) {
            s->error = 1;
            return 0;
        }
        s->bitbuf |= static_cast<uint64_t>(s->data[s->pos++]) << s->bitcnt;
        s->bitcnt += 8;
    }
    const unsigned v = static_cast<unsigned>(s->bitbuf & ((1u << n) - 1));
    s->bitbuf >>= n;
    s->bitcnt -= n;
    return v;
}

// Refuses over-subscribed lengths; accepts incomplete ones.
int huff_build(state *s, huff_table *t, const int32_t *lengths, int n)
{
    memset(t, 0, sizeof *t);
    for (int i = 0; i < n; i++)
        if (lengths[i] > 0) t->count[lengths[i]]++;
    int32_t left = 1;
    for (int len = 1; len <= max_bits; len++) {
        left = 2 * left - t->count[len];
        if (left < 0) {
            s->error = 1;
            return 0;
        }
    }
    int32_t next[max_bits + 1];
    for (int len = 1; len < max_bits; len++) {
        t->first[len + 1] = (t->first[len] + t->count[len]) * 2;
        t->offs[len + 1] = t->offs[len] + t->count[len];
    }
    for (int len = 1; len <= max_bits; len++) next[len] = t->offs[len];
    for (int i = 0; i < n; i++)
        if (lengths[i] > 0) t->symbol[next[lengths[i]]++] = static_cast<uint16_t>(i);
    return 1;
}

// Codes are packed most significant bit first: built up bit by bit and
// compared with the range of each length in turn.
int huff_decode(state *s, const huff_table *t)
{
    int32_t code = 0;
    for (int len = 1; len <= max_bits; len++) {
        const unsigned bit = in_bits(s, 1);
        if (s->error) return -1;
        code = 2 * code + static_cast<int32_t>(bit);
        if (code >= t->first[len] && code < t->first[len] + t->count[len])
            return t->symbol[t->offs[len] + code - t->first[len]];
    }
    s->error = 1;
    return -1;
}

constexpr int32_t base_len[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int32_t extra_bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int32_t base_dist[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int32_t dist_bits[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Literals and matches until end-of-block; a match is written whole once
// all its bits are read and checked, byte by byte.
int decode_symbols(state *s, const huff_table *lit, const huff_table *dist)
{
    for (;;) {
        const int sym = huff_decode(s, lit);
        if (sym < 0) return 0;
        if (sym < 256) {
            if (s->total >= s->cap) return full(s);
            s->out[s->total++] = static_cast<uint8_t>(sym);
        } else if (sym == 256) {
            return 1;
        } else if (sym <= 285) {
            const int li = sym - 257;
            const size_t length = static_cast<size_t>(base_len[li]) + in_bits(s, extra_bits[li]);
            if (s->error) return 0;
            const int d = huff_decode(s, dist);
            if (d < 0 || d >= max_dist) return 0;
            const size_t distance = static_cast<size_t>(base_dist[d]) + in_bits(s, dist_bits[d]);
            if (s->error) return 0;
            if (distance > s->total) return 0;
            if (length > s->cap - s->total) return full(s);
            uint8_t *dst = s->out + s->total;
            const uint8_t *src = dst - distance;
            for (size_t k = 0; k < length; k++) dst[k] = src[k];
            s->total += length;
        } else {
            return 0;
        }
    }
}

// Stored block: the bytes there are and that fit are copied, then a
// shortfall of input (first) or of room is the fault.
int block_stored(state *s)
{
    s->bitbuf = 0;
    s->bitcnt = 0;
    if (s->len - s->pos < 4) return 0;
    const uint8_t *p = s->data + s->pos;
    const size_t len = p[0] | static_cast<size_t>(p[1]) << 8;
    const size_t nlen = p[2] | static_cast<size_t>(p[3]) << 8;
    s->pos += 4;
    if (nlen != (~len & 0xFFFF)) return 0;
    const size_t avail = s->len - s->pos;
    size_t n = len < avail ? len : avail;
    if (n > s->cap - s->total) n = s->cap - s->total;
    if (n > 0) memcpy(s->out + s->total, s->data + s->pos, n);
    s->total += n;
    s->pos += n;
    if (avail < len) return 0;
    if (n < len) return full(s);
    return 1;
}

int block_fixed(state *s)
{
    int32_t lit_lens[max_lit];
    int32_t dist_lens[max_dist];
    int i = 0;
    for (; i < 144; i++) lit_lens[i] = 8;
    for (; i < 256; i++) lit_lens[i] = 9;
    for (; i < 280; i++) lit_lens[i] = 7;
    for (; i < max_lit; i++) lit_lens[i] = 8;
    for (i = 0; i < max_dist; i++) dist_lens[i] = 5;
    huff_table lit, dist;
    if (!huff_build(s, &lit, lit_lens, max_lit)) return 0;
    if (!huff_build(s, &dist, dist_lens, max_dist)) return 0;
    return decode_symbols(s, &lit, &dist);
}

constexpr int32_t order[max_cl] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

int block_dynamic(state *s)
{
    int32_t cl_lens[max_cl] = {};
    int32_t all_lens[max_lit + max_dist];
    const int hlit = static_cast<int>(in_bits(s, 5)) + 257;
    const int hdist = static_cast<int>(in_bits(s, 5)) + 1;
    const int hclen = static_cast<int>(in_bits(s, 4)) + 4;
    if (s->error || hlit > 286 || hdist > max_dist) return 0;
    for (int k = 0; k < hclen; k++) cl_lens[order[k]] = static_cast<int32_t>(in_bits(s, 3));
    if (s->error) return 0;
    huff_table lencode;
    if (!huff_build(s, &lencode, cl_lens, max_cl)) return 0;
    const int total = hlit + hdist;
    int i = 0;
    while (i < total) {
        const int sym = huff_decode(s, &lencode);
        if (sym < 0) return 0;
        if (sym < 16) {
            all_lens[i++] = sym;
            continue;
        }
        int32_t value = 0;
        int count;
        if (sym == 16) {
            if (i == 0) return 0;
            value = all_lens[i - 1];
            count = 3 + static_cast<int>(in_bits(s, 2));
        } else if (sym == 17) {
            count = 3 + static_cast<int>(in_bits(s, 3));
        } else {
            count = 11 + static_cast<int>(in_bits(s, 7));
        }
        if (s->error || i + count > total) return 0;
        while (count-- > 0) all_lens[i++] = value;
    }
    huff_table lit, dist;
    if (!huff_build(s, &lit, all_lens, hlit)) return 0;
    if (!huff_build(s, &dist, all_lens + hlit, hdist)) return 0;
    return decode_symbols(s, &lit, &dist);
}

} // namespace

ref_result ref_inflate(const uint8_t *in, size_t in_len, uint8_t *out, size_t cap)
{
    state s = {in, 0, in ? in_len : 0, 0, 0, 0, out, 0, out ? cap : 0, false};
    for (;;) {
        const unsigned last = in_bits(&s, 1);
        const unsigned type = in_bits(&s, 2);
        if (s.error) break;
        int ok = 0;
        if (type == 0) ok = block_stored(&s);
        else if (type == 1) ok = block_fixed(&s);
        else if (type == 2) ok = block_dynamic(&s);
        if (!ok || s.error) break;
        if (last) return {static_cast<int64_t>(s.total), s.total, false};
    }
    return {-1, s.total, s.out_full};
}

} // namespace reftest

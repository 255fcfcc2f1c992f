// flate.cpp - raw DEFLATE (RFC 1951) decoder writing straight into a
// caller-supplied buffer, which doubles as the back-reference window.
//
// The decoder is deliberately small: canonical Huffman codes are decoded
// one bit at a time with count/first/offset tables (no lookup tables), and
// every write is checked against the caller's capacity.  It allocates
// nothing: the Huffman tables live on the block decoders' stacks, the bit
// accumulator and the code-length arrays in static storage, so calls must
// never overlap.  Any fault gives -1.
#include "flate.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int max_bits = 15;     // longest code in DEFLATE
constexpr int max_lit = 288;     // literal/length symbols (286, 287 unused)
constexpr int max_dist = 30;     // distance symbols in use
constexpr int max_cl = 19;       // code-length code symbols

// The input cursor of one call.  error is sticky: once set, every read
// gives 0 and every decode -1, so a fault anywhere ends the call.
struct in_stream {
    const uint8_t *data;
    size_t pos;
    size_t len;
    int error;
};

// Bit accumulator.  RFC 1951 packs bits starting at the least significant
// bit of each byte, so a new byte goes in above the bits already held and
// bits are taken from the bottom.  Bytes are fetched only when needed, so
// between reads fewer than 8 bits are held and never a byte beyond the
// end of the final block is touched.
uint64_t s_bitbuf;
int s_bitcnt;

// Set when the last call failed only because the output would have passed
// out_cap, so that a caller can tell "buffer too small" from bad data.
int s_out_full;

// Fails a block because the output would pass out_cap.
int out_full()
{
    s_out_full = 1;
    return 0;
}

// Canonical Huffman table: count of codes per length, the first code of
// each length, where each length's symbols start in symbol[], and the
// symbols ordered by (length, value) - exactly what RFC 1951 3.2.2 needs
// to decode without building any tree.
struct huff_table {
    int32_t count[max_bits + 1];
    int32_t first[max_bits + 1];
    int32_t offs[max_bits + 1];
    uint16_t symbol[max_lit];
};

// Returns the next n bits (n at most 13), first bit read in bit 0.  When
// the input runs out the error flag is set and 0 returned; the bits
// already gathered stay held, which does not matter because the call is
// over.
unsigned in_bits(in_stream *s, int n)
{
    if (s->error) return 0;
    while (s_bitcnt < n) {
        if (s->pos >= s->len) {
            s->error = 1;
            return 0;
        }
        s_bitbuf |= static_cast<uint64_t>(s->data[s->pos++]) << s_bitcnt;
        s_bitcnt += 8;
    }
    const unsigned v = static_cast<unsigned>(s_bitbuf & ((1u << n) - 1));
    s_bitbuf >>= n;
    s_bitcnt -= n;
    return v;
}

// Builds a canonical code from n code lengths (0 = no code).  Codes of
// one length are consecutive integers, lengths ascending, symbols in
// increasing order within a length (RFC 1951 3.2.2).  An over-subscribed
// set of lengths cannot be a prefix code and is refused; an incomplete
// one is accepted (a single distance code, or none, is legal), and using
// one of its free patterns fails later in huff_decode.
int huff_build(in_stream *s, huff_table *t, const int32_t *lengths, int n)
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
    t->first[1] = 0;
    t->offs[1] = 0;
    for (int len = 1; len < max_bits; len++) {
        t->first[len + 1] = (t->first[len] + t->count[len]) * 2;
        t->offs[len + 1] = t->offs[len] + t->count[len];
    }
    for (int len = 1; len <= max_bits; len++) next[len] = t->offs[len];
    for (int i = 0; i < n; i++)
        if (lengths[i] > 0) t->symbol[next[lengths[i]]++] = static_cast<uint16_t>(i);
    return 1;
}

// Decodes one symbol.  Huffman codes are packed most significant bit
// first (unlike everything else in DEFLATE), so the code is built up bit
// by bit and compared with the range of codes of each length in turn.
int huff_decode(in_stream *s, const huff_table *t)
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

// Length symbols 257..285: base lengths 3..258 and their extra bits
// (RFC 1951 3.2.5).  Symbol 284 with all extra bits set would give 258 as
// well, and 285 is the single-code 258.
constexpr int32_t base_len[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int32_t extra_bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbols 0..29: base distances 1..24577 and extra bits, reaching
// back at most 32768 bytes.
constexpr int32_t base_dist[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                   33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int32_t dist_bits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Decodes literals and matches until end-of-block, writing into out at
// *total.  The output itself is the window, so a match may reach back
// only into what this call has produced, and a distance shorter than the
// length repeats recent bytes (a byte-by-byte copy makes that work).
int decode_symbols(in_stream *s, uint8_t *out, size_t *total, size_t out_cap,
                   const huff_table *lit, const huff_table *dist)
{
    for (;;) {
        const int sym = huff_decode(s, lit);
        if (sym < 0) return 0;
        if (sym < 256) {
            if (*total >= out_cap) return out_full();
            out[(*total)++] = static_cast<uint8_t>(sym);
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
            if (distance > *total) return 0;
            if (length > out_cap - *total) return out_full();
            uint8_t *dst = out + *total;
            const uint8_t *src = dst - distance;
            for (size_t k = 0; k < length; k++) dst[k] = src[k];
            *total += length;
        } else {
            return 0; // 286 and 287 have codes in the fixed table but no meaning
        }
    }
}

// A stored block: skip to a byte boundary, then LEN and its one's
// complement NLEN (little-endian), then LEN raw bytes.  The held bits are
// dropped; they are all from the byte already read, so the next byte of
// input is the first LEN byte.
int inflate_block_stored(in_stream *s, uint8_t *out, size_t *total, size_t out_cap)
{
    s_bitbuf = 0;
    s_bitcnt = 0;
    if (s->len - s->pos < 4) return 0;
    const uint8_t *p = s->data + s->pos;
    const unsigned len = p[0] | static_cast<unsigned>(p[1]) << 8;
    const unsigned nlen = p[2] | static_cast<unsigned>(p[3]) << 8;
    s->pos += 4;
    if (nlen != (~len & 0xffffu)) return 0;
    if (s->len - s->pos < len) return 0;
    if (len > out_cap - *total) return out_full();
    if (len > 0) memcpy(out + *total, s->data + s->pos, len);
    s->pos += len;
    *total += len;
    return 1;
}

// A block with the fixed codes of RFC 1951 3.2.6.  The literal/length code
// includes 286 and 287 (which must not occur); the distance code is
// built from 30 five-bit lengths, so the patterns for 30 and 31 are not
// in the code and decode as invalid.
int inflate_block_fixed(in_stream *s, uint8_t *out, size_t *total, size_t out_cap)
{
    static int32_t lit_lens[max_lit];
    static int32_t dist_lens[max_dist];
    int i = 0;
    for (; i < 144; i++) lit_lens[i] = 8;
    for (; i < 256; i++) lit_lens[i] = 9;
    for (; i < 280; i++) lit_lens[i] = 7;
    for (; i < max_lit; i++) lit_lens[i] = 8;
    for (i = 0; i < max_dist; i++) dist_lens[i] = 5;
    huff_table lit, dist;
    if (!huff_build(s, &lit, lit_lens, max_lit)) return 0;
    if (!huff_build(s, &dist, dist_lens, max_dist)) return 0;
    return decode_symbols(s, out, total, out_cap, &lit, &dist);
}

// The order in which the code-length code's lengths are stored: the
// lengths most likely to be unused come last so HCLEN can cut them off.
constexpr int32_t DECODE_ORDER[max_cl] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// A block with dynamic codes (RFC 1951 3.2.7): HLIT, HDIST, HCLEN; the
// code-length code's lengths in DECODE_ORDER; then the literal/length and
// distance lengths as one sequence coded with it, where 16 repeats the
// previous length 3-6 times, 17 gives 3-10 zeros and 18 gives 11-138
// zeros.  A repeat may cross from the literal/length into the distance
// lengths, so both are read into one array.
int inflate_block_dynamic(in_stream *s, uint8_t *out, size_t *total, size_t out_cap)
{
    static int32_t cl_lens[max_cl];
    static int32_t all_lens[max_lit + max_dist];
    const int hlit = static_cast<int>(in_bits(s, 5)) + 257;
    const int hdist = static_cast<int>(in_bits(s, 5)) + 1;
    const int hclen = static_cast<int>(in_bits(s, 4)) + 4;
    if (s->error || hlit > 286 || hdist > max_dist) return 0;

    for (int k = 0; k < max_cl; k++) cl_lens[k] = 0;
    for (int k = 0; k < hclen; k++) cl_lens[DECODE_ORDER[k]] = static_cast<int32_t>(in_bits(s, 3));
    if (s->error) return 0;
    huff_table lencode;
    if (!huff_build(s, &lencode, cl_lens, max_cl)) return 0;

    const int total_lens = hlit + hdist;
    int i = 0;
    while (i < total_lens) {
        const int sym = huff_decode(s, &lencode);
        if (sym < 0) return 0;
        if (sym < 16) {
            all_lens[i++] = sym;
            continue;
        }
        int32_t value = 0;
        int count;
        if (sym == 16) {
            if (i == 0) return 0; // nothing to repeat
            value = all_lens[i - 1];
            count = 3 + static_cast<int>(in_bits(s, 2));
        } else if (sym == 17) {
            count = 3 + static_cast<int>(in_bits(s, 3));
        } else {
            count = 11 + static_cast<int>(in_bits(s, 7));
        }
        if (s->error || i + count > total_lens) return 0;
        while (count-- > 0) all_lens[i++] = value;
    }
    if (s->error) return 0;

    huff_table lit, dist;
    if (!huff_build(s, &lit, all_lens, hlit)) return 0;
    if (!huff_build(s, &dist, all_lens + hlit, hdist)) return 0;
    return decode_symbols(s, out, total, out_cap, &lit, &dist);
}

} // namespace

// Decodes blocks until the one marked final: each starts with BFINAL (1
// bit) and BTYPE (2 bits: 0 stored, 1 fixed, 2 dynamic, 3 reserved).  The
// state is reset first, so a failed call can simply be repeated with a
// larger buffer.  Nothing after the final block is read.
int64_t sx_inflate(const uint8_t *in, size_t in_len, uint8_t *out, size_t out_cap)
{
    s_bitbuf = 0;
    s_bitcnt = 0;
    s_out_full = 0;
    in_stream s = {in, 0, in ? in_len : 0, 0};
    if (!out) out_cap = 0;
    size_t total = 0;
    for (;;) {
        const unsigned last = in_bits(&s, 1);
        const unsigned type = in_bits(&s, 2);
        if (s.error) return -1;
        int ok;
        switch (type) {
        case 0: ok = inflate_block_stored(&s, out, &total, out_cap); break;
        case 1: ok = inflate_block_fixed(&s, out, &total, out_cap); break;
        case 2: ok = inflate_block_dynamic(&s, out, &total, out_cap); break;
        default: ok = 0; break;
        }
        if (!ok || s.error) return -1;
        if (last) return static_cast<int64_t>(total);
    }
}

int sx_inflate_ran_out(void) { return s_out_full; }

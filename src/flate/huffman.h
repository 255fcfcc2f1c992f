// huffman.h - DEFLATE's canonical Huffman codes as lookup tables: the
// entry format, the table builder (usable at compile time and at run time)
// and the fixed-code tables, which are built once, by the compiler.
//
// A table is indexed by the next bits of input, least significant first.
// Codes up to the table's primary bits are replicated over every index
// whose low bits are the (bit-reversed) code; longer codes go to a
// subtable that the primary entry for their first bits links to.  Bit
// patterns that no code uses get an entry marked bad, so an incomplete
// code decodes what it has and refuses its free patterns.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace flate {

constexpr int max_bits = 15;  // longest code in DEFLATE
constexpr int max_lit = 288;  // literal/length symbols of the fixed code (286, 287 unused)
constexpr int max_dist = 30;  // distance symbols with a meaning
constexpr int max_cl = 19;    // code-length code symbols

// One table entry (32 bits):
//   bits 0-7    bits the code takes (for a link: the primary bits)
//   bits 8-11   extra bits after the code (length, distance), or for a
//               link the index bits of the subtable
//   bits 12-15  flags below
//   bits 16-31  value: literal byte, base length, base distance,
//               code-length symbol, or for a link the subtable's offset
constexpr uint32_t e_lit = 1u << 12;  // a literal byte
constexpr uint32_t e_eob = 1u << 13;  // end of block
constexpr uint32_t e_link = 1u << 14; // see the subtable
constexpr uint32_t e_bad = 1u << 15;  // no symbol: a free pattern, or 286/287, or distance 30/31

constexpr unsigned e_bits(uint32_t e) { return e & 0xFF; }
constexpr unsigned e_extra(uint32_t e) { return (e >> 8) & 0xF; }
constexpr unsigned e_value(uint32_t e) { return e >> 16; }

// Primary bits of the dynamic tables.  11 bits hold nearly every literal
// and length code of real data, 10 bits nearly every distance code; the
// rest (codes up to 15 bits) sit in subtables of 2^(longest - primary)
// entries, one per distinct first part.  A subtable exists only for a
// first part that some longer code has, so there are at most as many as
// symbols; the capacities below hold the worst case.
constexpr int lit_primary = 11;
constexpr int dist_primary = 10;
constexpr int cl_primary = 7; // code-length codes are at most 7 bits: one level
constexpr size_t lit_cap = (size_t{1} << lit_primary) + max_lit * (size_t{1} << (max_bits - lit_primary));
constexpr size_t dist_cap = (size_t{1} << dist_primary) + 32 * (size_t{1} << (max_bits - dist_primary));
constexpr size_t cl_cap = size_t{1} << cl_primary;

// Length symbols 257..285: base lengths 3..258 and their extra bits; the
// distance symbols 0..29: base distances 1..24577 and extra bits, reaching
// back at most 32768 bytes.
constexpr uint16_t base_len[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t len_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t base_dist[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t dist_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// What a literal/length symbol decodes to, without its code bits.
constexpr uint32_t lit_symbol_entry(int s)
{
    if (s < 256) return e_lit | static_cast<uint32_t>(s) << 16;
    if (s == 256) return e_eob;
    if (s <= 285) return static_cast<uint32_t>(base_len[s - 257]) << 16 | static_cast<uint32_t>(len_extra[s - 257]) << 8;
    return e_bad; // 286 and 287 have codes in the fixed table but no meaning
}

constexpr uint32_t dist_symbol_entry(int s)
{
    if (s < max_dist) return static_cast<uint32_t>(base_dist[s]) << 16 | static_cast<uint32_t>(dist_extra[s]) << 8;
    return e_bad;
}

constexpr uint32_t cl_symbol_entry(int s) { return static_cast<uint32_t>(s) << 16; }

enum class table_kind { lit, dist, cl };

constexpr uint32_t symbol_entry(table_kind kind, int s)
{
    return kind == table_kind::lit ? lit_symbol_entry(s) : kind == table_kind::dist ? dist_symbol_entry(s) : cl_symbol_entry(s);
}

// Each byte's bits in reverse order.
constexpr std::array<uint8_t, 256> make_byte_reverse()
{
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; b++) {
        unsigned r = 0;
        for (int i = 0; i < 8; i++) r |= ((b >> i) & 1) << (7 - i);
        t[b] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> byte_reverse = make_byte_reverse();

// The low n bits (n at most 16) of code in reverse order: Huffman codes
// are sent most significant bit first, while the table is indexed by
// bits as they arrive.
constexpr unsigned reverse_bits(unsigned code, int n)
{
    const unsigned r16 = static_cast<unsigned>(byte_reverse[code & 0xFF]) << 8 | byte_reverse[(code >> 8) & 0xFF];
    return r16 >> (16 - n);
}

// Builds the table for n code lengths (0 = the symbol has no code) into
// table (cap entries), indexed by primary bits (so the decoder's masks are
// constants), with subtables for codes longer than that.  Returns 0 when the
// lengths over-subscribe the code (no prefix code has them); an
// incomplete code is accepted, its free patterns decoding as bad.
// Codes are canonical (RFC 1951 3.2.2): consecutive integers within a
// length, lengths ascending, symbols in increasing order within a length.
//
// The symbols are taken in code order (sorted by length).  The primary
// table is filled as it doubles: while the codes of length L are entered
// it has 2^L entries, one per code, and it is doubled (copied onto its
// own upper half) before the next length, so a code ends up at every
// index whose low bits are its reversed code - with one write per code
// and block copies for the rest.
constexpr int build_table(uint32_t *table, size_t cap, int primary, const uint8_t *lens, int n, table_kind kind)
{
    // Counted in four interleaved histograms: runs of equal lengths (long
    // ones are common) would otherwise wait on one counter.
    int count4[4][max_bits + 1] = {};
    int s = 0;
    for (; s + 4 <= n; s += 4) {
        count4[0][lens[s]]++;
        count4[1][lens[s + 1]]++;
        count4[2][lens[s + 2]]++;
        count4[3][lens[s + 3]]++;
    }
    for (; s < n; s++) count4[0][lens[s]]++;
    int count[max_bits + 1] = {};
    int longest = 0;
    for (int len = 1; len <= max_bits; len++) {
        count[len] = count4[0][len] + count4[1][len] + count4[2][len] + count4[3][len];
        if (count[len] > 0) longest = len;
    }
    int left = 1;
    for (int len = 1; len <= max_bits; len++) {
        left = 2 * left - count[len];
        if (left < 0) return 0;
    }
    int offs[max_bits + 2] = {};
    for (int len = 1; len <= max_bits; len++) offs[len + 1] = offs[len] + count[len];
    uint16_t sorted[max_lit] = {};
    for (int k = 0; k < n; k++)
        if (lens[k] > 0) sorted[offs[lens[k]]++] = static_cast<uint16_t>(k);
    // offs[len] now ends the codes of length len.

    const int tb = primary;
    const size_t size = size_t{1} << tb;
    table[0] = table[1] = e_bad | static_cast<uint32_t>(tb);
    size_t cur = 2; // entries filled so far
    unsigned code = 0;
    int i = 0;
    for (int len = 1; len <= tb; len++) {
        for (; i < offs[len]; i++) {
            table[reverse_bits(code, len)] = symbol_entry(kind, sorted[i]) | static_cast<uint32_t>(len);
            code++;
        }
        code <<= 1;
        if (len < tb) {
            std::copy_n(table, cur, table + cur);
            cur *= 2;
        }
    }
    code >>= 1;

    // Longer codes: a subtable of 2^(longest - tb) entries per distinct
    // first tb bits.  Codes sharing those bits are consecutive in code
    // order, so a new subtable starts whenever the first bits change.
    const int sub_bits = longest - tb;
    const size_t sub_size = size_t{1} << (sub_bits > 0 ? sub_bits : 0);
    size_t used = size;
    size_t open_first = size; // the first bits of the open subtable; none yet
    for (int len = tb + 1; len <= longest; len++) {
        code <<= 1;
        for (; i < offs[len]; i++) {
            const unsigned rev = reverse_bits(code, len);
            code++;
            const size_t first = rev & (size - 1);
            if (first != open_first) {
                if (used + sub_size > cap) return 0; // cannot happen within the capacities above
                for (size_t k = 0; k < sub_size; k++) table[used + k] = e_bad | static_cast<uint32_t>(sub_bits);
                table[first] = e_link | static_cast<uint32_t>(used) << 16 | static_cast<uint32_t>(sub_bits) << 8 |
                               static_cast<uint32_t>(tb);
                open_first = first;
                used += sub_size;
            }
            uint32_t *sub = table + e_value(table[first]);
            const int rest = len - tb;
            const uint32_t e = symbol_entry(kind, sorted[i]) | static_cast<uint32_t>(rest);
            for (size_t k = rev >> tb; k < sub_size; k += size_t{1} << rest) sub[k] = e;
        }
    }
    return 1;
}

// The fixed codes of RFC 1951 3.2.6: literal/length lengths 8, 9, 7, 8 for
// 0-143, 144-255, 256-279, 280-287, and 30 distance codes of 5 bits (the
// patterns of 30 and 31 are thus outside the code and decode as bad).
constexpr int fixed_lit_bits = 9;
constexpr int fixed_dist_bits = 5;
struct fixed_tables {
    std::array<uint32_t, size_t{1} << fixed_lit_bits> lit;
    std::array<uint32_t, size_t{1} << fixed_dist_bits> dist;
};

constexpr fixed_tables make_fixed_tables()
{
    fixed_tables t{};
    uint8_t lens[max_lit] = {};
    for (int s = 0; s < max_lit; s++) lens[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    build_table(t.lit.data(), t.lit.size(), fixed_lit_bits, lens, max_lit, table_kind::lit);
    uint8_t dlens[max_dist] = {};
    for (uint8_t &l : dlens) l = 5;
    build_table(t.dist.data(), t.dist.size(), fixed_dist_bits, dlens, max_dist, table_kind::dist);
    return t;
}

inline constexpr fixed_tables fixed = make_fixed_tables();

} // namespace flate

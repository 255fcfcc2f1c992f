// flate.cpp - raw DEFLATE (RFC 1951) decoder writing straight into a
// caller-supplied buffer, which doubles as the back-reference window.
//
// Symbols are decoded with lookup tables (huffman.h) from a 64-bit bit
// buffer.  While at least 16 input bytes and a few hundred bytes of
// output room are left, a fast loop refills the buffer a word at a time
// and copies matches a word at a time; near either end a careful loop
// takes one symbol at a time, reads input a byte at a time and only as
// far as the symbol needs, and writes nothing past the output's end.
// All state lives in the call (the tables on its stack, the fixed ones
// constant), so calls may run at the same time in several threads.
#include <folionym/flate.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "flate/flate_internal.h"
#include "flate/huffman.h"

namespace {

using namespace flate;

// Output room the fast loop keeps: three literals per round, and a match
// copied a word at a time may write up to 15 bytes beyond itself (a
// match without that room is copied byte by byte).
constexpr ptrdiff_t fast_out_room = 16;
// Input the fast loop needs: two refills of at most 8 bytes each.
constexpr ptrdiff_t fast_in_room = 16;
// Bits a match takes after its length code: length extra bits, distance
// code, distance extra bits.
constexpr unsigned match_rest_bits = 5 + max_bits + 13;

inline uint64_t load64(const uint8_t *p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline void copy8(uint8_t *dst, const uint8_t *src) { memcpy(dst, src, 8); }

// 16 bytes, both halves loaded before either is stored.
struct bytes16 {
    uint64_t a, b;
};
inline void copy16(uint8_t *dst, const uint8_t *src)
{
    bytes16 t;
    memcpy(&t, src, 16);
    memcpy(dst, &t, 16);
}

// The bit buffer and input cursor.  Bits are taken from the bottom of buf
// (RFC 1951 packs them from each byte's least significant bit); left of
// them are counted.  Above them buf may hold some low bits of the byte at
// in: they are the right next bits, just not counted yet, so a lookup may
// see them and a refill that ORs the same byte in again changes nothing.
struct bit_reader {
    const uint8_t *in;
    const uint8_t *in_end;
    uint64_t buf;
    unsigned left;
};

// The output: the caller's buffer, the write position and its end.
struct out_cursor {
    inflate_out *o;
    uint8_t *start;
    uint8_t *pos;
    uint8_t *end;
};

inline uint64_t low_mask(unsigned n) { return (uint64_t{1} << n) - 1; }

// Makes room for extra more bytes through the caller's grow function;
// false when there is none or it refuses.
bool grow_out(out_cursor *w, size_t extra)
{
    inflate_out *o = w->o;
    if (!o->grow) return false;
    const size_t total = static_cast<size_t>(w->pos - w->start);
    if (extra > SIZE_MAX - total) return false;
    if (!o->grow(o, total + extra) || o->cap < total + extra) return false;
    w->start = o->buf;
    w->pos = o->buf + total;
    w->end = o->buf + o->cap;
    return true;
}

// Counts input into the buffer until at least need bits are held (need
// at most 56); false when the input ends first.  A word at a time while 8
// bytes are left, then byte by byte, so nothing beyond in_end is read.
inline bool pull(bit_reader *r, unsigned need)
{
    if (r->left >= need) return true;
    if (r->in_end - r->in >= 8) {
        r->buf |= load64(r->in) << r->left;
        r->in += (63 - r->left) >> 3;
        r->left |= 56;
        return true;
    }
    while (r->left < need) {
        if (r->in == r->in_end) return false;
        r->buf |= static_cast<uint64_t>(*r->in++) << r->left;
        r->left += 8;
    }
    return true;
}

// The next n bits (n at most 16), first bit in bit 0; false when the
// input ends first.
inline bool take(bit_reader *r, unsigned n, unsigned *v)
{
    if (!pull(r, n)) return false;
    *v = static_cast<unsigned>(r->buf & low_mask(n));
    r->buf >>= n;
    r->left -= n;
    return true;
}

// Looks up one symbol a byte at a time: the table is indexed with the
// bits held (missing ones read as 0), and the entry counts only when its
// code fits in them - a code is settled by its own bits alone.  Consumes
// the code; false when the input ends inside it.
inline bool careful_entry(bit_reader *r, const uint32_t *t, unsigned tb, uint32_t *out)
{
    uint32_t e;
    for (;;) {
        e = t[r->buf & low_mask(tb)];
        if (e_bits(e) <= r->left) break;
        if (!pull(r, r->left + 1)) return false;
    }
    if (e & e_link) {
        r->buf >>= e_bits(e);
        r->left -= e_bits(e);
        const uint32_t *sub = t + e_value(e);
        const unsigned sb = e_extra(e);
        for (;;) {
            e = sub[r->buf & low_mask(sb)];
            if (e_bits(e) <= r->left) break;
            if (!pull(r, r->left + 1)) return false;
        }
    }
    r->buf >>= e_bits(e);
    r->left -= e_bits(e);
    *out = e;
    return true;
}

// One lookup of the fast loop, which has made sure that the bits of the
// longest code are held.
template <int Bits>
inline uint32_t fast_entry(const uint32_t *t, uint64_t &buf, unsigned &left)
{
    uint32_t e = t[buf & low_mask(Bits)];
    if (e & e_link) [[unlikely]] {
        buf >>= e_bits(e);
        left -= e_bits(e);
        e = t[e_value(e) + (buf & low_mask(e_extra(e)))];
    }
    buf >>= e_bits(e);
    left -= e_bits(e);
    return e;
}

// Copies a match of len bytes from dist bytes back, 16 or 8 bytes at a
// time.  A distance shorter than the length repeats the last dist bytes;
// for distances under 8 the first whole periods of at least 8 bytes are
// copied byte by byte, and the rest a word at a time from that many bytes
// back.  May write up to 15 bytes past the match (the fast loop keeps
// that room); those bytes are overwritten by what follows or never
// counted.
inline void copy_match_fast(uint8_t *dst, size_t dist, size_t len)
{
    uint8_t *const end = dst + len;
    const uint8_t *src = dst - dist;
    if (dist >= 16) {
        do {
            copy16(dst, src);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (dist >= 8) {
        do {
            copy8(dst, src);
            copy8(dst + 8, src + 8);
            dst += 16;
            src += 16;
        } while (dst < end);
    } else if (dist == 1) {
        const uint64_t v = 0x0101010101010101ull * *src;
        do {
            memcpy(dst, &v, 8);
            memcpy(dst + 8, &v, 8);
            dst += 16;
        } while (dst < end);
    } else {
        const size_t period = dist * ((8 + dist - 1) / dist);
        const size_t head = period < len ? period : len;
        for (size_t k = 0; k < head; k++) dst[k] = src[k];
        dst += head;
        src = dst - period;
        while (dst < end) {
            copy8(dst, src);
            dst += 8;
            src += 8;
        }
    }
}

// Decodes literals and matches until end-of-block with tables of LB and
// DB primary bits.  The output is the window, so a match may reach back
// only into what this call has written.
template <int LB, int DB>
inflate_status decode_huffman(bit_reader *r, out_cursor *w, const uint32_t *lt, const uint32_t *dt)
{
    for (;;) {
        // Fast loop: every bit looked at is counted input, and every write
        // lies within the output.
        if (r->in_end - r->in >= fast_in_room && w->end - w->pos >= fast_out_room) {
            const uint8_t *in = r->in;
            const uint8_t *const in_last = r->in_end - fast_in_room;
            uint64_t buf = r->buf;
            unsigned left = r->left;
            uint8_t *out = w->pos;
            uint8_t *out_end = w->end;
            uint8_t *out_last = out_end - fast_out_room;
            uint8_t *out_start = w->start;
            inflate_status fault = inflate_status::ok;
            bool block_end = false;
            do {
                buf |= load64(in) << left;
                in += (63 - left) >> 3;
                left |= 56;
                uint32_t e = fast_entry<LB>(lt, buf, left);
                if (e & e_lit) {
                    *out++ = static_cast<uint8_t>(e_value(e));
                    e = fast_entry<LB>(lt, buf, left);
                    if (e & e_lit) {
                        *out++ = static_cast<uint8_t>(e_value(e));
                        e = fast_entry<LB>(lt, buf, left);
                        if (e & e_lit) {
                            *out++ = static_cast<uint8_t>(e_value(e));
                            continue;
                        }
                    }
                }
                if (e & (e_eob | e_bad)) [[unlikely]] {
                    if (e & e_bad) fault = inflate_status::bad_data;
                    else block_end = true;
                    break;
                }
                if (left < match_rest_bits) {
                    buf |= load64(in) << left;
                    in += (63 - left) >> 3;
                    left |= 56;
                }
                const size_t len = e_value(e) + static_cast<size_t>(buf & low_mask(e_extra(e)));
                buf >>= e_extra(e);
                left -= e_extra(e);
                const uint32_t d = fast_entry<DB>(dt, buf, left);
                if (d & e_bad) [[unlikely]] {
                    fault = inflate_status::bad_data;
                    break;
                }
                const size_t dist = e_value(d) + static_cast<size_t>(buf & low_mask(e_extra(d)));
                buf >>= e_extra(d);
                left -= e_extra(d);
                if (dist > static_cast<size_t>(out - out_start)) [[unlikely]] {
                    fault = inflate_status::bad_data;
                    break;
                }
                if (len + fast_out_room <= static_cast<size_t>(out_end - out)) [[likely]] {
                    copy_match_fast(out, dist, len);
                } else {
                    // Near the end of the output: grow it, or copy exactly.
                    if (len > static_cast<size_t>(out_end - out)) {
                        w->pos = out;
                        if (!grow_out(w, len)) {
                            fault = inflate_status::out_full;
                            break;
                        }
                        out_start = w->start;
                        out = w->pos;
                        out_end = w->end;
                        out_last = out_end - fast_out_room;
                    }
                    const uint8_t *src = out - dist;
                    for (size_t k = 0; k < len; k++) out[k] = src[k];
                }
                out += len;
            } while (in <= in_last && out <= out_last);
            r->in = in;
            r->buf = buf;
            r->left = left;
            w->pos = out;
            if (fault != inflate_status::ok) return fault;
            if (block_end) return inflate_status::ok;
        }

        // Careful step: one symbol, input read only as far as it needs,
        // output grown or refused before anything is written.
        uint32_t e;
        if (!careful_entry(r, lt, LB, &e)) return inflate_status::bad_data;
        if (e & e_lit) {
            if (w->pos == w->end && !grow_out(w, 1)) return inflate_status::out_full;
            *w->pos++ = static_cast<uint8_t>(e_value(e));
            continue;
        }
        if (e & e_eob) return inflate_status::ok;
        if (e & e_bad) return inflate_status::bad_data;
        unsigned extra;
        if (!take(r, e_extra(e), &extra)) return inflate_status::bad_data;
        const size_t len = e_value(e) + extra;
        uint32_t d;
        if (!careful_entry(r, dt, DB, &d) || (d & e_bad)) return inflate_status::bad_data;
        if (!take(r, e_extra(d), &extra)) return inflate_status::bad_data;
        const size_t dist = e_value(d) + extra;
        if (dist > static_cast<size_t>(w->pos - w->start)) return inflate_status::bad_data;
        if (len > static_cast<size_t>(w->end - w->pos) && !grow_out(w, len)) return inflate_status::out_full;
        uint8_t *dst = w->pos;
        const uint8_t *src = dst - dist;
        for (size_t k = 0; k < len; k++) dst[k] = src[k];
        w->pos += len;
    }
}

// A stored block: skip to a byte boundary, then LEN and its one's
// complement NLEN (little-endian), then LEN raw bytes.  The whole bytes
// still counted in the bit buffer are given back to the input first.  Of
// a block cut short by the end of the input or of the output, the bytes
// there are and that fit are copied before the fault is reported.
inflate_status block_stored(bit_reader *r, out_cursor *w)
{
    r->in -= r->left >> 3;
    r->buf = 0;
    r->left = 0;
    if (r->in_end - r->in < 4) return inflate_status::bad_data;
    const uint8_t *p = r->in;
    const size_t len = p[0] | static_cast<size_t>(p[1]) << 8;
    const size_t nlen = p[2] | static_cast<size_t>(p[3]) << 8;
    r->in += 4;
    if (nlen != (~len & 0xFFFF)) return inflate_status::bad_data;
    const size_t avail = static_cast<size_t>(r->in_end - r->in);
    size_t n = len < avail ? len : avail;
    if (n > static_cast<size_t>(w->end - w->pos)) grow_out(w, n);
    const size_t room = static_cast<size_t>(w->end - w->pos);
    if (n > room) n = room;
    if (n > 0) memcpy(w->pos, r->in, n);
    w->pos += n;
    r->in += n;
    if (avail < len) return inflate_status::bad_data;
    if (n < len) return inflate_status::out_full;
    return inflate_status::ok;
}

// The order in which the code-length code's lengths are stored: the
// lengths most likely to be unused come last so HCLEN can cut them off.
constexpr uint8_t cl_order[max_cl] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A block with dynamic codes (RFC 1951 3.2.7): HLIT, HDIST, HCLEN; the
// code-length code's lengths in cl_order; then the literal/length and
// distance lengths as one sequence coded with it, where 16 repeats the
// previous length 3-6 times, 17 gives 3-10 zeros and 18 gives 11-138
// zeros.  A repeat may cross from the literal/length into the distance
// lengths, so both are read into one array.
inflate_status block_dynamic(bit_reader *r, out_cursor *w)
{
    unsigned hlit, hdist, hclen;
    if (!take(r, 5, &hlit) || !take(r, 5, &hdist) || !take(r, 4, &hclen)) return inflate_status::bad_data;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    if (hlit > 286 || hdist > max_dist) return inflate_status::bad_data;

    uint8_t lens[max_lit + max_dist] = {};
    for (unsigned k = 0; k < hclen; k++) {
        unsigned v;
        if (!take(r, 3, &v)) return inflate_status::bad_data;
        lens[cl_order[k]] = static_cast<uint8_t>(v);
    }
    uint32_t cl_table[cl_cap];
    if (!build_table(cl_table, cl_cap, cl_primary, lens, max_cl, table_kind::cl)) return inflate_status::bad_data;

    const unsigned total = hlit + hdist;
    unsigned i = 0;
    while (i < total) {
        uint32_t e;
        if (!careful_entry(r, cl_table, cl_primary, &e) || (e & e_bad))
            return inflate_status::bad_data;
        const unsigned sym = e_value(e);
        if (sym < 16) {
            lens[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t value = 0;
        unsigned count;
        if (sym == 16) {
            if (i == 0) return inflate_status::bad_data; // nothing to repeat
            value = lens[i - 1];
            if (!take(r, 2, &count)) return inflate_status::bad_data;
            count += 3;
        } else if (sym == 17) {
            if (!take(r, 3, &count)) return inflate_status::bad_data;
            count += 3;
        } else {
            if (!take(r, 7, &count)) return inflate_status::bad_data;
            count += 11;
        }
        if (i + count > total) return inflate_status::bad_data;
        while (count-- > 0) lens[i++] = value;
    }

    uint32_t lit_table[lit_cap];
    uint32_t dist_table[dist_cap];
    if (!build_table(lit_table, lit_cap, lit_primary, lens, static_cast<int>(hlit), table_kind::lit) ||
        !build_table(dist_table, dist_cap, dist_primary, lens + hlit, static_cast<int>(hdist), table_kind::dist))
        return inflate_status::bad_data;
    return decode_huffman<lit_primary, dist_primary>(r, w, lit_table, dist_table);
}

} // namespace

// Decodes blocks until the one marked final: each starts with BFINAL (1
// bit) and BTYPE (2 bits: 0 stored, 1 fixed, 2 dynamic, 3 reserved).
// Bytes after the final block never change the result; the fast loop may
// have read a few of them, never beyond in_len.
inflate_status inflate_run(const uint8_t *in, size_t in_len, inflate_out *out, size_t *written)
{
    if (!in) in_len = 0;
    if (!out->buf) out->cap = 0;
    bit_reader r = {in, in + in_len, 0, 0};
    out_cursor w = {out, out->buf, out->buf, out->buf + out->cap};
    inflate_status st;
    for (;;) {
        unsigned header;
        if (!take(&r, 3, &header)) {
            st = inflate_status::bad_data;
            break;
        }
        switch (header >> 1) {
        case 0: st = block_stored(&r, &w); break;
        case 1: st = decode_huffman<fixed_lit_bits, fixed_dist_bits>(&r, &w, fixed.lit.data(), fixed.dist.data()); break;
        case 2: st = block_dynamic(&r, &w); break;
        default: st = inflate_status::bad_data; break;
        }
        if (st != inflate_status::ok || (header & 1)) break;
    }
    *written = static_cast<size_t>(w.pos - w.start);
    return st;
}

int64_t sx_inflate(const uint8_t *in, size_t in_len, uint8_t *out, size_t out_cap)
{
    inflate_out o = {out, out ? out_cap : 0, nullptr};
    size_t written = 0;
    return inflate_run(in, in_len, &o, &written) == inflate_status::ok ? static_cast<int64_t>(written) : -1;
}

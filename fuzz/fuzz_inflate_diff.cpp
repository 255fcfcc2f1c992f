// fuzz_inflate_diff.cpp - libFuzzer target that runs the library's DEFLATE
// decoder and the bit-at-a-time reference on every input and fails on any
// difference: result, status, bytes written before a fault, the bytes
// themselves.  zlib is a third voice where it accepts the data, and a
// growing output must give what a large one gives.
//
// Byte 0 chooses the input: even, the rest is raw DEFLATE data; odd, the
// rest is compressed with zlib (level and strategy from bytes 1-2) and
// then cut or has one bit flipped where bytes 3-5 say, so that long valid
// streams with a fault deep inside are reached too.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <folionym/flate.h>
#include "flate/flate_internal.h"
#include "reference_inflate.h"

namespace {

constexpr size_t big_cap = 1 << 20;

[[noreturn]] void differ() { abort(); }

std::vector<uint8_t> compress_raw(const uint8_t *data, size_t n, int level, int strategy)
{
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) abort();
    std::vector<uint8_t> out(deflateBound(&zs, n) + 16);
    zs.next_in = const_cast<Bytef *>(data);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) abort();
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Both decoders into buffers of cap bytes (exactly cap, so the sanitizer
// sees a write beyond); they must agree in everything.
void compare_at(const uint8_t *in, size_t n, size_t cap)
{
    uint8_t *a = static_cast<uint8_t *>(malloc(cap > 0 ? cap : 1));
    uint8_t *b = static_cast<uint8_t *>(malloc(cap > 0 ? cap : 1));
    if (!a || !b) abort();
    const reftest::ref_result ref = reftest::ref_inflate(in, n, a, cap);
    inflate_out o = {b, cap, nullptr};
    size_t written = 0;
    const inflate_status st = inflate_run(in, n, &o, &written);
    if ((st == inflate_status::ok) != (ref.rc >= 0)) differ();
    if ((st == inflate_status::out_full) != ref.out_full) differ();
    if (written != ref.written || (written > 0 && memcmp(a, b, written) != 0)) differ();
    if (sx_inflate(in, n, b, cap) != ref.rc) differ();
    free(a);
    free(b);
}

// Grows from one byte, doubling, up to big_cap.
int grow_doubling(inflate_out *o, size_t need)
{
    if (need > big_cap) return 0;
    size_t cap = o->cap * 2 > need ? o->cap * 2 : need;
    if (cap > big_cap) cap = big_cap;
    void *p = realloc(o->buf, cap);
    if (!p) return 0;
    o->buf = static_cast<uint8_t *>(p);
    o->cap = cap;
    return 1;
}

void check(const uint8_t *in, size_t n, size_t odd_cap)
{
    static uint8_t *big = static_cast<uint8_t *>(malloc(big_cap));
    static uint8_t *big_ref = static_cast<uint8_t *>(malloc(big_cap));
    const reftest::ref_result ref = reftest::ref_inflate(in, n, big_ref, big_cap);
    compare_at(in, n, big_cap);
    if (ref.rc > 0) {
        compare_at(in, n, static_cast<size_t>(ref.rc));
        compare_at(in, n, static_cast<size_t>(ref.rc) - 1);
    }
    if (ref.written > 0) compare_at(in, n, odd_cap % ref.written);

    // A growing output gives what the large one gives.
    inflate_out g = {static_cast<uint8_t *>(malloc(1)), 1, grow_doubling};
    size_t gw = 0;
    const inflate_status gst = inflate_run(in, n, &g, &gw);
    if ((gst == inflate_status::ok) != (ref.rc >= 0) || gw != ref.written ||
        (gw > 0 && memcmp(g.buf, big_ref, gw) != 0))
        differ();
    free(g.buf);

    // zlib, stricter about codes, accepts less; what it decodes to the
    // end, both decode to the same bytes.
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) abort();
    zs.next_in = const_cast<Bytef *>(in);
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = big;
    zs.avail_out = big_cap;
    const int zrc = inflate(&zs, Z_FINISH);
    if (zrc == Z_STREAM_END &&
        (ref.rc != static_cast<int64_t>(zs.total_out) || memcmp(big, big_ref, zs.total_out) != 0))
        differ();
    inflateEnd(&zs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    if ((data[0] & 1) == 0 || size < 6) {
        check(data + 1, size - 1, size);
        return 0;
    }
    constexpr int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    std::vector<uint8_t> z = compress_raw(data + 6, size - 6, data[1] % 10, strategies[data[2] % 5]);
    const size_t at = (static_cast<size_t>(data[3]) << 8 | data[4]) % (z.size() + 1);
    if (data[5] & 0x80) {
        z.resize(at);
    } else if (at < z.size()) {
        z[at] ^= static_cast<uint8_t>(1u << (data[5] & 7));
    }
    check(z.data(), z.size(), data[5]);
    return 0;
}

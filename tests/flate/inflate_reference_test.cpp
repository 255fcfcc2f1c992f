// inflate_reference_test.cpp - the table-driven decoder against the
// bit-at-a-time reference on damaged streams: zlib output cut at many
// places or with one bit flipped, at several capacities and with an
// output that grows.  Both must agree on the result, the status, the
// bytes written before a fault and those bytes; and what a cut stream
// keeps is a prefix of the whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <folionym/flate.h>
#include "flate/flate_internal.h"
#include "pdf_builder.h"
#include "reference_inflate.h"

namespace {

struct Decoded {
    inflate_status status;
    size_t written;
    std::string bytes;
};

Decoded run_new(const std::string &in, size_t cap)
{
    std::vector<uint8_t> buf(cap > 0 ? cap : 1);
    inflate_out o = {buf.data(), cap, nullptr};
    size_t written = 0;
    const inflate_status st = inflate_run(reinterpret_cast<const uint8_t *>(in.data()), in.size(), &o, &written);
    return {st, written, std::string(reinterpret_cast<char *>(buf.data()), written)};
}

Decoded run_reference(const std::string &in, size_t cap)
{
    std::vector<uint8_t> buf(cap > 0 ? cap : 1);
    const reftest::ref_result r =
        reftest::ref_inflate(reinterpret_cast<const uint8_t *>(in.data()), in.size(), buf.data(), cap);
    const inflate_status st = r.rc >= 0 ? inflate_status::ok : r.out_full ? inflate_status::out_full : inflate_status::bad_data;
    return {st, r.written, std::string(reinterpret_cast<char *>(buf.data()), r.written)};
}

// Grows by one byte at a time past a first byte, the hardest case for
// the decoder's bookkeeping (every growth may move the buffer).
int grow_by_one(inflate_out *o, size_t need)
{
    if (need > (size_t{1} << 20)) return 0;
    void *p = realloc(o->buf, need);
    if (!p) return 0;
    o->buf = static_cast<uint8_t *>(p);
    o->cap = need;
    return 1;
}

Decoded run_growing(const std::string &in)
{
    inflate_out o = {static_cast<uint8_t *>(malloc(1)), 1, grow_by_one};
    size_t written = 0;
    const inflate_status st = inflate_run(reinterpret_cast<const uint8_t *>(in.data()), in.size(), &o, &written);
    Decoded d{st, written, std::string(reinterpret_cast<char *>(o.buf), written)};
    free(o.buf);
    return d;
}

std::string text(size_t n, uint32_t seed)
{
    const char *words[] = {"BT ", "/F1 12 Tf ", "72 712 Td ", "(Hello, world) Tj ", "ET\n", "q ", "Q\n", "0 0 1 rg "};
    std::string s;
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % 8];
        if ((seed >> 8) % 5 == 0) s += std::to_string(seed % 1000);
    }
    s.resize(n);
    return s;
}

std::string noise(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    for (auto &c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

struct Source {
    const char *name;
    std::string data;
    int level;
    int strategy;
};

std::vector<Source> sources()
{
    return {
        {"text, default", text(9000, 1), 6, Z_DEFAULT_STRATEGY},
        {"text, fixed codes", text(6000, 2), 9, Z_FIXED},
        {"text, literals only", text(5000, 3), 6, Z_HUFFMAN_ONLY},
        {"runs", std::string(3000, 'a') + text(2000, 4) + std::string(3000, ' '), 9, Z_RLE},
        {"noise and text", noise(3000, 5) + text(4000, 6), 1, Z_DEFAULT_STRATEGY},
        {"stored", noise(2500, 7), 0, Z_DEFAULT_STRATEGY},
    };
}

void expect_same(const Decoded &a, const Decoded &b, const std::string &what)
{
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.written, b.written) << what;
    EXPECT_TRUE(a.bytes == b.bytes) << what;
}

// Cut at many places: the two decoders agree, and the bytes kept are the
// start of the whole, more of it the later the cut.
TEST(InflateReference, CutStreamsKeepAPrefix)
{
    for (const Source &src : sources()) {
        const std::string z = pdftest::deflate_raw(src.data, src.level, src.strategy);
        size_t previous = 0;
        const size_t step = z.size() / 97 + 1;
        for (size_t cut = 0; cut < z.size(); cut += step) {
            const std::string in = z.substr(0, cut);
            const std::string what = std::string(src.name) + " cut at " + std::to_string(cut);
            const Decoded got = run_new(in, src.data.size() + 300);
            expect_same(got, run_reference(in, src.data.size() + 300), what);
            EXPECT_EQ(got.status, inflate_status::bad_data) << what;
            EXPECT_TRUE(src.data.compare(0, got.written, got.bytes) == 0) << what;
            EXPECT_GE(got.written, previous) << what;
            previous = got.written;
        }
        EXPECT_GT(previous, src.data.size() / 2) << src.name << ": a late cut keeps most of the data";
    }
}

// One flipped bit anywhere: whatever that makes of the stream, both
// decoders make the same of it, at a roomy and at a tight capacity, and a
// growing output gives what the roomy one gives.
TEST(InflateReference, FlippedBitsDecodeAlike)
{
    for (const Source &src : sources()) {
        const std::string z = pdftest::deflate_raw(src.data, src.level, src.strategy);
        const size_t step = z.size() / 61 + 1;
        for (size_t at = 0; at < z.size(); at += step) {
            std::string in = z;
            in[at] = static_cast<char>(in[at] ^ (1 << (at % 8)));
            const std::string what = std::string(src.name) + " bit flipped in byte " + std::to_string(at);
            const Decoded roomy = run_new(in, 1 << 16);
            expect_same(roomy, run_reference(in, 1 << 16), what);
            expect_same(run_new(in, src.data.size() / 2), run_reference(in, src.data.size() / 2), what + ", tight");
            expect_same(run_growing(in), roomy, what + ", growing");
        }
    }
}

// Whole streams at every capacity around their size, and a growing
// output: all agree with the reference.
TEST(InflateReference, CapacitiesAroundTheSize)
{
    for (const Source &src : sources()) {
        const std::string z = pdftest::deflate_raw(src.data, src.level, src.strategy);
        const size_t n = src.data.size();
        for (size_t cap : {size_t{0}, size_t{1}, n / 3, n - 300, n - 258, n - 1, n, n + 1, n + 300}) {
            const std::string what = std::string(src.name) + " at capacity " + std::to_string(cap);
            expect_same(run_new(z, cap), run_reference(z, cap), what);
        }
        const Decoded grown = run_growing(z);
        EXPECT_EQ(grown.status, inflate_status::ok) << src.name;
        EXPECT_TRUE(grown.bytes == src.data) << src.name;
    }
}

} // namespace

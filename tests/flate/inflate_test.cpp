// inflate_test.cpp - sx_inflate against zlib's compressor at every level
// and strategy, and against hand-made bit strings for each way a DEFLATE
// stream can be broken.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <folionym/flate.h>
#include "flate/flate_internal.h"
#include "pdf_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
    return b;
}

// Inflates in into a buffer of cap bytes; the result and the output.
struct Inflated {
    int64_t rc;
    std::string out;
};

Inflated inflate_cap(const std::string &in, size_t cap)
{
    std::vector<uint8_t> buf(cap + 1, 0xEE);
    int64_t rc = sx_inflate(reinterpret_cast<const uint8_t *>(in.data()), in.size(), buf.data(), cap);
    EXPECT_EQ(buf[cap], 0xEE) << "wrote past out_cap";
    return {rc, rc >= 0 ? std::string(reinterpret_cast<char *>(buf.data()), static_cast<size_t>(rc)) : ""};
}

Inflated inflate_bytes(const Bytes &in, size_t cap = 1024)
{
    return inflate_cap(std::string(in.begin(), in.end()), cap);
}

// Text with the mix of literals, short and long matches that content
// streams have.
std::string sample_text(size_t n)
{
    std::string s;
    uint32_t x = 12345;
    const char *words[] = {"BT ", "/F1 12 Tf ", "72 712 Td ", "(Hello, world) Tj ", "ET\n",
                           "0.5 0 0 0.5 0 0 cm ", "q ", "Q\n", "[(Kerned) -250 (text)] TJ "};
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 9];
        if ((x >> 8) % 7 == 0) s += std::to_string(x % 100000);
    }
    s.resize(n);
    return s;
}

std::string random_bytes(size_t n, uint32_t seed)
{
    std::string s(n, '\0');
    for (auto &c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// Bit writer for hand-made streams: put() writes values least significant
// bit first (header fields, extra bits), code() writes Huffman codes most
// significant bit first.
struct BitWriter {
    Bytes out;
    int nbits = 0;
    void bit(unsigned b)
    {
        if (nbits % 8 == 0) out.push_back(0);
        out.back() |= static_cast<uint8_t>((b & 1) << (nbits % 8));
        nbits++;
    }
    void put(unsigned v, int n)
    {
        for (int i = 0; i < n; i++) bit(v >> i);
    }
    void code(unsigned c, int len)
    {
        for (int i = len - 1; i >= 0; i--) bit(c >> i);
    }
    // Fixed-code symbols (RFC 1951 3.2.6).
    void fixed_lit(unsigned sym)
    {
        if (sym < 144) code(0x30 + sym, 8);
        else if (sym < 256) code(0x190 + sym - 144, 9);
        else if (sym < 280) code(sym - 256, 7);
        else code(0xC0 + sym - 280, 8);
    }
    void fixed_dist(unsigned sym) { code(sym, 5); }
};

// A final dynamic block header whose code-length code gives every one of
// the 19 code-length symbols 5 bits (so symbol s is written as the 5-bit
// code s), followed by the given literal/length and distance lengths,
// written without repeats.
BitWriter dynamic_header(const std::vector<int> &lit, const std::vector<int> &dist)
{
    BitWriter w;
    w.put(1, 1);
    w.put(2, 2);
    w.put(static_cast<unsigned>(lit.size() - 257), 5);
    w.put(static_cast<unsigned>(dist.size() - 1), 5);
    w.put(15, 4); // HCLEN 19
    for (int k = 0; k < 19; k++) w.put(5, 3);
    for (int l : lit) w.code(static_cast<unsigned>(l), 5);
    for (int l : dist) w.code(static_cast<unsigned>(l), 5);
    return w;
}

// Canonical codes (RFC 1951 3.2.2) for a list of code lengths.
std::vector<unsigned> canonical_codes(const std::vector<int> &lens)
{
    int count[16] = {};
    for (int l : lens) count[l]++;
    count[0] = 0;
    unsigned next[16] = {}, code = 0;
    for (int len = 1; len < 16; len++) {
        code = (code + static_cast<unsigned>(count[len - 1])) << 1;
        next[len] = code;
    }
    std::vector<unsigned> codes(lens.size());
    for (size_t s = 0; s < lens.size(); s++)
        if (lens[s] > 0) codes[s] = next[lens[s]]++;
    return codes;
}

// Length and distance as symbol plus extra bits (RFC 1951 3.2.5).
struct Coded {
    unsigned sym, nbits, extra;
};

Coded code_length(unsigned len)
{
    static const unsigned base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    unsigned i = 28;
    while (base[i] > len) i--;
    return {257 + i, bits[i], len - base[i]};
}

Coded code_distance(unsigned dist)
{
    static const unsigned base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const unsigned bits[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    unsigned i = 29;
    while (base[i] > dist) i--;
    return {i, bits[i], dist - base[i]};
}

TEST(InflateZlib, MatchesZlibAtEveryLevelAndStrategy)
{
    const std::vector<std::pair<const char *, std::string>> inputs = {
        {"empty", ""},
        {"one byte", "x"},
        {"text", sample_text(200000)},
        {"random", random_bytes(70000, 7)},
        {"runs", std::string(100000, 'a') + std::string(3, 'b') + std::string(40000, '\0')},
        {"mixed", sample_text(30000) + random_bytes(30000, 9) + sample_text(30000)},
    };
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const auto &[name, data] : inputs) {
        for (int strategy : strategies) {
            for (int level = 0; level <= 9; level++) {
                const std::string z = pdftest::deflate_raw(data, level, strategy);
                Inflated r = inflate_cap(z, data.size());
                ASSERT_EQ(r.rc, static_cast<int64_t>(data.size()))
                    << name << " level " << level << " strategy " << strategy;
                ASSERT_TRUE(r.out == data) << name << " level " << level << " strategy " << strategy;
            }
        }
    }
}

// zlib at level 0 writes stored blocks of at most 65535 bytes, so this
// crosses several of them.
TEST(InflateZlib, StoredBlocksAcrossBlockBorders)
{
    const std::string data = random_bytes(200000, 3);
    const std::string z = pdftest::deflate_raw(data, 0);
    ASSERT_EQ((static_cast<uint8_t>(z[0]) >> 1) & 3, 0) << "expected a stored block";
    Inflated r = inflate_cap(z, data.size());
    EXPECT_EQ(r.rc, static_cast<int64_t>(data.size()));
    EXPECT_TRUE(r.out == data);
}

// How an inflate into a buffer of cap bytes ends.
inflate_status status_at(const std::string &in, size_t cap)
{
    std::vector<uint8_t> buf(cap + 1);
    inflate_out o = {buf.data(), cap, nullptr};
    size_t written = 0;
    return inflate_run(reinterpret_cast<const uint8_t *>(in.data()), in.size(), &o, &written);
}

// Capacity is checked on every kind of write: literal, match and stored
// copy.  Exactly the decoded size succeeds; one byte less fails without
// writing past the buffer (inflate_cap checks the guard byte).
TEST(InflateZlib, CapacityExactAndOneShort)
{
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"match at the end", pdftest::deflate_raw(std::string(1000, 'q'), 9)},
        {"literal at the end", pdftest::deflate_raw(std::string(500, 'q') + "Z", 9, Z_HUFFMAN_ONLY)},
        {"stored", pdftest::deflate_raw(random_bytes(1000, 5), 0)},
    };
    const size_t sizes[] = {1000, 501, 1000};
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(inflate_cap(cases[i].second, sizes[i]).rc, static_cast<int64_t>(sizes[i])) << cases[i].first;
        EXPECT_EQ(inflate_cap(cases[i].second, sizes[i] - 1).rc, -1) << cases[i].first;
        // The filters tell a full buffer from bad data by this.
        EXPECT_EQ(status_at(cases[i].second, sizes[i] - 1), inflate_status::out_full) << cases[i].first;
    }
    std::string cut = cases[0].second;
    cut.resize(cut.size() / 2);
    EXPECT_EQ(inflate_cap(cut, 4096).rc, -1);
    EXPECT_EQ(status_at(cut, 4096), inflate_status::bad_data) << "truncated data is not a full buffer";
    // A failure leaves nothing behind: the same input with a buffer large
    // enough decodes from the start.
    EXPECT_EQ(inflate_cap(cases[0].second, 999).rc, -1);
    Inflated again = inflate_cap(cases[0].second, 4096);
    EXPECT_EQ(again.rc, 1000);
    EXPECT_EQ(again.out, std::string(1000, 'q'));
}

// Inflates bytes placed so that they end exactly where an unreadable page
// begins: any read beyond in_len faults.
int64_t inflate_before_guard_page(const std::string &z, std::string *out)
{
    const long page = sysconf(_SC_PAGESIZE);
    EXPECT_LT(z.size(), static_cast<size_t>(page));
    void *map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(map, MAP_FAILED);
    uint8_t *base = static_cast<uint8_t *>(map);
    EXPECT_EQ(mprotect(base + page, page, PROT_NONE), 0);
    uint8_t *in = base + page - z.size();
    memcpy(in, z.data(), z.size());
    const int64_t rc = sx_inflate(in, z.size(), reinterpret_cast<uint8_t *>(out->data()), out->size());
    munmap(map, 2 * page);
    return rc;
}

// The decoder reads whole words while it can, but never a byte beyond
// in_len, whether the final block ends there, bytes follow it, or the
// data is cut short.
TEST(InflateZlib, NeverReadsPastTheInput)
{
    const std::string data = sample_text(3000);
    for (int level : {0, 1, 9}) {
        const std::string z = pdftest::deflate_raw(data, level, level == 1 ? Z_FIXED : 0);
        for (const std::string &tail : {std::string(), std::string(1, '\xFF'), std::string(13, '\0')}) {
            std::string out(data.size(), '\0');
            EXPECT_EQ(inflate_before_guard_page(z + tail, &out), static_cast<int64_t>(data.size())) << level;
            EXPECT_TRUE(out == data);
        }
        for (size_t cut : {z.size() - 1, z.size() / 2, size_t{9}}) {
            std::string out(data.size(), '\0');
            EXPECT_EQ(inflate_before_guard_page(z.substr(0, cut), &out), -1) << level << " cut at " << cut;
        }
    }
    // Whatever follows the final block does not change the result.
    const std::string z = pdftest::deflate_raw(data);
    for (const std::string &tail : {std::string("\xFF\xFF\xFF\xFF", 4), std::string(100, '\0'), random_bytes(50, 1)})
        EXPECT_EQ(inflate_cap(z + tail, data.size()).rc, static_cast<int64_t>(data.size()));
}

// Streams that end or break at each place a decoder can fail, and the
// valid boundary cases beside them.
TEST(InflateBits, HandMadeStreams)
{
    struct Case {
        const char *name;
        Bytes in;
        int64_t rc;
        std::string out;
    };
    std::vector<Case> cases = {
        {"empty input", {}, -1, ""},
        {"fixed block holding only end-of-block", bytes({0x03, 0x00}), 0, ""},
        {"one header byte, end-of-block missing", bytes({0x03}), -1, ""},
        {"empty final stored block", bytes({0x01, 0x00, 0x00, 0xFF, 0xFF}), 0, ""},
        {"stored block of five bytes", bytes({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}), 5, "hello"},
        {"stored: NLEN not the complement", bytes({0x01, 0x05, 0x00, 0xFA, 0xFE, 'h', 'e', 'l', 'l', 'o'}), -1, ""},
        {"stored: LEN/NLEN cut short", bytes({0x01, 0x05, 0x00, 0xFA}), -1, ""},
        {"stored: data cut short", bytes({0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l'}), -1, ""},
        {"BTYPE 3", bytes({0x07, 0x00, 0x00}), -1, ""},
        {"last block not final", bytes({0x00, 0x00, 0x00, 0xFF, 0xFF}), -1, ""},
        {"non-final then final stored", bytes({0x00, 0x02, 0x00, 0xFD, 0xFF, 'a', 'b', 0x01, 0x01, 0x00, 0xFE, 0xFF, 'c'}), 3, "abc"},
    };

    {
        // 'a', then a match of length 3 at distance 1: "aaaa".
        BitWriter w;
        w.put(1, 1);
        w.put(1, 2);
        w.fixed_lit('a');
        w.fixed_lit(257);
        w.fixed_dist(0);
        w.fixed_lit(256);
        cases.push_back({"match at distance equal to the output", w.out, 4, "aaaa"});
    }
    {
        BitWriter w;
        w.put(1, 1);
        w.put(1, 2);
        w.fixed_lit('a');
        w.fixed_lit(257);
        w.fixed_dist(1); // distance 2, one byte before the start
        w.fixed_lit(256);
        cases.push_back({"distance one byte too far back", w.out, -1, ""});
    }
    {
        BitWriter w;
        w.put(1, 1);
        w.put(1, 2);
        w.fixed_lit('z');
        w.fixed_lit(285); // length 258
        w.fixed_dist(0);
        w.fixed_lit(256);
        cases.push_back({"length 258 at distance 1", w.out, 259, std::string(259, 'z')});
    }
    {
        BitWriter w;
        w.put(1, 1);
        w.put(1, 2);
        w.fixed_lit('a');
        w.fixed_lit(257);
        w.fixed_dist(30); // one of the two patterns outside the distance code
        w.fixed_lit(256);
        cases.push_back({"fixed distance code 30", w.out, -1, ""});
    }
    for (unsigned sym : {286u, 287u}) {
        BitWriter w;
        w.put(1, 1);
        w.put(1, 2);
        w.fixed_lit('a');
        w.fixed_lit(sym);
        w.fixed_dist(0);
        w.fixed_lit(256);
        cases.push_back({"literal/length symbol 286 or 287", w.out, -1, ""});
    }
    {
        // The end-of-block code cut after four of its seven bits.
        BitWriter w;
        w.put(1, 1);
        w.put(1, 2);
        w.fixed_lit('a');
        w.code(0, 4);
        cases.push_back({"input ends inside a code", w.out, -1, ""});
    }
    {
        // Code-length code: symbols 16, 17, 18 and 0 of 2 bits each, so
        // 0 = 00, 16 = 01, 17 = 10, 18 = 11; the first length is a repeat.
        BitWriter w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(0, 5);
        w.put(0, 5);
        w.put(0, 4);
        for (int k = 0; k < 4; k++) w.put(2, 3);
        w.code(1, 2);
        w.put(0, 2);
        w.put(0, 32);
        cases.push_back({"first code length is repeat 16", w.out, -1, ""});
    }
    {
        // Two runs of 138 zeros overrun the 257 + 1 lengths.
        BitWriter w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(0, 5);
        w.put(0, 5);
        w.put(0, 4);
        for (int k = 0; k < 4; k++) w.put(2, 3);
        w.code(3, 2);
        w.put(127, 7);
        w.code(3, 2);
        w.put(127, 7);
        w.put(0, 32);
        cases.push_back({"repeat past HLIT + HDIST", w.out, -1, ""});
    }
    {
        // Five code-length symbols of length 1.
        BitWriter w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(0, 5);
        w.put(0, 5);
        w.put(1, 4);
        for (int k = 0; k < 5; k++) w.put(1, 3);
        w.put(0, 32);
        cases.push_back({"over-subscribed code-length code", w.out, -1, ""});
    }

    // Dynamic blocks with an incomplete literal/length code: 'A' = 0,
    // end-of-block = 10, the pattern 11 is free.  One distance code.
    std::vector<int> lit(257, 0), dist(1, 1);
    lit['A'] = 1;
    lit[256] = 2;
    {
        BitWriter w = dynamic_header(lit, dist);
        w.code(0, 1);
        w.code(0, 1);
        w.code(2, 2);
        cases.push_back({"incomplete code, used patterns only", w.out, 2, "AA"});
    }
    {
        BitWriter w = dynamic_header(lit, dist);
        w.code(0, 1);
        w.code(3, 2);
        w.put(0, 32);
        cases.push_back({"incomplete code, free pattern used", w.out, -1, ""});
    }
    {
        // No distance codes at all is fine while no match occurs.
        std::vector<int> none(2, 0);
        BitWriter w = dynamic_header(lit, none);
        w.code(0, 1);
        w.code(2, 2);
        cases.push_back({"no distance codes, literals only", w.out, 1, "A"});
    }
    {
        std::vector<int> lit2 = lit;
        lit2.push_back(2); // 'A' 0, 256 10, 257 11
        std::vector<int> none(1, 0);
        BitWriter w = dynamic_header(lit2, none);
        w.code(0, 1);
        w.code(3, 2);
        w.put(0, 32);
        cases.push_back({"match with an empty distance code", w.out, -1, ""});
    }
    {
        std::vector<int> over = lit;
        over['B'] = 1;
        over['C'] = 1;
        BitWriter w = dynamic_header(over, dist);
        w.code(0, 1);
        w.put(0, 16);
        cases.push_back({"over-subscribed literal/length code", w.out, -1, ""});
    }
    {
        std::vector<int> d3 = {1, 1, 1};
        BitWriter w = dynamic_header(lit, d3);
        w.code(0, 1);
        w.put(0, 16);
        cases.push_back({"over-subscribed distance code", w.out, -1, ""});
    }
    // The largest HLIT (286 codes) and HDIST (30 codes) decode; one more of
    // either (fields 30 or 31) fails, with the block otherwise unchanged.
    for (size_t nlit : {286u, 287u, 288u}) {
        std::vector<int> l = lit;
        l.resize(nlit, 0);
        BitWriter w = dynamic_header(l, dist);
        w.code(0, 1);
        w.code(2, 2);
        cases.push_back({"HLIT at and above 286", w.out, nlit == 286 ? 1 : -1, "A"});
    }
    for (size_t ndist : {30u, 31u, 32u}) {
        std::vector<int> d(ndist, 0);
        d[0] = 1;
        BitWriter w = dynamic_header(lit, d);
        w.code(0, 1);
        w.code(2, 2);
        cases.push_back({"HDIST at and above 30", w.out, ndist == 30 ? 1 : -1, "A"});
    }
    {
        BitWriter w = dynamic_header(lit, dist);
        cases.push_back({"dynamic block ends after its header", w.out, -1, ""});
    }

    {
        // Code-length code of three 2-bit symbols, 0 = 00, 1 = 01 and
        // 18 = 10, so 11 is free.  The first length uses 11; the rest
        // would make a valid block for "A" if 11 were taken for 0.
        constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        BitWriter w;
        w.put(1, 1);
        w.put(2, 2);
        w.put(0, 5);  // HLIT 257
        w.put(0, 5);  // HDIST 1
        w.put(14, 4); // HCLEN 18
        for (int k = 0; k < 18; k++) w.put(order[k] == 0 || order[k] == 1 || order[k] == 18 ? 2 : 0, 3);
        w.code(3, 2);                // the free pattern, for length 0
        w.code(2, 2), w.put(53, 7);  // 64 zeros: 1..64
        w.code(1, 2);                // 'A': 1
        w.code(2, 2), w.put(127, 7); // 138 zeros: 66..203
        w.code(2, 2), w.put(41, 7);  // 52 zeros: 204..255
        w.code(1, 2);                // end-of-block: 1
        w.code(0, 2);                // distance 0: none
        w.code(0, 1), w.code(1, 1);  // 'A', end of block
        cases.push_back({"incomplete code-length code, free pattern used", w.out, -1, ""});
    }

    for (const Case &c : cases) {
        Inflated r = inflate_bytes(c.in);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        if (c.rc >= 0) {
            EXPECT_EQ(r.out, c.out) << c.name;
        }
    }
}

// A repeat code (16) may copy the last literal/length length across the
// border into the distance lengths.
TEST(InflateBits, RepeatAcrossLiteralDistanceBorder)
{
    // Code-length code: symbols 0, 2 and 16 of 2 bits, canonical by value:
    // 0 = 00, 2 = 01, 16 = 10.
    constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int cl[19] = {};
    cl[0] = cl[2] = cl[16] = 2;
    BitWriter w;
    w.put(1, 1);
    w.put(2, 2);
    w.put(1, 5);  // HLIT 258
    w.put(1, 5);  // HDIST 2
    w.put(15, 4); // HCLEN 19
    for (int k = 0; k < 19; k++) w.put(static_cast<unsigned>(cl[order[k]]), 3);
    // Lengths 0..256 directly ('A' and 256 get 2), then 16 repeating the
    // 2 three times: symbol 257 and distance codes 0 and 1.
    for (int i = 0; i < 257; i++) w.code(i == 'A' || i == 256 ? 1 : 0, 2);
    w.code(2, 2);
    w.put(0, 2);
    // Literal/length: 'A' 00, 256 01, 257 10; distance: 0 = 00, 1 = 01.
    w.code(0, 2); // 'A'
    w.code(2, 2); // 257: length 3
    w.code(0, 2); // distance 1
    w.code(1, 2); // end of block
    Inflated r = inflate_bytes(w.out);
    EXPECT_EQ(r.rc, 4);
    EXPECT_EQ(r.out, "AAAA");
}

// Every short distance and many lengths, each match followed by more
// literals (the word-wise copy may write past a match; what follows must
// replace it).  With room to spare the match is copied by the fast loop,
// with the exact capacity the last ones by the careful end.
TEST(InflateBits, MatchesAtEveryShortDistance)
{
    const std::string head = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
    const std::string tail = "The quick brown fox jumps over the lazy dog 0123456789.";
    for (unsigned dist = 1; dist <= 40; dist++) {
        for (unsigned len : {3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 64u, 100u, 257u, 258u}) {
            BitWriter w;
            w.put(1, 1);
            w.put(1, 2);
            std::string want = head;
            for (char c : head) w.fixed_lit(static_cast<uint8_t>(c));
            const Coded l = code_length(len), d = code_distance(dist);
            w.fixed_lit(l.sym);
            w.put(l.extra, static_cast<int>(l.nbits));
            w.fixed_dist(d.sym);
            w.put(d.extra, static_cast<int>(d.nbits));
            for (unsigned k = 0; k < len; k++) want += want[want.size() - dist];
            for (char c : tail) w.fixed_lit(static_cast<uint8_t>(c));
            want += tail;
            w.fixed_lit(256);
            for (size_t cap : {want.size(), want.size() + 1000}) {
                Inflated r = inflate_bytes(w.out, cap);
                ASSERT_EQ(r.rc, static_cast<int64_t>(want.size())) << "distance " << dist << " length " << len;
                ASSERT_EQ(r.out, want) << "distance " << dist << " length " << len;
            }
        }
    }
}

// Codes of up to 15 bits, beyond the first table level: a complete
// literal/length code of lengths 1..15 and a distance code like it, every
// symbol used; then the same literal code with its last 15-bit pattern
// left free, which must fail when met, after the literals before it.
TEST(InflateBits, LongCodesInSubtables)
{
    std::vector<int> lit(258, 0), dist(16, 0);
    for (int i = 0; i < 14; i++) lit['a' + i] = i + 1;
    lit[256] = 15;
    lit[257] = 15;
    for (int i = 0; i < 15; i++) dist[i] = i + 1;
    dist[15] = 15;
    const std::vector<unsigned> lc = canonical_codes(lit), dc = canonical_codes(dist);

    BitWriter w = dynamic_header(lit, dist);
    std::string want;
    for (int round = 0; round < 20; round++) {
        for (int i = 0; i < 14; i++) {
            w.code(lc['a' + i], lit['a' + i]);
            want += static_cast<char>('a' + i);
        }
    }
    for (unsigned d = 0; d < 16; d++) {
        // Length 3 (symbol 257, no extra bits) at the base distance of d.
        static const unsigned base[16] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193};
        static const int extra[16] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
        w.code(lc[257], lit[257]);
        w.code(dc[d], dist[d]);
        w.put(0, extra[d]);
        for (int k = 0; k < 3; k++) want += want[want.size() - base[d]];
    }
    w.code(lc[256], lit[256]);
    Inflated r = inflate_bytes(w.out, 4096);
    EXPECT_EQ(r.rc, static_cast<int64_t>(want.size()));
    EXPECT_EQ(r.out, want);

    std::vector<int> incomplete = lit;
    incomplete[257] = 0;
    const std::vector<unsigned> ic = canonical_codes(incomplete);
    BitWriter f = dynamic_header(incomplete, dist);
    for (int i = 0; i < 14; i++) f.code(ic['a' + i], incomplete['a' + i]);
    f.code(0x7FFF, 15); // the free pattern
    f.code(ic[256], 15);
    f.put(0, 32);
    std::vector<uint8_t> buf(4096);
    inflate_out o = {buf.data(), buf.size(), nullptr};
    size_t written = 0;
    EXPECT_EQ(inflate_run(f.out.data(), f.out.size(), &o, &written), inflate_status::bad_data);
    EXPECT_EQ(written, 14u);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 14), "abcdefghijklmn");
}

} // namespace

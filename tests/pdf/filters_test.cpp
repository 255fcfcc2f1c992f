// filters_test.cpp - the stream filters on plain buffers: the FlateDecode
// capacity rule, its growing output and what it keeps of broken data,
// ASCIIHex and ASCII85 text, and the PNG predictors against a reference
// encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"
#include "pdf_builder.h"

namespace {

using Filter = uint8_t *(*)(const uint8_t *, size_t, size_t *);

// Runs a filter on text; nullopt-like flag for failure.
struct Out {
    bool ok;
    std::string bytes;
};

Out run(Filter f, const std::string &in)
{
    size_t n = 12345;
    uint8_t *p = f(reinterpret_cast<const uint8_t *>(in.data()), in.size(), &n);
    if (!p) return {false, ""};
    std::string s(reinterpret_cast<char *>(p), n);
    free(p);
    return {true, s};
}

TEST(AsciiHex, Cases)
{
    struct Case {
        const char *in;
        std::string out;
    };
    const Case cases[] = {
        {"48 65 6C 6C 6F>", "Hello"},
        {"48656c6C6f", "Hello"},                  // no end marker, mixed case
        {"48656C6C6F7>", std::string("Hello\x70")}, // odd final digit: as if 0 followed
        {"4865 zz 6C", "He"},                     // any other byte ends the data
        {"4\t8\n6\r5\x0b 6\x0c" "C>6C6F", "Hel"},  // white space (VT too) inside pairs; > ends
        {">", ""},
        {"", ""},
        {"7", std::string("\x70")},
    };
    for (const Case &c : cases) {
        Out r = run(filter_ascii_hex, c.in);
        ASSERT_TRUE(r.ok) << c.in;
        EXPECT_EQ(r.bytes, c.out) << c.in;
    }
}

TEST(Ascii85, Cases)
{
    struct Case {
        const char *in;
        std::string out;
    };
    const Case cases[] = {
        {"87cURDZ~>", "Hello"},       // a full group and a partial group of 2
        {"<+U;r~>", "Text"},
        {"87cU\n R D\tZ~>", "Hello"}, // white space anywhere
        {"z~>", std::string(4, '\0')},
        {"!!~>", std::string(1, '\0')},
        {"!~>", ""},                  // one pending character yields nothing
        {"!!!!!", std::string(4, '\0')},
        {"!!z!!!~>", std::string(4, '\0')}, // z inside a group is ignored
        {"87\x80" "cU{RD|Z~>", "Hello"},   // bytes outside ! .. u are skipped
        {"87cURDZ~>87cUR", "Hello"},       // ~ ends the data
        {"87cURDZ", "Hello"},              // no end marker
        {"s8W-!", std::string("\xFF\xFF\xFF\xFF", 4)},
        {"uuuuu", std::string("\x08\x78\x0E\xC4", 4)}, // 85^5 - 1 wraps to 32 bits
        {"", ""},
    };
    for (const Case &c : cases) {
        Out r = run(filter_ascii85, c.in);
        ASSERT_TRUE(r.ok) << c.in;
        EXPECT_EQ(r.bytes, c.out) << c.in;
    }
    // Many "z" characters: each gives four bytes while they stay below the
    // capacity (125 + 8 bytes for 100 characters); the rest are dropped,
    // never written past the buffer.
    Out r = run(filter_ascii85, std::string(100, 'z'));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, std::string(132, '\0'));
}

// The first capacity for a small stream is 8192 bytes; output that does
// not fit grows the buffer, as often as needed, so data that compresses
// far better than 4:1 still decodes, while the caller's limit (max_out)
// bounds the growth.
TEST(FlateFilter, OutputGrowsPastTheFirstCapacity)
{
    for (size_t size : {size_t{8192}, size_t{8193}, size_t{16385}, size_t{1} << 20}) {
        const std::string data(size, 'x');
        Out r = run(filter_flate, pdftest::deflate_raw(data, 9));
        ASSERT_TRUE(r.ok) << size;
        EXPECT_EQ(r.bytes, data) << size;
    }
    const std::string z = pdftest::deflate_raw(std::string(100000, 'x'), 9);
    size_t len = 0;
    uint8_t *buf = filter_flate_max(reinterpret_cast<const uint8_t *>(z.data()), z.size(), 99999, &len);
    EXPECT_EQ(buf, nullptr) << "one byte over the limit";
    buf = filter_flate_max(reinterpret_cast<const uint8_t *>(z.data()), z.size(), 100000, &len);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(len, 100000u);
    free(buf);
}

TEST(FlateFilter, LargeInputRaisesTheFirstCapacity)
{
    // 4 x the input size + 256 bytes.
    const std::string text = [] {
        std::string s;
        for (int i = 0; s.size() < 300000; i++) s += "(line " + std::to_string(i * 7919 % 100003) + ") Tj\n";
        return s;
    }();
    const std::string z = pdftest::deflate_raw(text, 9);
    Out r = run(filter_flate, z);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.bytes == text);
}

// Data that breaks or ends early keeps what was decoded before the fault;
// with nothing decoded it fails.
TEST(FlateFilter, BrokenDataKeepsWhatCameBefore)
{
    EXPECT_FALSE(run(filter_flate, "").ok);
    EXPECT_FALSE(run(filter_flate, "\x03").ok);
    EXPECT_FALSE(run(filter_flate, "garbage that is not deflate").ok);
    Out empty = run(filter_flate, std::string("\x03\x00", 2));
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.bytes, "");
    std::string text;
    for (int i = 0; text.size() < 40000; i++) text += "(line " + std::to_string(i) + ") Tj\n";
    const std::string z = pdftest::deflate_raw(text, 9);
    // Cut short: the start of the text.  Garbage after the cut decodes
    // as whatever it seems to be until it fails, so there only the bytes
    // well before it are the text.
    Out cut = run(filter_flate, z.substr(0, z.size() / 2));
    ASSERT_TRUE(cut.ok);
    EXPECT_GT(cut.bytes.size(), text.size() / 3);
    EXPECT_EQ(text.compare(0, cut.bytes.size(), cut.bytes), 0);
    Out garbage = run(filter_flate, z.substr(0, z.size() / 2) + std::string(64, '\xFF'));
    ASSERT_TRUE(garbage.ok);
    EXPECT_EQ(garbage.bytes.compare(0, text.size() / 3, text, 0, text.size() / 3), 0);
    // Past the limit is no partial result: the stream fails.
    size_t len = 0;
    EXPECT_EQ(filter_flate_max(reinterpret_cast<const uint8_t *>(z.data()), z.size(), text.size() - 1, &len), nullptr);
}

TEST(FlateFilter, BoundedVariantHoldsBothCapacities)
{
    const std::string data(5000, 'y');
    const std::string z = pdftest::deflate_raw(data, 9);
    size_t n = 0;
    auto *in = reinterpret_cast<const uint8_t *>(z.data());
    uint8_t *p = filter_flate_max(in, z.size(), 5000, &n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(n, 5000u);
    free(p);
    EXPECT_EQ(filter_flate_max(in, z.size(), 4999, &n), nullptr);
}

// ------------------------------------------------------------ predictors

int paeth_ref(int a, int b, int c)
{
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Encodes rows of `width` bytes with the given filter type per row, as a
// PNG encoder would (pixel = bytes per pixel, at least 1).
std::string png_encode(const std::string &raw, size_t width, size_t pixel, const std::vector<int> &types)
{
    std::string out;
    const size_t rows = raw.size() / width;
    for (size_t r = 0; r < rows; r++) {
        const int t = types[r % types.size()];
        out += static_cast<char>(t);
        for (size_t i = 0; i < width; i++) {
            auto at = [&](size_t row, size_t col) { return static_cast<uint8_t>(raw[row * width + col]); };
            const int x = at(r, i);
            const int a = i >= pixel ? at(r, i - pixel) : 0;
            const int b = r > 0 ? at(r - 1, i) : 0;
            const int c = r > 0 && i >= pixel ? at(r - 1, i - pixel) : 0;
            int pred = 0;
            if (t == 1) pred = a;
            if (t == 2) pred = b;
            if (t == 3) pred = (a + b) / 2;
            if (t == 4) pred = paeth_ref(a, b, c);
            out += static_cast<char>(static_cast<uint8_t>(x - pred));
        }
    }
    return out;
}

struct Unpredicted {
    bool same_buffer;
    std::string bytes;
};

Unpredicted unpredict(const std::string &in, png_params pp)
{
    auto *buf = static_cast<uint8_t *>(malloc(in.size() > 0 ? in.size() : 1));
    memcpy(buf, in.data(), in.size());
    size_t n = 0;
    uint8_t *out = png_unpredict(buf, in.size(), &pp, &n);
    Unpredicted u{out == buf, std::string(reinterpret_cast<char *>(out), n)};
    free(out);
    return u;
}

std::string pattern(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 99;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // values near 255 make the Average sum overflow a byte
        s[i] = static_cast<char>(i % 3 == 0 ? 250 + (x >> 28) % 6 : (x >> 16) & 0xFF);
    }
    return s;
}

TEST(PngPredictor, EveryRowTypeRoundTrips)
{
    struct Case {
        const char *name;
        png_params pp;
        size_t width, pixel;
    };
    const Case cases[] = {
        {"cross-reference layout", {12, 1, 8, 5}, 5, 1},
        {"RGB", {15, 3, 8, 7}, 21, 3},
        {"16-bit gray", {11, 1, 16, 6}, 12, 2},
        {"1-bit, 10 columns", {10, 1, 1, 10}, 2, 1},
        {"4-bit RGBA", {14, 4, 4, 3}, 6, 2},
        {"defaults for 0 and negative values", {13, 0, -3, 0}, 1, 1},
    };
    for (const Case &c : cases) {
        const std::string raw = pattern(c.width * 12);
        const std::string enc = png_encode(raw, c.width, c.pixel, {0, 1, 2, 3, 4, 2, 4, 3, 1, 0, 4, 4});
        Unpredicted u = unpredict(enc, c.pp);
        EXPECT_FALSE(u.same_buffer) << c.name;
        EXPECT_TRUE(u.bytes == raw) << c.name;
    }
}

TEST(PngPredictor, RowsAndLeftAlone)
{
    // A trailing incomplete row is dropped; an unknown filter type copies.
    std::string enc = png_encode("abcdefghij", 5, 1, {2});
    Unpredicted u = unpredict(enc + "\x02xy", {12, 1, 8, 5});
    EXPECT_EQ(u.bytes, "abcdefghij");
    u = unpredict(std::string("\x07" "abc", 4), {10, 1, 8, 3});
    EXPECT_EQ(u.bytes, "abc");
    // No complete row: an empty result, still a fresh buffer.
    u = unpredict("\x02" "ab", {12, 1, 8, 5});
    EXPECT_FALSE(u.same_buffer);
    EXPECT_EQ(u.bytes, "");

    // Predictor 2 (TIFF) and anything below 10 leave the data.
    for (int predictor : {1, 2, 9}) {
        u = unpredict(enc, {predictor, 3, 8, 5});
        EXPECT_TRUE(u.same_buffer) << predictor;
        EXPECT_EQ(u.bytes, enc) << predictor;
    }
    // Rows whose width cannot be had (products that overflow, or rows
    // beyond 256 MiB) leave the data as it is.
    const png_params huge[] = {
        {12, 1 << 30, 1 << 30, 1 << 30},
        {12, 2147483647, 2147483647, 2147483647},
        {12, 1, 8, 268435457},
        {12, 4, 16, 1 << 26},
    };
    for (const png_params &pp : huge) {
        u = unpredict(enc, pp);
        EXPECT_TRUE(u.same_buffer) << pp.colors << " " << pp.bits_per_component << " " << pp.columns;
        EXPECT_EQ(u.bytes, enc);
    }
    const png_params largest{12, 1, 8, 268435456};
    EXPECT_EQ(png_row_width(&largest), 268435456u);
    u = unpredict(enc, largest); // no complete row of that width
    EXPECT_EQ(u.bytes, "");
}

} // namespace

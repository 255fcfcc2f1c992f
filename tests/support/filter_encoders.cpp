// filter_encoders.cpp - the test-side stream filter encoders.
#include "filter_encoders.h"

#include <cstdint>
#include <map>
#include <utility>

namespace pdftest {

// Turns byte strings into filtered stream data in memory, with an end marker closing each result.
// The hex, base-85 and run-length encoders make one pass and keep no state between calls. Both LZW
// writers push codes through a shared bit packer and must follow the size of the decoder's table,
// since that decides how wide the next code is; a width off by one bit would garble the rest of
// the stream.
std::string ascii_hex_encode(const std::string &data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

std::string ascii85_encode(const std::string &data)
{
    std::string out;
    size_t i = 0;
    for (; i + 4 <= data.size(); i += 4) {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v = v << 8 | static_cast<unsigned char>(data[i + k]);
        if (v == 0) {
            out += 'z';
            continue;
        }
        char g[5];
        for (int k = 4; k >= 0; k--) {
            g[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        out.append(g, 5);
    }
    if (i < data.size()) {
        const size_t m = data.size() - i;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++) v = v << 8 | (k < m ? static_cast<unsigned char>(data[i + k]) : 0u);
        char g[5];
        for (int k = 4; k >= 0; k--) {
            g[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        // A short last group is padded with zero bytes and keeps m + 1 characters: "a" gives "@/"
        // before the end marker. It never becomes "z", which stands for four bytes.
        out.append(g, m + 1);
    }
    return out + "~>";
}

std::string run_length_encode(const std::string &data)
{
    std::string out, lit;
    auto flush = [&] {
        for (size_t k = 0; k < lit.size(); k += 128) {
            const std::string part = lit.substr(k, 128);
            out += static_cast<char>(part.size() - 1);
            out += part;
        }
        lit.clear();
    };
    for (size_t i = 0; i < data.size();) {
        size_t run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) run++;
        if (run >= 3) {
            flush();
            // Lengths stop at 128, so this byte runs from 254 (3 repeats) down to 129 and never
            // hits 128, the end marker. "aaab" becomes 254, 'a', 0, 'b', 128.
            out += static_cast<char>(257 - run);
            out += data[i];
        } else {
            lit.append(data, i, run);
        }
        i += run;
    }
    flush();
    return out + static_cast<char>(128);
}

namespace {

// Codes are written most significant bit first.
struct msb_writer {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    void put(unsigned code, int width)
    {
        // At most 7 bits are left over from the call before, so a 12-bit code makes 19 and fits in
        // acc.
        acc = acc << width | code;
        bits += width;
        while (bits >= 8) {
            out += static_cast<char>(acc >> (bits - 8));
            bits -= 8;
        }
        acc &= (1u << bits) - 1;
    }
    void finish()
    {
        if (bits > 0) out += static_cast<char>(acc << (8 - bits));
    }
};

// The width of the code written while the encoder's table holds next
// codes.  The decoder adds each entry one code later than the encoder,
// so it sees next - 1 when it reads this code.
int width_for(int next, int early)
{
    // With early 1, next = 511 still gives 9 bits (510 + 1), and next = 512 gives 10.
    const int decoder_next = next > 258 ? next - 1 : next;
    if (decoder_next + early < 512) return 9;
    if (decoder_next + early < 1024) return 10;
    if (decoder_next + early < 2048) return 11;
    return 12;
}

} // namespace

// Greedy matching: cur is the code of the longest known string so far, and the table maps (code,
// next byte) to the code of the longer string.
std::string lzw_encode(const std::string &data, int early)
{
    msb_writer w;
    std::map<std::pair<int, int>, int> table;
    int next = 258;
    w.put(256, 9);
    int cur = -1;
    for (unsigned char c : data) {
        if (cur < 0) {
            cur = c;
            continue;
        }
        auto it = table.find({cur, c});
        if (it != table.end()) {
            cur = it->second;
            continue;
        }
        w.put(static_cast<unsigned>(cur), width_for(next, early));
        table[{cur, c}] = next++;
        // The clear code goes out at the old 12-bit width before the table is reset; cur then
        // starts the new table's first string.
        if (next == 4096) {
            w.put(256, width_for(next, early));
            table.clear();
            next = 258;
        }
        cur = c;
    }
    if (cur >= 0) w.put(static_cast<unsigned>(cur), width_for(next, early));
    // After the last data code the decoder adds one more entry, which may widen the end code.
    // Empty input has no such code, so next stays as it is.
    w.put(257, width_for(next + (cur >= 0 ? 1 : 0), early));
    w.finish();
    return w.out;
}

std::string lzw_run(size_t total)
{
    // The decoder's table holds next codes when it reads a code (none is
    // added for the first code after the clear).
    auto width = [](int next) { return next + 1 < 512 ? 9 : next + 1 < 1024 ? 10 : next + 1 < 2048 ? 11 : 12; };
    msb_writer w;
    w.put(256, 9);
    w.put('a', 9);
    size_t out = 1;
    int next = 258;
    for (; next < 4096 && out < total; next++) {
        w.put(static_cast<unsigned>(next), width(next));
        // Each code names the entry the decoder is just about to add, its previous string plus
        // "a": 258 gives 2 bytes, 259 gives 3. A total of 6 thus needs 'a', 258 and 259.
        out += static_cast<size_t>(next - 256);
    }
    for (; out < total; out += 4095 - 256) w.put(4095, width(next));
    w.put(257, width(next));
    w.finish();
    return w.out;
}

} // namespace pdftest

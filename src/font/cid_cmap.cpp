// cid_cmap.cpp - codes of the predefined CJK CMaps to CIDs, and the CIDs of
// the Adobe character collections to Unicode, from the generated tables in
// cid_tables.inc, read in place: no table is unpacked.
#include "font/cid_cmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/utf8.h"

namespace {

// Where the decoding of a collection's table can start: the digit offset
// of a CID and the last code point given before it.
struct cid_mark {
    uint32_t at;
    int32_t prev;
};

struct cid_collection_data {
    const char *name;
    const char *text;   // base-64 digits, see cid_tables.inc
    size_t len;
    const cid_mark *marks;  // every kCidMark-th CID
    uint32_t count;     // CIDs
};

struct code_space {
    uint32_t bytes, lo, hi;
};

// Where the decoding of a CMap's ranges can start: the digit offset of a
// range, the end of the range before it and of its CIDs, and its first code.
struct range_mark {
    uint32_t at;
    int64_t end;
    int64_t cid_end;
    uint32_t lo;
};

struct cmap_data {
    const char *name;
    int32_t collection;
    int32_t nspaces;
    code_space spaces[6];
    const char *ranges;  // base-64 digits, see cid_tables.inc
    size_t len;
    const range_mark *marks;  // every kRangeMark-th range
    uint32_t count;      // ranges
};

#include "font/gen/cid_tables.inc"

constexpr uint32_t kCidMark = 64, kRangeMark = 16;
constexpr int kNumCollections = sizeof kCollections / sizeof kCollections[0];
constexpr int kNumCMaps = sizeof kCMaps / sizeof kCMaps[0];

constexpr std::array<int8_t, 256> make_digit_values()
{
    std::array<int8_t, 256> t{};
    constexpr const char *a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 256; i++) t[i] = -1;
    for (int i = 0; i < 64; i++) t[static_cast<uint8_t>(a[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr std::array<int8_t, 256> kDigit = make_digit_values();

// Reads one number of the digit strings at *i of t[0, n).
uint32_t next_number(const char *t, size_t n, size_t *i)
{
    uint32_t v = 0;
    for (int shift = 0; *i < n && shift < 32; shift += 5) {
        const int d = kDigit[static_cast<uint8_t>(t[(*i)++])];
        if (d < 0) break;
        v |= static_cast<uint32_t>(d & 31) << shift;
        if (!(d & 32)) break;
    }
    return v;
}

int64_t unzigzag(uint32_t z) { return z & 1 ? -(static_cast<int64_t>(z) + 1) / 2 : z / 2; }

// The code point of a CID: decoded from the mark before it, at most
// kCidMark numbers (the page's codes are remembered by the layout reading).
uint32_t cid_unicode(int collection, uint32_t cid)
{
    const cid_collection_data &d = kCollections[collection];
    if (cid >= d.count) return 0;
    const cid_mark &m = d.marks[cid / kCidMark];
    size_t i = m.at;
    int64_t prev = m.prev;
    for (uint32_t k = cid - cid % kCidMark;; k++) {
        const uint32_t z = next_number(d.text, d.len, &i);
        if (z != 0) prev += 1 + unzigzag(z - 1);
        if (k == cid) return z != 0 && prev > 0 && prev <= 0x10FFFF ? static_cast<uint32_t>(prev) : 0;
    }
}

// The CID of a code (keyed byte count << 24 | code), 0 when the CMap maps
// it to none: the ranges from the last mark at or before it.
uint32_t code_cid(int m, uint32_t key)
{
    const cmap_data &d = kCMaps[m];
    const uint32_t nmarks = (d.count + kRangeMark - 1) / kRangeMark;
    const range_mark *at =
        std::upper_bound(d.marks, d.marks + nmarks, key, [](uint32_t k, const range_mark &x) { return k < x.lo; });
    if (at == d.marks) return 0;
    const range_mark &mk = at[-1];
    size_t i = mk.at;
    int64_t end = mk.end, cid_end = mk.cid_end;
    const uint32_t first = static_cast<uint32_t>(at - 1 - d.marks) * kRangeMark;
    for (uint32_t k = first; k < d.count && k < first + kRangeMark; k++) {
        const int64_t lo = end + 1 + next_number(d.ranges, d.len, &i);
        const int64_t hi = lo + next_number(d.ranges, d.len, &i);
        const int64_t cid = cid_end + unzigzag(next_number(d.ranges, d.len, &i));
        if (key < lo) return 0;
        if (key <= hi) return static_cast<uint32_t>(cid + (key - lo));
        end = hi;
        cid_end = cid + (hi - lo) + 1;
    }
    return 0;
}

int find_cmap(std::string_view name)
{
    const cmap_data *end = kCMaps + kNumCMaps;
    const cmap_data *at =
        std::lower_bound(kCMaps, end, name, [](const cmap_data &m, std::string_view n) { return n.compare(m.name) > 0; });
    return at != end && name == at->name ? static_cast<int>(at - kCMaps) : -1;
}

int find_collection(std::string_view ordering)
{
    for (int c = 0; c < kNumCollections; c++)
        if (ordering == kCollections[c].name) return c;
    return -1;
}

// The collection of a Uni*-UCS2 or -UTF16 CMap name (UniGB-UCS2-H,
// UniJIS-UTF16-V, UniJIS2004-UTF16-H, UniKS-UCS2-H ...), -1 when the name
// is none of them.
int unicode_cmap_collection(std::string_view name)
{
    constexpr std::string_view kPrefixes[] = {"UniGB", "UniCNS", "UniJIS", "UniKS"};
    if (name.find("-UCS2-") == std::string_view::npos && name.find("-UTF16-") == std::string_view::npos) return -1;
    for (int c = 0; c < 4; c++) {
        if (!name.starts_with(kPrefixes[c])) continue;
        // UniJIS2004, UniJISX0213: the collection's name may go on.
        const char next = name.size() > kPrefixes[c].size() ? name[kPrefixes[c].size()] : 0;
        if (next == '-' || (c == 2 && next >= '0' && next <= 'Z')) return c;
    }
    return -1;
}

} // namespace

bool cid_decoding_for(std::string_view cmap_name, std::string_view ordering, cid_decoding *out)
{
    *out = cid_decoding{};
    const int coll = find_collection(ordering);
    if (cmap_name == "Identity-H" || cmap_name == "Identity-V") {
        if (coll < 0) return false;
        out->collection = coll + 1;
        return true;
    }
    const int uc = unicode_cmap_collection(cmap_name);
    if (uc >= 0) {
        out->utf16 = 1;
        out->collection = uc + 1;
        return true;
    }
    char horizontal[64];
    if (cmap_name.size() > 2 && cmap_name.size() < sizeof horizontal && cmap_name.ends_with("-V")) {
        memcpy(horizontal, cmap_name.data(), cmap_name.size());
        horizontal[cmap_name.size() - 1] = 'H';
        cmap_name = std::string_view(horizontal, cmap_name.size());
    }
    const int m = find_cmap(cmap_name);
    if (m < 0) return false;
    out->cmap = m + 1;
    out->collection = kCMaps[m].collection + 1;
    return true;
}

int cid_next_code(const cid_decoding &d, const uint8_t *s, size_t n, uint32_t *cid, uint32_t *cp)
{
    *cid = 0;
    *cp = 0;
    if (d.utf16) {
        if (n < 2) return 1;
        const uint32_t u = static_cast<uint32_t>(s[0]) << 8 | s[1];
        if (utf16_high(u) && n >= 4) {
            const uint32_t l = static_cast<uint32_t>(s[2]) << 8 | s[3];
            if (utf16_low(l)) {
                *cp = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
                return 4;
            }
        }
        if (!utf16_high(u) && !utf16_low(u)) *cp = u;
        return 2;
    }
    if (!d.cmap) {
        // Identity: two-byte codes that are CIDs.
        if (n < 2) return 1;
        *cid = static_cast<uint32_t>(s[0]) << 8 | s[1];
        *cp = cid_unicode(d.collection - 1, *cid);
        return 2;
    }
    const cmap_data &m = kCMaps[d.cmap - 1];
    int take = 1;
    for (int k = 0; k < m.nspaces; k++) {
        const code_space &sp = m.spaces[k];
        if (sp.bytes == 1 && s[0] >= sp.lo && s[0] <= sp.hi) {
            take = 1;
            break;
        }
        // A two-byte space is bounded byte by byte: <8140> <9FFC> is lead
        // bytes 81..9F, each with trail bytes 40..FC.
        if (sp.bytes == 2 && s[0] >= sp.lo >> 8 && s[0] <= sp.hi >> 8) {
            take = 2;
            if (n >= 2 && s[1] >= (sp.lo & 0xFF) && s[1] <= (sp.hi & 0xFF)) break;
        }
    }
    if (take == 2 && n < 2) return 1;
    const uint32_t code = take == 2 ? static_cast<uint32_t>(s[0]) << 8 | s[1] : s[0];
    *cid = code_cid(d.cmap - 1, static_cast<uint32_t>(take) << 24 | code);
    if (*cid) *cp = cid_unicode(d.collection - 1, *cid);
    // The one-byte codes of these CMaps are ASCII (Roman), which the
    // collections give as full-width forms or, for the space, an
    // ideographic space or nothing.
    if (take == 1 && code == ' ') *cp = ' ';
    if (take == 1 && *cp >= 0xFF01 && *cp <= 0xFF5E) *cp -= 0xFEE0;
    return take;
}

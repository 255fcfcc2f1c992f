// lay_inline_image.cpp - inline images (BI ... ID ... EI) in content
// streams: where their data ends, found so that binary data holding the
// bytes "EI" does not end it early, and on page 1 their dictionary (with
// the abbreviated keys and names written out in full) and data kept for
// the reading of a scanned page, as image XObjects are.
#include "layout/lay_interp.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/chars.h"
#include "common/token.h"
#include "layout/layout.h"

using namespace lay_interp;

namespace {

constexpr bool is_ws(uint8_t c) { return ch_space(c) || c == 0; }
constexpr bool ends_token(uint8_t c) { return is_ws(c) || ch_ps_delim(c); }

// The abbreviations of inline image dictionaries: keys, and the names
// of colour spaces and filters, each with its full form.
struct abbrev {
    std::string_view shortname, full;
};
constexpr abbrev kKeys[] = {
    {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"D", "Decode"},      {"DP", "DecodeParms"},
    {"F", "Filter"},             {"H", "Height"},      {"IM", "ImageMask"},  {"I", "Interpolate"},
    {"W", "Width"},              {"L", "Length"},
};
constexpr abbrev kNames[] = {
    {"G", "DeviceGray"},         {"RGB", "DeviceRGB"},        {"CMYK", "DeviceCMYK"},   {"I", "Indexed"},
    {"AHx", "ASCIIHexDecode"},   {"A85", "ASCII85Decode"},    {"LZW", "LZWDecode"},     {"Fl", "FlateDecode"},
    {"RL", "RunLengthDecode"},   {"CCF", "CCITTFaxDecode"},   {"DCT", "DCTDecode"},
};

std::string_view expand(std::string_view name, const abbrev *table, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (table[i].shortname == name) return table[i].full;
    return name;
}

// The rewritten dictionary, bounded; a dictionary too long to keep is
// not kept (the image is still stepped over).
constexpr size_t kDictCap = 4096;
struct dict_out {
    char text[kDictCap];
    size_t len;
    bool full;
    void put(std::string_view s)
    {
        if (len + s.size() + 1 > kDictCap) {
            full = true;
            return;
        }
        memcpy(text + len, s.data(), s.size());
        len += s.size();
    }
};

// What the dictionary says that finding the data's end needs.
struct inline_dict {
    long long width = 0, height = 0, bpc = 8, length = -1;
    int comps = 0;        // of a device or indexed space; 0 unknown
    bool mask = false;
    int filters = 0;
    std::string_view first_filter;
    std::string_view cs_name;  // a colour space named from the resources
};

// The bytes of token k as text.
std::string_view text_of(tok_bytes b, const token &k)
{
    return {reinterpret_cast<const char *>(b.data() + k.start), k.end - k.start};
}

// Copies the value at *p into out, names written out in full (also in
// arrays, as in [/AHx /Fl] or [/I /RGB 1 <...>]); false when it runs off
// the stream.  Nested arrays and dictionaries are copied as they are,
// but for their names.
bool copy_value(tok_bytes b, size_t *p, dict_out &out, inline_dict &d, std::string_view key)
{
    int depth = 0;
    bool first = true;
    do {
        const token k = tok_next(b, *p, TOK_CONTENT);
        if (k.kind == TOK_END || k.kind == TOK_BAD) return false;
        *p = k.end;
        if (k.kind == TOK_DELIM) continue;  // a stray delimiter
        // A space before each token; none after "[" or "<<".
        if (first || (out.len && out.text[out.len - 1] != '[' && out.text[out.len - 1] != '<')) out.put(" ");
        first = false;
        const std::string_view w = text_of(b, k);
        switch (k.kind) {
        case TOK_NAME: {
            const std::string_view name = w.substr(1);
            const std::string_view full = expand(name, kNames, std::size(kNames));
            out.put("/");
            out.put(full);
            if (key == "Filter") {
                if (d.filters++ == 0) d.first_filter = full;
            } else if (key == "ColorSpace" && depth == 0) {
                d.comps = full == "DeviceGray" || full == "CalGray" ? 1
                          : full == "DeviceRGB"                     ? 3
                          : full == "DeviceCMYK"                    ? 4
                                                                    : 0;
                if (full == name && !d.comps) d.cs_name = name;
            } else if (key == "ColorSpace" && depth == 1 && full == "Indexed") {
                d.comps = 1;
            }
            break;
        }
        case TOK_ARRAY_OPEN:
        case TOK_DICT_OPEN:
            out.put(w);
            depth++;
            break;
        case TOK_ARRAY_CLOSE:
        case TOK_DICT_CLOSE:
            out.put(w);
            depth--;
            break;
        default:
            out.put(w);
            if (depth == 0 && k.kind == TOK_NUMBER) {
                const double v = tok_value(b, k);
                const bool whole = v >= 0 && v < static_cast<double>(1ll << 40) && v == static_cast<double>(static_cast<long long>(v));
                const long long n = whole ? static_cast<long long>(v) : 0;
                if (whole && key == "Width") d.width = n;
                if (whole && key == "Height") d.height = n;
                if (whole && key == "BitsPerComponent") d.bpc = n;
                if (whole && key == "Length") d.length = n;
            }
            if (depth == 0 && key == "ImageMask") d.mask = w == "true";
            break;
        }
    } while (depth > 0);
    return true;
}

// Whether EI at e (its "E") ends the data: "EI" alone between white space
// (or the stream's end) and followed by what a content stream holds:
// text bytes up to the next operator, not the binary bytes of image data
// that happen to hold " EI ".
bool ends_data(const uint8_t *t, size_t n, size_t e)
{
    if (e + 1 >= n || t[e] != 'E' || t[e + 1] != 'I' || !is_ws(t[e - 1])) return false;
    if (e + 2 < n && !ends_token(t[e + 2])) return false;
    // The next inline image's data may follow within the bytes looked at.
    const size_t stop = std::min(n, e + 2 + 48);
    for (size_t i = e + 2; i < stop; i++) {
        const uint8_t c = t[i];
        if (c >= 0x7F || (c < 0x20 && !is_ws(c))) return false;
        if (c == 'I' && i + 2 < n && t[i + 1] == 'D' && is_ws(t[i - 1]) && is_ws(t[i + 2])) return true;
    }
    return true;
}

// Where the data that starts at s ends (its "EI"), or n.  A length the
// dictionary gives, or that uncoded samples have, is tried first; coded
// data in ASCII ends at its end mark; otherwise the first "EI" that
// ends_data takes, else the first one alone between white space.
size_t data_end(const uint8_t *t, size_t n, size_t s, const inline_dict &d)
{
    long long known = d.length;
    const int comps = d.mask ? 1 : d.comps;
    if (known < 0 && d.filters == 0 && comps > 0 && d.width > 0 && d.height > 0 && d.bpc > 0 && d.bpc <= 16)
        known = d.height * ((d.width * comps * d.bpc + 7) / 8);
    if (known >= 0 && static_cast<unsigned long long>(known) <= n - s) {
        size_t e = s + static_cast<size_t>(known);
        while (e < n && is_ws(t[e])) e++;
        if (e + 1 < n && t[e] == 'E' && t[e + 1] == 'I' && (e + 2 == n || ends_token(t[e + 2]))) return e;
    }
    size_t from = s;
    const char *mark = d.first_filter == "ASCIIHexDecode" ? ">" : d.first_filter == "ASCII85Decode" ? "~>" : nullptr;
    if (mark) {
        const void *m = memmem(t + s, n - s, mark, strlen(mark));
        if (m) from = static_cast<size_t>(static_cast<const uint8_t *>(m) - t);
    }
    size_t first = n;
    for (size_t e = std::max(from, s); e + 1 < n; e++) {
        if (t[e] != 'E' || t[e + 1] != 'I' || !is_ws(t[e - 1])) continue;
        if (ends_data(t, n, e)) return e;
        if (first == n && (e + 2 == n || ends_token(t[e + 2]))) first = e;
    }
    return first;
}

// Keeps the image for the reading of a scanned page (page 1 only): its
// rewritten dictionary and its data in the reading's inline bytes.
void keep_inline(interp *ip, const dict_out &dict, const inline_dict &d, size_t s, size_t e)
{
    lay_text *out = ip->rd->images_to;
    if (!out || out->image_count >= LAY_MAX_IMAGES || dict.full) return;
    // The data ends before the white space in front of EI.
    const size_t len = e > s ? e - s - 1 : 0;
    if (dict.len + len > LAY_INLINE_BYTES - out->inline_used) return;
    size_t cs = 0;
    if (!d.cs_name.empty()) {
        char name[64];
        const size_t k = std::min(d.cs_name.size(), sizeof name - 1);
        memcpy(name, d.cs_name.data(), k);
        name[k] = 0;
        if (!ip->res || !lay_resource(ip->rd, ip->res, "ColorSpace", name, &cs)) return;
    }
    lay_image &im = out->images[out->image_count++];
    const lay_mat &m = ip->gs.ctm;
    im = lay_image{out->inline_used, {m.a, m.b, m.c, m.d, m.e, m.f}, static_cast<uint32_t>(dict.len),
                   static_cast<uint32_t>(len), cs};
    memcpy(out->inline_bytes + out->inline_used, dict.text, dict.len);
    memcpy(out->inline_bytes + out->inline_used + dict.len, ip->t + s, len);
    out->inline_used += static_cast<uint32_t>(dict.len + len);
}

} // namespace

size_t lay_interp::inline_image(interp *ip, size_t p)
{
    const tok_bytes b{ip->t, ip->n};
    dict_out dict{};
    dict.put("<<");
    inline_dict d;
    for (;;) {
        const token k = tok_next(b, p, TOK_CONTENT);
        if (k.kind == TOK_END || k.kind == TOK_BAD) return ip->n;
        p = k.end;
        if (k.kind == TOK_NAME) {
            const std::string_view key = expand(text_of(b, k).substr(1), kKeys, std::size(kKeys));
            dict.put(" /");
            dict.put(key);
            if (!copy_value(b, &p, dict, d, key)) return ip->n;
            continue;
        }
        if (k.kind == TOK_KEYWORD && text_of(b, k) == "ID") break;
    }
    dict.put(" >>");
    // One white-space byte follows ID; the data starts after it.
    const size_t s = std::min(ip->n, p + 1);
    const size_t e = data_end(ip->t, ip->n, s, d);
    if (e >= ip->n) return ip->n;
    keep_inline(ip, dict, d, s, e);
    return e + 2;
}

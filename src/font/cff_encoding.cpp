// cff_encoding.cpp - the built-in encoding of an embedded CFF font program
// (/FontFile3 of subtype Type1C): Ghostscript 7 and old dvipdfmx wrote
// TeX's fonts so, with the code -> glyph table only inside the program.
#include <algorithm>
#include <cstring>

#include "font/font_internal.h"

namespace {

#include "font/gen/cff_strings.inc"

// A bounded view of the program: every read checks the end and reports
// failure through ok, so a hostile offset reads nothing.
struct cff_reader {
    const uint8_t *data;
    size_t size;
    bool ok = true;

    uint32_t u8(size_t at)
    {
        if (at >= size) {
            ok = false;
            return 0;
        }
        return data[at];
    }
    uint32_t u16(size_t at) { return u8(at) << 8 | u8(at + 1); }
    uint32_t offset(size_t at, uint32_t width)
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < width; i++) v = v << 8 | u8(at + i);
        return v;
    }
};

// One INDEX (a counted array of byte strings) at a position.
struct cff_index {
    size_t at = 0;       // position of its count
    uint32_t count = 0;
    uint32_t off_size = 0;
    size_t data = 0;     // position before the first element's byte 1
    size_t end = 0;      // position after the INDEX
};

bool read_index(cff_reader &r, size_t at, cff_index *ix)
{
    ix->at = at;
    ix->count = r.u16(at);
    if (!r.ok) return false;
    if (ix->count == 0) {
        ix->end = at + 2;
        return true;
    }
    ix->off_size = r.u8(at + 2);
    if (!r.ok || ix->off_size < 1 || ix->off_size > 4) return false;
    size_t offsets = at + 3;
    if ((r.size - offsets) / ix->off_size < static_cast<size_t>(ix->count) + 1) return false;
    ix->data = offsets + (static_cast<size_t>(ix->count) + 1) * ix->off_size - 1;
    uint32_t last = r.offset(offsets + static_cast<size_t>(ix->count) * ix->off_size, ix->off_size);
    if (last < 1 || last > r.size - ix->data) return false;
    ix->end = ix->data + last;
    return r.ok;
}

// Element i of an INDEX as a byte range, or false when its offsets are bad.
bool index_item(cff_reader &r, const cff_index &ix, uint32_t i, size_t *from, size_t *to)
{
    if (i >= ix.count) return false;
    size_t offsets = ix.at + 3;
    uint32_t a = r.offset(offsets + static_cast<size_t>(i) * ix.off_size, ix.off_size);
    uint32_t b = r.offset(offsets + (static_cast<size_t>(i) + 1) * ix.off_size, ix.off_size);
    if (!r.ok || a < 1 || b < a || ix.data + b > ix.end) return false;
    *from = ix.data + a;
    *to = ix.data + b;
    return true;
}

// What the top DICT says about the encoding.
struct top_dict {
    long charset = 0;   // 0 ISO Adobe, 1 Expert, 2 Expert subset, or an offset
    long encoding = 0;  // 0 Standard, 1 Expert, or an offset
    long charstrings = -1;
    bool cid = false;   // a CID-keyed font has no encoding
};

// Reads the operators of the top DICT that locate the charset, the
// encoding and the glyph programs; the operand stack is kept small and
// real numbers are skipped, as none of those operators takes one.
bool read_top_dict(cff_reader &r, size_t from, size_t to, top_dict *td)
{
    long stack[48];
    int n = 0;
    size_t p = from;
    while (p < to && r.ok) {
        uint32_t b = r.u8(p);
        long v;
        if (b >= 32 && b <= 246) {
            v = static_cast<long>(b) - 139;
            p += 1;
        } else if (b >= 247 && b <= 250) {
            v = (static_cast<long>(b) - 247) * 256 + r.u8(p + 1) + 108;
            p += 2;
        } else if (b >= 251 && b <= 254) {
            v = -(static_cast<long>(b) - 251) * 256 - r.u8(p + 1) - 108;
            p += 2;
        } else if (b == 28) {
            v = static_cast<int16_t>(r.u16(p + 1));
            p += 3;
        } else if (b == 29) {
            v = static_cast<int32_t>(r.offset(p + 1, 4));
            p += 5;
        } else if (b == 30) {
            // A real: nibbles up to one of value 0xF.
            p++;
            while (p < to && r.ok) {
                uint32_t c = r.u8(p++);
                if ((c & 0x0F) == 0x0F || (c >> 4) == 0x0F) break;
            }
            v = 0;
        } else if (b <= 21) {
            uint32_t op = b;
            if (b == 12) op = 1200 + r.u8(++p);
            p++;
            if (n > 0) {
                if (op == 15) td->charset = stack[n - 1];
                if (op == 16) td->encoding = stack[n - 1];
                if (op == 17) td->charstrings = stack[n - 1];
            }
            if (op == 1230) td->cid = true; // ROS
            n = 0;
            continue;
        } else {
            return false; // reserved byte
        }
        if (n < 48) stack[n++] = v;
    }
    return r.ok;
}

// The name of string id sid: a standard string or one of the font's own.
std::string_view sid_name(cff_reader &r, const cff_index &strings, uint32_t sid)
{
    if (sid < static_cast<uint32_t>(kCffStdCount)) return kCffPool + kCffName[sid];
    size_t from, to;
    if (!index_item(r, strings, sid - static_cast<uint32_t>(kCffStdCount), &from, &to)) return {};
    return {reinterpret_cast<const char *>(r.data + from), to - from};
}

struct code_glyph {
    uint32_t glyph;
    uint8_t code;
};

// Stores a glyph name (kept when it fits and is not .notdef).
void put_name(char (*names)[kType1NameCap], uint8_t code, std::string_view name)
{
    if (name.empty() || name.size() >= kType1NameCap || name == ".notdef") return;
    memcpy(names[code], name.data(), name.size());
    names[code][name.size()] = 0;
}

// Walks the charset once, in glyph order, naming the glyphs of the
// (glyph, code) pairs sorted by glyph.  Glyph 0 is .notdef and not listed.
void name_glyphs(cff_reader &r, const top_dict &td, const cff_index &strings, uint32_t nglyphs,
                 code_glyph *pairs, int npairs, char (*names)[kType1NameCap])
{
    std::sort(pairs, pairs + npairs, [](const code_glyph &a, const code_glyph &b) { return a.glyph < b.glyph; });
    int k = 0;
    while (k < npairs && pairs[k].glyph == 0) k++;
    auto give = [&](uint32_t gid, uint32_t sid) {
        while (k < npairs && pairs[k].glyph < gid) k++;
        while (k < npairs && pairs[k].glyph == gid) put_name(names, pairs[k++].code, sid_name(r, strings, sid));
    };
    if (td.charset == 0) {
        // ISO Adobe: glyph i is string i.
        for (int i = k; i < npairs; i++)
            if (pairs[i].glyph < 229) put_name(names, pairs[i].code, sid_name(r, strings, pairs[i].glyph));
        return;
    }
    if (td.charset < 3 || static_cast<size_t>(td.charset) >= r.size) return; // the expert sets: not kept
    size_t p = static_cast<size_t>(td.charset);
    uint32_t format = r.u8(p++);
    uint32_t gid = 1;
    while (gid < nglyphs && k < npairs && r.ok) {
        if (format == 0) {
            give(gid++, r.u16(p));
            p += 2;
        } else if (format == 1 || format == 2) {
            uint32_t first = r.u16(p);
            uint32_t left = format == 1 ? r.u8(p + 2) : r.u16(p + 2);
            p += format == 1 ? 3 : 4;
            for (uint32_t i = 0; i <= left && gid < nglyphs && r.ok; i++) give(gid++, first + i);
        } else {
            return;
        }
    }
}

} // namespace

// The header, the name INDEX and the top DICT INDEX lead to the top DICT
// of the first font; the string INDEX follows them.  A custom encoding
// gives codes to glyphs (formats 0 and 1, with supplements naming codes by
// string id); the charset names the glyphs.  The predefined Standard
// encoding fills the standard names; the Expert encoding and charsets are
// not kept (expert fonts hold small capitals and figures).
int cff_builtin_encoding(std::span<const uint8_t> program, char (*names)[kType1NameCap])
{
    for (int i = 0; i < 256; i++) names[i][0] = 0;
    cff_reader r{program.data(), program.size()};
    if (r.u8(0) != 1) return 0;
    uint32_t hdr = r.u8(2);
    cff_index name_ix, top_ix, strings;
    if (!r.ok || !read_index(r, hdr, &name_ix) || !read_index(r, name_ix.end, &top_ix) ||
        !read_index(r, top_ix.end, &strings))
        return 0;
    size_t from, to;
    top_dict td;
    if (!index_item(r, top_ix, 0, &from, &to) || !read_top_dict(r, from, to, &td) || td.cid) return 0;

    int count = 0;
    if (td.encoding == 0) {
        for (int code = 0; code < 256; code++) {
            const char *g = base_encoding_glyph(base_encoding::standard, static_cast<uint8_t>(code));
            if (g) put_name(names, static_cast<uint8_t>(code), g);
        }
    } else if (td.encoding >= 2 && static_cast<size_t>(td.encoding) < r.size) {
        cff_index charstrings;
        if (td.charstrings <= 0 || static_cast<size_t>(td.charstrings) >= r.size ||
            !read_index(r, static_cast<size_t>(td.charstrings), &charstrings))
            return 0;
        size_t p = static_cast<size_t>(td.encoding);
        uint32_t format = r.u8(p++);
        code_glyph pairs[256];
        int npairs = 0;
        int slot_of[256];
        for (int &s : slot_of) s = -1;
        // One glyph per code: a later entry for the same code replaces it.
        auto add = [&](uint32_t code, uint32_t gid) {
            if (code > 255) return;
            if (slot_of[code] < 0) slot_of[code] = npairs++;
            pairs[slot_of[code]] = {gid, static_cast<uint8_t>(code)};
        };
        if ((format & 0x7F) == 0) {
            uint32_t n = r.u8(p++);
            for (uint32_t i = 0; i < n && r.ok; i++) add(r.u8(p++), i + 1);
        } else if ((format & 0x7F) == 1) {
            uint32_t ranges = r.u8(p++);
            uint32_t gid = 1;
            for (uint32_t i = 0; i < ranges && r.ok; i++, p += 2) {
                uint32_t first = r.u8(p), left = r.u8(p + 1);
                for (uint32_t c = first; c <= first + left && c <= 255; c++) add(c, gid++);
            }
        } else {
            return 0;
        }
        if (!r.ok) return 0;
        name_glyphs(r, td, strings, charstrings.count, pairs, npairs, names);
        if (format & 0x80) {
            // Supplements: further codes for glyphs named by string id.
            uint32_t n = r.u8(p++);
            for (uint32_t i = 0; i < n && r.ok; i++, p += 3)
                put_name(names, static_cast<uint8_t>(r.u8(p)), sid_name(r, strings, r.u16(p + 1)));
        }
    } else {
        return 0;
    }
    for (int i = 0; i < 256; i++) count += names[i][0] != 0;
    return count;
}

// cid_cmap.h - the predefined CJK CMaps (GBK-EUC-H, 90ms-RKSJ-H,
// KSC-EUC-H, B5pc-H, the Uni*-UCS2 ones ...) and the Adobe character
// collections (GB1, CNS1, Japan1, Korea1): the text of a Type0 font's
// codes when the font names such a CMap, or Identity with a collection,
// and has no ToUnicode.  Only the font face uses them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string_view>

// How the codes of one font are read.
struct cid_decoding {
    int32_t cmap;        // 1 + the predefined CMap that maps codes to CIDs, 0 none
    int32_t collection;  // 1 + the collection whose CIDs give the text, 0 none
    int32_t utf16;       // the codes are UTF-16 (the Uni*-UCS2 and -UTF16 CMaps)
};

// The decoding of a font with /Encoding cmap_name (without the slash) and
// the /Ordering of its CIDSystemInfo (empty when it has none); false when
// neither tells how its codes read.  A vertical CMap (-V) reads as its
// horizontal one: they differ only in the vertical forms of a few signs.
bool cid_decoding_for(std::string_view cmap_name, std::string_view ordering, cid_decoding *out);

// The next code of s[0, n) (n >= 1): its byte count (at least 1), its CID
// (0 when unknown) and its code point (0 when it has none).  Codes are read
// by the CMap's code space: a byte that starts no code is one code of no
// text.
int cid_next_code(const cid_decoding &d, const uint8_t *s, size_t n, uint32_t *cid, uint32_t *cp);

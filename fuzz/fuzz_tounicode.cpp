// fuzz_tounicode.cpp - libFuzzer target for the ToUnicode CMap reader: the
// input is read as a CMap into a fresh font, which then decodes a few
// strings of one- and two-byte codes, including a slice of the input itself,
// both by the search and through the font's code table, which must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <folionym/cmap.h>
#include "font/font_internal.h"

namespace {

// Decodes s into out (out_cap bytes) by the search and through bytes;
// a difference aborts.
void decode_both(const pf_font *f, const pf_byte_table *bytes, const uint8_t *s, size_t len, size_t out_cap)
{
    char searched[64], tabled[64];
    const size_t n = pf_decode(f, s, len, searched, out_cap);
    if (pf_decode_fast(f, bytes, s, len, tabled, out_cap) != n || memcmp(searched, tabled, n + 1) != 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fm_map map;
    fm_init(&map);
    pf_font *f = fm_add(&map, "F1");
    if (!f) return 0;
    pf_parse_tounicode(f, data, size);
    pf_finalize(f);
    pf_byte_table *bytes = pf_byte_table_of(f);
    static const uint8_t probe[] = {0x00, 0x41, 0x00, 0x01, 0xFF, 0xFF, 0x12, 0x34, 0x20, 0x7E, 0x85};
    decode_both(f, bytes, probe, sizeof probe, 64);
    decode_both(f, bytes, probe, 3, 5);
    decode_both(f, bytes, data, size < 256 ? size : 256, 64);
    decode_both(f, bytes, data, size, 1);
    f->code_bytes = f->code_bytes > 1 ? 1 : 2;
    decode_both(f, bytes, probe, sizeof probe, 64);
    free(bytes);
    fm_free(&map);
    return 0;
}

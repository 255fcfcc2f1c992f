// fuzz_tounicode.cpp - libFuzzer target for the ToUnicode CMap reader: the
// input is read as a CMap into a fresh font, which then decodes a few
// strings of one- and two-byte codes, including a slice of the input itself.
#include <cstddef>
#include <cstdint>

#include "cmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fm_map map;
    fm_init(&map);
    pf_font *f = fm_add(&map, "F1");
    if (!f) return 0;
    pf_parse_tounicode(f, data, size);
    pf_finalize(f);
    static const uint8_t probe[] = {0x00, 0x41, 0x00, 0x01, 0xFF, 0xFF, 0x12, 0x34, 0x20, 0x7E, 0x85};
    char out[64];
    pf_decode(f, probe, sizeof probe, out, sizeof out);
    pf_decode(f, probe, 3, out, 5);
    pf_decode(f, data, size < 256 ? size : 256, out, sizeof out);
    pf_decode(f, data, size, out, 1);
    f->code_bytes = f->code_bytes > 1 ? 1 : 2;
    pf_decode(f, probe, sizeof probe, out, sizeof out);
    fm_free(&map);
    return 0;
}

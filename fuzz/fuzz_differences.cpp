// fuzz_differences.cpp - libFuzzer target for the /Differences reader: the
// input is read as an array's content into a font that already holds a
// CMap mapping, and the font then decodes every one-byte code.
#include <cstddef>
#include <cstdint>

#include <folionym/cmap.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fm_map map;
    fm_init(&map);
    pf_font *f = fm_add(&map, "F1");
    if (!f) return 0;
    static const char cmap[] = "beginbfchar <41> <0058> endbfchar";
    pf_parse_tounicode(f, reinterpret_cast<const uint8_t *>(cmap), sizeof cmap - 1);
    pf_parse_differences(f, reinterpret_cast<const char *>(data), size);
    pf_finalize(f);
    uint8_t all[256];
    for (int i = 0; i < 256; i++) all[i] = static_cast<uint8_t>(i);
    char out[1024];
    pf_decode(f, all, sizeof all, out, sizeof out);
    pf_decode(f, all, sizeof all, out, 7);
    fm_free(&map);
    return 0;
}

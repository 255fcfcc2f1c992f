// fuzz_content.cpp - libFuzzer target for the content stream scanner: the
// input is one decoded content stream, shown through a page whose font F1
// has a small ToUnicode table (other font names decode as Latin-1).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pdf/pdf_internal.h"

namespace {

constexpr char kCMap[] =
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "2 beginbfchar <41> <0058> <42> <00A0> endbfchar\n"
    "1 beginbfrange <61> <7A> <0391> endbfrange\n";

fm_map *page_fonts()
{
    static fm_map map;
    static bool made = false;
    if (!made) {
        fm_init(&map);
        if (pf_font *f = fm_add(&map, "F1")) {
            pf_parse_tounicode(f, reinterpret_cast<const uint8_t *>(kCMap), strlen(kCMap));
            pf_finalize(f);
        }
        made = true;
    }
    return &map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The result record is about 200 KB: too large for the fuzzer's stack.
    static ppdf_result result;
    result.line_count = 0;
    text_state st{};
    st.fonts = page_fonts();
    content_scan(data, size, &result, &st);
    return 0;
}

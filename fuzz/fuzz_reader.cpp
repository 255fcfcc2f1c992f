// fuzz_reader.cpp - libFuzzer target for the whole PDF reader: every input
// goes through the same path as a file read by ppdf_parse, and again with
// the best-name mode's lenient rules and the layout reading of its first
// pages.
#include <cstddef>
#include <cstdint>

#include "layout/layout.h"
#include "pdf/pdf_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The records are some 200 and 450 KB: too large for the fuzzer's stack.
    static ppdf_result result;
    static lay_text layout;
    ppdf_parse_mem(data, size, &result);
    pdf_read_opts smart{};
    smart.smart = 1;
    layout_read_mem(data, size, &smart, &result, &layout);
    return 0;
}

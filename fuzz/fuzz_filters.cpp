// fuzz_filters.cpp - libFuzzer target for the stream filters.  The first
// six input bytes choose what runs: byte 0 the filter (and whether the
// whole input is also decoded as a stream object through stream_decode,
// whose dictionary may name a chain of filters), bytes 1-5 the PNG
// predictor parameters (Predictor, Colors, BitsPerComponent, Columns as
// two bytes) applied to the filter's output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pdf/pdf_internal.h"

namespace {

// Decodes the input as a file holding a stream whose dictionary is the
// first "<<".
void decode_as_stream(const uint8_t *data, size_t size)
{
    const void *hit = size >= 2 ? memmem(data, size, "<<", 2) : nullptr;
    if (!hit) return;
    static ppdf_result result;
    ppdf_ctx ctx;
    if (!ctx_init_copy(&ctx, data, size, &result)) return;
    const size_t pos = static_cast<size_t>(static_cast<const uint8_t *>(hit) - data);
    size_t n = 0;
    if (uint8_t *out = stream_decode(&ctx, pos, &n)) {
        volatile uint8_t sink = n > 0 ? out[n - 1] : 0;
        (void)sink;
        free(out);
    }
    ctx_release(&ctx);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    const uint8_t sel = data[0];
    png_params pp;
    pp.predictor = data[1] % 16;
    pp.colors = static_cast<int8_t>(data[2]);
    pp.bits_per_component = static_cast<int8_t>(data[3]);
    pp.columns = (data[4] << 8 | data[5]) - 16;
    const uint8_t *in = data + 6;
    const size_t n = size - 6;

    size_t len = 0;
    uint8_t *out = nullptr;
    switch (sel % 6) {
    case 0: out = filter_flate(in, n, &len); break;
    case 1: out = filter_ascii_hex(in, n, &len); break;
    case 2: out = filter_ascii85(in, n, &len); break;
    case 3: out = filter_lzw(in, n, sel & 0x40, size_t{1} << 22, &len); break;
    case 4: out = filter_run_length(in, n, size_t{1} << 22, &len); break;
    default:
        out = static_cast<uint8_t *>(malloc(n > 0 ? n : 1));
        if (out) memcpy(out, in, n);
        len = n;
        break;
    }
    if (out) {
        const size_t before = len;
        out = png_unpredict(out, len, &pp, &len);
        if (len > before) abort();
        volatile uint8_t sink = len > 0 ? out[len - 1] : 0;
        (void)sink;
        free(out);
    }
    if (sel & 0x80) decode_as_stream(in, n);
    return 0;
}

// fuzz_inflate.cpp - libFuzzer target for the DEFLATE decoder: the input
// is raw DEFLATE data.  Checks that output stays inside out_cap (the
// buffer ends where the heap block ends, so the sanitizer sees any byte
// beyond it), that a repeated call gives the same result, and that the
// reported size is exactly the capacity that suffices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <folionym/flate.h>

namespace {

constexpr size_t big_cap = 1 << 20;

int64_t inflate_exact(const uint8_t *in, size_t n, size_t cap, uint8_t **out)
{
    *out = static_cast<uint8_t *>(malloc(cap > 0 ? cap : 1));
    if (!*out) abort();
    return sx_inflate(in, n, *out, cap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static uint8_t *big = static_cast<uint8_t *>(malloc(big_cap));
    const int64_t rc = sx_inflate(data, size, big, big_cap);
    if (rc < -1 || rc > static_cast<int64_t>(big_cap)) abort();
    if (rc < 0) return 0;

    // The same input again, into a buffer of exactly the size reported:
    // the same bytes; one byte less must fail.
    uint8_t *exact;
    const int64_t again = inflate_exact(data, size, static_cast<size_t>(rc), &exact);
    if (again != rc || (rc > 0 && memcmp(exact, big, static_cast<size_t>(rc)) != 0)) abort();
    free(exact);
    if (rc > 0) {
        uint8_t *shorter;
        if (inflate_exact(data, size, static_cast<size_t>(rc) - 1, &shorter) != -1) abort();
        free(shorter);
    }
    return 0;
}

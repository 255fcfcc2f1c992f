// reference_inflate.h - the plain bit-at-a-time DEFLATE decoder that the
// library's table-driven one must agree with, byte for byte and fault for
// fault.  Test and fuzz code only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reftest {

// What one reference decode gave.
struct ref_result {
    int64_t rc;      // bytes written once the final block is decoded, or -1
    size_t written;  // bytes written, also before a fault
    bool out_full;   // the fault was the output's end (a larger buffer might do)
};

// Inflates raw DEFLATE data into out (cap bytes), never writing past cap.
ref_result ref_inflate(const uint8_t *in, size_t in_len, uint8_t *out, size_t cap);

} // namespace reftest

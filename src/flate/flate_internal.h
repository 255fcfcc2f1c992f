// flate_internal.h - the DEFLATE decoder as the stream filters use it:
// output that may grow while it is written, and the bytes decoded before
// a fault.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the decoder writes.  buf holds cap bytes and is also the window
// that matches copy from.  When more room is needed, grow (if set) is
// called with the total byte count that must fit; it must make cap at
// least that large, keeping the bytes already written (buf may move), or
// return 0 to refuse.  Without grow, the output ends at cap.
struct inflate_out {
    uint8_t *buf;
    size_t cap;
    int (*grow)(inflate_out *out, size_t need);
};

// How a decode ended.
enum class inflate_status {
    ok,       // the final block was decoded completely
    bad_data, // the data is broken or ends too early
    out_full, // the output would pass cap and could not grow
};

// Inflates raw DEFLATE data into out.  *written receives the number of
// bytes written: all of them when the status is ok, otherwise those
// decoded before the fault - every literal whose code was complete, every
// match whose bits were all read and valid and which fitted, and of a
// stored block the bytes present that fitted.  Allocates nothing except
// through grow.
inflate_status inflate_run(const uint8_t *in, size_t in_len, inflate_out *out, size_t *written);

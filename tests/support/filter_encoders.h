// filter_encoders.h - test-side encoders for the PDF stream filters, so
// that fixtures can be written through any chain of them.
#pragma once

#include <cstddef>
#include <string>

namespace pdftest {

std::string ascii_hex_encode(const std::string &data);
// Groups of five characters, "z" for four zero bytes, "~>" at the end.
std::string ascii85_encode(const std::string &data);
// Repeats of 3 or more bytes as runs, the rest as literal runs, then EOD.
std::string run_length_encode(const std::string &data);
// LZW with 9- to 12-bit codes, a clear code first and whenever the table
// fills up, EarlyChange 1 (the default) or 0.
std::string lzw_encode(const std::string &data, int early_change = 1);
// LZW data (EarlyChange 1) that decodes to at least total bytes "a": each
// code one byte longer than the one before until the table is full, then
// its longest code again and again (some 3,800 bytes for 12 bits).
std::string lzw_run(size_t total);

} // namespace pdftest

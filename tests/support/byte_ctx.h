// byte_ctx.h - a reader context over exactly the given bytes (no object
// table, no terminating NUL: reads past the end show up under the
// sanitizers), for tests of token readers and dictionary walks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/pdf_internal.h"

namespace pdftest {

struct ByteCtx {
    explicit ByteCtx(const std::string &s) : bytes(s.begin(), s.end())
    {
        memset(&ctx, 0, sizeof ctx);
        ctx.data = bytes.data();
        ctx.size = bytes.size();
        ctx.root = ctx.info = ctx.prev = -1;
    }
    std::vector<uint8_t> bytes;
    ppdf_ctx ctx;
};

} // namespace pdftest
